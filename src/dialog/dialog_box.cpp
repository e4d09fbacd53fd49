/*
 * Draws a dialog described by a node of the menu tree and carries out what the user does to its
 * items. The values live in numbered slots outside the nodes; acting on an item changes its slot,
 * asks the item's callback and returns an outcome for the caller to follow. Entering the edit
 * state first packs the values into a shared record area, and RestoreDialogValues puts them back
 * by walking the same items in the same order. Leaving the edit state undoes nothing by itself, so
 * a cancel needs that restore as well.
 */
#include "dialog/dialog_box.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "core/key_reader.h"
#include "core/messages.h"
#include "dialog/dialog_slots.h"
#include "dialog/input_field.h"
#include "dialog/popup.h"
#include "dialog/popup_screen.h"
#include "pc/dos_memory.h"
#include "screen/colours.h"
#include "screen/video.h"
#include "sheet/settings_block.h"
#include "ui/menu_items.h"
#include "ui/menu_text.h"
#include "ui/resources.h"

namespace dialog {

namespace {

using ui::kNoNode;
using ui::MenuNode;
using ui::Node;

constexpr int kMessageEditSettings = 400;  // " Press F2 (EDIT) to edit settings "

constexpr char kFieldFill = '\xFA';
constexpr unsigned char kButtonBefore = 0x10;
constexpr unsigned char kButtonAfter = 0x11;

// The allowed characters of text fields, by character-set number (0: all printable).
constexpr const char* kCharacterSets[] = {
    "",                 // 0 every character 32 to 126
    "0123456789",       // 1 digits
    "0123456789+-.Ee",  // 2 numbers
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.:\\!#$%&'()@^{}~",  // 3 file
                                                                                          // names
};

// Indexed by the callback number a node carries; a null entry means no callback.
std::array<DialogCallback, kDialogCallbacks> g_callbacks{};
// The record area: the block the resource loader took for it, or one of its own while no
// application is loaded.
uint8_t* RecordArea() {
    // Offsets are checked against kRecordAreaBytes alone, so both possible blocks must have that
    // size.
    static_assert(ui::kEditBufferBytes == kRecordAreaBytes);
    // The block is looked up on each call; a DialogBox therefore keeps offsets into the area, not
    // pointers.
    if (uint8_t* block = pc::SegmentPointer(ui::g_resource_blocks.edit_buffer)) return block;
    static std::array<uint8_t, kRecordAreaBytes> own{};
    return own.data();
}

uint8_t C(int entry) {
    return screen::Colour(entry);
}

std::string_view CharacterSet(int number) {
    // An unknown number gives an empty view, the same as set 0, which restricts nothing.
    if (number < 0 || number >= static_cast<int>(std::size(kCharacterSets))) return {};
    return kCharacterSets[number];
}

bool IsTextField(int16_t type) {
    return type == kTextField || type == kTextFieldAbove;
}

// In a dialog the node's `command` holds the number of the slot with the item's value; for a
// button it holds the button's own value instead.
int SlotOf(const MenuNode& n) {
    return n.command;
}
// For radio buttons this is the value that selects them, for check boxes the bit number that
// CheckBit turns into a mask. Other items use the same node field as a real width.
int ValueOf(const MenuNode& n) {
    return n.box_width;
}

DialogCallback CallbackOf(const MenuNode& n) {
    const int number = n.saved_description;
    // Number 0 means no callback, except for a callback field, where entry 0 of the table is a
    // valid choice.
    if (number == 0 && n.type != kCallbackField) return nullptr;
    if (number < 0 || number >= kDialogCallbacks) return nullptr;
    return g_callbacks[static_cast<size_t>(number)];
}

// Every item of a ring in order, a group's items after the group. A first child of 0 is
// none (node 0 is the main menu's root).
template <typename Visit>
bool WalkItems(int32_t first, Visit&& visit, int depth = 0) {
    // Turns false when a visitor stops, and is handed up through each level, so a stop inside a
    // group ends the whole walk.
    bool go_on = true;
    if (first <= 0) return true;
    // The depth limit ends the walk in a tree whose groups lead back to themselves, which would
    // otherwise recurse without end.
    if (depth > ui::kMenuWalkDepth) return false;
    ui::ForEachInRing(first, [&](int32_t at, MenuNode& n) {
        if (!visit(at, n)) return go_on = false;
        // Only groups are entered. Children of other items, such as the choices of a list value,
        // are not visited as items of the dialog.
        if (n.type == kGroupItem && n.first_child != 0 &&
            !WalkItems(n.first_child, visit, depth + 1))
            return go_on = false;
        return true;
    });
    return go_on;
}

// The text of an item with its hot key: the key's letter in its own colour when `hot` is
// not 0.
void DrawText(int column, int row, std::string_view text, uint8_t attribute, uint8_t hot) {
    const std::string shown = ui::ShownText(text);
    WriteScreenText(column, row, attribute, shown);
    // The whole text is already on the screen; only the hot letter is written over it. A negative
    // index means the text has no hot key.
    const int at = ui::HotKeyIndex(text);
    if (hot != 0 && at >= 0)
        WriteScreenText(column + at, row, hot, shown.substr(static_cast<size_t>(at), 1));
}

// Where a field's value starts.
int FieldColumn(const MenuNode& n) {
    if (n.type == kTextFieldAbove) return n.box_column + 1;
    // With box_column 10 and an eight-character label, the label takes columns 10 to 17, a blank
    // 18 and the bracket 19, so the value starts at 20.
    return n.box_column + ui::ShownLength(ui::NodeText(n)) + 2;
}
int FieldRow(const MenuNode& n) {
    return n.box_row;
}

std::string FieldText(const MenuNode& n) {
    if (n.type == kByteField) return std::to_string(SlotByte(SlotOf(n)));
    return SlotText(SlotOf(n));
}

FieldSetup FieldOf(const MenuNode& n) {
    FieldSetup setup;
    setup.column = FieldColumn(n);
    setup.row = FieldRow(n);
    setup.width = std::max<int>(n.box_width, 1);
    // A box_height of 0 means the text is as long as the field is wide. With box_width 12 and
    // box_height 40 the field shows 12 columns but takes up to 40 characters.
    setup.length =
        std::clamp<int>(n.box_height == 0 ? n.box_width : n.box_height, 1, kFieldBuffer - 1);
    // One byte of the slot is kept for the NUL: a 9-byte slot takes at most 8 characters, whatever
    // the node asks for.
    if (IsTextField(n.type))
        setup.length = std::min(setup.length, std::max(SlotSize(SlotOf(n)) - 1, 1));
    // Three digits are enough for any byte value.
    if (n.type == kByteField) setup.length = std::min(setup.length, 3);
    setup.attribute = C(screen::kColourDialog);
    setup.fill = kFieldFill;
    setup.masked = SlotIsSecret(SlotOf(n));
    // Byte fields accept digits only, which EditField relies on when it converts the text with
    // stoi.
    setup.allowed = n.type == kByteField ? CharacterSet(1) : CharacterSet(n.sequence);
    return setup;
}

void DrawField(const MenuNode& n) {
    const FieldSetup setup = FieldOf(n);
    const std::string text = FieldText(n);
    const uint8_t body = C(screen::kColourDialog);
    WriteScreenText(setup.column - 1, setup.row, body, "[");
    WriteScreenText(setup.column, setup.row, body, VisibleField(setup, StartField(setup, text, 0)));
    WriteScreenText(setup.column + setup.width, setup.row, body, "]");
}

// The bytes an item records: a text field its text and NUL, a secret its 20 bytes, a
// callback field what its callback reports, any other item 2; buttons nothing.
int RecordSize(MenuNode& n, const uint8_t* recorded) {
    if (n.type == kButtonItem) return 0;
    if (IsTextField(n.type)) {
        if (SlotIsSecret(SlotOf(n))) return SlotSize(SlotOf(n));
        // When saving, `recorded` is null and the live slot gives the length. When restoring, the
        // length must come from the record, because the slot may hold an edited text by then: a
        // recorded "ABC" takes 4 bytes even if the slot now holds "ABCDEFG".
        const auto* text =
            reinterpret_cast<const char*>(recorded ? recorded : SlotBytes(SlotOf(n)));
        if (text == nullptr) return 0;
        return static_cast<int>(strnlen(text, static_cast<size_t>(SlotSize(SlotOf(n))))) + 1;
    }
    if (n.type == kCallbackField) {
        const DialogCallback cb = CallbackOf(n);
        // A callback that reports a negative size counts as having nothing to record.
        return cb ? std::max(0, cb(kCallbackSize, n)) : 0;
    }
    return SlotBytes(SlotOf(n)) ? 2 : 0;
}

// Packs the values one after another from `start` and returns the offset after the last one. No
// item boundaries are stored, so RestoreValues must arrive at the same sizes in the same order.
int RecordValues(int32_t first, int start) {
    int at = start;
    WalkItems(first, [&](int32_t, MenuNode& n) {
        const int size = RecordSize(n, nullptr);
        if (size == 0) return true;
        // A value that no longer fits ends the walk. The returned offset then stops before it, and
        // RestoreValues leaves this item and the later ones as they are.
        if (at + size > kRecordAreaBytes) return false;
        uint8_t* slot = SlotBytes(SlotOf(n));
        if (slot == nullptr) return true;
        // A text that fills its slot without a NUL has a size one larger than the slot. Only the
        // slot's own bytes are copied, and the cleared record supplies the NUL.
        const int copied = std::min(size, SlotSize(SlotOf(n)));
        std::memset(RecordArea() + at, 0, static_cast<size_t>(size));
        std::memcpy(RecordArea() + at, slot, static_cast<size_t>(copied));
        at += size;
        return true;
    });
    return at;
}

void RestoreValues(int32_t first, int start, int end) {
    int at = start;
    WalkItems(first, [&](int32_t, MenuNode& n) {
        // Also ends the walk at once when nothing was recorded and both offsets are equal.
        if (at >= end) return false;
        const int size = RecordSize(n, RecordArea() + at);
        // A callback field of size 0 has no bytes in the record, so its slot is emptied and the
        // offset stays where it is.
        if (n.type == kCallbackField && size == 0) {
            SetSlotText(SlotOf(n), "");
            return true;
        }
        if (size == 0) return true;
        if (at + size > end) return false;
        if (uint8_t* slot = SlotBytes(SlotOf(n))) {
            const int slot_size = SlotSize(SlotOf(n));
            // The recorded text may be shorter than the edited one, and clearing the slot removes
            // what would be left of the longer text. A secret is recorded at its full slot size
            // and needs no clearing.
            if (IsTextField(n.type) && !SlotIsSecret(SlotOf(n)))
                std::memset(slot, 0, static_cast<size_t>(slot_size));
            std::memcpy(slot, RecordArea() + at, static_cast<size_t>(std::min(size, slot_size)));
        }
        at += size;
        return true;
    });
}

// The two buttons at the dialog's foot, added to its items the first time.
int32_t NewButton(int16_t value, int16_t text_offset, const char* text) {
    // On failure the function returns kNoNode and keeps nothing allocated; if the text can't be
    // stored, the node is freed again.
    const int32_t at = ui::MenuHeapAllocate(ui::kMenuNodeBytes);
    if (at < 0) return kNoNode;
    int32_t text_at = text_offset;
    // A negative offset means the menu heap holds no text for this button, so the default text is
    // copied there with its NUL.
    if (text_at < 0) {
        text_at = ui::MenuHeapAllocate(static_cast<uint32_t>(std::strlen(text)) + 1);
        if (text_at < 0) {
            ui::MenuHeapFree(at);
            return kNoNode;
        }
        std::memcpy(ui::MenuHeapBytes() + text_at, text, std::strlen(text) + 1);
    }
    MenuNode& n = *Node(at);
    n = MenuNode{};
    n.type = kButtonItem;
    n.command = value;
    n.text = static_cast<uint16_t>(text_at);
    n.ring = ui::kRingFirst;
    // A new button is a ring of one, linked to itself, until EnsureButtons inserts it among the
    // dialog's items.
    n.next = n.previous = static_cast<uint16_t>(at);
    return at;
}

int32_t FindButton(int32_t first, int16_t value) {
    int32_t found = kNoNode;
    // Searches the dialog's own ring only; a button inside a group is not found.
    ui::ForEachInRing(first, [&](int32_t at, const MenuNode& n) {
        if (n.type == kButtonItem && n.command == value) {
            found = at;
            return false;
        }
        return true;
    });
    return found;
}

// The buttons stay in the tree, so a later edit finds them and only sets their position again. If
// the heap has no room the function returns early, and the dialog goes on without the missing
// button.
void EnsureButtons(MenuNode& dialog, int32_t dialog_at) {
    const int left = dialog.box_column;
    const int row = dialog.box_row + dialog.box_height - 2;
    const int width = dialog.box_width;
    int32_t ok = FindButton(ui::FirstChild(dialog_at), kOkValue);
    int32_t cancel = FindButton(ui::FirstChild(dialog_at), kCancelValue);
    if (ok == kNoNode) {
        ok = NewButton(kOkValue, ui::g_menu_heap.ok_button, "   OK   ");
        if (ok == kNoNode) return;
        const int32_t first = ui::FirstChild(dialog_at);
        // A dialog with no items gets OK as its first child; otherwise OK goes to the end of the
        // ring, and a new CANCEL directly after it.
        if (first == kNoNode)
            Node(dialog_at)->first_child = static_cast<uint16_t>(ok);
        else
            ui::InsertAfter(ok, ui::LastInRing(first));
    }
    if (cancel == kNoNode) {
        cancel = NewButton(kCancelValue, ui::g_menu_heap.cancel_button, " CANCEL ");
        if (cancel == kNoNode) return;
        ui::InsertAfter(cancel, ok);
    }
    for (const int32_t b : {ok, cancel}) {
        MenuNode& n = *Node(b);
        // For a dialog at column 10 and 40 wide, OK starts at 10 + 40 - 21 = 29 and CANCEL at 39.
        // Each takes eight columns, which leaves 37 and 38 for the highlight markers between them.
        n.box_column =
            static_cast<uint8_t>(std::max(0, left + width - (n.command == kOkValue ? 21 : 11)));
        n.box_row = static_cast<uint8_t>(std::max(0, row));
        n.box_width = 8;
    }
}

// Calls an item's callback after a change: 1 accepted, 0 refused, 5 leave the menu.
int AfterChange(MenuNode& n) {
    const DialogCallback cb = CallbackOf(n);
    // An item without a callback has its change accepted.
    return cb ? cb(kCallbackAfterChange, n) : 1;
}

ItemOutcome Outcome(int answer, ItemOutcome accepted) {
    // 5 overrides the outcome the caller proposes, and any other answer but 0 yields that outcome.
    if (answer == 5) return ItemOutcome::kLeave;
    return answer == 0 ? ItemOutcome::kNothing : accepted;
}

// Edits a text or byte field until its value is accepted or the edit is cancelled.
ItemOutcome EditField(const DialogBox& box, int32_t item) {
    MenuNode& n = *Node(item);
    const std::string before = FieldText(n);
    std::string text = before;
    bool refused = false;  // the slot holds a value its callback did not accept
    for (;;) {
        // After a refusal the loop comes back here with the refused text still in place, so the
        // user can correct it.
        int cursor = 0;
        const FieldExit exit = InputField(FieldOf(n), text, cursor);
        if (exit != FieldExit::kAccepted) {
            // The slot is written before the callback is asked, so cancelling after a refusal has
            // to put the old value back. On the first round the slot is still untouched.
            if (refused) {
                if (n.type == kByteField)
                    SetSlotByte(SlotOf(n), static_cast<uint8_t>(std::stoi(before)));
                else
                    SetSlotText(SlotOf(n), before);
            }
            DrawDialogItem(box, item, true);
            return ItemOutcome::kNothing;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // An empty byte field counts as 0, and 300 is clamped to 255.
        if (n.type == kByteField)
            SetSlotByte(SlotOf(n), static_cast<uint8_t>(
                                       std::clamp(text.empty() ? 0 : std::stoi(text), 0, 255)));
        else
            SetSlotText(SlotOf(n), text);
        DrawDialogItem(box, item, true);
        const int answer = AfterChange(n);
        if (answer != 0) return Outcome(answer, ItemOutcome::kChanged);
        refused = true;
    }
}

// Shows "Invalid input!" until a key comes.
void InvalidInput() {
    const int w = MessageBox(kInvalidInput, kInvalidInputAttribute);
    // When no input will ever come, ReadKey ends the program, which keeps the retry loop of a
    // callback field from running for ever.
    core::ReadKey();
    if (w != 0) ClosePopup(w);
}

}  // namespace

void SetDialogCallback(int number, DialogCallback callback) {
    // Numbers outside the table are ignored.
    if (number >= 0 && number < kDialogCallbacks)
        g_callbacks[static_cast<size_t>(number)] = callback;
}

void ResetDialogCallbacks() {
    g_callbacks.fill(nullptr);
}

uint16_t CheckBit(int value) {
    // Bits are numbered from 1: value 1 gives 0x0001, 4 gives 0x0008 and 16 gives 0x8000. Anything
    // outside 1 to 16 gives the first bit, which keeps the shift in range.
    if (value <= 0 || value > 16) return 1;
    return static_cast<uint16_t>(1u << (value - 1));
}

bool OpenDialogBox(int32_t node, DialogState state, int record_start, DialogBox& out) {
    MenuNode* d = Node(node);
    if (d == nullptr) return false;
    out = DialogBox{};
    out.node = node;
    out.window = OpenPopup(d->box_column, d->box_row, d->box_width, C(screen::kColourDialog),
                           C(screen::kColourShadow), C(screen::kColourDialog), d->box_height);
    if (out.window == 0) return false;
    // Starts as a view even if editing was asked for; EnterEditState makes the switch once the
    // values are recorded.
    out.state = kDialogView;
    // Equal offsets mean an empty record, so a restore before any edit changes nothing.
    out.record_start = out.record_end = std::clamp(record_start, 0, kRecordAreaBytes);
    if (state == kDialogEdit)
        EnterEditState(out);
    else
        DrawDialog(out, kNoNode);
    return true;
}

void CloseDialogBox(DialogBox& box) {
    if (box.window != 0) ClosePopup(box.window);
    box.window = 0;
    box.state = kDialogClosed;
}

// Unlike CloseDialogBox, this keeps the state and the record offsets, so ReopenDialogBox can show
// the dialog as it was and a restore still works.
void HideDialogBox(DialogBox& box) {
    if (box.window != 0) ClosePopup(box.window);
    box.window = 0;
}

bool ReopenDialogBox(DialogBox& box, int32_t highlighted) {
    const MenuNode* d = Node(box.node);
    if (d == nullptr) return false;
    // A window that is still open is kept and only drawn again.
    if (box.window == 0)
        box.window = OpenPopup(d->box_column, d->box_row, d->box_width, C(screen::kColourDialog),
                               C(screen::kColourShadow), C(screen::kColourDialog), d->box_height);
    if (box.window == 0) return false;
    DrawDialog(box, highlighted);
    return true;
}

// The redraw reads the slots, so values that are to be undone must be restored before this call.
void LeaveEditState(DialogBox& box) {
    box.state = kDialogView;
    DrawDialog(box, kNoNode);
}

// Both columns of a span are inclusive. A check box at column 5 with a six-letter label covers 5
// to 14: four cells for the box and its blank, then six letters.
ItemSpan DialogItemSpan(const MenuNode& n) {
    const int column = n.box_column;
    const int length = ui::ShownLength(ui::NodeText(n));
    switch (n.type) {
        case kRadioButton:
        case kRadioWithDialog:
        case kCheckBox:
        case kInvertedCheckBox:
            return {n.box_row, column, column + 3 + length};
        case kTextField:
        case kByteField:
        case kTextFieldAbove: {
            const FieldSetup setup = FieldOf(n);
            // Ends on the closing bracket. For a field with its label above, the span lies on the
            // field's row, not the label's.
            return {n.box_row, column, setup.column + setup.width};
        }
        case kButtonItem:
            // Takes in the marker cells on both sides of the text.
            return {n.box_row, column - 1, column + length};
        case kGroupItem:
            // The title is drawn two columns in, so a title longer than the frame can set the
            // right end.
            return {n.box_row, column, column + std::max<int>(n.box_width, length + 2) - 1};
        default:
            return {n.box_row, column, column + std::max(length, 1) - 1};
    }
}

bool InsideDialog(const DialogBox& box, int column, int row) {
    // The frame counts as inside; the first column and row after it do not.
    const MenuNode* d = Node(box.node);
    return d && column >= d->box_column && column < d->box_column + d->box_width &&
           row >= d->box_row && row < d->box_row + d->box_height;
}

void DrawDialog(const DialogBox& box, int32_t highlighted) {
    const MenuNode* d = Node(box.node);
    if (d == nullptr || box.window == 0) return;
    PopupScreenWrite guard;
    const int left = d->box_column;
    const int top = d->box_row;
    const int width = d->box_width;
    const int height = d->box_height;
    const uint8_t body = C(screen::kColourDialog);
    // Clears only the inside of the frame; a box two cells wide or high has none.
    if (width > 2 && height > 2)
        ClearScreenRect(left + 1, top + 1, left + width - 2, top + height - 2, body);
    const std::string title = ui::ShownText(ui::NodeText(*d));
    if (!title.empty()) {
        // A ten-character title in a 40-column box starts 15 columns in. One wider than the box
        // starts at the left edge and is cut.
        const int column = left + std::max(0, (width - static_cast<int>(title.size())) / 2);
        WriteScreenText(column, top, C(screen::kColourDialogTitle),
                        title.substr(0, static_cast<size_t>(std::max(0, width - 2))));
    }
    if (height >= 3) DrawScreenSeparator(left, top + height - 3, width, body);
    // A group is visited before its contents, so its frame is drawn first and its items over it.
    WalkItems(d->first_child, [&](int32_t at, MenuNode& n) {
        // the buttons belong to the edit state; the view state has its F2 line there
        const bool button = n.type == kButtonItem && box.state != kDialogEdit;
        if (ui::ItemShown(n, false) && !button) DrawDialogItem(box, at, at == highlighted);
        return true;
    });
    if (box.state == kDialogView && sheet::g_settings.settings_locked == 0) {
        std::string line = core::Message(kMessageEditSettings);
        // Cut before centring, so that the column is worked out from the length really shown.
        line = line.substr(0, static_cast<size_t>(std::max(0, width - 2)));
        const int column = left + std::max(1, (width - static_cast<int>(line.size())) / 2);
        WriteScreenText(column, top + height - 2, C(screen::kColourDialogHighlight), line);
    }
}

void DrawDialogItem(const DialogBox& box, int32_t item, bool highlighted) {
    MenuNode* p = Node(item);
    const MenuNode* d = Node(box.node);
    if (p == nullptr || d == nullptr) return;
    MenuNode& n = *p;
    PopupScreenWrite guard;
    const bool edit = box.state == kDialogEdit;
    const uint8_t body = C(screen::kColourDialog);
    const uint8_t text_colour = highlighted ? C(screen::kColourDialogHighlight) : body;
    // Outside the edit state this is 0, and DrawText then leaves the hot key in the colour of the
    // text.
    const uint8_t hot =
        edit ? C(highlighted ? screen::kColourDialogHighlightHotKey : screen::kColourDialogHotKey)
             : 0;
    const int column = n.box_column;
    const int row = n.box_row;
    const std::string_view text = ui::NodeText(n);
    const int slot = SlotOf(n);
    switch (n.type) {
        case kGroupItem:
            DrawScreenFrame(column, row, n.box_width, n.box_height, body);
            DrawText(column + 2, row, text, text_colour, hot);
            break;
        case kButtonItem: {
            const uint8_t colour =
                highlighted ? C(screen::kColourDialogHighlight) : C(screen::kColourDialogTitle);
            // The markers are written even when they are blank, which wipes them off a button that
            // loses the highlight.
            const std::string before(1, highlighted ? static_cast<char>(kButtonBefore) : ' ');
            const std::string after(1, highlighted ? static_cast<char>(kButtonAfter) : ' ');
            WriteScreenText(column - 1, row, body, before);
            DrawText(column, row, text, colour, edit ? C(screen::kColourButtonHotKey) : 0);
            WriteScreenText(column + ui::ShownLength(text), row, body, after);
            break;
        }
        case kRadioButton:
        case kRadioWithDialog:
            WriteScreenText(column, row, body, SlotWord(slot) == ValueOf(n) ? "(*) " : "( ) ");
            DrawText(column + 4, row, text, text_colour, hot);
            break;
        case kCheckBox:
        case kInvertedCheckBox: {
            const bool set = (SlotWord(slot) & CheckBit(ValueOf(n))) != 0;
            // An inverted box shows its X when the bit is clear.
            WriteScreenText(column, row, body,
                            set != (n.type == kInvertedCheckBox) ? "[X] " : "[ ] ");
            DrawText(column + 4, row, text, text_colour, hot);
            break;
        }
        case kTextField:
        case kByteField:
            DrawText(column, row, text, text_colour, hot);
            WriteScreenText(column + ui::ShownLength(text), row, body, " ");
            DrawField(n);
            break;
        case kTextFieldAbove:
            DrawText(column, row - 1, text, text_colour, hot);
            DrawField(n);
            break;
        case kCallbackField:
            if (const DialogCallback cb = CallbackOf(n)) cb(kCallbackDraw, n);
            break;
        case kTextWithValue:
            DrawText(column, row, text, body, 0);
            WriteScreenText(column + ui::ShownLength(text) + 1, row, body, SlotText(slot));
            break;
        case kListValue: {
            std::string chosen;
            // The chosen entry is the child whose box_width equals the slot's word. If none
            // matches, the value is drawn empty.
            ui::ForEachInRing(ui::FirstChild(item), [&](int32_t, const MenuNode& c) {
                if (c.box_width != SlotWord(slot)) return true;
                chosen = ui::ShownText(ui::NodeText(c));
                return false;
            });
            int at = column;
            if (!text.empty()) {
                DrawText(column, row, text, body, 0);
                at += ui::ShownLength(text) + 1;
            }
            WriteScreenText(at, row, body, chosen);
            break;
        }
        case kFrameItem:
            DrawScreenFrame(column, row, n.box_width, n.box_height, body);
            break;
        case kSeparatorItem:
            // Runs across the whole dialog; the item supplies only the row.
            DrawScreenSeparator(d->box_column, row, d->box_width, body);
            break;
        default:
            DrawText(column, row, text, text_colour, hot);
            break;
    }
}

void EnterEditState(DialogBox& box) {
    MenuNode* d = Node(box.node);
    if (d == nullptr) return;
    // The values must be recorded before the user can change them. Buttons record nothing, so
    // adding them afterwards does not shift any offset.
    box.record_end = RecordValues(d->first_child, box.record_start);
    EnsureButtons(*d, box.node);
    // Must be set before drawing, because DrawDialog leaves the buttons out in any other state.
    box.state = kDialogEdit;
    DrawDialog(box, kNoNode);
}

void RestoreDialogValues(const DialogBox& box) {
    const MenuNode* d = Node(box.node);
    if (d == nullptr) return;
    // Writes the slots without drawing; the recorded bytes stay, so the restore can be repeated.
    RestoreValues(d->first_child, box.record_start, box.record_end);
}

ItemOutcome ActOnDialogItem(DialogBox& box, int32_t item) {
    MenuNode* p = Node(item);
    if (p == nullptr) return ItemOutcome::kNothing;
    MenuNode& n = *p;
    const int slot = SlotOf(n);
    switch (n.type) {
        case kGroupItem:
            return ItemOutcome::kEnterGroup;
        case kSubDialogButton:
        case kSubDialogButton + 1:
        case kSubDialogLast:
            return ItemOutcome::kOpenChild;
        case kButtonItem: {
            // Any button other than OK cancels, and the values are not restored here.
            if (n.command != kOkValue) return ItemOutcome::kCancel;
            MenuNode& d = *Node(box.node);
            // OK is put to the dialog's own callback, if it has one. An answer of 0 becomes
            // kNothing, which tells the caller that the dialog was not accepted.
            const DialogCallback cb =
                d.saved_description > 0 && d.saved_description < kDialogCallbacks
                    ? g_callbacks[static_cast<size_t>(d.saved_description)]
                    : nullptr;
            return Outcome(cb ? cb(kCallbackAfterChange, d) : 1, ItemOutcome::kOk);
        }
        case kRadioButton:
        case kRadioWithDialog: {
            const int16_t before = SlotWord(slot);
            // The slot is changed before the callback runs, so the callback can read the new
            // value; a refusal puts the old one back.
            SetSlotWord(slot, static_cast<int16_t>(ValueOf(n)));
            const int answer = AfterChange(n);
            if (answer == 0) SetSlotWord(slot, before);
            // The whole dialog is drawn because the button that was selected before must lose its
            // mark.
            DrawDialog(box, item);
            // The child dialog follows only an accepted choice; a refused one falls through and
            // yields kNothing.
            if (answer != 0 && n.type == kRadioWithDialog)
                return answer == 5 ? ItemOutcome::kLeave : ItemOutcome::kOpenChild;
            return Outcome(answer, ItemOutcome::kChanged);
        }
        case kCheckBox:
        case kInvertedCheckBox: {
            const int16_t before = SlotWord(slot);
            // Flips this box's bit and leaves the rest of the word alone, since other boxes may
            // share it: 0x0005 with bit number 2 becomes 0x0007.
            SetSlotWord(slot, static_cast<int16_t>(before ^ CheckBit(ValueOf(n))));
            const int answer = AfterChange(n);
            if (answer == 0) SetSlotWord(slot, before);
            DrawDialogItem(box, item, true);
            return Outcome(answer, ItemOutcome::kChanged);
        }
        case kTextField:
        case kTextFieldAbove:
        case kByteField:
            return EditField(box, item);
        case kCallbackField: {
            const DialogCallback cb = CallbackOf(n);
            // With a callback, the edit is repeated after each answer of 0, with the invalid-input
            // notice in between, until another answer comes.
            if (!cb) return ItemOutcome::kNothing;
            while (cb(kCallbackEdit, n) == 0) InvalidInput();
            DrawDialogItem(box, item, true);
            return ItemOutcome::kChanged;
        }
        default:
            return ItemOutcome::kNothing;
    }
}

}  // namespace dialog
