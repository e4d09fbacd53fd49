// The readable listing of an application: each part where a reader looks for it.
#include <gtest/gtest.h>

#include <string>

#include "core/program_end.h"
#include "sheet/cell_store.h"
#include "sheetbuild/listing.h"
#include "sheetbuild/source_reader.h"

namespace sheetbuild {
namespace {

// Builds one small application from source text, turns it into records with RecordsOf, and
// searches the text that ApplicationListing gives for a fragment of each part. The source must be
// read before the listing is made, since the formulas and cells shown come from the state that
// reading leaves behind.
TEST(Listing, ShowsEachPart) {
    Application app;
    Diagnostics d;
    ASSERT_TRUE(ReadSourceText(R"T([application]
name = "LIST"
[settings]
bell_off = true
[colours]
colour = { cells = "white on blue" }
[title]
lines = ["", "{panel}Hello"]
[sheet]
last_column = "H"
last_row = 40
hidden = ["G"]
[names]
rate = "B4"
[cells]
c = '''
A1   'Rate
B4   0.05                  | input percent:2
B5   +RATE*2
B6   +B5+1
'''
[menus]
"/" = [ { text = "&Quit", description = "Leave", items = [ { text = "&Yes", command = "quit" } ] } ]
[messages]
124 = "Which file?"
[functions]
"@TAX" = 160
)T",
                               "list.toml", app, d))
        << d.Text();
    // The fragments show values as stored, not as typed: the title's {panel} is listed as {5}, and
    // the command "quit" appears with its code 1138.
    const std::string listing = ApplicationListing(RecordsOf(app));
    const char* expected[] = {
        "application LIST (standalone)\n",
        "  bell_off                    true\n",
        "    cells                     white on blue\n",
        "  extent      A1..H40\n",
        "  hidden      G\n",
        "  2   {5}Hello\n",
        "  RATE              B4\n",
        "  A1   'Rate\n",
        "  B4   0.05                               | input percent:2\n",
        "formulas, in calculation order\n  B5   +RATE*2\n        0000 257 FORMULA B5",
        "  B6   +B5+1\n",
        "    &Quit           \"Leave\"\n      &Yes            command 1138 quit\n",
        "  124   \"Which file?\"\n",
        "  160  @TAX\n",
    };
    // This loop asks only that each fragment occurs somewhere; order is checked separately for the
    // two formulas.
    for (const char* e : expected)
        EXPECT_NE(listing.find(e), std::string::npos) << e << "\nin:\n" << listing;
    // B5 is calculated before B6, which reads it.
    EXPECT_LT(listing.find("  B5   +RATE*2"), listing.find("  B6   +B5+1"));
    // This test has no fixture, so it clears the shared hook and exit handlers itself.
    sheet::SetBeforeRecordsMove(nullptr);
    core::ResetExitHandlers();
}

}  // namespace
}  // namespace sheetbuild
