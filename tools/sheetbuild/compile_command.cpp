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
#include "sheet/address.h"
#include "sheet/range_names.h"
#include "sheetbuild/commands.h"

namespace sheetbuild {
namespace {

int CompileUsage() {
    std::fprintf(stderr, "usage: sheetbuild compile [--hex] [--name NAME=RANGE ...] EXPRESSION\n");
    return 2;
}

// NAME=RANGE on the command line: defines a range name for the expression to use.
bool DefineName(std::string_view definition) {
    const size_t eq = definition.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    sheet::CellRange r{};
    if (!sheet::ParseRange(definition.substr(eq + 1), r)) return false;
    return sheet::CreateName(definition.substr(0, eq), r) == sheet::NameStatus::kOk;
}

int Run(Arguments args) {
    bool hex = false;
    const char* expression = nullptr;
    std::vector<std::string_view> names;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--hex") {
            hex = true;
        } else if (a == "--name" && i + 1 < args.size()) {
            names.push_back(args[++i]);
        } else if (a == "--" && i + 1 < args.size() && !expression) {
            expression = args[++i];
        } else if (!expression && (a.empty() || a.substr(0, 2) != "--")) {
            expression = args[i];
        } else {
            return CompileUsage();
        }
    }
    if (!expression) return CompileUsage();

    PrepareWorksheet();
    for (const std::string_view n : names) {
        if (!DefineName(n)) {
            std::fprintf(stderr, "sheetbuild compile: bad name definition \"%.*s\"\n",
                         static_cast<int>(n.size()), n.data());
            return 2;
        }
    }

    const std::string_view text = expression;
    const calc::CompileResult r = calc::CompileText(text);
    if (!r.Ok()) {
        ReportCompileFailure("compile", text, r);
        return 1;
    }
    std::vector<uint8_t> code(calc::g_compile.bytes + calc::g_compile.start,
                              calc::g_compile.bytes + calc::g_compile.start + r.length);
    if (!calc::ConvertCode(code, calc::CodeForm::kExecutable, calc::CodeForm::kStored)) {
        std::fprintf(stderr, "sheetbuild compile: internal error converting the code\n");
        return 1;
    }
    std::fputs(calc::Disassemble(code, calc::CodeForm::kStored, hex).c_str(), stdout);
    return 0;
}

}  // namespace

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
