/*
 * Loads an application file through the runtime's own loading code and copies the result into a
 * LoadedFile: raw bytes, header, menus, messages, title, functions and name. LoadApplicationFile
 * prepares the worksheet and diverts the runtime's notices into g_notice, then Load opens the
 * file, loads resources and sections, and ends with LoadValues, which reads the data file and
 * recalculates. The cells and settings themselves stay in the runtime's globals, so a second load
 * replaces the first one's sheet. Oddities that do not stop the load are collected as warnings,
 * while fatal ones come back as the error text.
 */
#include "sheetbuild/loaded_application.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <span>

#include "calc/app_functions.h"
#include "calc/code_loader.h"
#include "calc/recalc.h"
#include "core/messages.h"
#include "core/notices.h"
#include "core/program_end.h"
#include "files/app_file.h"
#include "files/data_file.h"
#include "pc/dos_file.h"
#include "sheet/cell_store.h"
#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"
#include "sheetbuild/commands.h"
#include "sheetbuild/host_files.h"
#include "sheetbuild/program_image.h"
#include "startup/command_line.h"
#include "startup/program_file.h"
#include "ui/menu_tree.h"
#include "ui/message_table.h"
#include "ui/resources.h"

namespace sheetbuild {
namespace {

// The runtime's messages while loading: kept for the caller instead of being shown.
std::string g_notice;

// Only the first message since g_notice was last cleared is kept, so that later ones do not hide
// the cause.
bool KeepNotice(std::string_view text) {
    if (g_notice.empty()) g_notice = std::string(text);
    return true;
}
void NoAcknowledgement() {}
int NoticeWidth() {
    return 240;
}

// The character after the first '&', or the first character when there is no '&' or it ends the
// text, with a-z raised to capitals: "E&xit" gives 'X', "save" gives 'S', and an empty text gives
// 0.
char HotKey(std::string_view text) {
    if (text.empty()) return 0;
    const size_t amp = text.find('&');
    const char c =
        amp == std::string_view::npos || amp + 1 >= text.size() ? text.front() : text[amp + 1];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Copies the linked menu nodes into trees of MenuItem. The set of rings and the step count run
// through the whole capture, so each pass over the menus needs a new object. Damaged links give a
// warning and the items taken so far, not a failure.
struct MenuCapture {
    std::vector<std::string>& warnings;
    std::set<uint32_t> rings;  // first nodes of the child lists taken
    int steps = 0;

    std::vector<MenuItem> Ring(uint32_t first, int depth) {
        std::vector<MenuItem> items;
        if (first == 0) return items;
        // A list is taken once, at depths 0 to 13. A second arrival at the same first node means a
        // shared list or a loop, and following it would copy it again or never end.
        if (depth > 13 || !rings.insert(first).second) {
            warnings.push_back(
                "a menu's child list is shared or nested too deep: a source gives each its own");
            return items;
        }
        uint32_t at = first;
        for (;;) {
            const ui::MenuNode* n = ui::NodeAt(at);
            // The steps are counted over all rings together, which bounds a walk whose links never
            // come to an end.
            if (!n || ++steps > 100000) {
                warnings.push_back("a menu ring that leads nowhere");
                return items;
            }
            MenuItem item;
            item.type = n->type;
            item.access = n->access;
            item.text = std::string(ui::HeapText(n->text));
            if (n->description) item.description = std::string(ui::HeapText(n->description));
            item.command = n->command;
            // The sequence field holds a row only for macro items, so other types get 0.
            item.macro_row = n->type == ui::kMacroItem ? n->sequence : 0;
            item.hot_key = HotKey(item.text);
            item.box = {n->box_column, n->box_row, n->box_width, n->box_height};
            item.children = Ring(n->first_child, depth + 1);
            items.push_back(std::move(item));
            if (n->ring == ui::kRingLast) break;
            const ui::MenuNode* next = ui::NodeAt(n->next);
            // A ring also ends where the next node starts a ring, so the walk neither goes round
            // again nor runs into another list when no node is marked last.
            if (!next || next->ring == ui::kRingFirst || next->ring == ui::kRingFirstOfNamed) break;
            at = n->next;
        }
        return items;
    }

    // A negative root means there are no menus. The roots form a circle, so the walk ends on
    // coming back to the first one, and the limit on the count stops it if the links never lead
    // there.
    std::vector<NamedMenu> Roots() {
        std::vector<NamedMenu> menus;
        if (ui::g_menu_roots.root < 0) return menus;
        const uint32_t root = static_cast<uint32_t>(ui::g_menu_roots.root);
        uint32_t at = root;
        // The test comes at the end because at equals root on entry.
        do {
            const ui::MenuNode* n = ui::NodeAt(at);
            if (!n || menus.size() > 1000) {
                warnings.push_back("the ring of menu roots leads nowhere");
                break;
            }
            NamedMenu m;
            m.name = std::string(ui::HeapText(n->text));
            m.box = {n->box_column, n->box_row, n->box_width, n->box_height};
            m.items = Ring(n->first_child, 0);
            menus.push_back(std::move(m));
            at = n->next;
        } while (at != root);
        return menus;
    }
};

// The messages as the file keeps them: resident texts from the table, pooled ones from the
// string pool itself (a fetch reads 80 bytes, which the pool's last texts do not have).
std::vector<MessageText> CaptureMessages(const std::vector<uint8_t>& resource_file,
                                         std::vector<std::string>& warnings) {
    std::vector<MessageText> messages;
    // Trying the numbers in turn yields the messages in ascending order, whatever the order of the
    // table.
    for (int n = 1; n <= 32767; ++n) {
        const ui::MessageIndexEntry* e = ui::FindMessageEntry(n);
        if (!e) continue;
        const bool resident = e->slot == ui::kResidentSlot;
        std::string text;
        if (resident) {
            char slot[ui::kMessageSlotBytes] = {};
            if (!ui::MessageText(n, slot)) continue;
            // strnlen stops at the slot's size, so a text that fills the slot without a
            // terminating zero is still bounded.
            text.assign(slot, strnlen(slot, sizeof slot));
        } else {
            // Offsets count from the pool's position in the file that holds the resources, so the
            // caller must pass that file's bytes. A text ends at its zero byte or at the end of
            // the file.
            const size_t at = static_cast<size_t>(ui::g_message_table.pool_position) + e->offset;
            for (size_t i = at; i < resource_file.size() && resource_file[i] != 0; ++i)
                text += static_cast<char>(resource_file[i]);
        }
        messages.push_back({n, text, resident, false});
    }
    const int entries = ui::g_message_table.entry_count;
    // An entry whose number the lookup did not find, or whose text could not be fetched, shows up
    // as this difference.
    if (entries != static_cast<int>(messages.size()))
        warnings.push_back(std::to_string(entries - static_cast<int>(messages.size())) +
                           " messages no number reaches are not carried");
    return messages;
}

// The title section's 25 lines, as the file keeps them.
files::LoadStatus ReadTitle(const files::ApplicationSource& src,
                            std::array<std::string, kTitleLines>& title) {
    const files::BlockFile in = files::ProgramBlock(src);
    if (files::LoadStatus s = files::SeekSection(in, src.block_start, src.header.title_offset);
        !s.ok())
        return s;
    files::SectionStream stream(in);
    if (files::LoadStatus s = stream.Start(); !s.ok()) return s;
    for (std::string& line : title) {
        uint16_t length = 0;
        if (files::LoadStatus s = stream.Word16(length); !s.ok()) return s;
        // An impossible length is refused before the string is sized for it.
        if (length > files::BytesToEnd(in) + 4096u) return {files::LoadFailure::kNotValid};
        line.assign(length, '\0');
        if (files::LoadStatus s = stream.Read(line.data(), length); !s.ok()) return s;
    }
    // The result of Stop is the function's result, so a failure found at the end of the section
    // also rejects the title.
    return stream.Stop();
}

// Low byte first: the bytes 16, 2, 0, 0 give 528. The top byte is cast before its shift so that it
// cannot reach a sign bit.
uint32_t Word32(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size()
               ? (b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24)
               : 0;
}

// Takes the file name up to its first dot, raises it to capitals and drops characters other than
// A-Z, 0-9, '_' and '-': "dir/my app.v2.exe" gives "MYAPP" before the cut to
// kApplicationNameLength. If nothing is left, the name is "APP".
std::string NameFromFile(const std::string& path) {
    std::string stem = path.substr(path.rfind('/') + 1);
    stem = stem.substr(0, stem.find('.'));
    std::string name;
    for (const char ch : stem) {
        const char c = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') name += c;
    }
    if (name.empty()) name = "APP";
    return name.substr(0, kApplicationNameLength);
}

// The application's values live in its data file (the application file keeps none): the
// one the runtime opens first, beside the file, is read back into the cells when it is
// there. Protection and the security byte are the user's rules, not the designer's, so
// they are set aside while it loads.
void LoadValues(const std::string& path, LoadedFile& out) {
    // With an empty extension the file name has no dot either. A standalone application's data
    // file is named after its record, so records.name must be set before this runs.
    const std::string extension(sheet::SettingsDataExtension());
    const std::string base =
        out.standalone ? out.records.name : std::filesystem::path(path).stem().string();
    const std::string data = HostSibling(path, extension.empty() ? base : base + "." + extension);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(data, ec)) return;
    char real[PATH_MAX];
    const std::string dos = ::realpath(data.c_str(), real) ? startup::ProgramFileInDos(real) : "";
    if (dos.empty()) {
        out.warnings.push_back(data + ": the data file cannot be reached as a DOS file");
        return;
    }
    const int16_t protection = sheet::g_state.global_protection;
    const uint8_t security = sheet::g_settings.security;
    sheet::g_state.global_protection = 0;
    sheet::g_settings.security = 0;
    // Cleared so that the warning below quotes a message from this load and not an earlier one.
    g_notice.clear();
    const int result = files::LoadDataFile(dos, files::kRetrieve, "");
    // Put back before the result is examined, so a failed load restores them too.
    sheet::g_state.global_protection = protection;
    sheet::g_settings.security = security;
    files::ReleaseReservation();
    if (result != 0) {
        out.warnings.push_back(data + ": its values did not load" +
                               (g_notice.empty() ? std::string() : ": " + g_notice));
        return;
    }
    // Set only after a successful load, so a path here tells that the values were read.
    out.data_path = data;
    // The formulas as the builder leaves them: computed from the constants (the data file's
    // formula values are doubles where the builder's may be integers), each starting from
    // 0 as in the build, so that a cycle that iterates counts from where the build did.
    for (const sheet::CellAddress& cell : calc::ChainFormulaCells())
        if (sheet::Find(cell.column, cell.row)) (void)sheet::SetNumber(0);
    // With every cell marked, the recalculation does not depend on which changes the load happened
    // to record.
    calc::MarkAllChanged();
    calc::Recalculate();
}

// Returns an empty string on success, otherwise the reason. The order matters: the file must be
// open before its resources load, the menus are captured between the two loading steps, and the
// values come last.
std::string Load(const std::string& path, LoadedFile& out) {
    std::string error;
    if (!ReadHostFile(path, out.bytes, error)) return error;
    char real[PATH_MAX];
    if (!::realpath(path.c_str(), real)) return "cannot be found";
    const std::string dos = startup::ProgramFileInDos(real);
    if (dos.empty()) return "cannot be reached as a DOS file";
    // The file's folder is the start directory, where the runtime finds a separate file.
    const size_t slash = dos.rfind('\\');
    // The backslash stays for a root folder: "C:\APP.EXE" has it at index 2 and gives "C:\", while
    // "C:\WORK\APP.EXE" gives "C:\WORK". Drive C is number 2.
    if (dos.size() > 1 && dos[1] == ':' && slash != std::string::npos) {
        (void)pc::DosSetCurrentDrive(dos[0] - 'A');
        (void)pc::DosChangeDirectory(slash == 2 ? dos.substr(0, 3) : dos.substr(0, slash));
    }
    startup::ResetProgramFile();
    startup::g_program_file.path = dos;
    if (startup::OpenProgramFile(false) != startup::OpenStatus::kOk) return g_notice;
    const startup::ProgramFile& pf = startup::g_program_file;
    out.block_start = pf.block_start;
    out.trailer_length = Word32(out.bytes, out.bytes.size() - 8);
    std::memcpy(&out.header, out.bytes.data() + out.block_start, sizeof out.header);
    // A block that does not begin at byte 0 has a program in front of it, which makes the file
    // standalone.
    out.standalone = out.block_start > 0;
    // Without the switch the resources are in a separate file. If its name has no host path,
    // separate_path stays empty and the messages are read from the application file's bytes.
    if (!pf.resource_switch) {
        std::string host;
        if (pc::DosHostPath(pf.separate_name, host) == pc::DosError::None) {
            out.separate_name = pf.separate_name;
            out.separate_path = host;
            if (!ReadHostFile(host, out.separate_bytes, error))
                return out.separate_path + ": " + error;
        }
    }
    const files::ApplicationSource src = startup::ApplicationSourceOf();
    if (const files::LoadStatus s = ui::LoadResources(src); !s.ok())
        startup::EndAfterLoadFailure(s);
    MenuCapture before{out.warnings, {}, 0};
    // Taken before the sections load, while the nodes still hold the access states they were
    // stored with.
    out.records.menus = before.Roots();
    if (const files::LoadStatus s = files::LoadApplicationSections(src); !s.ok())
        startup::EndAfterLoadFailure(s);
    // The menu access section sets the loaded states; a source gives each item one.
    std::vector<std::string> ignored;
    // This walk meets the same nodes and would repeat the first one's warnings, so they go to a
    // list that is dropped. Reusing the first capture would not work, as it already counts these
    // lists as taken.
    MenuCapture after{ignored, {}, 0};
    const std::vector<NamedMenu> effective = after.Roots();
    // A std::function because the lambda calls itself for the children. An item stored as removed
    // but enabled after loading counts as equal; any other difference in access, or in the number
    // of items, does not.
    std::function<bool(const std::vector<MenuItem>&, const std::vector<MenuItem>&)> same =
        [&](const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i)
                if ((a[i].access != b[i].access &&
                     !(a[i].access == ui::kRemoved && b[i].access == ui::kEnabled)) ||
                    !same(a[i].children, b[i].children))
                    return false;
            return true;
        };
    for (size_t i = 0; i < effective.size() && i < out.records.menus.size(); ++i)
        if (!same(out.records.menus[i].items, effective[i].items))
            out.warnings.push_back(
                "menu " + out.records.menus[i].name +
                ": the menu access section gives other states than the menu's nodes");
    out.records.messages =
        CaptureMessages(out.separate_path.empty() ? out.bytes : out.separate_bytes, out.warnings);
    if (const files::LoadStatus s = ReadTitle(src, out.records.title); !s.ok())
        startup::EndAfterLoadFailure(s);
    // The code is the base plus the slot's index, so an empty slot is skipped without shifting the
    // codes after it.
    for (int i = 0; i < calc::kAppFunctionEntries; ++i)
        if (!calc::g_app_functions.entries[i].name.empty())
            out.records.functions.push_back(
                {calc::kAppFunctionCodeBase + i, calc::g_app_functions.entries[i].name});
    // An application file does not keep the application's name: the separate file, which
    // build names after it, tells it; else the file's own name stands for it.
    const std::string& cfg = out.separate_name;
    // The size test asks for at least one character before ".CFG". "C:\APPS\ORDERS.CFG" leads to
    // the name ORDERS.
    const bool named_cfg = cfg.size() > 4 && cfg.compare(cfg.size() - 4, 4, ".CFG") == 0;
    out.records.name = NameFromFile(named_cfg ? cfg.substr(cfg.rfind('\\') + 1) : path);
    out.records.mode_digit = '0';
    if (out.standalone) {
        // Only the bytes before the block are searched, since the record belongs to the program
        // part.
        const auto record =
            ReadApplicationRecord(std::span<const uint8_t>(out.bytes.data(), out.block_start));
        if (record) {
            out.records.name = record->name;
            out.records.mode_digit = record->mode_digit;
        } else {
            out.warnings.push_back("the program before the block carries no application record");
        }
    }
    // Comes last because it needs the final name and the loaded formulas.
    LoadValues(path, out);
    return {};
}

}  // namespace

// Starts from an empty LoadedFile, but on an error out may be partly filled, so the returned text
// decides whether it can be used. The notice port is taken out again both after a normal return
// and after ProgramEnd.
std::string LoadApplicationFile(const std::string& path, LoadedFile& out) {
    out = LoadedFile{};
    out.path = path;
    g_notice.clear();
    PrepareWorksheet();
    core::InstallNoticePort({KeepNotice, NoAcknowledgement, NoticeWidth});
    std::string error;
    try {
        error = Load(path, out);
    } catch (const core::ProgramEnd&) {
        error = g_notice.empty() ? "the runtime stopped loading it" : g_notice;
    }
    core::InstallNoticePort({});
    return error;
}

}  // namespace sheetbuild
