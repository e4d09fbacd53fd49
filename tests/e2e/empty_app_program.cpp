// The program with the loaders of an empty application: nothing in its sections, a data file
// that loads. Start-up, the screen and the command loop run as they do in sheetrun, on an
// empty worksheet, in the terminal or headless as SHEETRUN_* says; the end-to-end scripts
// that need the worksheet on the screen run it until application files load.
#include <cstdio>
#include <string>
#include <string_view>

#include "core/program_end.h"
#include "files/app_file.h"
#include "files/data_file.h"
#include "pc/front_end.h"
#include "pc/headless.h"
#include "pc/machine.h"
#include "screen/video.h"
#include "startup/program.h"
#include "ui/resources.h"

namespace {

files::LoadStatus LoadNoResources(const files::ApplicationSource&) { return {}; }

files::LoadStatus LoadEmptySections(const files::ApplicationSource&) {
    screen::AdjustDisplay();  // as the sections' loader does after the settings
    return {};
}

int LoadEmptyDataFile(std::string_view, int, std::string_view) { return files::kDataFileLoaded; }

}  // namespace

int main(int argc, char** argv) {
    pc::ConfigReport report;
    const pc::MachineConfig config = pc::ConfigFromEnvironment(report);
    for (const std::string& error : report.errors) std::fprintf(stderr, "empty_app_program: %s\n", error.c_str());
    if (!report.errors.empty()) return 1;
    pc::ResetMachine(config);
    const pc::FrontEndStart started = pc::StartFrontEnd();
    if (started.status != pc::FrontEndStatus::Ok) {
        std::fprintf(stderr, "empty_app_program: %s\n", started.message.c_str());
        return 1;
    }
    startup::g_loaders = {LoadNoResources, LoadEmptySections, LoadEmptyDataFile};
    int exit_code = 0;
    try {
        startup::StartProgram(argc, argv);
    } catch (const core::ProgramEnd& end) {
        exit_code = end.exit_code;
    }
    pc::StopFrontEnd();
    return pc::ScreenDumpFailed() ? 1 : exit_code;
}
