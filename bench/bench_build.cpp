// Building and loading a 100,000-cell application: the source read (TOML, cell listing,
// formulas compiled and ordered, cells placed), the application file laid out, and the
// runtime's loaders reading it back, as start-up does.
//
//   build seconds=S load seconds=L
//
// The sheet: 10,000 rows of ten columns, as a ledger is laid out: a label, a date, two
// input figures, a product, a running total over the rows above, a percentage, a repeated
// separator label, a label with marks and a blank input cell. Times are medians of the
// runs; after them, where one load's time goes, section by section.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/notices.h"
#include "core/program_end.h"
#include "files/app_file.h"
#include "sheet/cell_store.h"
#include "sheetbuild/application_image.h"
#include "sheetbuild/commands.h"
#include "sheetbuild/host_files.h"
#include "sheetbuild/source_reader.h"
#include "sheetbuild/source_writer.h"
#include "startup/command_line.h"
#include "startup/program_file.h"
#include "ui/resources.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 10000;
// An odd count gives Median a true middle element: with 5 runs it returns the third smallest time.
constexpr int kRuns = 5;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Takes its own copy, so sorting leaves the caller's times in run order. The vector must hold at
// least one value; for an even count this gives the upper of the two middle values.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Builds the TOML text in memory. The cell listing sits in a ''' literal string, where TOML
// processes no escapes, so the label quotes and the \- of column H reach the reader unchanged.
std::string Source() {
    std::string s = "[application]\nname = \"LEDGER\"\n[sheet]\nlast_column = \"J\"\nlast_row = " +
                    std::to_string(kRows) + "\nwidths = { A = 20 }\n[cells]\nledger = '''\n";
    char line[1024];
    for (int r = 1; r <= kRows; ++r) {
        // Row 400, for example, gets date 45000 + 35 = 45035, C = 12 and D = 10.25, so E is 123. F
        // adds this row's E to the F above, making one dependency chain through all the rows; row
        // 1 has nothing above it and starts from E1 alone. @MAX keeps the divisor in G at 1 or
        // more. The temporary string behind c_str() lives until snprintf has returned.
        std::snprintf(
            line, sizeof line,
            "A%d 'Entry %d\nB%d %d | input date:1\nC%d %d | input\nD%d %d.25 | input fixed:2\n"
            "E%d +C%d*D%d | currency:2\nF%d %s | currency:2\nG%d +E%d/@MAX(F%d,1) | percent:1\n"
            "H%d \\-\nI%d 'note | input\nJ%d | input underscores\n",
            r, r, r, 45000 + r % 365, r, r % 97, r, r % 13, r, r, r, r,
            r == 1 ? "+E1" : ("+F" + std::to_string(r - 1) + "+E" + std::to_string(r)).c_str(), r,
            r, r, r, r, r);
        s += line;
    }
    return s + "'''\n";
}

// Seconds spent in each part of one load. A successful Load overwrites every field, so one object
// can serve all the runs.
struct LoadTimes {
    double open = 0, resources = 0, functions = 0, settings = 0, access = 0, title = 0,
           worksheet = 0, code = 0;
    double Total() const {
        return open + resources + functions + settings + access + title + worksheet + code;
    }
};

bool Check(const files::LoadStatus& s, const char* what) {
    if (s.ok()) return true;
    std::fprintf(stderr, "bench_build: loading %s failed\n", what);
    return false;
}

// Loads the file once, filling t as it goes, and stops at the first part that fails. Preparing the
// worksheet comes before the clock starts, and closing and releasing come after the last reading,
// so neither is counted.
bool Load(const std::string& dos_path, LoadTimes& t) {
    sheetbuild::PrepareWorksheet();
    auto at = Clock::now();
    startup::ResetProgramFile();
    startup::g_program_file.path = dos_path;
    if (startup::OpenProgramFile(false) != startup::OpenStatus::kOk) return false;
    const files::ApplicationSource src = startup::ApplicationSourceOf();
    t.open = Seconds(at);
    at = Clock::now();
    if (!Check(ui::LoadResources(src), "the resource block")) return false;
    t.resources = Seconds(at);
    struct Step {
        files::LoadStatus (*load)(const files::ApplicationSource&);
        double* time;
        const char* name;
    };
    // The loaders run in this order. A further one needs its own field in LoadTimes and a term in
    // Total, or its time is missing from the load figure.
    const Step steps[] = {
        {files::LoadAddInFunctions, &t.functions, "the add-in functions"},
        {files::LoadSettingsSection, &t.settings, "the settings"},
        {files::LoadMenuAccess, &t.access, "the menu access"},
        {files::ShowTitleScreen, &t.title, "the title screen"},
        {files::LoadWorksheetSections, &t.worksheet, "the worksheet"},
        {files::LoadCompiledCode, &t.code, "the formulas"},
    };
    for (const Step& s : steps) {
        at = Clock::now();
        if (!Check(s.load(src), s.name)) return false;
        *s.time = Seconds(at);
    }
    startup::CloseProgramFiles();
    ui::ReleaseResources();
    return true;
}

}  // namespace

int main() {
    const std::string source = Source();
    // A writable array, because mkdtemp replaces the X's in place.
    char folder[] = "/tmp/bench_build_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string path = std::string(folder) + "/LEDGER.OVR";
    // Notices go to stderr, leaving stdout to the results. The text is a string_view with no
    // promised terminator, hence the explicit length.
    core::InstallNoticePort({[](std::string_view text) {
                                 std::fprintf(stderr, "bench_build: %.*s\n",
                                              static_cast<int>(text.size()), text.data());
                                 return true;
                             },
                             [] {}, nullptr});
    std::vector<double> read_times, image_times, build_times, load_times;
    // Overwritten by each run, so the breakdown printed at the end is the final run's, while the
    // closing line gives medians.
    LoadTimes last;
    size_t bytes = 0;
    int cells = 0;
    try {
        for (int run = 0; run < kRuns; ++run) {
            sheetbuild::Application app;
            sheetbuild::Diagnostics d;
            auto at = Clock::now();
            if (!sheetbuild::ReadSourceText(source, "ledger.toml", app, d)) {
                std::fprintf(stderr, "%s", d.Text().c_str());
                return 1;
            }
            const double read = Seconds(at);
            at = Clock::now();
            sheetbuild::BuiltImage image;
            // An empty string means the layout succeeded; otherwise it is the message to print.
            if (const std::string e = sheetbuild::BuildImage(sheetbuild::RecordsOf(app), {}, image);
                !e.empty()) {
                std::fprintf(stderr, "bench_build: %s\n", e.c_str());
                return 1;
            }
            const double layout = Seconds(at);
            std::string error;
            // Written after the layout time is taken, so host disk output is not part of the build
            // figure.
            if (!sheetbuild::WriteHostFiles({{path, &image.main, false}}, error)) return 1;
            read_times.push_back(read);
            image_times.push_back(layout);
            // Summed per run, because a median of sums can differ from the sum of medians: reads
            // 1, 2, 9 with layouts 9, 2, 1 give 10 against 4.
            build_times.push_back(read + layout);
            bytes = image.main.size();
            cells = app.cells;
            const std::string dos = startup::ProgramFileInDos(path);
            if (dos.empty() || !Load(dos, last)) return 1;
            load_times.push_back(last.Total());
        }
    } catch (const core::ProgramEnd&) {
        std::fprintf(stderr, "bench_build: the program ended\n");
        return 1;
    }
    std::printf("application: %d cells (%d rows), %zu bytes\n", cells, kRows, bytes);
    std::printf("build: read the source %.3f s, lay out the file %.3f s\n", Median(read_times),
                Median(image_times));
    std::printf(
        "load: open %.4f s, resource block %.4f s, add-ins %.4f s, settings %.4f s, menu access "
        "%.4f s, "
        "title %.4f s, worksheet state and cells %.4f s, formulas %.4f s\n",
        last.open, last.resources, last.functions, last.settings, last.access, last.title,
        last.worksheet, last.code);
    std::printf("build seconds=%.3f load seconds=%.3f\n", Median(build_times), Median(load_times));
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(folder);
    return 0;
}
