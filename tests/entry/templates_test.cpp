// Input templates: what each mask position takes, typing into template lines, fitting texts
// back into them, the masks formats give, and which table row applies to a cell.
#include "entry/templates.h"
#include "entry_fixture.h"

namespace entry::testing {
namespace {

// Fills in only the mask and the kind and leaves other fields at their defaults, so these cases
// need neither a template table nor g_template.
Template Make(std::string_view mask, TemplateKind kind) {
    Template t;
    t.mask = mask;
    t.kind = kind;
    return t;
}

// Types the keys into an empty line of the template; the line, with the cursor shown as |.
std::string TypeKeys(const Template& t, std::string_view keys, int* refused = nullptr) {
    std::string line = EmptyTemplateLine(t.mask);
    int cursor = FirstMaskPosition(t.mask);
    // Each key overtypes, since the last argument is true; the insert test passes false. A refused
    // key is only counted and typing goes on, so "55x5" still gets its third 5 into the line.
    for (char c : keys)
        if (TypeIntoTemplate(t, line, cursor, c, true) == Typed::kRefused && refused) ++*refused;
    // The cursor can stand one past the last character, as it does after the tenth phone digit,
    // and insert accepts that index. Anything beyond it would throw.
    line.insert(static_cast<size_t>(cursor), "|");
    return line;
}

TEST(MaskCharacters, EachTakesItsCharacters) {
    struct Case {
        char mask;
        TemplateKind kind;
        std::string_view accepted;  // input -> converted, pairwise
        std::string_view refused;
    };
    // '#' has two rows because the kind matters: as text it takes a period as a character, while
    // the numeric row leaves the period out, as typing there uses it to align the digits.
    const Case cases[] = {
        {'!', TemplateKind::kText, "aAbB1199", ""},
        {'#', TemplateKind::kText, "11  ++--..", "aX"},
        {'#', TemplateKind::kNumeric, "11  ++--", "a"},
        {'9', TemplateKind::kText, "0099", " a+."},
        {'A', TemplateKind::kText, "aaZZ", "1 -"},
        {'L', TemplateKind::kText, "yYnNtTfF", "ax1"},
        {'N', TemplateKind::kText, "aa99", " -"},
        {'P', TemplateKind::kText, "::__~~..", " ,;\"+"},
        {'X', TemplateKind::kText, "  ,,\"\"", ""},
        {'Y', TemplateKind::kText, "yYNN", "tf1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.mask));
        // Steps through pairs: "aAbB1199" checks that a gives A, b gives B, and 1 and 9 give
        // themselves. The bound i + 1 keeps an odd last character from being read as half a pair.
        for (size_t i = 0; i + 1 < c.accepted.size(); i += 2)
            EXPECT_EQ(AcceptedCharacter(c.mask, c.accepted[i], c.kind), c.accepted[i + 1])
                << c.accepted[i];
        for (char r : c.refused) EXPECT_EQ(AcceptedCharacter(c.mask, r, c.kind), 0) << r;
    }
    EXPECT_EQ(AcceptedCharacter('-', '-', TemplateKind::kText), 0) << "a literal takes nothing";
}

TEST(TemplateLines, TypingFollowsTheMask) {
    struct Case {
        std::string_view mask;
        TemplateKind kind;
        std::string_view keys;
        std::string_view line;  // | marks the cursor
        int refused;
    };
    // For "7.5" on "###.##" the period moves the 7 up against the mask's point, leaving two blanks
    // in front. The date mask has eight positions, so "15Mar2001" is full after 200 and the final
    // 1 is the one refusal.
    const Case cases[] = {
        // The cursor starts after the literal and skips the others; ten digits fill it.
        {"(999) 999-9999", TemplateKind::kText, "", "(|   )    -    ", 0},
        {"(999) 999-9999", TemplateKind::kText, "5551234567", "(555) 123-4567|", 0},
        {"(999) 999-9999", TemplateKind::kText, "55x5", "(555) |   -    ", 1},
        // The decimal point aligns the digits before the mask's point.
        {"###.##", TemplateKind::kNumeric, "7.5", "  7.5| ", 0},
        {"###.##", TemplateKind::kNumeric, "12.", " 12.|  ", 0},
        {"###.##", TemplateKind::kNumeric, "1.5.", "  1.5| ", 1},  // past the point: refused
        // The date separator closes a digit group.
        {"99-AAA-999", TemplateKind::kDate, "3-", "03-|   -   ", 0},
        {"99-AAA-999", TemplateKind::kDate, "-", "00-|   -   ", 0},
        {"99-AAA-999", TemplateKind::kDate, "15Mar2001", "15-Mar-200|", 1},
        {"L", TemplateKind::kLogical, "y", "Y|", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " <- " + std::string(c.keys));
        // Starts at zero for each case, because TypeKeys adds to the count and does not clear it.
        int refused = 0;
        EXPECT_EQ(TypeKeys(Make(c.mask, c.kind), c.keys, &refused), c.line);
        EXPECT_EQ(refused, c.refused);
    }
}

// Inserting 9 at the front moves 1 to the second position, 2 across the dash to the third and 3 to
// the fourth; 4 has no place left and is lost. The dash itself stays put.
TEST(TemplateLines, InsertShiftsMaskPositionsAndDropsTheLast) {
    const Template t = Make("99-99", TemplateKind::kText);
    std::string line = "12-34";
    int cursor = 0;
    ASSERT_EQ(TypeIntoTemplate(t, line, cursor, '9', false), Typed::kTyped);
    EXPECT_EQ(line, "91-23");
    EXPECT_EQ(cursor, 1);
}

TEST(TemplateLines, FittingATextTypesItBackIn) {
    struct Case {
        std::string_view mask;
        TemplateKind kind;
        std::string_view text;
        std::string_view line;
    };
    // "42" has no point of its own but is still aligned at the mask's. The A in the time mask is a
    // letter position, so the P of PM survives. A two-digit year leaves the last year position
    // blank.
    const Case cases[] = {
        {"(999) 999-9999", TemplateKind::kText, "(555) 123-4567", "(555) 123-4567"},
        {"###.##", TemplateKind::kNumeric, "7.5", "  7.5 "},
        {"###.##", TemplateKind::kNumeric, "42", " 42.  "},
        {"###.##", TemplateKind::kNumeric, "12345.5", "345.5 "},  // surplus leading digits go
        {"99-AAA-999", TemplateKind::kDate, "03-Jan-85", "03-Jan-85 "},
        {"99:99:99 AM", TemplateKind::kTime, "01:05:09 PM", "01:05:09 PM"},
        {"99-99", TemplateKind::kText, "1 -2", "1 -2 "},  // a refused blank still moves on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FitTextToTemplate(Make(c.mask, c.kind), c.text), c.line);
    }
}

TEST(DerivedMasks, FormatsGiveTheirMasks) {
    using calc::Word3;
    struct Case {
        uint16_t word2, word3;
        int date_setting, time_setting;
        std::string_view mask;
        TemplateKind kind;
    };
    // The number beside kDateTime picks the format. The rows vary date_setting only for formats 4
    // and 5, and time_setting only for 8 and 9, where the setting decides the separators: format 8
    // gives "99.99.99" under setting 2 and "99h99m99s" under setting 4.
    const Case cases[] = {
        {calc::Word2::kYesNo, 0, 0, 0, "L", TemplateKind::kLogical},
        {0, Word3::kDateTime | 1, 0, 0, "99-AAA-999", TemplateKind::kDate},
        {0, Word3::kDateTime | 0, 0, 0, "99-AAA-999", TemplateKind::kDate},
        {0, Word3::kDateTime | 2, 0, 0, "99-AAA", TemplateKind::kDate},
        {0, Word3::kDateTime | 3, 0, 0, "AAA-999", TemplateKind::kDate},
        {0, Word3::kDateTime | 4, 3, 0, "99.99.999", TemplateKind::kDate},
        {0, Word3::kDateTime | 4, 1, 0, "99/99/999", TemplateKind::kDate},
        {0, Word3::kDateTime | 5, 4, 0, "99-99", TemplateKind::kDate},
        {0, Word3::kDateTime | 6, 0, 0, "99:99:99 AM", TemplateKind::kTime},
        {0, Word3::kDateTime | 7, 0, 0, "99:99 AM", TemplateKind::kTime},
        {0, Word3::kDateTime | 8, 0, 2, "99.99.99", TemplateKind::kTime},
        {0, Word3::kDateTime | 8, 0, 4, "99h99m99s", TemplateKind::kTime},
        {0, Word3::kDateTime | 9, 0, 4, "99h99m", TemplateKind::kTime},
        {0, Word3::kDateTime | 9, 0, 3, "99,99", TemplateKind::kTime},
        {0, 2, 0, 0, "", TemplateKind::kText},  // a number format has none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        calc::FormatSettings s;
        s.date_setting = c.date_setting;
        s.time_setting = c.time_setting;
        // The last row yields no mask, and the kind must then still be text after the call.
        TemplateKind kind = TemplateKind::kText;
        EXPECT_EQ(DerivedMask({c.word2, c.word3}, s, kind), c.mask);
        EXPECT_EQ(kind, c.kind);
    }
}

class TemplateTableTest : public EntryTest {
  protected:
    // A table at F2..I<rows>: help, range, mask, validation.
    void Row(int row, std::string_view range, std::string_view mask) {
        PutText(7, row, range);
        if (!mask.empty()) PutText(8, row, mask);
        // The table spans columns 6 to 9 from row 2. The last row only grows, so a further Row
        // call extends the table and keeps the rows already entered.
        g_template_table = {6, 2, 9,
                            static_cast<int16_t>(std::max<int>(row, g_template_table.last_row))};
    }
};

// A1..D10 covers 40 cells and B2..C3 covers 4, so B2 takes the smaller one, and the earlier row
// settles the tie. D9 lies only in the large range, and E1 in none, which must also switch off the
// template left by the call before.
TEST_F(TemplateTableTest, TheSmallestRangeHoldingTheCellWins) {
    Row(2, "A1..D10", "XXXX");
    Row(3, "B2..C3", "9999");
    Row(4, "B2..C3", "AAAA");  // as small, but later
    Row(5, "not a range", "!!!!");
    EXPECT_EQ(BuildTemplate(2, 2), "9999");
    EXPECT_EQ(g_template.row, 3);
    EXPECT_EQ(BuildTemplate(4, 9), "XXXX");
    EXPECT_EQ(BuildTemplate(5, 1), "");
    EXPECT_FALSE(g_template.Active());
}

TEST_F(TemplateTableTest, TheKindFollowsTheMaskAndTheCell) {
    Row(2, "A1..A3", "###.##");
    Row(3, "B1..B3", "(999) 999-9999");
    Row(4, "C1..C3", "");
    PutNumber(1, 2, 5);
    PutText(2, 2, "x");
    PutNumber(2, 3, 1);
    struct Case {
        int column, row;
        std::string_view mask;
        TemplateKind kind;
    };
    // The phone mask appears with both kinds: the mask alone suggests text, but an existing number
    // cell at B3 makes the same mask numeric.
    const Case cases[] = {
        {1, 1, "###.##", TemplateKind::kNumeric},          // no cell, numeric mask
        {1, 2, "###.##", TemplateKind::kNumeric},          // a number cell
        {2, 1, "(999) 999-9999", TemplateKind::kText},     // no cell, literals
        {2, 2, "(999) 999-9999", TemplateKind::kText},     // a text cell
        {2, 3, "(999) 999-9999", TemplateKind::kNumeric},  // not a text cell
        {3, 1, "", TemplateKind::kText},                   // no mask and a plain format
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.column << "," << c.row);
        EXPECT_EQ(BuildTemplate(c.column, c.row), c.mask);
        if (!c.mask.empty()) {
            EXPECT_EQ(g_template.kind, c.kind);
        }
    }
    // Without a mask text the cell's date format gives the mask.
    OpenCell(3, 2, sheet::CellFlags::kNumber);
    // C2 lies in C1..C3, whose mask cell was left out, so the mask has to come from the cell's own
    // format words: date format 1, as in the derived masks test.
    SetWords(3, 2, {0x2000, 0, calc::Word3::kDateTime | 1});
    EXPECT_EQ(BuildTemplate(3, 2), "99-AAA-999");
    EXPECT_EQ(g_template.kind, TemplateKind::kDate);
    // g_template is global and the last BuildTemplate left it filled in, so it is cleared here.
    ClearTemplate();
}

}  // namespace
}  // namespace entry::testing
