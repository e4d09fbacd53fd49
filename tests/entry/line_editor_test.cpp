// The line editor key by key: what each key does in each caller mode, the 240-character
// limit, templates, F9, and what the editor leaves for its caller.
#include "entry/line_editor.h"
#include "entry_fixture.h"

namespace entry::testing {
namespace {

namespace key = core::key;
namespace mode = editor_mode;

// Gives keys to EditorKey directly, without EnterCell or the key reader, so each outcome can be
// checked for itself.
class LineEditorTest : public EntryTest {
  protected:
    // Runs keys on an editor started on `text`; the outcome of the last key.
    KeyOutcome Run(std::string_view text, int16_t m, std::string_view keys,
                   const Template* tpl = nullptr) {
        // Starts the editor afresh and stops at the first outcome other than kContinue. Keys after
        // that one stay in g_script and would come first in the next Run, so the key that ends the
        // editor should be the last in the text.
        StartEditor(e_, text, m, tpl);
        Type(keys);
        KeyOutcome last = KeyOutcome::kContinue;
        while (!g_script.empty() && last == KeyOutcome::kContinue) {
            const core::KeyCode k = g_script.front();
            g_script.pop_front();
            last = EditorKey(e_, k);
        }
        return last;
    }
    // A member, so that a test can look at the line and cursor after Run returns.
    LineEditor e_;
};

TEST_F(LineEditorTest, EditingKeys) {
    struct Case {
        std::string_view start;
        std::string_view keys;
        std::string_view line;
        int cursor;
        int bells;
    };
    // The cursor starts after the last character. In the first row two Lefts take it from 3 to 1,
    // and x goes in there and leaves it at 2; Shift-Tab in "abcdefgh" goes from 8 to 3.
    const Case cases[] = {
        {"abc", "{LEFT}{LEFT}x", "axbc", 2, 0},  // insert at the cursor
        {"abc", "{HOME}{DEL}", "bc", 0, 0},
        {"abc", "{BS}", "ab", 2, 0},
        {"abc", "{DEL}", "abc", 3, 1},       // nothing under the cursor
        {"abc", "{HOME}{BS}", "abc", 0, 1},  // nothing before it
        {"abc", "{HOME}{LEFT}", "abc", 0, 1},
        {"abc", "{RIGHT}", "abc", 3, 1},
        {"abcdefgh", "{HOME}{TAB}", "abcdefgh", 5, 0},  // five to the right
        {"abcdefgh", "{BTAB}", "abcdefgh", 3, 0},
        {"abc", "{HOME}{END}", "abc", 3, 0},
        {"abc", "{F2}", "abc", 3, 0},  // only switches modes
        {"abc", "{F6}", "abc", 3, 1},  // vertical keys beep in prompts
        {"abc", "{F5}", "abc", 3, 1},  // keys without a meaning beep
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + std::string(c.keys));
        const int before = Bells();
        EXPECT_EQ(Run(c.start, mode::kPrompt, c.keys), KeyOutcome::kContinue);
        EXPECT_EQ(e_.line, c.line);
        EXPECT_EQ(e_.cursor, c.cursor);
        EXPECT_EQ(Bells() - before, c.bells);
    }
}

TEST_F(LineEditorTest, OvertypeReplacesUnderTheCursor) {
    // Set before the editor starts, and in force for both runs: x and y take the places of a and
    // b, while d has nothing under it to replace.
    core::g_key_event.overwrite = 1;
    Run("abc", mode::kPrompt, "{HOME}xy");
    EXPECT_EQ(e_.line, "xyc");
    Run("abc", mode::kPrompt, "d");
    EXPECT_EQ(e_.line, "abcd") << "at the end a character is added";
}

TEST_F(LineEditorTest, ALineTakesAtMost240Characters) {
    const std::string full(kMaxLineLength, 'a');
    const int before = Bells();
    // A full line refuses a character at its end and at its start alike, with one bell for each.
    Run(full, mode::kPrompt, "b{HOME}c");
    EXPECT_EQ(e_.line, full);
    EXPECT_EQ(Bells() - before, 2);
    // With 239 characters there is room for exactly one more.
    Run(full.substr(1), mode::kPrompt, "b");
    EXPECT_EQ(e_.line.size(), 240u);
}

TEST_F(LineEditorTest, EscAndTheModes) {
    struct Case {
        int16_t mode;
        std::string_view start;
        std::string_view keys;
        KeyOutcome outcome;
        std::string_view line;
    };
    // Esc on a text being edited clears it, and Esc on an empty line cancels. F2 turns a new entry
    // into plain editing, so the Esc after it clears "ab" where it would otherwise have cancelled.
    // A number prompt takes Left as an answer and passes it back, but keeps "1x" open on Enter.
    const Case cases[] = {
        {mode::kNewEntry, "abc", "{ESC}", KeyOutcome::kCancel,
         "abc"},  // a new entry cancels at once
        {mode::kResumedEdit, "abc", "{ESC}", KeyOutcome::kContinue, ""},  // an edit clears first
        {mode::kResumedEdit, "abc", "{ESC}{ESC}", KeyOutcome::kCancel, ""},
        {mode::kPrompt, "", "{ESC}", KeyOutcome::kCancel, ""},
        {mode::kNewEntry, "", "{BS}", KeyOutcome::kCancel, ""},  // Backspace on nothing
        {mode::kNewEntry, "ab", "~", KeyOutcome::kAccept, "ab"},
        {mode::kNewEntry, "ab", "{F2}{ESC}", KeyOutcome::kContinue, ""},  // F2: plain editing
        {mode::kNumberPrompt, "12", "~", KeyOutcome::kAccept, "12"},
        {mode::kNumberPrompt, "1x", "~", KeyOutcome::kContinue, "1x"},  // Enter wants a number
        {mode::kNumberPrompt, "12", "{LEFT}", KeyOutcome::kAnswer, "12"},
        {mode::kNumberPrompt, "12", "5", KeyOutcome::kContinue, "5"},  // the default is replaced
        {mode::kPassword, "", "ab{UP}", KeyOutcome::kContinue, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.keys);
        EXPECT_EQ(Run(c.start, c.mode, c.keys), c.outcome);
        EXPECT_EQ(e_.line, c.line);
    }
}

TEST_F(LineEditorTest, MovementKeysEndANewEntryAndArePassedOn) {
    struct Case {
        int16_t mode;
        std::string_view keys;
        KeyOutcome outcome;
        core::KeyCode pending;
        int count;
    };
    // The accepted entry leaves its movement in g_pending_move as a key and a count: Tab becomes
    // Right five times and Shift-Tab Left five times. Left ends only a new entry; in a resumed
    // edit it stays in the line and nothing is pending.
    const Case cases[] = {
        {mode::kNewEntry, "5{DOWN}", KeyOutcome::kAccept, key::kDown, 1},
        {mode::kNewEntry, "5{TAB}", KeyOutcome::kAccept, key::kRight, 5},
        {mode::kNewEntry, "5{BTAB}", KeyOutcome::kAccept, key::kLeft, 5},
        {mode::kNewEntry, "5{LEFT}", KeyOutcome::kAccept, key::kLeft, 1},
        {mode::kResumedEdit, "5{PGDN}", KeyOutcome::kAccept, key::kPgDn, 1},
        {mode::kResumedEdit, "5{LEFT}", KeyOutcome::kContinue, key::kNone, 0},  // moves the cursor
        {mode::kPrompt, "5{DOWN}", KeyOutcome::kContinue, key::kNone, 0},       // beeps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The pending move is global, so it is cleared to let each row rest on its own keys.
        g_pending_move = {};
        EXPECT_EQ(Run("", c.mode, c.keys), c.outcome);
        EXPECT_EQ(g_pending_move.key, c.pending);
        EXPECT_EQ(g_pending_move.count, c.count);
    }
}

TEST_F(LineEditorTest, TemplatesStepOverLiteralsAndKeepLeftAndRight) {
    Template t;
    t.mask = "(999) 999-9999";
    t.kind = TemplateKind::kText;
    StartEditor(e_, EmptyTemplateLine(t.mask), mode::kNewEntry, &t);
    EXPECT_EQ(e_.cursor, 1) << "after the opening parenthesis";
    EXPECT_TRUE(e_.overtype);
    // The three 5s fill columns 1 to 3, the cursor steps over ") " and the 1 lands in column 6.
    // From column 7 the first Left goes to 6 and the second to 3.
    Type("5551{LEFT}{LEFT}");
    while (!g_script.empty()) {
        EXPECT_EQ(EditorKey(e_, g_script.front()), KeyOutcome::kContinue);
        g_script.pop_front();
    }
    EXPECT_EQ(e_.line, "(555) 1  -    ");
    EXPECT_EQ(e_.cursor, 3) << "Left skips the literals";
    const int before = Bells();
    EXPECT_EQ(EditorKey(e_, key::kF9), KeyOutcome::kContinue);
    EXPECT_EQ(Bells() - before, 1) << "no F9 in a template";
    // Del takes the third 5 out of column 3. The 1 moves up into its place across the literals,
    // which stay where they are.
    EXPECT_EQ(EditorKey(e_, key::kDel), KeyOutcome::kContinue);
    EXPECT_EQ(e_.line, "(551)    -    ");
}

TEST_F(LineEditorTest, F9ReplacesTheLineWithItsValue) {
    struct Case {
        std::string_view start;
        std::string_view line;
    };
    // 1/0 does evaluate, to an error value, so it replaces the line with @ERR. That differs from
    // "2*" below, which gives no value at all.
    const Case cases[] = {
        {"2*3+0.5", "6.5"},
        {"@ERR", "@ERR"},
        {"@NA", "@NA"},
        {"1/0", "@ERR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Run(c.start, mode::kResumedEdit, "{F9}");
        EXPECT_EQ(e_.line, c.line);
        EXPECT_EQ(e_.cursor, static_cast<int>(c.line.size()));
    }
    // Taken once for the three runs below, so the expected differences add up: 1 after the first
    // refusal, 2 after the second, and still 2 after the value that fits.
    const int before = Bells();
    Run("2*", mode::kResumedEdit, "{F9}");
    EXPECT_EQ(e_.line, "2*") << "a text that does not evaluate stays";
    EXPECT_EQ(Bells() - before, 1);
    Run("@REPEAT(\"x\",300)", mode::kResumedEdit, "{F9}");
    EXPECT_EQ(e_.line, "@REPEAT(\"x\",300)") << "a value longer than a line is not cut";
    EXPECT_EQ(Bells() - before, 2);
    // The text result is written with its prefix, so 239 x's and the ' make 240 characters, the
    // longest line allowed.
    Run("@REPEAT(\"x\",239)", mode::kResumedEdit, "{F9}");
    EXPECT_EQ(e_.line, "'" + std::string(239, 'x')) << "exactly a line";
    EXPECT_EQ(Bells() - before, 2);
}

TEST_F(LineEditorTest, EditLineLeavesTheTextAndTheResult) {
    struct Case {
        std::string_view keys;
        EditResult result;
        std::string_view text;
    };
    // In a prompt the first Esc clears "ab" and the second cancels, which is why the cancelled row
    // leaves an empty text.
    const Case cases[] = {
        {"ab~", EditResult::kText, "ab"},
        {"~", EditResult::kEmpty, ""},
        {"ab{ESC}{ESC}", EditResult::kCancelled, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // EditLine takes its starting text from the top of the string stack and leaves the edited
        // text there, also when cancelled. The caller pushes before and pops after; TearDown
        // checks that the stack is empty again.
        ASSERT_EQ(sheet::PushEmptyString(), sheet::StackStatus::kOk);
        Type(c.keys);
        int16_t m = mode::kPrompt;
        EXPECT_EQ(EditLine(m, nullptr, EditorWindow{}), c.result);
        EXPECT_EQ(sheet::TopText(), c.text);
        sheet::Pop();
    }
    // The window on the third panel line shows the text and the cursor after it.
    ASSERT_EQ(sheet::PushString("hello"), sheet::StackStatus::kOk);
    // Enter alone accepts the pushed text unchanged, so the screen must show just "hello".
    Type("~");
    int16_t m = mode::kPrompt;
    EXPECT_EQ(EditLine(m, nullptr, EditorWindow{}), EditResult::kText);
    sheet::Pop();
    // Screen lines count from 0, so 2 is the third. The text starts in column 0 and its five
    // characters put the cursor in column 5.
    EXPECT_EQ(sheet::testing::ScreenLine(2), "hello");
    EXPECT_EQ(pc::g_video.cursor_row, 2);
    EXPECT_EQ(pc::g_video.cursor_column, 5);
}

}  // namespace
}  // namespace entry::testing
