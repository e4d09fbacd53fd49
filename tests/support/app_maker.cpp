#include "support/app_maker.h"

#include <cstdio>
#include <cstdlib>

#include "calc/code_loader.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "core/program_end.h"
#include "sheet/cell_store.h"
#include "sheet/value_stack.h"
#include "startup/fresh_worksheet.h"
#include "ui/messages.h"

namespace support {
namespace {

bool Fail(const char* what, const TestCell& c) {
    std::fprintf(stderr, "test application: %s at column %d row %d (%s)\n", what, c.column, c.row, c.text.c_str());
    return false;
}

sheet::CellRange One(int column, int row) {
    const auto c = static_cast<int16_t>(column), r = static_cast<int16_t>(row);
    return {c, r, c, r};
}

bool PutLabel(const TestCell& c) {
    if (sheet::PushString(c.text) != sheet::StackStatus::kOk) return Fail("label too long", c);
    return sheet::StoreCompactLabel(c.column, c.row, 0) == sheet::StoreStatus::kOk || Fail("label not stored", c);
}

bool PutNumber(const TestCell& c) {
    sheet::EnsureCells(One(c.column, c.row), sheet::CellFlags::kNumber);
    return (sheet::Find(c.column, c.row) && sheet::SetNumber(std::strtod(c.text.c_str(), nullptr))) ||
           Fail("number not stored", c);
}

bool PutFormula(const TestCell& c) {
    const calc::CompileResult r = calc::CompileText(c.text);
    if (!r.Ok()) return Fail("formula does not compile", c);
    std::vector<uint8_t> expression(calc::g_compile.bytes + calc::g_compile.start,
                                    calc::g_compile.bytes + calc::g_compile.start + r.length);
    calc::g_compile.fill = calc::g_compile.start;
    if (!calc::ConvertCode(expression, calc::CodeForm::kExecutable, calc::CodeForm::kStored))
        return Fail("formula code not convertible", c);
    sheet::EnsureCells(One(c.column, c.row), sheet::CellFlags::kNumber | sheet::CellFlags::kFormula);
    const std::vector<uint8_t> code = calc::MakeFormulaCode(c.column, c.row, expression);
    return calc::LoadStoredCode(c.column + sheet::kCodeColumnBase, c.row, code) == calc::LoadStatus::kOk ||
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
    for (const TestCell& c : app.labels) ok = PutLabel(c) && ok;
    for (const TestCell& c : app.numbers) ok = PutNumber(c) && ok;
    for (const TestCell& c : app.formulas) ok = PutFormula(c) && ok;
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
        std::erase_if(contents.menu.messages, [&](const ui::MessageRecord& m) { return m.number == extra.number; });
        contents.menu.messages.push_back(extra);
    }
    contents.title = app.title;
    contents.functions = app.functions;

    files::ApplicationImage image;
    ok = files::BuildApplicationImage(contents, app.options, image) == files::WriteStatus::kOk && ok;
    core::ResetExitHandlers();
    if (!ok) {
        std::fprintf(stderr, "test application: not written\n");
        return {};
    }
    return image;
}

}  // namespace support
