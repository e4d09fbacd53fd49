// The main function of the end-to-end scripts' programs: the machine from SHEETRUN_*, the
// front end, start-up with the given loaders, the exit code, as sheetrun's own main does.
#pragma once

#include <cstdio>
#include <string>

#include "core/program_end.h"
#include "pc/front_end.h"
#include "pc/headless.h"
#include "pc/machine.h"
#include "startup/program.h"

namespace e2e {

inline int RunWithLoaders(const char* name, const startup::ApplicationLoaders& loaders, int argc,
                          char** argv) {
    pc::ConfigReport report;
    const pc::MachineConfig config = pc::ConfigFromEnvironment(report);
    for (const std::string& error : report.errors)
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    if (!report.errors.empty()) return 1;
    pc::ResetMachine(config);
    const pc::FrontEndStart started = pc::StartFrontEnd();
    if (started.status != pc::FrontEndStatus::Ok) {
        std::fprintf(stderr, "%s: %s\n", name, started.message.c_str());
        return 1;
    }
    startup::g_loaders = loaders;
    int exit_code = 0;
    try {
        startup::StartProgram(argc, argv);
    } catch (const core::ProgramEnd& end) {
        exit_code = end.exit_code;
    }
    pc::StopFrontEnd();
    return pc::ScreenDumpFailed() ? 1 : exit_code;
}

}  // namespace e2e
