/*
 * Builds one front end from the settings, keeps it in a single owner and publishes a bare pointer
 * to it as the machine's current one. In the headless case the key file and the key setting are
 * parsed apart and their events joined before anything is built, so a fault in either starts
 * nothing. Stopping shuts the front end down, withdraws the pointer and then frees the object.
 */
#include "pc/front_end.h"

#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "pc/headless.h"
#include "pc/key_script.h"
#include "pc/machine.h"
#include "pc/terminal.h"

namespace pc {
namespace {

// The front end StartFrontEnd made; the machine's current front end points to it.
std::unique_ptr<FrontEnd> g_started;

}  // namespace

FrontEndStart StartFrontEnd() {
    // An earlier front end goes first, so a start that then fails leaves none running.
    StopFrontEnd();
    FrontEndStart result;
    if (g_config.display == Display::Terminal) {
        auto terminal = TerminalFrontEnd::Open(STDIN_FILENO, STDOUT_FILENO, result.message);
        if (!terminal) {
            result.status = FrontEndStatus::NoTerminal;
            return result;
        }
        g_started = std::move(terminal);
    } else {
        std::vector<InputEvent> events;
        // The key file first, then SHEETRUN_KEYS; a fault is placed in the text it is in.
        const auto add = [&](std::string_view text, const std::string& where) {
            KeyScript script = ParseKeyScript(text);
            if (script.status != ScriptStatus::Ok) {
                result.status = FrontEndStatus::BadKeyScript;
                result.message = where + ": line " + std::to_string(script.error_line) + ", column " +
                                 std::to_string(script.error_column) + ": " + script.error;
                return false;
            }
            events.insert(events.end(), script.events.begin(), script.events.end());
            return true;
        };
        if (!g_config.keys_file.empty()) {
            std::ifstream file(g_config.keys_file, std::ios::binary);
            std::ostringstream contents;
            contents << file.rdbuf();
            // An empty key file passes, because inserting nothing marks contents as failed and not
            // the file.
            if (!file.is_open() || file.bad()) {
                result.status = FrontEndStatus::KeyFileUnreadable;
                result.message = "cannot read the key script " + g_config.keys_file;
                return result;
            }
            if (!add(contents.str(), "SHEETRUN_KEYS_FILE=" + g_config.keys_file)) return result;
        }
        // Empty text parses as Ok and adds no events.
        if (!add(g_config.keys, "SHEETRUN_KEYS")) return result;
        g_started = std::make_unique<HeadlessFrontEnd>(std::move(events));
    }
    SetFrontEnd(g_started.get());
    return result;
}

void StopFrontEnd() {
    if (!g_started) return;
    g_started->Shutdown();
    // Another front end may have become current meanwhile and is then left in place. Ours is
    // withdrawn before reset so that no pointer to a freed object stays behind.
    if (CurrentFrontEnd() == g_started.get()) SetFrontEnd(nullptr);
    g_started.reset();
}

}  // namespace pc
