#include "startup/exit.h"

#include <vector>

#include "pc/machine.h"

namespace startup {
namespace {

std::vector<void (*)()> g_exit_handlers;

}  // namespace

void RegisterExitHandler(void (*handler)()) { g_exit_handlers.push_back(handler); }

void ResetExitHandlers() { g_exit_handlers.clear(); }

void EndProgram() {
    // Each handler runs once even if it ends up here again.
    while (!g_exit_handlers.empty()) {
        auto handler = g_exit_handlers.back();
        g_exit_handlers.pop_back();
        handler();
    }
    if (pc::FrontEnd* fe = pc::CurrentFrontEnd()) fe->Shutdown();
    throw ProgramEnd{0};
}

}  // namespace startup
