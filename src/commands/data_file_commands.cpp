#include "commands/data_file_commands.h"

#include <algorithm>

#include "calc/recalc.h"
#include "commands/file_utils.h"
#include "core/key_codes.h"
#include "core/key_state.h"
#include "dialog/menu_runner.h"
#include "core/messages.h"
#include "entry/line_editor.h"
#include "files/data_file.h"
#include "pc/video.h"
#include "screen/colours.h"
#include "screen/drawing.h"
#include "screen/status_line.h"
#include "screen/video.h"
#include "screen/worksheet_screen.h"
#include "sheet/cell_store.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "ui/menu_dispatch.h"
#include "ui/menu_items.h"

namespace commands {

namespace {

constexpr int kKeepMenu = 2;
// The read-only question's menu and the answer of its Load item (Stop answers 1045).
constexpr std::string_view kReadOnlyMenu = "RO";
constexpr int kLoadAnswer = 1044;
constexpr int kDone = 0;
// Get clears the overridden marks of these rows.
constexpr int kLastClearedRow = 32760;
// Where the answer starts at the latest, so that some of it shows.
constexpr int kLastAnswerColumn = 60;

// Where a text prompt is asked: the line the prompt starts on, and the editor after it.
struct PromptPlace {
    int row = 1;      // 0-based screen row of the prompt's line
    int column = 0;   // 0-based column where the prompt starts
    int right = pc::kScreenColumns;  // the line ends before this column
    bool boxed = false;
};

// With pull-down menus the prompt goes into the pop-up box at the edit box's place: a
// single frame with its shadow around one line, at least wide enough for the prompt and
// some of the answer. The screen beneath is kept on the value stack. Without them, or when
// the box does not fit the screen, the prompt is on the second panel line.
PromptPlace OpenPromptPlace(size_t prompt_length) {
    const sheet::SettingsBlock& s = sheet::g_settings;
    PromptPlace place;
    if (!s.pull_down_menus) return place;
    constexpr int kLeastAnswer = 12;
    const int left = s.edit_box_left, top = s.edit_box_top;
    const int right = std::min(std::max<int>(s.edit_box_right,
                                             left + static_cast<int>(prompt_length) + kLeastAnswer + 1),
                               pc::kScreenColumns - 1);
    if (left < 0 || top < 0 || top + 2 >= pc::g_video.rows || right <= left + 1) return place;
    if (!screen::SaveBoxWithShadow(left + 1, top + 1, right + 1, top + 3)) return place;  // 1-based
    screen::DrawBoxWithShadow(screen::Colour(screen::kColourPromptBox));
    place = {top + 1, left + 1, right, true};
    return place;
}

// Text after a prompt, edited; the accepted text, or false.
bool AskText(std::string_view prompt, std::string& answer, int16_t mode) {
    const int outer = sheet::StackDepth();
    const PromptPlace place = OpenPromptPlace(prompt.size());
    const uint8_t colour = screen::Colour(place.boxed ? screen::kColourPromptBox : 5);
    for (int c = place.column; c < place.right; ++c) {
        const size_t i = static_cast<size_t>(c - place.column);
        pc::ScreenCell(place.row, c) = static_cast<uint16_t>(
            colour << 8 | static_cast<uint8_t>(i < prompt.size() ? prompt[i] : ' '));
    }
    const int level = sheet::StackDepth();
    bool accepted = false;
    if (sheet::PushString(answer) == sheet::StackStatus::kOk) {
        entry::EditorWindow window;
        window.row = place.row;
        window.column = std::min<int>(place.column + static_cast<int>(prompt.size()),
                                      place.boxed ? place.right - 1 : kLastAnswerColumn);
        window.width = place.right - window.column;
        window.colour = colour;
        if (place.boxed) window.place = entry::EditorPlace::kBox;
        const entry::EditResult r = entry::EditLine(mode, nullptr, window);
        entry::g_pending_move = entry::PendingMove{};
        accepted = r == entry::EditResult::kText || r == entry::EditResult::kEmpty;
        if (accepted) answer = std::string(sheet::TopText());
    }
    sheet::PopTo(level);
    if (place.boxed) (void)screen::RestoreRect();
    sheet::PopTo(outer);
    screen::RefreshControlPanel();
    return accepted;
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// Clears the overridden mark of every formula cell of the worksheet's columns.
void ClearSkipMarks() {
    sheet::StartRangeWalk({1, 1, sheet::kLastSheetColumn, kLastClearedRow});
    while (sheet::NextInRange())
        if (sheet::g_cursor.flags & sheet::CellFlags::kSkip)
            (void)sheet::SetFlags(sheet::g_cursor.flags & ~sheet::CellFlags::kSkip);
}

std::string DataExtension() { return std::string(sheet::SettingsDataExtension()); }

}  // namespace

std::string FileNamePrompt(int message, std::string_view extension, std::string_view default_name) {
    const std::string prompt = core::Message(message) + ": ";
    std::string text(default_name);
    for (;;) {
        const int16_t mode = text.empty() ? entry::editor_mode::kPrompt : int16_t{1};
        if (!AskText(prompt, text, mode)) return {};
        text = Trimmed(text);
        if (text.empty()) return {};
        const std::string named = AddDefaultExtension(text, extension);
        if (StripPath(named).find_first_of("*?") != std::string::npos) {
            screen::Bell();
            continue;
        }
        return NormalizePath(named);
    }
}

bool AskLoadWithoutReservation() {
    if (ui::FindNamedMenu(kReadOnlyMenu) != ui::kNoNode) {
        core::g_key_event.command_result = 0;
        (void)dialog::RunNamedMenu(kReadOnlyMenu);
        const int answer = core::g_key_event.command_result;
        core::g_key_event.command_result = 0;
        return answer == kLoadAnswer;
    }
    // An application without the menu: the question on the panel line.
    const std::string question = core::Message(kMessageReadOnlyQuestion);
    for (;;) {
        const core::KeyCode key = screen::PromptBoxKey(question);
        if (key == 'L' || key == core::key::kEnter) return true;
        if (key == 'S' || key == core::key::kEsc || key == core::key::kBreak || key == 0) return false;
        screen::Bell();
    }
}

int GetCommand(int) {
    const std::string name = FileNamePrompt(kMessageGetPrompt, DataExtension());
    if (name.empty()) return kKeepMenu;
    sheet::g_state.combine_mode = files::kCombineCopy;
    ClearSkipMarks();
    const int result = files::LoadDataFile(name, files::kRetrieve, "");
    calc::MarkAllChanged();
    if (result == files::kDataFileLoaded) {
        calc::AfterEntry();
        screen::RedrawAll();
    }
    return kDone;
}

int CombineCommand(int code) {
    std::string range_name;
    switch (code) {
        case kCombineCopyCode: sheet::g_state.combine_mode = files::kCombineCopy; return kKeepMenu;
        case kCombineAddCode: sheet::g_state.combine_mode = files::kCombineAdd; return kKeepMenu;
        case kCombineSubtractCode: sheet::g_state.combine_mode = files::kCombineSubtract; return kKeepMenu;
        case kCombineRangeCode:
            if (!AskText(core::Message(kMessageCombineRange) + ": ", range_name, int16_t{1})) return kKeepMenu;
            range_name = Trimmed(range_name).substr(0, kCombineNameLength);
            break;
        case kCombineFileCode: break;
        default: return kDone;
    }
    const std::string name = FileNamePrompt(kMessageCombinePrompt, DataExtension());
    if (name.empty()) return kKeepMenu;
    (void)files::LoadDataFile(name, code, range_name);
    calc::MarkAllChanged();
    return kDone;
}

void InstallDataFileCommands() {
    static constexpr ui::MenuHandler kGet = [](int code) {
        return GetCommand(code) == kKeepMenu ? ui::MenuResult::kStay : ui::MenuResult::kDone;
    };
    static constexpr ui::MenuHandler kCombine = [](int code) {
        return CombineCommand(code) == kKeepMenu ? ui::MenuResult::kStay : ui::MenuResult::kDone;
    };
    ui::SetMenuHandler(kGetCode, kGetCode, kGet);
    ui::SetMenuHandler(kCombineCopyCode, kCombineSubtractCode, kCombine);
    ui::SetMenuHandler(kCombineFileCode, kCombineRangeCode, kCombine);
}

}  // namespace commands
