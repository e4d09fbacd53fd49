/*
 * Runs a menu tree as a stack of levels, the last of which receives the keys. Run opens the first
 * level and passes each key to Key, which moves the highlight, opens or closes levels or chooses
 * an item, and returns a Step that keeps the loop going or ends it. Drawing stores each item's
 * place in its tree node, and mouse hits and descriptions read it back, so a level has to be drawn
 * first. Commands run with the windows closed, and their result decides whether the levels are
 * drawn again. Choosing a macro item records the open menu levels in g_reentry, from which a later
 * Run can open them again.
 */
#include "dialog/menu_runner.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/key_reader.h"
#include "core/key_state.h"
#include "core/messages.h"
#include "core/program_end.h"
#include "dialog/dialog_box.h"
#include "dialog/menu_layout.h"
#include "dialog/popup.h"
#include "dialog/popup_screen.h"
#include "macro/engine.h"
#include "screen/colours.h"
#include "screen/mouse_events.h"
#include "screen/video.h"
#include "sheet/settings_block.h"
#include "ui/menu_dispatch.h"
#include "ui/menu_items.h"
#include "ui/menu_text.h"

namespace dialog {

ReentryRecord g_reentry;
int16_t g_menu_help_context;

namespace {

using core::KeyCode;
using ui::kNoNode;
using ui::MenuNode;
using ui::MenuResult;
using ui::Node;
namespace key = core::key;

constexpr int kMessageEscCancel = 401;  // "Esc=Cancel"

constexpr int kBoxStyleKeepColours = 2;  // macro-menu boxes without shadow, in the colours below
constexpr int kMaxNesting = 8;           // menus opened by commands of menus
constexpr uint8_t kOffPanel = 0xFF;      // the row of a ring item its two rows do not show now

// Counts the RunMenu calls in progress; a command chosen in one menu may start another through
// RunNamedMenu.
int g_nesting = 0;

uint8_t C(int entry) {
    return screen::Colour(entry);
}

// The item filters take this as their `macro` argument, so the items shown and selectable can
// differ while a macro supplies the choice. It is worked out afresh at each use because its two
// inputs can change while a menu is open.
bool MacroChoosing() {
    return macro::Running() && core::g_keys.input_wait == 0;
}

bool IsMenuItem(int16_t type) {
    return type == ui::kSubmenu || type == ui::kCommandItem || type == ui::kMacroItem;
}

// The types whose children Choose may open outside a dialog edit. The range test relies on the
// sub-dialog types being numbered without a gap for other types between kSubDialogButton and
// kSubDialogLast.
bool IsContainer(int16_t type) {
    return type == ui::kSubmenu || type == ui::kDialog || type == kGroupItem ||
           (type >= kSubDialogButton && type <= kSubDialogLast) || type == kRadioWithDialog;
}

// Box menus show the "Esc=Cancel" line when the settings ask for it, unless they keep the
// colours beneath them.
bool BoxMenuEscLine() {
    return sheet::g_settings.esc_cancel_line != 0 &&
           sheet::g_settings.boxed_macro_menus != kBoxStyleKeepColours;
}

// A box menu: its first item is placed as a box.
bool BoxMenu(int32_t first) {
    // A box height other than 0 is what marks a box menu. RunNamedMenu sets or clears it on the
    // first item to choose between a box and a ring.
    const MenuNode* n = Node(first);
    return n && IsMenuItem(n->type) && n->box_height != 0;
}

enum class LevelKind : uint8_t {
    kRing,    // on the control panel's rows
    kBar,     // the menu bar
    kBox,     // a pull-down box or a box menu
    kDialog,  // the items of a dialog box in the edit state
    kGroup,   // the items of a group inside a dialog
};

// One open level of the stack. A window number of 0 means that no window is open. Levels and their
// dialogs are copied freely, so when a copy takes over a window the number must be cleared in the
// other one, or the same window would be closed twice.
struct Level {
    LevelKind kind = LevelKind::kRing;
    int32_t first = kNoNode;
    int32_t current = kNoNode;
    int window = 0;         // a box's window
    DialogBox dialog;       // kDialog: the dialog it edits; other kinds: a dialog shown beside it
    int dialog_level = -1;  // kGroup: the level of its dialog
};

// The state of one menu run, made by RunMenu for a single call of Run. Levels 0 to count_ - 1 are
// open, and Top() may be used only while count_ is above 0.
class Runner {
  public:
    int32_t Run(int32_t first);

  private:
    // --- levels --------------------------------------------------------------------------
    Level& Top() { return levels_[count_ - 1]; }
    bool Push(int32_t first, LevelKind kind);
    bool PushDialog(int32_t dialog_node);
    LevelKind KindFor(int index, int32_t first) const;
    void CloseLevel();         // one level, as Esc does
    void CloseLevelKeeping();  // a dialog closed by OK: its values stay
    void CloseWindows(Level& l);
    void CloseAllWindows();
    void RedrawAll();
    void DrawLevel(int index);
    void DrawRing(int index);
    void DrawBar(int index);
    void DrawBox(int index);
    void DrawItem(int index, int32_t item, bool highlighted);
    void Highlight(int32_t item);
    void ShowAttachedDialog(int index);
    DialogBox* DialogOf(int index);
    int RecordTop() const;

    // --- description ---------------------------------------------------------------------
    void HideDescription();
    void ShowDescription();

    // --- keys ----------------------------------------------------------------------------
    enum class Step : uint8_t { kGoOn, kLeave, kChosen };
    Step Key(KeyCode k);
    Step Choose(int32_t item);
    Step RunCommand(int32_t item, int code);
    Step OpenChildren(int32_t item);
    Step DialogItem(int32_t item);
    Step Mouse();
    Step SideStep(bool forward);
    void Move(int32_t to);
    Step Escape();
    Step EditAttachedDialog();
    bool InDialogEdit() const;
    bool GroupLevel() const;

    void SaveReentry();
    bool Reenter(int32_t first);
    void Leave();

    bool ring_ = true;
    int popup_width_ = 80;
    int menu_width_ = 80;
    int menu_row_ = 1;
    // Set by Run when the first item is placed as a box. KindFor then makes the deeper levels
    // boxes even in the ring presentation, and Leave does not clear the panel rows.
    bool box_menu_ = false;
    bool direct_dialog_ = false;
    int description_window_ = 0;
    // Has a meaning only when the loop ends with kChosen; otherwise Run returns kNoNode.
    int32_t chosen_ = kNoNode;
    std::array<Level, kMenuLevels> levels_{};
    int count_ = 0;
};

// --- Levels --------------------------------------------------------------------------------

LevelKind Runner::KindFor(int index, int32_t first) const {
    // Tested before the presentation, because a first item with a box of its own gets that box in
    // a ring as well as in a pull-down menu.
    if (BoxMenu(first)) return LevelKind::kBox;
    // below a box menu the menu row is the box's, not the panel's: its submenus are boxes
    if (ring_ && index > 0 && box_menu_) return LevelKind::kBox;
    if (ring_) return LevelKind::kRing;
    return index == 0 ? LevelKind::kBar : LevelKind::kBox;
}

int Runner::RecordTop() const {
    // The highest record end among the dialogs being edited, or 0 without one. A dialog opened
    // above them starts its own record there, so that the records of nested edits do not overlap.
    int top = 0;
    for (int i = 0; i < count_; ++i)
        if (levels_[i].dialog.state == kDialogEdit)
            top = std::max(top, levels_[i].dialog.record_end);
    return top;
}

DialogBox* Runner::DialogOf(int index) {
    if (index < 0 || index >= count_) return nullptr;
    Level& l = levels_[index];
    // A group has no dialog of its own and asks the level it was opened from; for a group inside a
    // group this goes on down to the dialog.
    if (l.kind == LevelKind::kGroup) return DialogOf(l.dialog_level);
    return l.dialog.node != kNoNode ? &l.dialog : nullptr;
}

bool Runner::InDialogEdit() const {
    // Reads the top level without a check, so the stack must not be empty; PushDialog tests count_
    // first for this reason.
    const Level& l = levels_[count_ - 1];
    return l.kind == LevelKind::kDialog || l.kind == LevelKind::kGroup;
}

bool Runner::GroupLevel() const {
    return levels_[count_ - 1].kind == LevelKind::kGroup;
}

bool Runner::Push(int32_t first, LevelKind kind) {
    if (count_ >= kMenuLevels || Node(first) == nullptr) return false;
    HideDescription();
    Level& l = levels_[count_++];
    l = Level{};
    l.kind = kind;
    l.first = first;
    l.current = ui::FirstSelectable(first, MacroChoosing());
    // count_ already includes the new level, so the level it was opened from is at count_ - 2.
    if (kind == LevelKind::kGroup) l.dialog_level = count_ - 2;
    DrawLevel(count_ - 1);
    if (kind != LevelKind::kGroup && kind != LevelKind::kDialog) ShowAttachedDialog(count_ - 1);
    ShowDescription();
    return true;
}

// The items of a dialog in the edit state, one level deeper; the dialog it was opened from
// gives up its window meanwhile.
bool Runner::PushDialog(int32_t dialog_node) {
    const MenuNode* d = Node(dialog_node);
    if (d == nullptr || count_ >= kMenuLevels) return false;
    HideDescription();
    if (count_ > 0 && InDialogEdit())
        if (DialogBox* below = DialogOf(count_ - 1)) HideDialogBox(*below);
    Level l;
    l.kind = LevelKind::kDialog;
    l.first = d->first_child != 0 ? d->first_child : kNoNode;
    // The level is built apart from the stack and added only after the dialog has opened. On
    // failure the stack is unchanged, and the dialog below, hidden a moment ago, gets its window
    // back.
    if (!OpenDialogBox(dialog_node, kDialogEdit, RecordTop(), l.dialog)) {
        if (count_ > 0 && InDialogEdit())
            if (DialogBox* below = DialogOf(count_ - 1)) ReopenDialogBox(*below, Top().current);
        return false;
    }
    l.first = d->first_child != 0 ? d->first_child : kNoNode;  // the buttons may be its first items
    l.current = ui::FirstSelectable(l.first, MacroChoosing());
    levels_[count_++] = l;
    if (l.current != kNoNode) DrawDialogItem(Top().dialog, l.current, true);
    return true;
}

void Runner::CloseWindows(Level& l) {
    if (l.kind == LevelKind::kDialog) {
        // A group closes no dialog here, since the dialog belongs to a lower level that stays
        // open. For a menu level the attached dialog's record is also emptied, so that later tests
        // of its node find none.
        CloseDialogBox(l.dialog);
    } else if (l.kind != LevelKind::kGroup && l.dialog.node != kNoNode) {
        CloseDialogBox(l.dialog);
        l.dialog = DialogBox{};
    }
    if (l.window != 0) ClosePopup(l.window);
    l.window = 0;
}

void Runner::CloseAllWindows() {
    HideDescription();
    // Takes the windows away from the top down but keeps the levels, their highlights and their
    // dialogs' nodes. RedrawAll needs these to put everything back after a command.
    for (int i = count_ - 1; i >= 0; --i) {
        Level& l = levels_[i];
        if (l.kind == LevelKind::kDialog ||
            (l.kind != LevelKind::kGroup && l.dialog.node != kNoNode))
            HideDialogBox(l.dialog);
        if (l.window != 0) ClosePopup(l.window);
        l.window = 0;
    }
}

void Runner::RedrawAll() {
    menu_width_ = MenuWidth(ring_, popup_width_);
    // Goes from the bottom level up, so that the windows of upper levels are opened after those
    // beneath them.
    for (int i = 0; i < count_; ++i) {
        DrawLevel(i);
        Level& l = levels_[i];
        // a dialog opened from this one takes its place on the screen
        bool covered = false;
        for (int j = i + 1; j < count_; ++j)
            covered = covered || levels_[j].kind == LevelKind::kDialog;
        if (l.kind == LevelKind::kDialog && !covered) ReopenDialogBox(l.dialog, kNoNode);
        if (l.kind != LevelKind::kDialog && l.kind != LevelKind::kGroup &&
            l.dialog.node != kNoNode) {
            // While the level above edits this very dialog, the window is that level's. Reopening
            // it here too would show the same dialog twice.
            const bool edited = i + 1 < count_ && levels_[i + 1].kind == LevelKind::kDialog &&
                                levels_[i + 1].dialog.node == l.dialog.node;
            if (!edited) ReopenDialogBox(l.dialog, kNoNode);
        }
        // Comes after the reopening because items are drawn only into an existing window. The
        // highlight goes to the item of the top level; lower dialog and group levels show their
        // current item plain.
        if ((l.kind == LevelKind::kDialog || l.kind == LevelKind::kGroup) && l.current != kNoNode)
            if (DialogBox* b = DialogOf(i); b && b->window != 0)
                DrawDialogItem(*b, l.current, i + 1 == count_);
    }
    ShowDescription();
}

// Closing a level: its windows go, the level below is drawn again with its highlight.
void Runner::CloseLevel() {
    HideDescription();
    Level& l = Top();
    // This is what sets Esc apart from OK, and it must come before the closing, which drops the
    // dialog's record. Leaving a group restores nothing, because the group's items belong to the
    // dialog that stays open.
    if (l.kind == LevelKind::kDialog) RestoreDialogValues(l.dialog);
    CloseLevelKeeping();
}

void Runner::CloseLevelKeeping() {
    HideDescription();
    // Copied because the closing empties or drops the level's entry, while the steps below still
    // need its kind, its current item and its dialog.
    Level closing = Top();
    // A group has no window that would vanish with it, so its highlighted item must be drawn plain
    // by hand.
    if (closing.kind == LevelKind::kGroup && closing.current != kNoNode)
        if (DialogBox* b = DialogOf(count_ - 1); b && b->window != 0)
            DrawDialogItem(*b, closing.current, false);
    CloseWindows(Top());
    --count_;
    // After the last level nothing is left to draw, and Top() must not be used; Run checks for the
    // empty stack.
    if (count_ == 0) return;
    if (closing.kind == LevelKind::kDialog) {
        // the dialog it was opened from comes back
        Level& below = Top();
        if (below.kind == LevelKind::kDialog || below.kind == LevelKind::kGroup) {
            if (DialogBox* b = DialogOf(count_ - 1)) ReopenDialogBox(*b, below.current);
        } else if (below.dialog.node == closing.dialog.node) {
            // An edit begun with F2 ends here. The dialog's record goes back to the menu level it
            // came from, without the closed window's number, and is shown again in the view state.
            below.dialog = closing.dialog;
            below.dialog.window = 0;
            below.dialog.state = kDialogView;
            ReopenDialogBox(below.dialog, kNoNode);
        }
    }
    DrawLevel(count_ - 1);
    ShowDescription();
}

void Runner::DrawLevel(int index) {
    Level& l = levels_[index];
    switch (l.kind) {
        case LevelKind::kRing:
            DrawRing(index);
            break;
        case LevelKind::kBar:
            DrawBar(index);
            break;
        case LevelKind::kBox:
            DrawBox(index);
            break;
        case LevelKind::kDialog:
        case LevelKind::kGroup:
            if (DialogBox* b = DialogOf(index); b && b->window != 0 && l.current != kNoNode)
                DrawDialogItem(*b, l.current, true);
            break;
    }
}

// The shown items of a ring with their texts.
struct ShownItem {
    int32_t node;
    std::string text;  // as shown
};
// Leaves out dialogs and the types from kNotSelectable upward. Each text comes with its node, so
// that the drawing functions can store the item's place in the tree.
std::vector<ShownItem> ShownItems(int32_t first) {
    std::vector<ShownItem> items;
    const bool macro = MacroChoosing();
    ui::ForEachInRing(first, [&](int32_t at, const MenuNode& n) {
        if (ui::ItemShown(n, macro) && n.type < ui::kNotSelectable && n.type != ui::kDialog)
            items.push_back({at, ui::ShownText(ui::NodeText(n))});
        return true;
    });
    return items;
}

void Runner::DrawRing(int index) {
    Level& l = levels_[index];
    PopupScreenWrite guard;
    ClearScreenRect(0, menu_row_, menu_width_ - 1, menu_row_ + 1, C(screen::kColourMenu));
    const std::vector<ShownItem> items = ShownItems(l.first);
    std::vector<int> lengths;
    for (const ShownItem& i : items) lengths.push_back(static_cast<int>(i.text.size()));
    const std::vector<RingPlace> places = LayRing(lengths, menu_width_);
    // the ring has its two rows: a longer one shows the pair that holds the highlighted item
    int pair = 0;
    // Places count rows from 0 and are shown in pairs. If the highlighted item is on row 3 the
    // pair is 1, and rows 2 and 3 appear on the two panel rows.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].node == l.current) pair = places[i].row / 2;
    for (size_t i = 0; i < items.size(); ++i) {
        MenuNode& n = *Node(items[i].node);
        n.box_column = static_cast<uint8_t>(places[i].column);
        if (places[i].row / 2 != pair) {
            // Highlight looks for this mark: moving to such an item draws the whole ring again
            // with the other pair instead of repainting two items.
            n.box_row = kOffPanel;
            continue;
        }
        n.box_row = static_cast<uint8_t>(menu_row_ + places[i].row % 2);
        n.box_width = static_cast<uint8_t>(std::min<size_t>(items[i].text.size(), 255));
        DrawItem(index, items[i].node, items[i].node == l.current);
    }
}

void Runner::DrawBar(int index) {
    Level& l = levels_[index];
    PopupScreenWrite guard;
    ClearScreenRect(0, menu_row_, menu_width_ - 1, menu_row_, C(screen::kColourMenu));
    int column = 0;
    for (const ShownItem& i : ShownItems(l.first)) {
        MenuNode& n = *Node(i.node);
        // Places are kept in single bytes, so larger values are cut to 255 rather than wrapping
        // round to a small column. Items do not continue on a second row here: texts of 4 and 6
        // characters stand at columns 0 and 5, and the next one at 12.
        n.box_column = static_cast<uint8_t>(std::min(column, 255));
        n.box_row = static_cast<uint8_t>(menu_row_);
        n.box_width = static_cast<uint8_t>(std::min<size_t>(i.text.size(), 255));
        DrawItem(index, i.node, i.node == l.current);
        column += static_cast<int>(i.text.size()) + 1;
    }
}

void Runner::DrawBox(int index) {
    Level& l = levels_[index];
    const std::vector<ShownItem> items = ShownItems(l.first);
    const bool box_menu = BoxMenu(l.first);
    const MenuNode& first = *Node(l.first);
    const int style = sheet::g_settings.boxed_macro_menus;
    const bool esc_line = !box_menu || BoxMenuEscLine();
    const std::string esc_text = core::Message(kMessageEscCancel);

    // the path shows how a box over its parents was reached; a box menu stands at its own
    // place, which its first item's row gives (the rows recorded there must lead back to it)
    std::vector<std::string> path;
    for (int i = 1; i < index && !box_menu; ++i)
        if (const MenuNode* p = Node(levels_[i].current))
            path.push_back(ui::ShownText(ui::NodeText(*p)));
    // The widest of the items, path lines and the Esc text sets the inner width. The Esc text
    // counts even when its line is not shown, so its length is the least inner width.
    int inner = static_cast<int>(esc_text.size());
    for (const ShownItem& i : items) inner = std::max(inner, static_cast<int>(i.text.size()));
    for (const std::string& p : path) inner = std::max(inner, static_cast<int>(p.size()));

    const int rows =
        BoxRows(static_cast<int>(path.size()), static_cast<int>(items.size()), esc_line);
    const PopupScreen screen = CurrentPopupScreen();
    int edge = 0;
    // For a first level Run has already set menu_row_ to the box's row. A box menu opened deeper
    // works out its own row below.
    int top = menu_row_ + 1;
    if (box_menu) {
        edge = BoxEdge(BoxKind::kBoxMenu, 0, first.box_column, inner, popup_width_, screen.columns);
        if (index > 0) top = BoxMenuRow(first.box_row, rows, screen.rows) + 1;
    } else {
        // Safe to index because a box at level 0 is a box menu, which took the other branch;
        // KindFor makes other first levels a ring or a bar.
        const MenuNode* parent = Node(levels_[index - 1].current);
        const int parent_column = parent ? parent->box_column : 0;
        const bool below_bar = index == 1 && levels_[0].kind == LevelKind::kBar;
        edge = BoxEdge(below_bar ? BoxKind::kBelowBar : BoxKind::kDeeper, parent_column, 0, inner,
                       popup_width_, screen.columns);
    }
    const int left = edge - 2;
    // A box that is still open keeps its window, and only its contents are written again, as
    // happens when a level above it closes.
    if (l.window == 0) {
        const bool keep = box_menu && style == kBoxStyleKeepColours;
        l.window =
            OpenPopup(left, top, inner + 4, keep ? kKeepColours : C(screen::kColourMenu),
                      keep ? kNoShadow : C(screen::kColourShadow), C(screen::kColourMenu), rows);
    }
    if (l.window == 0) return;  // no room: the level works without its box
    PopupScreenWrite guard;
    // The rows used here must add up to BoxRows. With top 1, one path line, three items and the
    // Esc line, the path is on row 2, its separator on 3, the items on 4 to 6, the second
    // separator on 7 and Esc on 8. That leaves row 9 for the frame, 9 rows in all.
    int row = top + 1;
    const uint8_t body =
        box_menu && style == kBoxStyleKeepColours ? kKeepColours : C(screen::kColourMenu);
    for (const std::string& p : path) {
        WriteScreenText(edge, row++, body, p);
        DrawScreenSeparator(left, row++, inner + 4, C(screen::kColourMenu));
    }
    for (const ShownItem& i : items) {
        MenuNode& n = *Node(i.node);
        n.box_column = static_cast<uint8_t>(edge);
        n.box_row = static_cast<uint8_t>(row++);
        n.box_width = static_cast<uint8_t>(inner);
        DrawItem(index, i.node, i.node == l.current);
    }
    if (esc_line) {
        DrawScreenSeparator(left, row++, inner + 4, C(screen::kColourMenu));
        WriteScreenText(edge, row, body, esc_text);
    }
}

void Runner::DrawItem(int index, int32_t item, bool highlighted) {
    const MenuNode* n = Node(item);
    if (n == nullptr) return;
    const Level& l = levels_[index];
    if (l.kind == LevelKind::kDialog || l.kind == LevelKind::kGroup) {
        if (DialogBox* b = DialogOf(index); b && b->window != 0)
            DrawDialogItem(*b, item, highlighted);
        return;
    }
    if (l.kind == LevelKind::kBox && l.window == 0) return;
    PopupScreenWrite guard;
    const std::string_view text = ui::NodeText(*n);
    std::string shown = ui::ShownText(text);
    // Padding to the inner width makes the highlight span the box and also wipes it out completely
    // when the item is drawn plain again.
    if (l.kind == LevelKind::kBox) shown.resize(std::max<size_t>(shown.size(), n->box_width), ' ');
    const bool keep = l.kind == LevelKind::kBox && BoxMenu(l.first) &&
                      sheet::g_settings.boxed_macro_menus == kBoxStyleKeepColours;
    const uint8_t colour = highlighted ? C(screen::kColourMenuHighlight)
                           : keep      ? kKeepColours
                                       : C(screen::kColourMenu);
    WriteScreenText(n->box_column, n->box_row, colour, shown);
    // The hot key's character is written a second time over the finished text, in its own colour.
    // A negative index means that the item has none.
    const int at = ui::HotKeyIndex(text);
    if (at >= 0)
        WriteScreenText(
            n->box_column + at, n->box_row,
            C(highlighted ? screen::kColourMenuHighlightHotKey : screen::kColourMenuHotKey),
            shown.substr(static_cast<size_t>(at), 1));
}

void Runner::Highlight(int32_t item) {
    Level& l = Top();
    // Callers may pass the result of a search that ended on the same item, for which nothing is
    // drawn again.
    if (item == kNoNode || item == l.current) return;
    HideDescription();
    const int32_t old = l.current;
    l.current = item;
    if (const MenuNode* n = Node(item); l.kind == LevelKind::kRing && n->box_row == kOffPanel) {
        DrawLevel(count_ - 1);  // the ring's other rows
        ShowDescription();
        return;
    }
    if (old != kNoNode) DrawItem(count_ - 1, old, false);
    DrawItem(count_ - 1, item, true);
    ShowDescription();
}

// A dialog among a level's items opens beside them in the view state.
void Runner::ShowAttachedDialog(int index) {
    // Takes the first shown dialog in the ring; returning false from the callback ends the walk.
    // If the dialog cannot open, its record is emptied, so that F2 and the mouse do not take it
    // for a visible one.
    if (sheet::g_settings.dialog_display == 0) return;
    Level& l = levels_[index];
    int32_t dialog = kNoNode;
    ui::ForEachInRing(l.first, [&](int32_t at, const MenuNode& n) {
        if (n.type != ui::kDialog || !ui::ItemShown(n, MacroChoosing())) return true;
        dialog = at;
        return false;
    });
    if (dialog == kNoNode) return;
    HideDescription();
    if (!OpenDialogBox(dialog, kDialogView, RecordTop(), l.dialog)) l.dialog = DialogBox{};
}

// --- Description ---------------------------------------------------------------------------

void Runner::HideDescription() {
    if (description_window_ != 0) ClosePopup(description_window_);
    description_window_ = 0;
}

void Runner::ShowDescription() {
    if (count_ == 0 || screen::g_display.suspended) return;
    Level& l = Top();
    const MenuNode* n = Node(l.current);
    if (l.kind == LevelKind::kDialog || l.kind == LevelKind::kGroup) return;
    const bool panel = l.kind == LevelKind::kRing;
    std::string text;
    if (n != nullptr && IsMenuItem(n->type)) text = std::string(ui::NodeDescription(*n));
    if (panel) {
        // the row below the items, unless the items continue on it
        bool two_rows = false;
        ui::ForEachInRing(l.first, [&](int32_t, const MenuNode& i) {
            if (ui::ItemShown(i, MacroChoosing()) && i.box_row == menu_row_ + 1) two_rows = true;
            return !two_rows;
        });
        // The items' stored rows tell whether the second panel row is taken; in that case no
        // description is written over them.
        if (two_rows) return;
        // An item without a description previews its children instead: two children "Open" and
        // "Close" give "Open  Close".
        if (text.empty() && n != nullptr && n->description == 0 && IsMenuItem(n->type)) {
            for (const ShownItem& c : ShownItems(ui::FirstChild(l.current))) {
                if (!text.empty()) text += "  ";
                text += c.text;
            }
        }
        PopupScreenWrite guard;
        // Padding to the menu width wipes out what the previous item left on the row, which is why
        // an empty text is written as well. A longer text is cut.
        text.resize(static_cast<size_t>(std::max(menu_width_, 0)), ' ');
        WriteScreenText(0, menu_row_ + 1, C(screen::kColourMenuDescription), text);
        return;
    }
    if (text.empty() || n == nullptr) return;
    const std::vector<std::string> lines = DescriptionLines(text, popup_width_);
    const bool on_bar = l.kind == LevelKind::kBar;
    // in a box the item's width is the box's inner width; the box is 4 columns wider
    const int box_width = l.kind == LevelKind::kBox ? n->box_width + 4 : n->box_width;
    const DescriptionBox b =
        PlaceDescription(lines, on_bar, n->box_column, n->box_row, box_width, popup_width_);
    description_window_ =
        OpenPopup(b.left, b.top, b.columns, C(screen::kColourMenuDescription),
                  C(screen::kColourShadow), C(screen::kColourMenuDescription), b.rows);
    if (description_window_ == 0) return;
    PopupScreenWrite guard;
    for (size_t i = 0; i < lines.size(); ++i)
        WriteScreenText(b.left + 2, b.top + 1 + static_cast<int>(i),
                        C(screen::kColourMenuDescription), lines[i]);
}

// --- Keys ----------------------------------------------------------------------------------

void Runner::Move(int32_t to) {
    // Lets callers pass the result of a search directly, as kNoNode leaves the highlight where it
    // is.
    if (to != kNoNode) Highlight(to);
}

// Esc: the current level closes (a dialog's values go back); the top level leaves the menu.
Runner::Step Runner::Escape() {
    if (count_ == 1) {
        // The last level is not closed here but by Leave, which does not restore values, so a
        // dialog's old values have to go back first.
        if (Top().kind == LevelKind::kDialog) RestoreDialogValues(Top().dialog);
        return Step::kLeave;
    }
    CloseLevel();
    return Step::kGoOn;
}

// F2 on a level whose dialog shows in the view state: its items become a level of their own
// in the edit state, in the dialog's window.
Runner::Step Runner::EditAttachedDialog() {
    Level& l = Top();
    // F2 does nothing while a dialog is already being edited, when none is shown in the view
    // state, when the settings are locked or when the stack is full.
    if (InDialogEdit() || l.dialog.node == kNoNode || l.dialog.state != kDialogView ||
        sheet::g_settings.settings_locked != 0 || count_ >= kMenuLevels)
        return Step::kGoOn;
    HideDescription();
    Level edit;
    edit.kind = LevelKind::kDialog;
    edit.dialog = l.dialog;
    // The edit begins with an empty record, placed after the records of the edits already open.
    edit.dialog.record_start = edit.dialog.record_end = RecordTop();
    l.dialog.window = 0;  // the window is the edit level's until it closes
    EnterEditState(edit.dialog);
    const MenuNode* d = Node(edit.dialog.node);
    edit.first = d && d->first_child != 0 ? d->first_child : kNoNode;
    edit.current = ui::FirstSelectable(edit.first, MacroChoosing());
    levels_[count_++] = edit;
    if (edit.current != kNoNode) DrawDialogItem(Top().dialog, edit.current, true);
    return Step::kGoOn;
}

Runner::Step Runner::SideStep(bool forward) {
    while (count_ > 1) CloseLevel();
    // With the upper levels closed, the highlight moves along the bar, and the new item's
    // pull-down opens at once if it has children. A command item is only highlighted.
    Level& bar = Top();
    const bool macro = MacroChoosing();
    const int32_t to = forward ? ui::NextSelectable(bar.first, bar.current, macro)
                               : ui::PreviousSelectable(bar.first, bar.current, macro);
    Move(to);
    const MenuNode* n = Node(Top().current);
    if (n != nullptr && n->type != ui::kCommandItem && n->first_child != 0)
        return OpenChildren(Top().current);
    return Step::kGoOn;
}

Runner::Step Runner::Key(KeyCode k) {
    Level& l = Top();
    const bool macro = MacroChoosing();
    const bool pull_down = !ring_;
    const bool side_step = pull_down && count_ > 1 && levels_[0].kind == LevelKind::kBar &&
                           !InDialogEdit() && sheet::g_settings.side_step != 0;
    const MenuNode* current = Node(l.current);
    // Worked out before the switch because Shift+Tab and Left may close the group, after which the
    // question can no longer be asked of it.
    const bool first_of_group = GroupLevel() && l.current == ui::FirstSelectable(l.first, macro);
    switch (k) {
        case key::kRight:
            if (side_step) return SideStep(true);
            Move(ui::NextSelectable(l.first, l.current, macro));
            return Step::kGoOn;
        case key::kTab: {
            if (current && current->type == ui::kSubmenu) return Step::kGoOn;
            // Tab goes into a group instead of past it. On the group's last item it closes the
            // group, keeping the values, and moves on to the dialog item after the group.
            if (current && current->type == kGroupItem) return Choose(l.current);
            if (GroupLevel() && l.current == ui::LastSelectable(l.first, macro)) {
                CloseLevelKeeping();
                Level& d = Top();
                Move(ui::NextSelectable(d.first, d.current, macro));
                return Step::kGoOn;
            }
            Move(ui::NextSelectable(l.first, l.current, macro));
            return Step::kGoOn;
        }
        case key::kLeft:
            if (side_step) return SideStep(false);
            [[fallthrough]];
        case key::kShiftTab:
            if (first_of_group) CloseLevelKeeping();
            // Top() is read again because `l` may be the group just closed. The dialog's current
            // item is then the group itself, so the move leads to the item before it.
            Move(ui::PreviousSelectable(Top().first, Top().current, macro));
            return Step::kGoOn;
        case key::kUp:
            Move(ui::PreviousSelectable(l.first, l.current, macro));
            return Step::kGoOn;
        case key::kDown:
            if (count_ == 1 && l.kind != LevelKind::kBox && l.kind != LevelKind::kDialog)
                return Choose(l.current);
            Move(ui::NextSelectable(l.first, l.current, macro));
            return Step::kGoOn;
        case key::kHome:
            Move(ui::FirstSelectable(l.first, macro));
            return Step::kGoOn;
        case key::kEnd:
            Move(ui::LastSelectable(l.first, macro));
            return Step::kGoOn;
        case key::kEnter:
            return Choose(l.current);
        case key::kSpace:
            if (InDialogEdit()) return Choose(l.current);
            // Outside dialogs the space bar moves the highlight like Right while this wait flag is
            // set, and otherwise does what Down does, which on a single ring or bar level means
            // choosing.
            if (core::g_keys.input_wait & core::kWaitFunctionKeysOff) return Key(key::kRight);
            return Key(key::kDown);
        case key::kEsc:
            return Escape();
        case key::kF2:
            return EditAttachedDialog();
        case key::kPgDn:
        case key::kDel:
        case key::kCtrlF1 + 1:  // Ctrl+F2: the access editor, which this program never enters
            return Step::kGoOn;
        case key::kExtended:
        case key::kBreak:
            while (count_ > 1) CloseLevel();
            // The levels above were closed through CloseLevel, which restores the values of
            // dialogs among them; the last level stays for Leave and needs its own restore.
            if (Top().kind == LevelKind::kDialog) RestoreDialogValues(Top().dialog);
            return Step::kLeave;
        case key::kMouse:
            return Mouse();
        default:
            break;
    }
    if (k > key::kSpace && k <= key::kLastCharacter) {
        const int32_t found = ui::FindHotKeyItem(l.first, static_cast<char>(k), macro);
        if (found != kNoNode) {
            // A hot key both highlights its item and chooses it, with no Enter needed. Without a
            // match the bell sounds and the highlight stays.
            Move(found);
            return Choose(found);
        }
    }
    screen::Bell();
    return Step::kGoOn;
}

Runner::Step Runner::Choose(int32_t item) {
    MenuNode* n = Node(item);
    if (n == nullptr) {
        screen::Bell();
        return Step::kGoOn;
    }
    // The order of the tests matters. A command with a code runs even inside a dialog, while other
    // dialog items must reach DialogItem before the button and container tests, which would treat
    // a button as Esc.
    if ((n->type == ui::kCommandItem || n->type == kCommandEntry) && n->command != 0)
        return RunCommand(item, n->command);
    if (n->type == ui::kMacroItem) {
        // Must happen while the levels are still on the stack, since Leave empties it.
        SaveReentry();
        chosen_ = item;
        return Step::kChosen;
    }
    if (InDialogEdit()) return DialogItem(item);
    if (n->type == kButtonItem) return Escape();
    if (IsContainer(n->type)) return OpenChildren(item);
    return Step::kGoOn;
}

Runner::Step Runner::RunCommand(int32_t item, int code) {
    // The command gets the screen without menu windows, while the levels stay on the stack for a
    // possible RedrawAll. If a ring is among them, its two panel rows are blanked too.
    CloseAllWindows();
    const bool on_panel = std::any_of(levels_.begin(), levels_.begin() + count_,
                                      [](const Level& l) { return l.kind == LevelKind::kRing; });
    if (on_panel) {
        PopupScreenWrite guard;
        ClearScreenRect(0, menu_row_, menu_width_ - 1, menu_row_ + 1, C(screen::kColourMenu));
    }
    const MenuResult result = ui::DispatchMenuCommand(code);
    switch (result) {
        case MenuResult::kDone:
            // The command has already run, so the item is returned to say that the menu ended with
            // a choice; RunMainMenu acts only on macro items.
            chosen_ = item;
            return Step::kChosen;
        case MenuResult::kAbandon:
            return Step::kLeave;
        case MenuResult::kBack:
        case MenuResult::kBackTwo: {
            // Everything is drawn again before levels close, because closing one draws only the
            // level directly below. If a single level is left, going back means leaving the menu.
            RedrawAll();
            const int closes = result == MenuResult::kBack ? 1 : 2;
            for (int i = 0; i < closes; ++i) {
                if (count_ == 1) return Escape();
                CloseLevel();
            }
            return Step::kGoOn;
        }
        case MenuResult::kStay:
            RedrawAll();
            // Unlike kNothing, this result goes on into the item's children when it has some.
            if (const MenuNode* n = Node(item); n && n->first_child != 0) return OpenChildren(item);
            return Step::kGoOn;
        case MenuResult::kNothing:
            RedrawAll();
            return Step::kGoOn;
    }
    return Step::kGoOn;
}

Runner::Step Runner::OpenChildren(int32_t item) {
    const MenuNode* n = Node(item);
    if (n == nullptr) return Step::kGoOn;
    if (n->first_child == 0 || count_ >= kMenuLevels) return Step::kGoOn;
    const int32_t first = n->first_child;
    const MenuNode* f = Node(first);
    if (f == nullptr) return Step::kGoOn;
    // With dialogs switched off, a dialog is not opened for editing and its ring is pushed like an
    // ordinary level. With them on, `f->next == first` recognises a ring of one node.
    const bool dialogs = sheet::g_settings.dialog_display != 0;
    // a sub-dialog, or a level whose only item is a dialog: the dialog's items, edited
    if (dialogs && f->type == ui::kDialog && (f->next == first || n->type != ui::kSubmenu)) {
        if (!PushDialog(first)) screen::Bell();
        return Step::kGoOn;
    }
    if (n->type == kGroupItem) {
        Push(first, LevelKind::kGroup);
        return Step::kGoOn;
    }
    // count_ is the index the new level is about to get, which is what KindFor expects.
    Push(first, KindFor(count_, first));
    return Step::kGoOn;
}

Runner::Step Runner::DialogItem(int32_t item) {
    DialogBox* box = DialogOf(count_ - 1);
    if (box == nullptr) return Step::kGoOn;
    switch (ActOnDialogItem(*box, item)) {
        case ItemOutcome::kNothing:
        case ItemOutcome::kChanged:
            return Step::kGoOn;
        case ItemOutcome::kEnterGroup:
            return OpenChildren(item);
        case ItemOutcome::kOpenChild:
            return OpenChildren(item);
        case ItemOutcome::kOk:
            while (GroupLevel()) CloseLevelKeeping();
            // The groups are closed by now, so the top level is the dialog. If it is the only one,
            // closing it empties the stack and the menu has to end; otherwise the level below goes
            // on. The edited values stay in both cases.
            if (count_ == 1) {
                CloseLevelKeeping();
                return Step::kLeave;
            }
            CloseLevelKeeping();
            return Step::kGoOn;
        case ItemOutcome::kCancel:
            while (GroupLevel()) CloseLevelKeeping();
            // With the groups gone the dialog is on top, so Escape restores its values whether it
            // closes one level or leaves the menu.
            return Escape();
        case ItemOutcome::kLeave:
            while (GroupLevel()) CloseLevelKeeping();
            return Step::kLeave;
    }
    return Step::kGoOn;
}

Runner::Step Runner::Mouse() {
    // Looks for the clicked item from the top level down, so that where levels overlap the upper
    // one wins. Places come from the last drawing, and a box that got no window is passed over.
    const screen::MouseRecord m = screen::g_mouse_events.current;
    if (m.button == screen::MouseButtonPressed::kRight) return Escape();
    const bool macro = MacroChoosing();
    bool ring_seen = false;  // ring levels share the panel's rows: only the last one shows
    for (int i = count_ - 1; i >= 0; --i) {
        Level& l = levels_[i];
        const bool dialog = l.kind == LevelKind::kDialog || l.kind == LevelKind::kGroup;
        if (l.kind == LevelKind::kBox && l.window == 0) continue;
        if (l.kind == LevelKind::kRing) {
            if (ring_seen) continue;
            ring_seen = true;
        }
        int32_t hit = kNoNode;
        ui::ForEachInRing(l.first, [&](int32_t at, const MenuNode& n) {
            if (!ui::ItemSelectable(n, macro)) return true;
            if (dialog) {
                const ItemSpan s = DialogItemSpan(n);
                // The span's last column is included, whereas a menu item ends before column +
                // width: an item at column 5 with width 4 covers columns 5 to 8.
                if (m.row == s.row && m.column >= s.first && m.column <= s.last) hit = at;
            } else if (m.row == n.box_row && m.column >= n.box_column &&
                       m.column < n.box_column + std::max<int>(n.box_width, 1)) {
                hit = at;
            }
            return hit == kNoNode;
        });
        if (hit == kNoNode) {
            // a dialog shown beside its level: a click inside it edits it
            if (i == count_ - 1 && !dialog && l.dialog.node != kNoNode &&
                InsideDialog(l.dialog, m.column, m.row))
                return Key(key::kF2);
            // A click inside the dialog but beside its items is ignored; without this the search
            // would go on and could end by leaving the menu.
            if (dialog && DialogOf(i) && InsideDialog(*DialogOf(i), m.column, m.row))
                return Step::kGoOn;
            continue;
        }
        while (count_ - 1 > i) CloseLevel();
        // Levels above the clicked one were closed as Esc closes them, so edits in a dialog among
        // them are undone before the item is chosen.
        Move(hit);
        return Choose(hit);
    }
    while (count_ > 1) CloseLevel();
    // A click that hits nothing leaves the whole menu, giving the old values back as a break does.
    if (Top().kind == LevelKind::kDialog) RestoreDialogValues(Top().dialog);
    return Step::kLeave;
}

// --- Re-entry ------------------------------------------------------------------------------

void Runner::SaveReentry() {
    g_reentry = ReentryRecord{};
    for (int i = 0; i < count_; ++i) {
        // The record ends at the first dialog being edited, because Reenter rebuilds menu levels
        // only.
        if (levels_[i].kind == LevelKind::kDialog || levels_[i].kind == LevelKind::kGroup) break;
        // An offset of 40000 is stored as -25536 and becomes 40000 again when Reenter reads the
        // word without its sign.
        g_reentry.levels[i] = {0, static_cast<int16_t>(levels_[i].first),
                               static_cast<int16_t>(levels_[i].current)};
        g_reentry.count = static_cast<int16_t>(i + 1);
    }
    g_reentry.menu_row = static_cast<int16_t>(menu_row_);
}

// Opens the kept levels again when they still lead through the tree.
bool Runner::Reenter(int32_t first) {
    const ReentryRecord record = g_reentry;
    // Cleared before the checks, so a record is used at most once, even when it turns out not to
    // fit the tree.
    g_reentry = ReentryRecord{};
    // the record's words are heap offsets: 16 bits without a sign
    const auto offset = [](int16_t word) {
        return static_cast<int32_t>(static_cast<uint16_t>(word));
    };
    if (record.count == 0 || offset(record.levels[0].first) != first) return false;
    for (int i = 0; i < record.count; ++i) {
        const int32_t level_first = offset(record.levels[i].first);
        const int32_t level_current = offset(record.levels[i].current);
        // Each recorded level must still be the child ring of the item chosen below it, and its
        // current item must still be selectable there. All of this is checked before the first
        // level opens, so a refusal lets Run start in the ordinary way.
        if (i > 0 && ui::FirstChild(offset(record.levels[i - 1].current)) != level_first)
            return false;
        bool member = false;
        ui::ForEachInRing(level_first, [&](int32_t at, const MenuNode& n) {
            member = at == level_current && ui::ItemSelectable(n, MacroChoosing());
            return !member;
        });
        if (!member) return false;
    }
    // Set before drawing, because rings, bars and a first box take their rows from it.
    menu_row_ = record.menu_row;
    for (int i = 0; i < record.count; ++i) {
        Level& l = levels_[count_++];
        l = Level{};
        l.first = offset(record.levels[i].first);
        l.current = offset(record.levels[i].current);
        l.kind = KindFor(i, l.first);
        DrawLevel(i);
        ShowAttachedDialog(i);
    }
    ShowDescription();
    return true;
}

void Runner::Leave() {
    CloseAllWindows();
    for (int i = count_ - 1; i >= 0; --i)
        if (levels_[i].dialog.node != kNoNode) levels_[i].dialog = DialogBox{};
    // A ring clears its two rows and a bar its one. A menu that began as a box or a dialog did not
    // use the panel rows as its first level, so they are left alone.
    if (!box_menu_ && !direct_dialog_ && !screen::g_display.suspended) {
        PopupScreenWrite guard;
        ClearScreenRect(0, menu_row_, menu_width_ - 1, ring_ ? menu_row_ + 1 : menu_row_,
                        C(screen::kColourMenu));
    }
    count_ = 0;
}

int32_t Runner::Run(int32_t first) {
    MenuNode* f = Node(first);
    if (f == nullptr) return kNoNode;
    ring_ = ui::g_menu.presentation != ui::kPullDownMenu;
    // A panel width of 0 or less means 80 columns.
    popup_width_ = ui::g_menu.panel_width > 0 ? ui::g_menu.panel_width : 80;
    menu_width_ = MenuWidth(ring_, popup_width_);
    menu_row_ = ring_ ? ui::g_menu.menu_row : 0;
    const CursorState cursor = SaveCursor();
    HideScreenCursor();

    bool started = false;
    if (f->type == ui::kDialog) {
        direct_dialog_ = true;
        started = sheet::g_settings.dialog_display != 0 ? PushDialog(first)
                                                        : Push(first, KindFor(0, first));
    } else {
        box_menu_ = BoxMenu(first);
        // This mark on the first node asks for the recorded levels to be opened again. It is reset
        // before the attempt, so if Reenter refuses, this run and later ones start at the first
        // level.
        if (f->ring == ui::kRingInner) {
            f->ring = ui::kRingFirst;  // the re-entry mark is spent
            started = Reenter(first);
        }
        if (!started) {
            if (box_menu_) {
                const int shown = static_cast<int>(ShownItems(first).size());
                // Has to be known before Push, since DrawBox places a first-level box just below
                // menu_row_.
                menu_row_ = BoxMenuRow(f->box_row, BoxRows(0, shown, BoxMenuEscLine()),
                                       CurrentPopupScreen().rows);
            }
            started = Push(first, KindFor(0, first));
        }
    }
    if (!started) {
        RestoreCursor(cursor);
        return kNoNode;
    }

    Step step = Step::kGoOn;
    while (step == Step::kGoOn) {
        // The help context follows the highlight on submenus and commands; on other items the last
        // value stays.
        if (const MenuNode* c = Node(Top().current);
            c && (c->type == ui::kSubmenu || c->type == ui::kCommandItem))
            g_menu_help_context = c->sequence;
        // A break already being handled is passed on as its key code without waiting for another
        // key.
        if (core::g_keys.break_flag == core::kBreakBeingHandled) {
            step = Key(key::kExtended);
            break;
        }
        step = Key(core::ReadKey());
        // Closing the last level must end the loop, as the next pass would read Top() from an
        // empty stack.
        if (step == Step::kGoOn && count_ == 0) step = Step::kLeave;
    }
    Leave();
    RestoreCursor(cursor);
    return step == Step::kChosen ? chosen_ : kNoNode;
}

// --- Commands of the menus themselves --------------------------------------------------------

constexpr int kConfirmQuit = 1139;

// 1138: quit, asking with "VQ" first when the settings want a confirmation.
MenuResult Quit(int) {
    if (sheet::g_settings.ask_before_quit != 0) {
        // Cleared before the question so that leaving it without an answer reads as 0, which
        // returns to the menu. Another result than 1139 closes the menu without quitting. The
        // second reset keeps the answer from being seen by later commands.
        core::g_key_event.command_result = 0;
        RunNamedMenu("VQ");
        const int answer = core::g_key_event.command_result;
        core::g_key_event.command_result = 0;
        if (answer != kConfirmQuit) return answer == 0 ? MenuResult::kNothing : MenuResult::kDone;
    }
    core::EndProgram();
}

}  // namespace

void ResetMenuRunner() {
    g_reentry = ReentryRecord{};
    g_menu_help_context = 0;
    // Correct only while no menu runs: a RunMenu still in progress would take the count below 0
    // when it ends.
    g_nesting = 0;
}

// Each call gets a Runner of its own, so a menu opened by a command leaves the outer menu's levels
// untouched. Eight may be open at once; a ninth returns kNoNode, just as a menu left without a
// choice does. The destructor of `unnest` lowers the count when the function returns.
int32_t RunMenu(int32_t first) {
    if (g_nesting >= kMaxNesting) return kNoNode;
    ++g_nesting;
    struct Unnest {
        ~Unnest() { --g_nesting; }
    } unnest;
    Runner runner;
    return runner.Run(first);
}

// Where the commands put their small menus in the pull-down presentation when the root
// places nothing: a box on row 0 (centred), one item high.
struct NamedMenuPlace {
    std::string_view name;
    uint8_t column;
};
constexpr NamedMenuPlace kNamedMenuPlaces[] = {
    {"VQ", 10},   // the Quit confirmation
    {"FER", 27},  // a file to be written exists already
};

// Stores the place in the first item before running, because BoxMenu and DrawBox read it there. In
// the pull-down presentation the root's own place wins over the table, and a name found in neither
// keeps what the node already holds.
int32_t RunNamedMenu(std::string_view name) {
    const int32_t root = ui::FindNamedRoot(name);
    const int32_t first = ui::FirstChild(root);
    MenuNode* f = Node(first);
    if (f == nullptr) return kNoNode;
    const MenuNode& r = *Node(root);
    if (ui::g_menu.presentation == ui::kPullDownMenu) {
        if (r.box_height != 0) {
            f->box_column = r.box_column;
            f->box_row = r.box_row;
            f->box_height = r.box_height;
        } else {
            for (const NamedMenuPlace& p : kNamedMenuPlaces) {
                if (p.name != name) continue;
                f->box_column = p.column;
                // A row byte of 0 makes BoxMenuRow centre the box: with 25 screen rows and a box
                // of 7 it gives row 7.
                f->box_row = 0;
                f->box_height = 1;
            }
        }
    } else {
        // Without a box height the menu is drawn as a ring on the panel, even if an earlier run
        // had given it a box.
        f->box_height = 0;
    }
    return RunMenu(first);
}

ui::MenuChoice RunMainMenu() {
    ui::MenuChoice choice{};
    const int32_t first = ui::FirstChild(ui::g_menu_roots.root);
    if (first == kNoNode) return choice;  // no menu tree: nothing to show
    const int32_t chosen = RunMenu(first);
    // Leaving the menu and finishing a command both return an empty choice; the command has done
    // its work by then.
    if (const MenuNode* n = Node(chosen); n && n->type == ui::kMacroItem) {
        choice.macro_item = true;
        // A macro item carries its cell in the command and sequence words. They are given twice,
        // so the range begins and ends at the same cell.
        choice.cell = {n->command, n->sequence, n->command, n->sequence};
    }
    return choice;
}

void InstallMenuCommands() {
    ui::SetMenuHandler(1138, 1138, Quit);
}

}  // namespace dialog
