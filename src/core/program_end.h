// The program's one orderly way out.
//
// EndProgram shuts the program down in a fixed order and ends it with exit code 0:
//
//   1. the shutdown steps, each in its slot's order: cursor, menu tree and messages, mouse,
//      video mode, Ctrl+Break hook, open files (their owners fill the slots);
//   2. the registered exit handlers, last registered first (among them the virtual store's
//      release and the one that restores the start directory);
//   3. the front end's shutdown.
//
// It ends by throwing ProgramEnd, which main (and the test harness) catch: no C++ frame is
// skipped, so every destructor on the way runs.
#pragma once

#include <cstdint>

namespace core {

struct ProgramEnd {
    int exit_code = 0;
};

// Ends the program: never returns. Called again while ending (from a shutdown step), it
// skips the remaining steps.
[[noreturn]] void EndProgram();

// The slots of the fixed shutdown order.
enum class ShutdownStep : uint8_t {
    kCursor,     // show the hardware cursor
    kResources,  // release the menu tree, text pool and message table
    kMouse,      // reset the mouse driver when a mouse is present
    kVideo,      // restore the video mode and screen found at start
    kCtrlBreak,  // unhook Ctrl+Break
    kFiles,      // close every open file
};
inline constexpr int kShutdownSteps = 6;

// The owner of a step puts its handler into the step's slot (null empties it).
void SetShutdownStep(ShutdownStep step, void (*handler)());

// Registers a handler that EndProgram runs after the shutdown steps (last registered runs
// first). Each handler runs once.
void RegisterExitHandler(void (*handler)());

// Forgets every registered exit handler.
void ResetExitHandlers();

// Forgets the exit handlers and empties every shutdown slot.
void ResetProgramEnd();

}  // namespace core
