// The program: the emulated machine's settings from the environment, the front end they
// ask for, then the start-up sequence, which ends only through EndProgram.
#include <cstdio>
#include <cstring>

#include "core/program_end.h"
#include "pc/front_end.h"
#include "pc/machine.h"
#include "startup/key_test.h"
#include "startup/program.h"

int main(int argc, char** argv) {
    pc::ResetMachine(pc::ConfigFromEnvironment());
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
    return exit_code;
}
