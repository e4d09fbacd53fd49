// The program's one orderly way out.
//
// EndProgram shuts the program down in a fixed order (cursor, menu tree and messages,
// mouse, video mode, Ctrl+Break hook, open files, then the registered exit handlers, among
// them the virtual store's release and the one that restores the start directory) and
// ends the program with exit code 0. It does so by throwing ProgramEnd, which main (and the test harness)
// catch: no C++ frame is skipped, so every destructor on the way runs.
#pragma once

namespace startup {

struct ProgramEnd {
    int exit_code = 0;
};

// Ends the program: never returns. Called again while ending (from a shutdown step), it
// skips the remaining steps.
[[noreturn]] void EndProgram();

// Registers a handler that EndProgram runs (last registered runs first).
void RegisterExitHandler(void (*handler)());

// Tests and start-up: forget every registered handler.
void ResetExitHandlers();

}  // namespace startup
