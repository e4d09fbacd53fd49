// Choosing and starting the front end the settings ask for (g_config.display): the terminal
// the program runs in, or the headless front end with its key script (g_config.keys_file,
// then g_config.keys). The started front end becomes the current one (SetFrontEnd) and is
// owned here until StopFrontEnd.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

enum class FrontEndStatus : uint8_t {
    Ok,
    NoTerminal,       // the terminal display was asked for without a terminal
    KeyFileUnreadable,
    BadKeyScript,
};

struct FrontEndStart {
    FrontEndStatus status = FrontEndStatus::Ok;
    std::string message;  // for the user when status is not Ok
};

// Starts the front end from g_config; on failure nothing is started.
FrontEndStart StartFrontEnd();

// Shuts the current front end down (if the program has not) and releases it; safe to call
// when none was started.
void StopFrontEnd();

}  // namespace pc
