/*
 * Lays out an application's records as the bytes of its file, and the sheet's current values as an
 * initial data file. BuildImage turns the menus into the tree that ui::BuildMenuRecords makes into
 * node records, completes those records, adds the other contents and passes everything to
 * files::BuildApplicationImage. A failure in either step comes back as text for the user, and an
 * empty string means success. The caller's BuiltImage is assigned after both steps have succeeded,
 * so a refused build leaves it as it was.
 */
#include "sheetbuild/application_image.h"

#include "files/app_writer.h"
#include "files/data_writer.h"
#include "ui/resource_block.h"

namespace sheetbuild {
namespace {

// Copies an item with its whole subtree, keeping the order of the children; an item without
// children ends the recursion.
ui::MenuTreeItem TreeItem(const MenuItem& item) {
    ui::MenuTreeItem t;
    t.type = item.type;
    t.access = item.access;
    t.text = item.text;
    t.description = item.description;
    t.command = item.command;
    t.macro_row = item.macro_row;
    t.box = item.box;
    for (const MenuItem& c : item.children) t.children.push_back(TreeItem(c));
    return t;
}

const char* WriteStatusText(files::WriteStatus s) {
    using W = files::WriteStatus;
    switch (s) {
        case W::kOk:
            return "done";
        case W::kBadMenu:
            return "the menus do not fit the menu section";
        case W::kBadTitle:
            return "a title line is too long";
        case W::kBadFunction:
            return "an add-in function does not fit its record";
        case W::kBadName:
            return "the separate file's name is too long";
        case W::kBadCode:
            return "a formula's code cannot be read back";
        case W::kTooLarge:
            return "the application is too large for its file";
        case W::kWriteError:
            return "a file cannot be written";
    }
    // Reached by a value outside the enumerators. With no default label in the switch, a compiler
    // that checks enum switches can point out a new status that has no text.
    return "?";
}

const char* SectionText(ui::SectionBuild s) {
    using S = ui::SectionBuild;
    switch (s) {
        case S::kOk:
            return "done";
        case S::kNoMainMenu:
            return "there is no main menu";
        case S::kTooLarge:
            return "the menus need more room than the menu heap has (64 KB)";
        case S::kBadNode:
            return "a menu node does not fit its record";
        case S::kBadMessage:
            return "a menu text or message does not fit";
    }
    return "?";
}

}  // namespace

std::string BuildImage(const ApplicationRecords& records, const ImageRequest& request,
                       BuiltImage& out) {
    std::vector<ui::MenuTreeMenu> menus;
    for (const NamedMenu& m : records.menus) {
        // The tree form gets the name and items but no box, so the boxes are filled in after the
        // records exist.
        ui::MenuTreeMenu t{m.name, {}};
        for (const MenuItem& i : m.items) t.items.push_back(TreeItem(i));
        menus.push_back(std::move(t));
    }
    files::ApplicationContents contents;
    if (const ui::SectionBuild s = ui::BuildMenuRecords(menus, contents.menu);
        s != ui::SectionBuild::kOk)
        return SectionText(s);
    // The roots lead the node records, in the order of the menus.
    for (size_t i = 0; i < records.menus.size() && i < contents.menu.nodes.size(); ++i) {
        // Menu i and node i belong together: with two menus, nodes[0] takes the first box and
        // nodes[1] the second. The loop's second bound keeps the index inside the node records.
        ui::MenuNode& root = contents.menu.nodes[i];
        const auto& box = records.menus[i].box;
        root.box_column = box[0];
        root.box_row = box[1];
        root.box_width = box[2];
        root.box_height = box[3];
    }
    // Messages go into the same section as the menu records, so they are appended after
    // BuildMenuRecords has filled it.
    for (const MessageText& m : records.messages)
        contents.menu.messages.push_back({m.number, m.text, m.resident});
    contents.title = records.title;
    for (const AddInFunction& f : records.functions) contents.functions.push_back({f.code, f.name});
    files::WriteOptions options;
    options.program_image = request.program_image;
    options.separate_name = request.separate_name;
    files::ApplicationImage image;
    if (const files::WriteStatus s = files::BuildApplicationImage(contents, options, image);
        s != files::WriteStatus::kOk)
        return WriteStatusText(s);
    out.main = std::move(image.main);
    out.separate = std::move(image.separate);
    return {};
}

std::vector<uint8_t> InitialDataFile() {
    files::DataFileOptions options = files::CurrentDataFileOptions();
    // Mode 0 would leave out the formulas' values. The change is made in this local copy of the
    // options, and other modes pass through.
    if (options.save_mode == 0) options.save_mode = 1;
    return files::BuildDataFileImage(options);
}

}  // namespace sheetbuild
