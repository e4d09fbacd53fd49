// The program: the emulated machine's settings from the environment, the front end they
// ask for, then the start-up sequence, which ends only through EndProgram.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/program_end.h"
#include "pc/front_end.h"
#include "pc/headless.h"
#include "pc/machine.h"
#include "startup/key_test.h"
#include "startup/program.h"

int main(int argc, char** argv) {
    // Every value that is not accepted is named before the run is refused.
    pc::ConfigReport report;
    const pc::MachineConfig config = pc::ConfigFromEnvironment(report);
    for (const std::string& note : report.notes) std::fprintf(stderr, "sheetrun: %s\n", note.c_str());
    for (const std::string& error : report.errors) std::fprintf(stderr, "sheetrun: %s\n", error.c_str());
    if (!report.errors.empty()) return 1;
    pc::ResetMachine(config);
    const pc::FrontEndStart started = pc::StartFrontEnd();
    if (started.status != pc::FrontEndStatus::Ok) {
        std::fprintf(stderr, "sheetrun: %s\n", started.message.c_str());
        return 1;
    }
    int exit_code = 0;
    try {
        if (argc > 1 && std::strcmp(argv[1], "--keytest") == 0)
            startup::RunKeyTest();
        else
            startup::StartProgram(argc, argv);
    } catch (const core::ProgramEnd& end) {
        exit_code = end.exit_code;
    }
    pc::StopFrontEnd();
    // The program always ends with 0; a screen dump that was asked for and lost fails the run.
    return pc::ScreenDumpFailed() ? 1 : exit_code;
}
