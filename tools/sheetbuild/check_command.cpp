// sheetbuild check SOURCE: reads the source and reports its errors, or a summary of what
// it holds.
#include <cstdio>
#include <string>

#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"
#include "sheetbuild/commands.h"
#include "sheetbuild/source_reader.h"

namespace sheetbuild {
namespace {

// Part of the figures come from the worksheet's global state and not from `app`, so the result
// describes whatever that state holds at the call. CheckCommand calls this after ReadSource has
// succeeded.
void Summary(const Application& app) {
    const sheet::WorksheetState& s = sheet::g_state;
    // The extension is printed by length, through `%.*s`, so it needs no terminating zero; the
    // precision must be an int, hence the cast. A mode digit other than '0' prints as generic.
    std::printf("%s: application %s (%s), data files .%.*s\n", app.source.file.c_str(),
                app.name.c_str(), app.mode_digit == '0' ? "standalone" : "generic",
                static_cast<int>(sheet::SettingsDataExtension().size()),
                sheet::SettingsDataExtension().data());
    std::printf("  sheet      A1..%s%d, recalculation %s, protection %s\n",
                sheet::ColumnLetters(s.last_column).c_str(), s.last_row,
                s.automatic_recalculation ? "automatic" : "manual",
                s.global_protection ? "on" : "off");
    std::printf("  cells      %d (%d formulas, %d labels)\n", app.cells, app.formulas, app.labels);
    std::printf("  names      %d\n", app.names);
    std::printf("  macros     %d\n", app.macros);
    std::printf("  templates  %d\n", app.templates);
    std::string standard;
    // Each name brings its own leading space, so the list follows the colon directly: with "/" and
    // "VQ" marked standard the line ends "; from the default set: / VQ". With none marked, both
    // strings are empty and the line stops after the item count.
    for (const NamedMenu& m : app.menus)
        if (m.standard) standard += " " + m.name;
    std::printf("  menus      %zu, %d menu items%s%s\n", app.menus.size(), app.menu_items,
                standard.empty() ? "" : "; from the default set:", standard.c_str());
    std::printf("  messages   %zu, %d overridden\n", app.messages.size(), app.messages_overridden);
    std::printf("  functions  %zu\n", app.functions.size());
    int title = 0;
    // Adds a bool as 0 or 1, so blank title lines are not counted: a title of three lines with an
    // empty middle one gives 2.
    for (const std::string& line : app.title) title += !line.empty();
    std::printf("  title      %d line%s\n", title, title == 1 ? "" : "s");
}

}  // namespace

const CommandSpec kCheckSpec{"check", "read an application source: its errors, or what it holds", {},
                             "SOURCE"};

int CheckCommand(Arguments args) {
    ParsedArguments parsed;
    // A negative code means carry on; zero or more is the exit code to return at once, before any
    // source is read.
    if (const int code = ParseExitCode(ParseArguments(kCheckSpec, args, parsed)); code >= 0)
        return code;
    const std::string source(parsed.expression);
    Application app;
    Diagnostics diagnostics;
    const bool ok = ReadSource(source, app, diagnostics);
    // Printed before `ok` is looked at, so that warnings also show for a source that is accepted.
    // They go to stderr, which leaves stdout to the summary.
    std::fputs(diagnostics.Text().c_str(), stderr);
    if (!ok) {
        // Warnings are left out of this total: two errors and one warning end with "2 errors".
        std::fprintf(stderr, "%s: %d error%s\n", source.c_str(), diagnostics.Errors(),
                     diagnostics.Errors() == 1 ? "" : "s");
        return 1;
    }
    Summary(app);
    return 0;
}

}  // namespace sheetbuild
