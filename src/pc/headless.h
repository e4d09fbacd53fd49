// The headless front end: no terminal at all. Keys come from a key script and are handed
// over only when the program waits for input, one step per wait, so a run is the same
// every time and a screen dump needs no sleeps. At the end the screen is written to a file;
// every message the program shows goes to standard error as it is shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pc/front_end_keys.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace pc {

class HeadlessFrontEnd final : public FrontEnd {
public:
    explicit HeadlessFrontEnd(std::vector<InputEvent> script);

    void Present() override {}
    // A blocking wait (timeout_ms < 0) delivers the next step of the script. A timed wait
    // delivers nothing, as if the time had passed without a key. Once the script is
    // exhausted every wait returns false.
    bool WaitForInput(int timeout_ms) override;
    // Tones are in the speaker's log; there is nothing to ring.
    void Tone(int, int) override {}
    // Writes the screen dump when g_config.screen_file names a file (once).
    void Shutdown() override;
    // Writes the message to standard error as one line, "sheetrun: TEXT" in UTF-8, so that
    // the log of a run says why it ended.
    void Message(std::string_view text) override;

    size_t Delivered() const { return next_; }

private:
    std::vector<InputEvent> script_;
    size_t next_ = 0;
    bool shut_down_ = false;
};

// The screen as text: each of the video rows as UTF-8 with trailing blanks trimmed, one line
// each; with attributes, then the line "-- attributes --" and each row's attributes as two
// upper-case hex digits a cell (160 digits a row).
std::string ScreenDumpText(const VideoMemory& video, bool attributes);

// Writes ScreenDumpText of the machine's screen (the one kept for the dump, pc/video.h) to
// a host file; false (and a message on standard error) when the file cannot be written.
bool WriteScreenDump(const std::string& path, bool attributes);

// Whether a screen dump failed since the machine was reset (the run then fails as well).
bool ScreenDumpFailed();
void ResetScreenDumpFailure();

}  // namespace pc
