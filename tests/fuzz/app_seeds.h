// Seeds of the two application-file targets, made with the program's own writer: whole
// application files (an empty one, and one with labels, a run, formulas, a range name, a
// title and an add-in function) for fuzz_application_file, and their menu sections alone
// (the default menu, a deeper tree, no nodes) for fuzz_resource_block.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/code_loader.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "files/app_writer.h"
#include "fuzz_sheet.h"
#include "sheet/range_names.h"
#include "sheet/settings_block.h"
#include "ui/messages.h"
#include "ui/resource_block.h"

namespace fuzz {

// Children and access keep the defaults of MenuTreeItem; a caller that needs others sets them on
// the result, as SeedMenus does.
inline ui::MenuTreeItem SeedItem(int16_t type, const char* text, int16_t command,
                                 const char* description = "") {
    ui::MenuTreeItem i;
    i.type = type;
    i.text = text;
    i.command = command;
    i.description = description;
    return i;
}

inline std::vector<ui::MenuTreeMenu> SeedMenus(bool deep) {
    ui::MenuTreeItem file = SeedItem(ui::kSubmenu, "&File", 0, "Data files");
    file.children = {SeedItem(ui::kCommandItem, "&Get", 1028),
                     SeedItem(ui::kCommandItem, "&Save", 1029)};
    if (deep) {
        ui::MenuTreeItem more = SeedItem(ui::kSubmenu, "&More", 0);
        more.children = {SeedItem(ui::kCommandItem, "&Erase", 1048, "Erase a range")};
        more.children[0].access = ui::kDisabled;
        // The item is copied here, so its child must be in place and disabled before this line;
        // the same holds for file when menus is built below.
        file.children.push_back(more);
    }
    ui::MenuTreeItem quit = SeedItem(ui::kCommandItem, "&Quit", 1138);
    std::vector<ui::MenuTreeMenu> menus = {{"/", {file, quit}}};
    if (deep)
        menus.push_back({"FER",
                         {SeedItem(ui::kCommandItem, "&Cancel", 1044),
                          SeedItem(ui::kCommandItem, "&Replace", 1045)}});
    return menus;
}

inline ui::MenuSectionContents SeedMenuSection(bool deep, bool messages) {
    ui::MenuSectionContents c;
    (void)ui::BuildMenuRecords(SeedMenus(deep), c);
    if (messages)
        for (const ui::StandardMessage& m : ui::StandardMessages())
            c.messages.push_back({m.number, m.text, m.resident});
    // Added with or without the standard messages, so the section never lacks a message; its text
    // carries a string and a number placeholder.
    c.messages.push_back({1500, "Sales by %s: %d", false});
    return c;
}

// Formula cells of the seed sheet, compiled and loaded into the chain.
inline void SeedFormula(int column, int row, const char* text) {
    const calc::CompileResult r = calc::CompileText(text);
    if (!r.Ok()) return;
    // The compiled bytes lie in the shared g_compile buffer, so they are copied out before the
    // fill mark goes back to where this formula began. ConvertCode then rewrites the copy in
    // place.
    std::vector<uint8_t> code(calc::g_compile.bytes + calc::g_compile.start,
                              calc::g_compile.bytes + calc::g_compile.start + r.length);
    calc::g_compile.fill = calc::g_compile.start;
    if (!calc::ConvertCode(code, calc::CodeForm::kExecutable, calc::CodeForm::kStored)) return;
    // The cell is made, flagged as number and formula, before its code is loaded. The loader takes
    // the column with kCodeColumnBase added, while MakeFormulaCode takes the plain one.
    sheet::EnsureCells(OneCell(column, row),
                       sheet::CellFlags::kNumber | sheet::CellFlags::kFormula);
    (void)calc::LoadStoredCode(column + sheet::kCodeColumnBase, row,
                               calc::MakeFormulaCode(column, row, code));
}

// The text travels over the value stack: StoreCompactLabel takes no text argument, so it runs only
// once the push has succeeded.
inline void SeedLabel(int column, int row, const char* text) {
    if (sheet::PushString(text) == sheet::StackStatus::kOk)
        (void)sheet::StoreCompactLabel(column, row, 0);
}

// An application file of its own (block and trailer) of the seed sheet or a bare one.
inline std::vector<uint8_t> SeedApplication(bool filled) {
    startup::StartFreshWorksheet();
    files::ApplicationContents contents;
    contents.menu = SeedMenuSection(filled, true);
    if (filled) {
        // FreshSheet starts the worksheet anew, so it has to come before the labels, formulas,
        // name and settings, which it would wipe.
        FreshSheet();
        SeedLabel(1, 5, "Budget");
        for (int row = 6; row <= 8; ++row) SeedLabel(1, row, "-----");
        // Columns count from 1, so these are F1 and F2. The numbers of FreshSheet add up to 324,
        // which makes F2 648.
        SeedFormula(6, 1, "@SUM(A1..D3)");
        SeedFormula(6, 2, "F1*2");
        (void)sheet::CreateName("TOTAL", OneCell(6, 1));
        contents.title[0] = "{3}Seed application";
        contents.title[2] = "loaded by the fuzz target";
        contents.functions = {{156, "@THREEONE("}};
        sheet::g_settings.title_message_column = 10;
        sheet::g_settings.title_message_row = 12;
    }
    files::ApplicationImage image;
    (void)files::BuildApplicationImage(contents, {}, image);
    return image.main;
}

inline bool ApplicationSeeds(const std::filesystem::path& application,
                             const std::filesystem::path& resources,
                             bool (*write)(const std::filesystem::path&,
                                           const std::vector<uint8_t>&)) {
    // A failed write of the empty file skips the filled one, but the menu sections below are still
    // written.
    bool ok = write(application / "empty", SeedApplication(false)) &&
              write(application / "filled", SeedApplication(true));
    int n = 0;
    for (const bool deep : {false, true}) {
        std::vector<uint8_t> section;
        // The call stands left of ok so that it runs even after an earlier failure, and that
        // failure is still remembered.
        ok = ui::EncodeMenuSection(SeedMenuSection(deep, true), section) == ui::SectionBuild::kOk &&
             ok;
        ok = write(resources / ("menu" + std::to_string(n++)), section) && ok;
    }
    // No menu records are built here, which leaves a section with a single message and no menu
    // nodes.
    ui::MenuSectionContents bare;
    bare.messages = {{7, "only a message", false}};
    std::vector<uint8_t> section;
    ok = ui::EncodeMenuSection(bare, section) == ui::SectionBuild::kOk && ok;
    return write(resources / "no_nodes", section) && ok;
}

}  // namespace fuzz
