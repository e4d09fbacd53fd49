// sheetbuild new NAME [-o FILE]: writes a small starting source for an application named
// NAME (FILE, or name.toml in lower case), which builds and runs as it stands.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "sheetbuild/commands.h"

namespace sheetbuild {
namespace {

// NewCommand fills in @NAME@ and @FILE@. The C++ raw string and TOML's single-quoted string both
// leave '\0' as a backslash and a zero. In the listing B6 comes to 10 * 2.5 = 25, and "{5}" gives
// the title line entry 5 of the colour table.
constexpr const char* kStarter = R"TOML(# @NAME@: an application source. `sheetbuild check @FILE@` reads it and reports what it
# holds; docs/sheetbuild.md describes every section. To build it and run it:
#
#   sheetbuild build @FILE@ -o @NAME@.OVR    (and its data file, @NAME@.WK1, beside it)
#   sheetrun @NAME@.OVR

[application]
name = "@NAME@"
data_extension = "WK1"

[settings]
title_pause = 2               # the title screen waits for a key
title_message_column = 20     # where "Press any key to continue..." stands
title_message_row = 12

[title]
lines = [
  "",
  "",
  "{5}   @NAME@",
]

[sheet]
last_column = "H"
last_row = 100
widths = { A = 20 }
pointer = "B3"                # the cell pointer starts on the first figure

[cells]
listing = '''
A1   '@NAME@
A3   'Quantity
B3   10                 | input
A4   'Price
B4   2.5                | input fixed:2
A6   'Total
B6   +B3*B4             | fixed:2
'''

[names]
TOTAL = "B6"

[[macros]]
name = '\0'
at = "H1"
lines = ['{GOTO}B3~']
)TOML";

// The search goes on behind the inserted text, so a replacement that itself holds `from` is not
// expanded again and the loop ends.
std::string Replace(std::string text, std::string_view from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

constexpr Option kNewOptions[] = {
    {"-o", "FILE", false, "the source file to write (default: the name in lower case, .toml)"},
};
const CommandSpec kNewSpec{"new", "write a small starting source that builds and runs", kNewOptions, "NAME"};

int NewCommand(Arguments args) {
    ParsedArguments parsed;
    if (const int code = ParseExitCode(ParseArguments(kNewSpec, args, parsed)); code >= 0)
        return code;
    std::string name(parsed.expression), file;
    for (const GivenOption& o : parsed.options)
        if (o.name == std::string_view("-o")) file = o.value;
    std::string upper = name, lower = name;
    // The lambdas take unsigned char because toupper and tolower are undefined for negative
    // values, which a plain char above 127 can be.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Testing the upper-case copy means only A to Z need checking.
    const bool valid = upper.size() <= 8 && std::all_of(upper.begin(), upper.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (!valid) {
        return CommandLineError(kNewSpec, "the name is 1 to 8 letters, digits, \"_\" or \"-\"");
    }
    // "Budget" gives the application BUDGET and the file budget.toml.
    if (file.empty()) file = lower + ".toml";
    // A file that can be opened for reading is left as it is. This ends with 1, while a wrong
    // command line gives 2.
    if (std::ifstream(file).good()) {
        std::fprintf(stderr, "sheetbuild new: %s exists already\n", file.c_str());
        return 1;
    }
    std::ofstream out(file, std::ios::binary);
    // The name goes in first; it cannot hold "@", so it cannot form a new @FILE@.
    out << Replace(Replace(kStarter, "@NAME@", upper), "@FILE@", file);
    // Closing flushes the buffer, so the test below catches a failed open, write or flush alike.
    out.close();
    if (!out) {
        std::fprintf(stderr, "sheetbuild new: cannot write %s\n", file.c_str());
        return 1;
    }
    std::printf("%s\n", file.c_str());
    return 0;
}

}  // namespace sheetbuild
