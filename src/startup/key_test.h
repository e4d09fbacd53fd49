// The key test: a screen that shows every key as the BIOS delivers it and as the program's
// core::KeyCode, and every mouse event the driver reports. Started with `sheetrun --keytest`, an
// option of the host command line, outside the program's own; it proves the front ends.
#pragma once

namespace startup {

// Runs until Ctrl+C (or the end of input), then ends through core::EndProgram.
[[noreturn]] void RunKeyTest();

}  // namespace startup
