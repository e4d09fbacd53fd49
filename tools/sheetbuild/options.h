// The command line of a sheetbuild command: its options as a table (name, value, what it
// does), read by one parser, so that the help text and the errors come from the same rows.
//
//   COMMAND [OPTION ...] EXPRESSION     options may come before or after the expression;
//   COMMAND -- EXPRESSION               "--" ends the options (for an expression that
//                                       starts with "--");
//   COMMAND -h | --help                 the command's usage on standard output.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sheetbuild {

using Arguments = std::span<char* const>;

struct Option {
    const char* name;   // "--hex"
    const char* value;  // what follows it ("NAME=RANGE"); nullptr for a switch
    bool repeats;       // may be given more than once
    const char* help;   // one line
};

struct CommandSpec {
    const char* name;     // "compile"
    const char* summary;  // what it does, one line
    std::span<const Option> options;
    const char* operand = "EXPRESSION";  // what the one argument that is not an option is
};

struct GivenOption {
    std::string_view name;
    std::string_view value;  // empty for a switch
};

struct ParsedArguments {
    std::vector<GivenOption> options;  // in the order given
    std::string_view expression;  // the operand
};

enum class ParseStatus {
    kOk,
    kHelp,   // the usage was printed on standard output: exit 0
    kError,  // the error and the usage were printed on standard error: exit 2
};

ParseStatus ParseArguments(const CommandSpec& spec, Arguments args, ParsedArguments& out);

// The exit code of a parse that ends the command (help 0, error 2), or -1 when the command
// goes on: `if (const int code = ParseExitCode(...); code >= 0) return code;`.
constexpr int ParseExitCode(ParseStatus status) {
    return status == ParseStatus::kHelp ? 0 : status == ParseStatus::kError ? 2 : -1;
}

// "sheetbuild compile [--hex] [--name NAME=RANGE ...] EXPRESSION", then the summary and
// one line per option.
void PrintCommandUsage(const CommandSpec& spec, std::FILE* to);

// "sheetbuild COMMAND: PROBLEM" and the command's usage on standard error; returns 2.
int CommandLineError(const CommandSpec& spec, const std::string& problem);

}  // namespace sheetbuild
