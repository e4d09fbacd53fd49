#include "startup/exit.h"

#include <vector>

#include "pc/dos_file.h"
#include "pc/machine.h"
#include "screen/mouse_events.h"
#include "screen/video.h"
#include "startup/program_file.h"
#include "startup/read_key.h"
#include "ui/resources.h"

namespace startup {
namespace {

std::vector<void (*)()> g_exit_handlers;
bool g_ending = false;

// Extension points around the shutdown; this program has nothing to do there.
void ShutdownHook() {}
void LateShutdownHook() {}

// The DOS handles of files start after the five standard devices.
constexpr pc::DosHandle kFirstFileHandle = 5;
constexpr pc::DosHandle kHandleLimit = 256;

void CloseAllFiles() {
    CloseProgramFiles();
    for (pc::DosHandle h = kFirstFileHandle; h < kHandleLimit && pc::DosOpenFileCount() > 0; ++h)
        (void)pc::DosClose(h);
}

}  // namespace

void RegisterExitHandler(void (*handler)()) { g_exit_handlers.push_back(handler); }

void ResetExitHandlers() {
    g_exit_handlers.clear();
    g_ending = false;
}

void EndProgram() {
    if (!g_ending) {
        g_ending = true;
        ShutdownHook();
        screen::ShowCursor();
        ui::ReleaseResources();
        screen::StopMouse();
        screen::RestoreVideo();
        // The virtual store's EMS and swap file go with its exit handler (below).
        UnhookCtrlBreak();
        CloseAllFiles();
        LateShutdownHook();
    }
    // Each handler runs once even if it ends up here again.
    while (!g_exit_handlers.empty()) {
        auto handler = g_exit_handlers.back();
        g_exit_handlers.pop_back();
        handler();
    }
    if (pc::FrontEnd* fe = pc::CurrentFrontEnd()) fe->Shutdown();
    g_ending = false;
    throw ProgramEnd{0};
}

}  // namespace startup
