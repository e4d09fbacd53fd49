// Cell listing lines, cell marks and colour attributes as the designer writes them.
#include <gtest/gtest.h>

#include <string>

#include "sheetbuild/cell_listing.h"
#include "sheetbuild/cell_marks.h"

namespace sheetbuild {
namespace {

using Content = ListingLine::Content;
using Kind = ListingLine::Kind;

// Parses with the pound sign as currency text, which is why "£5" is a value here and not a label.
TEST(CellListing, LinesSplitIntoAddressContentAndMarks) {
    struct Case {
        const char* line;
        Kind kind;
        const char* address;
        Content content;
        const char* text;
        const char* marks;
    };
    // The rows fix where marks begin. In a label with several bars the last one divides, so "'Rate
    // | in %  | input" keeps its first bar as text, and a closing bar with nothing after it gives
    // empty marks. A bar without blanks around it, as in "'x|y", is text, and so is one inside a
    // quoted string of a formula. A bar directly at the start of the content is a label prefix.
    const Case cases[] = {
        {"", Kind::kNothing, "", Content::kBlank, "", ""},
        {"   # a comment", Kind::kNothing, "", Content::kBlank, "", ""},
        {"B3", Kind::kCell, "B3", Content::kBlank, "", ""},
        {"B3  | input", Kind::kCell, "B3", Content::kBlank, "", "input"},
        {"B3 100000   | input currency:0  ", Kind::kCell, "B3", Content::kValue, "100000", "input currency:0"},
        {"B6 @PMT(B3,B4/12,B5*12)", Kind::kCell, "B6", Content::kValue, "@PMT(B3,B4/12,B5*12)", ""},
        {"B7 @IF(A1,\"a | b\",\"c d\") | fixed:2", Kind::kCell, "B7", Content::kValue,
         "@IF(A1,\"a | b\",\"c d\")", "fixed:2"},
        {"A1 'Loan planner   ", Kind::kCell, "A1", Content::kLabel, "'Loan planner", ""},
        {"A1 'Rate | in %  | input", Kind::kCell, "A1", Content::kLabel, "'Rate | in %", "input"},
        {"A1 'a | b |", Kind::kCell, "A1", Content::kLabel, "'a | b", ""},
        {"A1 'x|y", Kind::kCell, "A1", Content::kLabel, "'x|y", ""},
        {"A1 |row marker", Kind::kCell, "A1", Content::kLabel, "|row marker", ""},
        {"A1 \\-", Kind::kCell, "A1", Content::kLabel, "\\-", ""},
        {"A1 Total due | unprotected", Kind::kCell, "A1", Content::kLabel, "Total due", "unprotected"},
        {"A1 #NOT#B1", Kind::kCell, "A1", Content::kValue, "#NOT#B1", ""},
        {"A1 £5", Kind::kCell, "A1", Content::kValue, "£5", ""},  // the currency starts a value
        {"A1 1+ 2", Kind::kError, "A1", Content::kValue, "1+", ""},
        {"A1 +\"abc", Kind::kError, "A1", Content::kBlank, "", ""},
    };
    for (const Case& c : cases) {
        const ListingLine l = ParseListingLine(c.line, "£");
        EXPECT_EQ(l.kind, c.kind) << c.line;
        // For lines without a cell or with an error just the kind is compared; the other columns
        // of those rows are not checked.
        if (l.kind != Kind::kCell) continue;
        EXPECT_EQ(l.address, c.address) << c.line;
        EXPECT_EQ(l.content, c.content) << c.line;
        EXPECT_EQ(l.text, c.text) << c.line;
        EXPECT_EQ(l.marks, c.marks) << c.line;
        // A label is prefixed when its text begins with one of the five prefix characters. "Total
        // due" is a label without one.
        EXPECT_EQ(l.prefixed, c.content == Content::kLabel && std::string("'\"^\\|").find(c.text[0]) != std::string::npos)
            << c.line;
    }
    // Offsets count from 0 over the whole line, leading blanks included: B3 is at 2, 12 at 7, the
    // bar at 10 and its first mark at 12.
    const ListingLine l = ParseListingLine("  B3   12 | input", "$");
    EXPECT_EQ(l.address_at, 2u);
    EXPECT_EQ(l.text_at, 7u);
    EXPECT_EQ(l.marks_at, 12u);
    // The error is placed at the 2, the first character after the blank that cuts the value off at
    // "1+".
    EXPECT_EQ(ParseListingLine("A1 1+ 2", "$").error_at, 6u);
}

TEST(CellMarks, MarksMakeAttributes) {
    struct Case {
        const char* marks;
        sheet::AttributeTriple attributes;
        bool is_protected;
    };
    // Marks change the default words 2000/4200/0000 bit by bit. "input" adds 0x0100 to the first
    // word and drops protection, which is kept outside the words. A number format turns the second
    // word into 0x4000 and puts its code and digits in the third: scientific:3 is 0x40 + 3,
    // currency:0 is 0x0210. Times continue after the five dates, so time:1 is 0x0806 and time:4 is
    // 0x0809.
    const Case cases[] = {
        {"", {0x2000, 0x4200, 0x0000}, true},
        {"global", {0x2000, 0x4200, 0x0000}, true},
        {"input", {0x2100, 0x4200, 0x0000}, false},
        {"unprotected highlight", {0x2400, 0x4200, 0x0000}, false},
        {"secured", {0x0000, 0x4200, 0x0000}, true},
        {"underscores input", {0x4100, 0x4200, 0x0000}, false},
        {"dots", {0x6000, 0x4200, 0x0000}, true},
        {"general", {0x2000, 0x4100, 0x0000}, true},
        {"fixed:2", {0x2000, 0x4000, 0x0002}, true},
        {"scientific:3", {0x2000, 0x4000, 0x0043}, true},
        {"currency:0", {0x2000, 0x4000, 0x0210}, true},
        {"comma:15", {0x2000, 0x4000, 0x001F}, true},
        {"percent:1 trim", {0x2000, 0x4000, 0x0501}, true},
        {"date:5", {0x2000, 0x4000, 0x0805}, true},
        {"time:1", {0x2000, 0x4000, 0x0806}, true},
        {"time:4", {0x2000, 0x4000, 0x0809}, true},
        {"yesno", {0x2000, 0x6000, 0x0000}, true},
        {"bar plus", {0x2000, 0x5800, 0x0000}, true},
        {"thousands point whole crdr blank-zero parentheses", {0x2000, 0x4000, 0xD0B0}, true},
        {"attributes:1234/ABCD/00ff unprotected", {0x1234, 0xABCD, 0x00FF}, false},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so that marks of one row cannot clash with those of the row
        // before.
        CellMarks m;
        const auto error = ParseMarks(c.marks, m);
        // The message is evaluated only when the assertion fails, and then error holds a value to
        // read.
        ASSERT_FALSE(error) << c.marks << ": " << error->text;
        EXPECT_EQ(m.Attributes(), c.attributes) << c.marks << ": " << std::hex << m.Attributes().word1
                                                << " " << m.Attributes().word2 << " " << m.Attributes().word3;
        EXPECT_EQ(m.Protected(), c.is_protected) << c.marks;
    }
}

// Attribute words back to marks: named marks where they give exactly the words, the raw
// words otherwise.
TEST(CellMarks, AttributesGiveMarksBack) {
    struct Case {
        sheet::AttributeTriple attributes;
        bool is_protected;
        bool label_text;
        const char* marks;
    };
    // Marks come back in a fixed order and spelling, not as typed: 0x4100 gives "input
    // underscores" although the test above makes it from "underscores input", and 0xD0B0 gives
    // "comma:0" where that test wrote "thousands".
    const Case cases[] = {
        {{0x2000, 0x4200, 0x0000}, true, false, ""},
        {{0x2000, 0x4200, 0x0000}, false, false, "unprotected"},
        {{0x2100, 0x4000, 0x0210}, false, false, "input currency:0"},
        {{0x4100, 0x4200, 0x0000}, false, false, "input underscores"},
        {{0x6400, 0x4200, 0x0000}, true, false, "dots highlight"},
        {{0x0000, 0x4000, 0x0043}, true, false, "secured scientific:3"},
        {{0x2000, 0x4000, 0xD0B0}, true, false, "comma:0 point whole crdr blank-zero parentheses"},
        {{0x2000, 0x5800, 0x0000}, true, false, "bar plus"},
        {{0x2000, 0x4000, 0x0809}, true, false, "time:4"},
        {{0x2000, 0x4100, 0x0100}, true, false, "general trim"},
        // Words no marks make, an input cell that is protected, a label that must stay a
        // text cell without marks of its own.
        {{0x2408, 0x4000, 0x0A12}, true, false, "attributes:2408/4000/0A12"},
        {{0x2000, 0x4000, 0x080C}, false, false, "unprotected attributes:2000/4000/080C"},
        {{0x2100, 0x4200, 0x0000}, true, false, "attributes:2100/4200/0000"},
        {{0x2000, 0x4200, 0x0000}, true, true, "attributes:2000/4200/0000"},
        {{0x2120, 0x4200, 0x0000}, false, true, "input"},  // centred: the prefix gives 0x20
    };
    for (const Case& c : cases) {
        // For a label, bits 4 to 6 of the first word are passed as the alignment its prefix
        // already gives. With 0x2120 that is 0x20, which leaves 0x2100, written as "input". Other
        // cells pass 0.
        const uint16_t alignment = c.label_text ? c.attributes.word1 & 0x70 : 0;
        EXPECT_EQ(MarksText(c.attributes, c.is_protected, alignment, c.label_text), c.marks)
            << std::hex << c.attributes.word1 << "/" << c.attributes.word2 << "/" << c.attributes.word3;
    }
    EXPECT_EQ(FormatMarksText(0x4000, 0x0211), "currency:1");
    EXPECT_FALSE(FormatMarksText(0x4200, 0x0002).has_value());  // the global format bit
    EXPECT_FALSE(FormatMarksText(0x4000, 0x080A).has_value());  // no date or time code 10
}

TEST(CellMarks, RefusedMarks) {
    struct Case {
        const char* marks;
        size_t offset;
        const char* error;
    };
    // The offset is where the blamed mark starts: in "fixed:2 percent:1" the second format, at 8.
    // In "protected input" and "global fixed:2" it is the first mark, at 0, although the conflict
    // shows only with the second.
    const Case cases[] = {
        {"input inputt", 6, "unknown mark \"inputt\""},
        {"fixed", 0, "fixed needs a value 0 to 15"},
        {"fixed:16", 0, "fixed needs a value 0 to 15"},
        {"date:6", 0, "date needs a value 1 to 5"},
        {"general:2", 0, "general takes no value"},
        {"fixed:2 percent:1", 8, "a cell has one number format; fixed is given already"},
        {"protected unprotected", 10, "a cell is either protected or unprotected"},
        {"protected input", 0, "an input cell is not protected"},
        {"global fixed:2", 0, "global uses the window's format"},
        {"attributes:1/2 ", 0, "attributes needs three hex words"},
        {"fixed:2 attributes:2000/4200/0000", 8, "attributes sets every attribute word"},
    };
    for (const Case& c : cases) {
        CellMarks m;
        const auto error = ParseMarks(c.marks, m);
        // Stops the test here when nothing was refused, since the next lines read through error.
        ASSERT_TRUE(error) << c.marks;
        EXPECT_EQ(error->offset, c.offset) << c.marks;
        // Compares just the beginning, so a message may go on after the text given in the row.
        EXPECT_EQ(error->text.substr(0, std::string(c.error).size()), c.error) << c.marks;
    }
    FormatWords f;
    // A true result is an error: "input" is a cell mark and not a number format.
    EXPECT_TRUE(ParseFormatMarks("input", f));
    ASSERT_FALSE(ParseFormatMarks("fixed:2 thousands", f));
    // 0x10 for the thousands separator plus 2 decimals.
    EXPECT_EQ(f.word3, 0x0012);
}

TEST(ColourAttributes, ReadAndWritten) {
    struct Case {
        const char* text;
        int attribute;  // -1: refused
    };
    // The foreground is the low four bits, the background the next three and blink the top bit:
    // blinking yellow (14) on red (4) is 0x80 + 0x40 + 0x0E = 0xCE. Plain numbers may be hex or
    // decimal, 207 being 0xCF, but must fit in a byte, so 256 is refused.
    const Case cases[] = {
        {"white on blue", 0x1F},
        {"black on lightgray", 0x70},
        {"blink yellow on red", 0xCE},
        {"lightmagenta on black", 0x0D},
        {"0x31", 0x31},
        {"207", 0xCF},
        {"white on white", -1},  // backgrounds are the first eight colours
        {"white", -1},
        {"white over blue", -1},
        {"256", -1},
        {"0x", -1},
    };
    for (const Case& c : cases) {
        const auto a = ParseColourAttribute(c.text);
        if (c.attribute < 0) {
            EXPECT_FALSE(a) << c.text;
        } else {
            ASSERT_TRUE(a) << c.text;
            EXPECT_EQ(*a, c.attribute) << c.text;
        }
    }
    // Every byte value must survive being written and read back. A refused text gives an empty
    // optional, which equals no number and fails too.
    for (int a = 0; a < 256; ++a) EXPECT_EQ(ParseColourAttribute(ColourAttributeText(a)), a) << a;
}

}  // namespace
}  // namespace sheetbuild
