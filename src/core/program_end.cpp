/*
 * Ends the program from one shared record of shutdown steps and exit handlers, then leaves by
 * exception.
 */
#include "core/program_end.h"

#include <array>
#include <vector>

#include "pc/machine.h"

namespace core {
namespace {

struct Ending {
    std::array<void (*)(), kShutdownSteps> steps{};
    std::vector<void (*)()> handlers;
    bool ending = false;
};
Ending g_ending;

}  // namespace

void SetShutdownStep(ShutdownStep step, void (*handler)()) {
    g_ending.steps[static_cast<size_t>(step)] = handler;
}

void RegisterExitHandler(void (*handler)()) { g_ending.handlers.push_back(handler); }

void ResetExitHandlers() {
    g_ending.handlers.clear();
    g_ending.ending = false;
}

void ResetProgramEnd() {
    ResetExitHandlers();
    g_ending.steps = {};
}

void EndProgram() {
    if (!g_ending.ending) {
        // Set before the steps run: a step that calls EndProgram again then goes straight to the
        // handlers and throws from there.
        g_ending.ending = true;
        for (auto step : g_ending.steps)
            if (step != nullptr) step();
    }
    // Each handler runs once even if it ends up here again.
    while (!g_ending.handlers.empty()) {
        auto handler = g_ending.handlers.back();
        g_ending.handlers.pop_back();
        handler();
    }
    if (pc::FrontEnd* fe = pc::CurrentFrontEnd()) fe->Shutdown();
    // Cleared so that a later EndProgram in the same process runs the steps again.
    g_ending.ending = false;
    throw ProgramEnd{0};
}

}  // namespace core
