// The input field's editing: keys on a field state, and what the field shows.
#include "dialog/input_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_codes.h"

namespace dialog {
namespace {

namespace key = core::key;
using core::KeyCode;

// Drives the field's editing without a screen: a setup gives the limits, StartField makes the
// state, FieldKey changes it key by key, and VisibleField turns it into the cells shown. Typed
// supplies characters as key codes, going through unsigned char so that one above 0x7F does not
// become a negative code. Apply feeds the keys in order and collects the final state, the exit and
// the number of refusals for the tests to compare.
std::vector<KeyCode> Typed(std::string_view text) {
    std::vector<KeyCode> keys;
    for (const char c : text) keys.push_back(static_cast<KeyCode>(static_cast<unsigned char>(c)));
    return keys;
}

struct Edited {
    FieldState state;
    FieldExit exit = FieldExit::kNone;
    int refused = 0;
};

Edited Apply(const FieldSetup& setup, std::string_view text, int cursor,
             const std::vector<KeyCode>& keys, bool insert = true) {
    // Only the state is given here; exit and refused keep their defaults, so an empty key list
    // reports no exit and no refusals.
    Edited r{StartField(setup, text, cursor)};
    for (const KeyCode k : keys) {
        // A fresh flag for each key keeps one refusal from being counted again for the next key;
        // as a bool it adds 0 or 1.
        bool refused = false;
        r.exit = FieldKey(setup, r.state, k, insert, refused);
        r.refused += refused;
        // Stops at the first exit, so keys after it can change neither the state nor the recorded
        // exit.
        if (r.exit != FieldExit::kNone) break;
    }
    return r;
}

TEST(InputField, Keys) {
    // The width exceeds the length, so these cases test the length limit without scrolling.
    const FieldSetup setup{.width = 10, .length = 8};
    struct Case {
        const char* name;
        const char* text;
        int cursor;
        std::vector<KeyCode> keys;
        bool insert;
        const char* after;
        int cursor_after;
        FieldExit exit;
    };
    // The cursor goes no further than length - 1, here 7. Ten typed letters show it: h lands at 7
    // and the cursor stays, then i and j are each inserted there and push the previous letter off
    // the end, leaving "abcdefgj". In a shorter text the cursor may stand just behind the last
    // character, as 3 in "abc".
    const Case cases[] = {
        {"ten typed keep eight", "", 0, Typed("abcdefghij"), true, "abcdefgj", 7, FieldExit::kNone},
        {"insert at full length", "abcdefgh", 2, Typed("X"), true, "abXcdefg", 3, FieldExit::kNone},
        {"overwrite", "abcdefgh", 2, Typed("XY"), false, "abXYefgh", 4, FieldExit::kNone},
        {"overwrite past the end appends", "ab", 2, Typed("c"), false, "abc", 3, FieldExit::kNone},
        {"backspace", "abc", 2, {key::kBackspace}, true, "ac", 1, FieldExit::kNone},
        {"backspace at the start", "abc", 0, {key::kBackspace}, true, "abc", 0, FieldExit::kNone},
        {"delete", "abc", 1, {key::kDel}, true, "ac", 1, FieldExit::kNone},
        {"right stops at the end",
         "ab",
         0,
         {key::kRight, key::kRight, key::kRight},
         true,
         "ab",
         2,
         FieldExit::kNone},
        {"right stops at length - 1",
         "abcdefgh",
         6,
         {key::kRight, key::kRight},
         true,
         "abcdefgh",
         7,
         FieldExit::kNone},
        {"home moves to the start", "abc", 2, {key::kHome}, true, "abc", 0, FieldExit::kNone},
        {"home at the start leaves", "abc", 0, {key::kHome}, true, "abc", 0, FieldExit::kHome},
        {"end onto the last character", "abc", 0, {key::kEnd}, true, "abc", 2, FieldExit::kNone},
        {"end at the end leaves", "abc", 3, {key::kEnd}, true, "abc", 3, FieldExit::kEnd},
        {"esc clears first", "abc", 2, {key::kEsc}, true, "", 0, FieldExit::kNone},
        {"esc at the start cancels",
         "abc",
         2,
         {key::kEsc, key::kEsc},
         true,
         "",
         0,
         FieldExit::kCancelled},
        {"enter accepts", "abc", 1, {key::kEnter}, true, "abc", 1, FieldExit::kAccepted},
        {"a start past the length", "ab", 20, {}, true, "ab", 7, FieldExit::kNone},
    };
    for (const Case& c : cases) {
        const Edited r = Apply(setup, c.text, c.cursor, c.keys, c.insert);
        EXPECT_EQ(r.state.text, c.after) << c.name;
        EXPECT_EQ(r.state.cursor, c.cursor_after) << c.name;
        EXPECT_EQ(r.exit, c.exit) << c.name;
        // A key with nothing to do, such as Backspace at the start, does not count as refused.
        EXPECT_EQ(r.refused, 0) << c.name;
    }
}

TEST(InputField, RefusedKeysChangeNothing) {
    const FieldSetup digits{.width = 5, .length = 5, .allowed = "0123456789"};
    // The letter, F1, 200 and 7 are refused while 3 and 4 are added. Apply stops at an exit, so
    // the 4 arriving last also shows that a refusal does not leave the field.
    const Edited r = Apply(digits, "12", 2, {'a', '3', key::kF1, 200, 7, '4'});
    EXPECT_EQ(r.state.text, "1234");
    EXPECT_EQ(r.refused, 4);
}

TEST(InputField, VisibleCells) {
    const FieldSetup setup{.width = 4, .length = 10, .fill = '\xFA'};
    EXPECT_EQ(VisibleField(setup, StartField(setup, "ab", 0)), "ab\xFA\xFA");
    // the view scrolls so that the cursor shows
    const Edited r = Apply(setup, "abcdef", 0,
                           {key::kRight, key::kRight, key::kRight, key::kRight, key::kRight});
    // Five steps right put the cursor at 5; with four cells the view must start at 5 - 4 + 1 = 2.
    EXPECT_EQ(r.state.first, 2);
    EXPECT_EQ(VisibleField(setup, r.state), "cdef");
    // Home has to scroll the view back as well, or the cursor at 0 would be left of it.
    EXPECT_EQ(VisibleField(setup, Apply(setup, "abcdef", 5, {key::kHome}).state), "abcd");
    FieldSetup masked = setup;
    masked.masked = true;
    // The mask covers only the characters of the text; the cells behind them keep the fill.
    EXPECT_EQ(VisibleField(masked, StartField(masked, "pw", 0)), "XX\xFA\xFA");
}

}  // namespace
}  // namespace dialog
