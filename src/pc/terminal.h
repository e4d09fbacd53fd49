// The terminal front end: shows video memory on the terminal the program runs in (raw ANSI
// output over termios, see terminal_render.h) and turns the terminal's keys and mouse
// reports into BIOS keys and mouse-driver input (see terminal_keys.h).
//
// While it runs, the terminal is in raw mode (no echo, no signals from Ctrl+C or Ctrl+Z, no
// flow control) on the alternate screen with autowrap off and, when the machine has a mouse,
// xterm mouse reporting (buttons and drags, SGR form). Everything is put back when the front
// end shuts down, when the process exits, and on SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGABRT
// (whose handlers only restore the terminal and then let the signal take its course).
// SIGWINCH makes the next wait redraw the whole screen; a terminal smaller than the screen
// shows "too small: need 80xN, have CxR" and how to resize until it is large enough, and
// keeps the keys typed meanwhile until the screen can be seen.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "pc/front_end_keys.h"
#include "pc/machine.h"
#include "pc/terminal_render.h"

namespace pc {

class TerminalFrontEnd final : public FrontEnd {
public:
    // Takes over the terminal on in_fd/out_fd; nullptr with a reason when they are not a
    // terminal or cannot be set up. Only one may be open at a time.
    static std::unique_ptr<TerminalFrontEnd> Open(int in_fd, int out_fd, std::string& error);
    ~TerminalFrontEnd() override;

    void Present() override;
    bool WaitForInput(int timeout_ms) override;
    // Rings the terminal bell once for a sounding tone, unless the bell is off (SHEETRUN_BELL=0).
    void Tone(int frequency, int milliseconds) override;
    // Restores the terminal; writes the screen dump when SHEETRUN_SCREEN names a file.
    void Shutdown() override;

private:
    TerminalFrontEnd(int in_fd, int out_fd);
    bool ScreenHidden() const;  // the terminal is smaller than the screen
    bool DrainPending(bool escape_expired);
    bool Deliver(const InputEvent& event);
    void ReadResize();
    void WriteAll(const std::string& bytes);
    void SetIdleTitle();

    int in_fd_;
    int out_fd_;
    TerminalShadow shadow_;
    std::string pending_;           // input bytes not yet decoded
    long long last_byte_ms_ = 0;    // when the newest pending byte arrived
    uint16_t mouse_buttons_ = 0;
    int columns_ = 80;
    int rows_ = 25;
    bool too_small_shown_ = false;
    bool input_ended_ = false;
    bool shut_down_ = false;
    size_t delivered_ = 0;          // input events handed to the machine
    long long title_shown_ = -1;    // the count the idle title last showed
    std::string frame_;
};

}  // namespace pc
