// sheetbuild compile: compiles one expression and prints its stored code, one operation a
// line; a text that does not compile is shown with how far the parser got.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "calc/disassembler.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "core/program_end.h"
#include "pc/cp437.h"
#include "sheet/address.h"
#include "sheet/range_names.h"
#include "sheetbuild/commands.h"

namespace sheetbuild {
namespace {

constexpr Option kCompileOptions[] = {
    {"--hex", nullptr, false, "add each operation's bytes"},
    {"--name", "NAME=RANGE", true, "define a range name before compiling"},
};

// NAME=RANGE on the command line: defines a range name for the expression to use.
bool DefineName(std::string_view definition) {
    const size_t eq = definition.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    sheet::CellRange r{};
    if (!sheet::ParseRange(definition.substr(eq + 1), r)) return false;
    return sheet::CreateName(definition.substr(0, eq), r) == sheet::NameStatus::kOk;
}

int Run(Arguments args) {
    ParsedArguments parsed;
    if (const int code = ParseExitCode(ParseArguments(kCompileSpec, args, parsed)); code >= 0)
        return code;
    bool hex = false;
    std::vector<std::string_view> names;
    for (const GivenOption& o : parsed.options) {
        if (o.name == std::string_view("--hex")) hex = true;
        if (o.name == std::string_view("--name")) names.push_back(o.value);
    }

    PrepareWorksheet();
    for (const std::string_view n : names)
        if (!DefineName(n)) return CommandLineError(kCompileSpec, "bad name definition \"" + std::string(n) + "\"");

    const std::string_view typed = parsed.expression;
    std::string text;
    if (!ToProgramText("compile", typed, text)) return 1;
    const calc::CompileResult r = calc::CompileText(text);
    if (!r.Ok()) {
        ReportCompileFailure("compile", typed, text, r);
        return 1;
    }
    std::vector<uint8_t> code(calc::g_compile.bytes + calc::g_compile.start,
                              calc::g_compile.bytes + calc::g_compile.start + r.length);
    if (!calc::ConvertCode(code, calc::CodeForm::kExecutable, calc::CodeForm::kStored)) {
        std::fprintf(stderr, "sheetbuild compile: internal error converting the code\n");
        return 1;
    }
    // Strings hold code-page text; the listing is shown as the screen would show it.
    for (const calc::DisassemblyLine& line : calc::DisassembleLines(code, calc::CodeForm::kStored, hex))
        std::printf("%s\n", pc::Cp437TextToUtf8(line.text).c_str());
    return 0;
}

}  // namespace

const CommandSpec kCompileSpec = {"compile", "print the expression's stored code, one operation a line",
                                  kCompileOptions};

int CompileCommand(Arguments args) {
    try {
        return Run(args);
    } catch (const core::ProgramEnd&) {
        // A fatal error of the stores ended the run.
        std::fprintf(stderr, "sheetbuild compile: the worksheet store stopped\n");
        return 1;
    }
}

}  // namespace sheetbuild
