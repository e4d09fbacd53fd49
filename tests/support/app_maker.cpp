/*
 * Builds small application files for tests and opens them again for the loaders. Cells are put
 * into a fresh worksheet through the sheet store and the formula compiler, menus, messages, title
 * and functions are gathered beside them, and the application writer turns it all into an image in
 * memory. The image can then be written to DOS files and opened as the source a loader reads,
 * whose handles the caller gives back through CloseApplication. The worksheet, value stack and
 * compile buffer are shared with the program, so an image must not be made while a program runs.
 */
#include "support/app_maker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "calc/code_loader.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "core/program_end.h"
#include "pc/dos_file.h"
#include "sheet/cell_store.h"
#include "sheet/value_stack.h"
#include "startup/fresh_worksheet.h"
#include "ui/messages.h"

namespace support {
namespace {

// Returns false so that a caller can write "step || Fail(...)" and get both the message and the
// result from one expression.
bool Fail(const char* what, const TestCell& c) {
    std::fprintf(stderr, "test application: %s at column %d row %d (%s)\n", what, c.column, c.row,
                 c.text.c_str());
    return false;
}

sheet::CellRange One(int column, int row) {
    const auto c = static_cast<int16_t>(column), r = static_cast<int16_t>(row);
    return {c, r, c, r};
}

// The text travels over the value stack: PushString puts it there, and StoreCompactLabel, which is
// given only the place, stores it from there.
bool PutLabel(const TestCell& c) {
    if (sheet::PushString(c.text) != sheet::StackStatus::kOk) return Fail("label too long", c);
    return sheet::StoreCompactLabel(c.column, c.row, 0) == sheet::StoreStatus::kOk ||
           Fail("label not stored", c);
}

// SetNumber is given no cell, so Find must come first to select the one that EnsureCells made.
// Text that does not start with a number is stored as 0, because strtod returns that.
bool PutNumber(const TestCell& c) {
    sheet::EnsureCells(One(c.column, c.row), sheet::CellFlags::kNumber);
    return (sheet::Find(c.column, c.row) &&
            sheet::SetNumber(std::strtod(c.text.c_str(), nullptr))) ||
           Fail("number not stored", c);
}

bool PutFormula(const TestCell& c) {
    const calc::CompileResult r = calc::CompileText(c.text);
    if (!r.Ok()) return Fail("formula does not compile", c);
    // The code is copied out before the compile buffer is given back below, since the next
    // compilation writes over the same bytes.
    std::vector<uint8_t> expression(calc::g_compile.bytes + calc::g_compile.start,
                                    calc::g_compile.bytes + calc::g_compile.start + r.length);
    calc::g_compile.fill = calc::g_compile.start;
    // The compiler leaves code in the form that is executed, but the loader called below takes the
    // stored form, so the copy is converted in place.
    if (!calc::ConvertCode(expression, calc::CodeForm::kExecutable, calc::CodeForm::kStored))
        return Fail("formula code not convertible", c);
    sheet::EnsureCells(One(c.column, c.row),
                       sheet::CellFlags::kNumber | sheet::CellFlags::kFormula);
    const std::vector<uint8_t> code = calc::MakeFormulaCode(c.column, c.row, expression);
    // Formula code is kept in columns of its own, kCodeColumnBase to the right of the cell's
    // column, while the cell itself keeps its real column.
    return calc::LoadStoredCode(c.column + sheet::kCodeColumnBase, c.row, code) ==
               calc::LoadStatus::kOk ||
           Fail("formula code refused", c);
}

}  // namespace

std::vector<ui::MenuTreeMenu> DefaultMenus() {
    ui::MenuTreeItem quit;
    quit.type = ui::kCommandItem;
    quit.text = "&Quit";
    quit.command = 1138;
    return {{"/", {quit}}};
}

files::ApplicationImage MakeTestApplication(const TestApplication& app) {
    startup::StartFreshWorksheet();
    bool ok = true;
    // The cell is put first and ok is tested after it. In the other order the first failure would
    // skip the remaining cells, and their messages would be lost.
    for (const TestCell& c : app.labels) ok = PutLabel(c) && ok;
    for (const TestCell& c : app.numbers) ok = PutNumber(c) && ok;
    for (const TestCell& c : app.formulas) ok = PutFormula(c) && ok;
    // Runs after the cells are in place and before the image is built, so what it changes in the
    // worksheet still gets into the file.
    if (app.prepare) app.prepare();

    files::ApplicationContents contents;
    const std::vector<ui::MenuTreeMenu> menus = app.menus.empty() ? DefaultMenus() : app.menus;
    ok = ui::BuildMenuRecords(menus, contents.menu) == ui::SectionBuild::kOk && ok;
    if (app.messages.empty()) {
        for (const ui::StandardMessage& m : ui::StandardMessages())
            contents.menu.messages.push_back({m.number, m.text, m.resident});
    } else {
        contents.menu.messages = app.messages;
    }
    for (const ui::MessageRecord& extra : app.extra_messages) {
        // A message with the same number is taken out first, so an extra one replaces it and does
        // not stand beside it. If two extras share a number, the later one stays.
        std::erase_if(contents.menu.messages,
                      [&](const ui::MessageRecord& m) { return m.number == extra.number; });
        contents.menu.messages.push_back(extra);
    }
    contents.title = app.title;
    contents.functions = app.functions;

    files::ApplicationImage image;
    ok =
        files::BuildApplicationImage(contents, app.options, image) == files::WriteStatus::kOk && ok;
    // Stands before the check of ok, so that exit handlers are cleared on failure too and none is
    // left for the program a test starts next.
    core::ResetExitHandlers();
    if (!ok) {
        std::fprintf(stderr, "test application: not written\n");
        // An image with an empty main part is how callers see the failure.
        return {};
    }
    return image;
}

bool WriteDosFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    pc::DosHandle h = -1;
    if (pc::DosCreate(name, 0, h) != pc::DosError::None) return false;
    uint32_t done = 0;
    // DOS can report success and still write fewer bytes when the disk is full, so the count is
    // compared too. The close below stands before "written" so that it happens after a failed
    // write as well.
    const bool written = pc::DosWrite(h, bytes.data(), static_cast<uint32_t>(bytes.size()), done) ==
                             pc::DosError::None &&
                         done == bytes.size();
    return pc::DosClose(h) == pc::DosError::None && written;
}

// Returns handles of -1 when the image is too short or cannot be written.
files::ApplicationSource OpenApplication(const files::ApplicationImage& image,
                                         const std::string& name) {
    files::ApplicationSource s{-1, 0, -1, 0, {}};
    const std::vector<uint8_t>& main = image.main;
    const auto word = [](const uint8_t* p) {
        return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3])
                                                                          << 24;
    };
    if (main.size() < 8 + files::kAppFileHeaderBytes || !WriteDosFile(name, main)) return s;
    const uint32_t length = word(main.data() + main.size() - 8);
    // The length counts one byte more than the block, hence 7 and not 8. For 99 bytes with a
    // length of 92 the block starts at 0 and ends at 91, where the trailer begins.
    s.block_start = static_cast<uint32_t>(main.size() - 7 - length);
    s.block_end = static_cast<uint32_t>(main.size() - 8);
    s.resource_end = s.block_end;
    std::memcpy(&s.header, main.data() + s.block_start, sizeof s.header);
    if (pc::DosOpen(name, pc::DosAccess::Read, pc::DosShare::DenyNone, s.file) !=
        pc::DosError::None)
        return s;
    s.resource_file = s.file;
    s.resource_base = s.block_start;
    // A settings offset other than 0 means that the resources are in the main file, and the source
    // is complete.
    if (s.header.settings_offset != 0) return s;
    // The name record at the menu offset names the separate file.
    const uint8_t* record = main.data() + s.block_start + s.header.menu_offset;
    const std::string separate(reinterpret_cast<const char*>(record + 2),
                               record[0] | record[1] << 8);
    if (!WriteDosFile(separate, image.separate) ||
        pc::DosOpen(separate, pc::DosAccess::Read, pc::DosShare::DenyNone, s.resource_file) !=
            pc::DosError::None)
        return s;
    s.resource_base = 0;
    // The end marker is left out of the range, so that reading the last section stops before it.
    s.resource_end = static_cast<uint32_t>(image.separate.size() - files::kSeparateEndBytes);
    s.header.settings_offset = word(image.separate.data());
    s.header.menu_offset = word(image.separate.data() + 4);
    s.header.menu_access_offset = word(image.separate.data() + 8);
    return s;
}

void CloseApplication(const files::ApplicationSource& source) {
    // Both handles are the same when there is no separate file, and then it must be closed only
    // once.
    if (source.resource_file >= 0 && source.resource_file != source.file)
        (void)pc::DosClose(source.resource_file);
    if (source.file >= 0) (void)pc::DosClose(source.file);
}

}  // namespace support
