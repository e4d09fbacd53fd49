// Cell entry tests: a fresh worksheet, keys fed from a script instead of the keyboard, and
// every message and bell recorded.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "calc/code_loader.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "calc/recalc.h"
#include "core/key_reader.h"
#include "core/key_state.h"
#include "core/notices.h"
#include "entry/cell_entry.h"
#include "entry/line_editor.h"
#include "entry/templates.h"
#include "pc/speaker.h"
#include "sheet/settings_block.h"
#include "sheet/store_fixture.h"

namespace entry::testing {

// Keys still to be read, the next one at the front. Type appends and ScriptKey removes, so keys
// left by one entry would be read by the following one.
inline std::deque<core::KeyCode> g_script;
inline std::vector<std::string> g_messages;

// Returns false once the script is used up and then leaves g_key_event as it was.
inline bool ScriptKey() {
    if (g_script.empty()) return false;
    core::g_key_event.key = g_script.front();
    g_script.pop_front();
    return true;
}
inline bool RecordMessage(std::string_view text) {
    g_messages.emplace_back(text);
    return true;
}
inline void NoWait() {}

// Base of the entry tests. Keys come from g_script and messages go to g_messages through the two
// installed ports, so a test types with EnterAt or EditAt and then reads the cell back with Value.
class EntryTest : public sheet::testing::StoreTest {
  protected:
    // The base set-up runs first, so the pointer and recalculation settings below are laid over
    // its fresh state. Automatic recalculation is on; a test that wants the manual kind turns it
    // off itself.
    void SetUp() override {
        StoreTest::SetUp();
        g_script.clear();
        g_messages.clear();
        core::InstallKeyReader({ScriptKey});
        core::InstallNoticePort({RecordMessage, NoWait, nullptr});
        sheet::g_state.pointer_column = 1;
        sheet::g_state.pointer_row = 1;
        sheet::g_state.automatic_recalculation = 1;
    }
    // A test must pop whatever it pushed on the string stack, or this check fails. The ports are
    // emptied before the base class tears down.
    void TearDown() override {
        EXPECT_EQ(sheet::StackDepth(), 0);
        core::InstallKeyReader({});
        core::InstallNoticePort({});
        StoreTest::TearDown();
    }

    // Keys: characters as themselves, braces name a key ("{F2}", "{DOWN}", "{ESC}", "~" Enter).
    static void Type(std::string_view keys) {
        // Adds to the script without clearing it. Each '{' needs its closing '}', and neither '{'
        // nor '~' can be typed as a character.
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == '~') {
                g_script.push_back(core::key::kEnter);
            } else if (keys[i] == '{') {
                const size_t end = keys.find('}', i);
                const std::string_view name = keys.substr(i + 1, end - i - 1);
                g_script.push_back(KeyNamed(name));
                // Stops on the closing brace; the loop's own step then moves past it.
                i = end;
            } else {
                // Through unsigned char, a character above 0x7F gives a positive key code instead
                // of a negative one.
                g_script.push_back(static_cast<unsigned char>(keys[i]));
            }
        }
    }
    static core::KeyCode KeyNamed(std::string_view n) {
        namespace key = core::key;
        const struct {
            std::string_view name;
            core::KeyCode code;
        } names[] = {{"ESC", key::kEsc},       {"F2", key::kF2},        {"F9", key::kF9},
                     {"DOWN", key::kDown},     {"UP", key::kUp},        {"LEFT", key::kLeft},
                     {"RIGHT", key::kRight},   {"HOME", key::kHome},    {"END", key::kEnd},
                     {"DEL", key::kDel},       {"BS", key::kBackspace}, {"TAB", key::kTab},
                     {"BTAB", key::kShiftTab}, {"PGDN", key::kPgDn},    {"F6", key::kF6},
                     {"F5", key::kF5}};
        for (const auto& k : names)
            if (k.name == n) return k.code;
        // Marks the test as failed but lets it run on, with kNone in the script in place of the
        // key.
        ADD_FAILURE() << "no key " << n;
        return key::kNone;
    }

    // A new entry at (column, row) started by the first key of `keys`.
    static void EnterAt(int column, int row, std::string_view keys) {
        // The first character goes straight to EnterCell and only the rest is scripted: for "42~"
        // the call gets '4' and the script holds '2' and Enter. So keys must not be empty or begin
        // with a braced name.
        sheet::g_state.pointer_column = static_cast<int16_t>(column);
        sheet::g_state.pointer_row = static_cast<int16_t>(row);
        Type(keys.substr(1));
        EnterCell(entry_kind::kNewEntry, static_cast<unsigned char>(keys[0]));
        // Keys left over mean that the entry ended earlier than the test expected. They are
        // dropped afterwards so that they cannot run into the next entry.
        EXPECT_TRUE(g_script.empty()) << "keys left after " << keys;
        g_script.clear();
    }
    static void EditAt(int column, int row, std::string_view keys) {
        sheet::g_state.pointer_column = static_cast<int16_t>(column);
        sheet::g_state.pointer_row = static_cast<int16_t>(row);
        // An edit has no starting character, so the whole text is scripted, the first key
        // included.
        Type(keys);
        EnterCell(entry_kind::kEdit);
        EXPECT_TRUE(g_script.empty()) << "keys left after " << keys;
        g_script.clear();
    }

    // The count keeps running, so tests read it before and after and compare the difference.
    static int Bells() { return pc::ToneCount(1400, 85); }

    // The value of a cell as "number 6", "text 'abc", "ERR", "NA", "blank", "none".
    static std::string Value(int column, int row) {
        // Find places sheet::g_cursor, and the flags, text, attributes and number below are all
        // read through it.
        sheet::ReadOnlyLookups read_only;
        if (!sheet::Find(column, row)) return "none";
        const uint16_t flags = sheet::g_cursor.flags;
        // The state is looked at before the kind, because a blank or ERR cell has a kind as well:
        // a blank number cell reads "blank", not "number 0".
        switch (flags & sheet::CellFlags::kStateMask) {
            case sheet::CellFlags::kBlank:
                return "blank";
            case sheet::CellFlags::kErr:
                return "ERR";
            case sheet::CellFlags::kNa:
                return "NA";
            default:
                break;
        }
        const uint16_t kind = flags & sheet::CellFlags::kKindMask;
        if (kind == sheet::CellFlags::kText || kind == sheet::CellFlags::kCompactLabel) {
            std::string s(static_cast<size_t>(sheet::TextLength()), '\0');
            sheet::ReadText(s.data(), static_cast<int>(s.size()));
            // The prefix is not part of the text but comes from the attributes, which must be
            // loaded before word1 is used. A text abc with the prefix ' reads "text 'abc".
            sheet::LoadAttributes();
            return std::string("text ") + sheet::LabelPrefix(sheet::g_cursor.attributes.word1) + s;
        }
        char buf[64];
        // %g keeps six significant digits, so 6.0 reads "number 6", and numbers that differ only
        // beyond the sixth digit read the same.
        std::snprintf(buf, sizeof buf, "number %g", sheet::ReadNumber());
        return buf;
    }
    // A missing cell gives 0, the same as a cell without flags; use Value to tell them apart.
    static uint16_t FlagsAt(int column, int row) {
        sheet::ReadOnlyLookups read_only;
        return sheet::Find(column, row) ? sheet::g_cursor.flags : 0;
    }

    // An existing blank cell of text kind, open for entry (as unprotecting makes it).
    static void OpenCell(int column, int row, uint16_t kind = sheet::CellFlags::kText) {
        sheet::EnsureCells(Cell(column, row),
                           static_cast<uint16_t>(kind | sheet::CellFlags::kBlank));
        // Must follow EnsureCells, since SetWords fails the test when the cell does not exist.
        SetWords(column, row, sheet::kDefaultAttributes);
    }
    static void SetWords(int column, int row, const sheet::AttributeTriple& t) {
        ASSERT_TRUE(sheet::Find(column, row));
        ASSERT_EQ(sheet::SetAttributes(t), sheet::StoreStatus::kOk);
    }

    // The formula of (column, row), compiled and loaded into the chain.
    static void Formula(int column, int row, std::string_view expression) {
        // Only a missing cell is created, so an existing one keeps its kind; the formula flag is
        // then added to the flags it has.
        if (!sheet::Find(column, row))
            sheet::EnsureCells(Cell(column, row), sheet::CellFlags::kNumber);
        ASSERT_TRUE(sheet::Find(column, row));
        ASSERT_TRUE(sheet::SetFlags(sheet::g_cursor.flags | sheet::CellFlags::kFormula));
        // The compiled bytes are copied out of the shared buffer before its fill mark is put back,
        // so compiling here leaves no code behind in it.
        const int fill = calc::g_compile.fill;
        const calc::CompileResult r = calc::CompileText(expression);
        ASSERT_TRUE(r.Ok()) << expression;
        std::vector<uint8_t> code(calc::g_compile.bytes + calc::g_compile.start,
                                  calc::g_compile.bytes + calc::g_compile.start + r.length);
        calc::g_compile.fill = fill;
        // The compiler gives executable code while LoadStoredCode takes the stored form, so it is
        // converted in place first.
        ASSERT_TRUE(calc::ConvertCode(code, calc::CodeForm::kExecutable, calc::CodeForm::kStored));
        // The code is filed under the cell's column plus kCodeColumnBase, while MakeFormulaCode
        // gets the plain column.
        ASSERT_EQ(calc::LoadStoredCode(column + sheet::kCodeColumnBase, row,
                                       calc::MakeFormulaCode(column, row, code)),
                  calc::LoadStatus::kOk);
    }
};

}  // namespace entry::testing
