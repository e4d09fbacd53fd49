// The program's one orderly way out.
//
// EndProgram runs the shutdown steps and the registered exit handlers, then ends the
// program with exit code 0. It does so by throwing ProgramEnd, which main (and the test
// harness) catch: no C++ frame is skipped, so every destructor on the way runs.
#pragma once

namespace startup {

struct ProgramEnd {
    int exit_code = 0;
};

// Ends the program: never returns.
[[noreturn]] void EndProgram();

// Registers a handler that EndProgram runs (last registered runs first).
void RegisterExitHandler(void (*handler)());

// Tests: forget every registered handler.
void ResetExitHandlers();

}  // namespace startup
