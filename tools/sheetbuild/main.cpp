// sheetbuild: the application builder. `sheetbuild COMMAND ARGUMENTS...`; each command
// lives in a file of its own and is listed in the table below.
#include <cstdio>
#include <string_view>

#include "sheetbuild/commands.h"

namespace {

// Picks a command by the first argument, runs it on the arguments after that, and returns its
// result as the exit status. Each table row ties a spec, which gives the name matched and the
// usage printed, to the function that does the work. Help that was asked for goes to stdout with
// status 0; a wrong command line gets a message and the full usage on stderr, with status 2.
struct Command {
    const sheetbuild::CommandSpec* spec;
    int (*run)(sheetbuild::Arguments args);
};

// Find and Usage both walk this table, so a new row is enough to run a command and list it; usage
// follows the row order.
const Command kCommands[] = {
    {&sheetbuild::kBuildSpec, sheetbuild::BuildCommand},
    {&sheetbuild::kCheckSpec, sheetbuild::CheckCommand},
    {&sheetbuild::kCompileSpec, sheetbuild::CompileCommand},
    {&sheetbuild::kDumpSpec, sheetbuild::DumpCommand},
    {&sheetbuild::kEvalSpec, sheetbuild::EvalCommand},
    {&sheetbuild::kNewSpec, sheetbuild::NewCommand},
};

constexpr const char* kHelpLine =
    "sheetbuild help [COMMAND]  (also -h, --help) prints this, or one command's usage.\n";

bool IsHelp(std::string_view a) { return a == "help" || a == "-h" || a == "--help"; }

void Usage(std::FILE* to) {
    std::fprintf(to, "usage: sheetbuild COMMAND ARGUMENTS...\n\n");
    for (const Command& c : kCommands) {
        sheetbuild::PrintCommandUsage(*c.spec, to);
        std::fputc('\n', to);
    }
    std::fprintf(to, "%s%s", kHelpLine,
                 "Exit status: 0 done, 1 the input was refused, 2 the command line was wrong.\n");
}

const Command* Find(std::string_view name) {
    for (const Command& c : kCommands)
        if (name == c.spec->name) return &c;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "sheetbuild: no COMMAND\n");
        Usage(stderr);
        return 2;
    }
    const std::string_view name = argv[1];
    if (IsHelp(name)) {
        if (argc == 2) {
            Usage(stdout);
            return 0;
        }
        if (argc == 3 && IsHelp(argv[2])) {
            std::fprintf(stdout, "%s", kHelpLine);
            return 0;
        }
        if (const Command* c = argc == 3 ? Find(argv[2]) : nullptr) {
            sheetbuild::PrintCommandUsage(*c->spec, stdout);
            return 0;
        }
        std::fprintf(stderr, "sheetbuild help: no command \"%s\"\n", argv[2]);
        Usage(stderr);
        return 2;
    }
    // argc is at least 2 here, so the range may be empty but is valid: `sheetbuild dump a` hands
    // over just "a".
    if (const Command* c = Find(name)) return c->run(sheetbuild::Arguments(argv + 2, argv + argc));
    std::fprintf(stderr, "sheetbuild: unknown command \"%s\"\n", argv[1]);
    Usage(stderr);
    return 2;
}
