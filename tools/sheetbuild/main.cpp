// sheetbuild: the application builder. `sheetbuild COMMAND ARGUMENTS...`; each command
// lives in a file of its own and is listed in the table below.
#include <cstdio>
#include <string_view>

#include "sheetbuild/commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(sheetbuild::Arguments args);
    const char* usage;
};

constexpr Command kCommands[] = {
    {"check", sheetbuild::CheckCommand,
     "check SOURCE   read an application source: its errors, or what it holds"},
    {"compile", sheetbuild::CompileCommand,
     "compile [--hex] [--name NAME=RANGE ...] EXPRESSION   print the expression's code"},
    {"eval", sheetbuild::EvalCommand,
     "eval [--cell A1=TEXT ...] [--formula A1=EXPR ...] [--dump] [--seed N] EXPRESSION   "
     "print its value"},
    {"new", sheetbuild::NewCommand, "new NAME [-o FILE]   write a small starting source"},
};

int Usage() {
    std::fprintf(stderr, "usage: sheetbuild COMMAND ARGUMENTS...\n");
    for (const Command& c : kCommands) std::fprintf(stderr, "  sheetbuild %s\n", c.usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string_view name = argv[1];
    for (const Command& c : kCommands)
        if (name == c.name) return c.run(sheetbuild::Arguments(argv + 2, argv + argc));
    std::fprintf(stderr, "sheetbuild: unknown command \"%s\"\n", argv[1]);
    return Usage();
}
