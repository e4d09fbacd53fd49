// Dialog boxes: a dialog is a menu node of type 4 whose children are its items, each bound
// to a program variable through its slot (dialog_slots.h). A dialog opens in the view state,
// which shows the current values; the edit state records them first, adds the OK and CANCEL
// buttons, and on cancel puts every recorded value back.
//
// The node fields of a dialog and its items:
//
//   field              dialog               item
//   type               4                    3 group, 5-7 sub-dialog button, 8 OK/CANCEL,
//                                           12 radio button, 13 radio with child dialog,
//                                           14 check box, 15 inverted check box, 16 text
//                                           field, 17 text field with its text above, 18 byte
//                                           number field, 19 callback field, 20 text with
//                                           value, 21 text, 22 list value, 23 frame,
//                                           24 separator
//   text               title (centred)      the item's text, "&" before its hot key
//   command            -                    slot number; a button's value (2 OK, 1 CANCEL)
//   saved_description  callback number      callback number (0 none, except on a callback
//                                           field, whose callback 0 is the range field)
//   sequence           -                    character set of a text field (0: all)
//   box column, row    screen position      screen position
//   box width          width                field width, or the value of a radio button
//                                           or check box
//   box height         height               maximum length of a field's text; a frame's
//                                           height
//
// The values are recorded in the 512-byte record area, each open dialog after the one it
// was opened from, in item order (into groups): a text field its text and its NUL, a
// callback field as many bytes as its callback reports, every other item 2 bytes; items
// that do not fit are not recorded and so not restored.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/menu_tree.h"

namespace dialog {

enum DialogState : uint8_t {
    kDialogClosed = 0,
    kDialogView = 1,
    kDialogEdit = 2,
};

enum DialogItemType : int16_t {
    kGroupItem = 3,
    kSubDialogButton = 5,
    kSubDialogLast = 7,
    kButtonItem = 8,
    kCommandEntry = 10,  // a dialog entry that runs a command, as a command item
    kRadioButton = 12,
    kRadioWithDialog = 13,
    kCheckBox = 14,
    kInvertedCheckBox = 15,
    kTextField = 16,
    kTextFieldAbove = 17,
    kByteField = 18,
    kCallbackField = 19,
    kTextWithValue = 20,
    kTextItem = 21,
    kListValue = 22,
    kFrameItem = 23,
    kSeparatorItem = 24,
};

constexpr int16_t kOkValue = 2;
constexpr int16_t kCancelValue = 1;
constexpr int kRecordAreaBytes = 512;
constexpr char kInvalidInput[] = "Invalid input!";
constexpr uint8_t kInvalidInputAttribute = 0xCF;

// The callback table: numbers 0 to 42, empty until the settings callbacks fill it. A
// callback field's callback is asked with a mode (0 the bytes its value takes, 1 draw,
// 2 edit: 0 refuses); every other callback after a change (0 refuses, 5 leaves the menu).
constexpr int kDialogCallbacks = 43;
enum CallbackMode : int {
    kCallbackAfterChange = -1,
    kCallbackSize = 0,
    kCallbackDraw = 1,
    kCallbackEdit = 2
};
using DialogCallback = int (*)(int mode, ui::MenuNode& item);
void SetDialogCallback(int number, DialogCallback callback);
void ResetDialogCallbacks();

// An open dialog box.
struct DialogBox {
    int32_t node = -1;
    int window = 0;  // its pop-up window, 0 none
    uint8_t state = kDialogClosed;
    int record_start = 0;  // its recorded values: record area bytes start..end
    int record_end = 0;
};

// Opens the dialog box of a type-4 node (its pop-up window, separator, items, title, and in
// the view state the F2 line). In the edit state the values are recorded from
// `record_start` and the buttons added. False when its window cannot be shown.
bool OpenDialogBox(int32_t node, DialogState state, int record_start, DialogBox& out);
// Closes its window; the dialog is closed.
void CloseDialogBox(DialogBox& box);
// Takes its window away for a while (a command runs, a child dialog opens) and puts it back
// with everything drawn in its state.
void HideDialogBox(DialogBox& box);
bool ReopenDialogBox(DialogBox& box, int32_t highlighted);
// Edit state back to the view state, drawn so.
void LeaveEditState(DialogBox& box);
// Where an item can be clicked: its row and its first and last column.
struct ItemSpan {
    int row;
    int first;
    int last;
};
ItemSpan DialogItemSpan(const ui::MenuNode& item);
// Whether a screen cell lies inside the dialog's box.
bool InsideDialog(const DialogBox& box, int column, int row);
// Draws the whole dialog again, with `highlighted` (kNoNode: none) in the highlight colour.
void DrawDialog(const DialogBox& box, int32_t highlighted);
// Draws one item in the dialog's state.
void DrawDialogItem(const DialogBox& box, int32_t item, bool highlighted);
// View state to edit state: records the values, adds the buttons, draws it again.
void EnterEditState(DialogBox& box);
// Puts every recorded value back.
void RestoreDialogValues(const DialogBox& box);

// What choosing an item in the edit state came to.
enum class ItemOutcome : uint8_t {
    kNothing,     // not an item that acts, or the change was refused
    kChanged,     // a value changed
    kOpenChild,   // a sub-dialog button: open its child dialog one level deeper
    kEnterGroup,  // a group: its items become the current level
    kOk,          // OK: the dialog closes with its values
    kCancel,      // CANCEL: the values go back, the dialog closes
    kLeave,       // a callback asked to leave the whole menu
};
ItemOutcome ActOnDialogItem(DialogBox& box, int32_t item);

// The bit a check box tests: entry 0 is 1, entry k (1-16) is 1 << (k - 1).
uint16_t CheckBit(int value);

}  // namespace dialog
