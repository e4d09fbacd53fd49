/*
 * Runs the screen, keys and mouse on a real terminal. Open saves the terminal settings, switches
 * to raw mode and installs signal handlers; Shutdown undoes this. WaitForInput polls the terminal
 * and a wake pipe, collects bytes in pending_, and DrainPending decodes them and hands them to the
 * machine. Present writes the rendered video memory, or a notice when the terminal is too small.
 * The signal handlers and the front end share g_terminal, which is why only one front end can be
 * open.
 */
#include "pc/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "pc/headless.h"
#include "pc/keyboard.h"
#include "pc/terminal_keys.h"
#include "pc/video.h"

namespace pc {
namespace {

// Alternate screen, autowrap off, normal cursor keys, normal keypad.
constexpr char kSetup[] = "\x1b[?1049h\x1b[?7l\x1b[?1l\x1b>";
// Button presses, releases and drags, reported in the SGR form.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
// Everything back as it was: mouse off, colours, cursor shape and visibility, autowrap,
// main screen.
constexpr char kRestore[] =
    "\x1b[?2026l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
constexpr size_t kSignalCount = std::size(kHandledSignals);

// What the signal handlers need to put the terminal back. Written only while no handler
// is installed; `active` says whether the terminal is ours.
struct TerminalState {
    volatile sig_atomic_t active = 0;
    int in_fd = -1;
    int out_fd = -1;
    termios saved{};
    int wake_pipe[2] = {-1, -1};  // SIGWINCH and SIGCONT wake the input pump through it
    struct sigaction old_fatal[kSignalCount]{};
    struct sigaction old_winch{};
    struct sigaction old_cont{};
    bool restore_at_exit = false;  // RestoreAtExit is registered with atexit
};
TerminalState g_terminal;

// Async-signal-safe: write() and tcsetattr() only.
void RestoreTerminal() {
    // The flag is cleared on the first call, so a later one, such as the exit hook after Shutdown,
    // writes nothing.
    if (!g_terminal.active) return;
    g_terminal.active = 0;
    // One less than sizeof leaves out the terminating zero byte.
    ssize_t ignored = write(g_terminal.out_fd, kRestore, sizeof kRestore - 1);
    (void)ignored;
    tcsetattr(g_terminal.in_fd, TCSANOW, &g_terminal.saved);
}

void OnFatalSignal(int signal_number) {
    RestoreTerminal();
    // The handler was installed with SA_RESETHAND: the signal now takes its default course.
    raise(signal_number);
}

// Only queues a byte, 'w' for a resize or 'c' for a continue; WaitForInput does the real work
// outside the handler. errno is put back because the signal may land between a failed call and the
// check of its errno.
void OnWakeSignal(int signal_number) {
    const int saved_errno = errno;
    const char c = signal_number == SIGWINCH ? 'w' : 'c';
    ssize_t ignored = write(g_terminal.wake_pipe[1], &c, 1);
    (void)ignored;
    errno = saved_errno;
}

void RestoreAtExit() { RestoreTerminal(); }

bool EnterRawMode(int fd, const termios& saved) {
    termios raw = saved;
    // Clearing ICRNL keeps Enter as a carriage return, and clearing IXON lets Ctrl+S and Ctrl+Q
    // arrive as keys.
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | IXOFF | INLCR | IGNCR);
    // Without OPOST a line feed in the output is sent as it is, with no carriage return added.
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    // A read returns as soon as one byte is there, with no timer; the timing is left to poll.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &raw) == 0;
}

// Uses the steady clock, so changing the system time does not shift deadlines.
long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::unique_ptr<TerminalFrontEnd> TerminalFrontEnd::Open(int in_fd, int out_fd, std::string& error) {
    if (g_terminal.active) {
        error = "the terminal is already in use";
        return nullptr;
    }
    if (!isatty(in_fd) || !isatty(out_fd)) {
        error = "the terminal display needs a terminal (for runs without one: SHEETRUN_DISPLAY=headless)";
        return nullptr;
    }
    termios saved{};
    if (tcgetattr(in_fd, &saved) != 0) {
        error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return nullptr;
    }
    int wake[2];
    if (pipe(wake) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    for (int fd : wake) {
        // Non-blocking at both ends: the signal handler must not hang on a full pipe, and the loop
        // that empties the pipe ends when read finds nothing. Close-on-exec keeps the pipe out of
        // programs started with exec.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (!EnterRawMode(in_fd, saved)) {
        error = std::string("cannot set the terminal to raw mode: ") + std::strerror(errno);
        close(wake[0]);
        close(wake[1]);
        return nullptr;
    }
    // Everything the handlers read is filled in before they are installed below.
    g_terminal.in_fd = in_fd;
    g_terminal.out_fd = out_fd;
    g_terminal.saved = saved;
    g_terminal.wake_pipe[0] = wake[0];
    g_terminal.wake_pipe[1] = wake[1];
    g_terminal.active = 1;

    // Registered once per process, even if a front end is opened again later; atexit returns 0 on
    // success.
    if (!g_terminal.restore_at_exit) g_terminal.restore_at_exit = std::atexit(RestoreAtExit) == 0;

    struct sigaction fatal {};
    fatal.sa_handler = OnFatalSignal;
    fatal.sa_flags = SA_RESETHAND;
    sigemptyset(&fatal.sa_mask);
    // The previous actions are saved here so that Shutdown can put them back.
    for (size_t i = 0; i < kSignalCount; ++i) sigaction(kHandledSignals[i], &fatal, &g_terminal.old_fatal[i]);
    struct sigaction wake_action {};
    wake_action.sa_handler = OnWakeSignal;
    wake_action.sa_flags = SA_RESTART;
    sigemptyset(&wake_action.sa_mask);
    sigaction(SIGWINCH, &wake_action, &g_terminal.old_winch);
    sigaction(SIGCONT, &wake_action, &g_terminal.old_cont);

    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<TerminalFrontEnd> fe(new TerminalFrontEnd(in_fd, out_fd));
    std::string setup = kSetup;
    if (g_config.mouse) setup += kMouseOn;
    fe->WriteAll(setup);
    // Takes the real size before the first Present and marks the shadow invalid, as nothing has
    // been drawn yet.
    fe->ReadResize();
    return fe;
}

TerminalFrontEnd::TerminalFrontEnd(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

TerminalFrontEnd::~TerminalFrontEnd() { Shutdown(); }

// Runs once, though it may be called directly and again by the destructor. The wake handlers are
// replaced before the pipe is closed, so they cannot write to a closed descriptor.
void TerminalFrontEnd::Shutdown() {
    if (shut_down_) return;
    shut_down_ = true;
    RestoreTerminal();
    for (size_t i = 0; i < kSignalCount; ++i) sigaction(kHandledSignals[i], &g_terminal.old_fatal[i], nullptr);
    sigaction(SIGWINCH, &g_terminal.old_winch, nullptr);
    sigaction(SIGCONT, &g_terminal.old_cont, nullptr);
    for (int& fd : g_terminal.wake_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    if (!g_config.screen_file.empty()) WriteScreenDump(g_config.screen_file, g_config.screen_attributes);
}

// write may take only part of the bytes or be interrupted, so the loop goes on from where it
// stopped.
void TerminalFrontEnd::WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(out_fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // the terminal is gone; input will end too
        }
        done += static_cast<size_t>(n);
    }
}

void TerminalFrontEnd::ReadResize() {
    winsize ws{};
    // If the call fails or reports a zero size, the last known size stays, at first 80 by 25.
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        columns_ = ws.ws_col;
        rows_ = ws.ws_row;
    }
    InvalidateShadow(shadow_);
    // Lets the notice be drawn again, since it shows the terminal's size.
    too_small_shown_ = false;
}

// A 25-row terminal hides a 50-row screen, even if it is wide enough.
bool TerminalFrontEnd::ScreenHidden() const { return columns_ < kScreenColumns || rows_ < g_video.rows; }

void TerminalFrontEnd::Present() {
    if (shut_down_) return;
    frame_.clear();
    if (ScreenHidden()) {
        // The notice stays as drawn until a resize clears the flag or the screen fits again.
        if (too_small_shown_) return;
        RenderTooSmall(shadow_, g_video.rows, columns_, rows_, frame_);
        too_small_shown_ = true;
    } else {
        too_small_shown_ = false;
        RenderFrame(shadow_, ImageOfVideo(g_video), frame_);
    }
    if (!frame_.empty()) WriteAll(frame_);
}

void TerminalFrontEnd::Tone(int frequency, int) {
    if (shut_down_ || !g_config.bell || frequency <= 0) return;
    WriteAll("\a");
}

void TerminalFrontEnd::SetIdleTitle() {
    // title_shown_ starts at -1, so a count of 0 is shown too.
    if (!g_config.idle_title || title_shown_ == static_cast<long long>(delivered_)) return;
    title_shown_ = static_cast<long long>(delivered_);
    WriteAll("\x1b]2;idle:" + std::to_string(delivered_) + "\a");
}

bool TerminalFrontEnd::Deliver(const InputEvent& event) {
    if (!DeliverInput(event)) return false;
    ++delivered_;
    return true;
}

// Decodes from the front of pending_ until it is empty or holds only an incomplete sequence.
// escape_expired tells the decoder that the wait for the rest of a sequence is over. True means
// that something was delivered or that the key buffer is full.
bool TerminalFrontEnd::DrainPending(bool escape_expired) {
    bool delivered = false;
    while (!pending_.empty()) {
        const Decoded d = DecodeTerminalInput(pending_, escape_expired);
        if (d.status == DecodeStatus::NeedMore) break;
        if (d.status == DecodeStatus::Input) {
            // A full BIOS buffer leaves the bytes for later: the program has keys to read.
            if (!Deliver(d.input)) return true;
            delivered = true;
        } else if (d.status == DecodeStatus::Mouse && g_config.mouse && !d.mouse.wheel) {
            // Reports are folded into the buttons known so far, as MakeMouseInput takes the whole
            // button state. Wheel reports, and those arriving with the mouse off, are just erased
            // below.
            mouse_buttons_ = MouseButtonsAfter(mouse_buttons_, d.mouse);
            delivered |= Deliver(MakeMouseInput(d.mouse.column, d.mouse.row, mouse_buttons_));
        }
        pending_.erase(0, d.length);
    }
    return delivered;
}

// Returns true when input was delivered and also when the time ran out, so a caller must look at
// the keyboard or mouse itself. False means that no more input will come.
bool TerminalFrontEnd::WaitForInput(int timeout_ms) {
    if (shut_down_) return false;
    const long long deadline = timeout_ms < 0 ? -1 : NowMs() + timeout_ms;
    for (;;) {
        // While the screen cannot be seen, keys wait in `pending_`: nothing is answered unseen.
        const bool hidden = ScreenHidden();
        if (!hidden && DrainPending(false)) return true;
        if (input_ended_) {
            const bool delivered = !hidden && DrainPending(true);
            pending_.clear();
            return delivered;
        }
        const long long now = NowMs();
        // Worked out anew on each pass, so interruptions do not stretch the timeout: 30 ms into a
        // wait of 100 ms, 70 remain.
        int wait = deadline < 0 ? -1 : static_cast<int>(std::max(deadline - now, 0LL));
        if (!pending_.empty() && !hidden) {
            // An unfinished sequence shortens the wait: with 500 ms left and an escape wait of 20,
            // poll gets 20. The cap keeps the byte's age within an int.
            const int escape_wait = EscapeWaitMs(static_cast<int>(std::min(now - last_byte_ms_, 1000000LL)));
            wait = wait < 0 ? escape_wait : std::min(wait, escape_wait);
        }
        // The title changes only when the loop is about to block with no decodable bytes left.
        if (wait != 0 && (pending_.empty() || hidden)) SetIdleTitle();

        pollfd fds[2] = {{in_fd_, POLLIN, 0}, {g_terminal.wake_pipe[0], POLLIN, 0}};
        const int ready = poll(fds, 2, wait);
        if (ready < 0) {
            // poll is not restarted after a signal despite SA_RESTART; the next pass finds the
            // byte in the wake pipe.
            if (errno == EINTR) continue;
            input_ended_ = true;
            continue;
        }
        if (fds[1].revents & POLLIN) {
            char wake[16];
            bool resumed = false;
            ssize_t n;
            // Emptied completely, so a burst of resizes causes a single redraw.
            while ((n = read(g_terminal.wake_pipe[0], wake, sizeof wake)) > 0)
                for (ssize_t i = 0; i < n; ++i) resumed |= wake[i] == 'c';
            if (resumed && g_terminal.active) {
                // Back from a stop: the shell may have changed the terminal meanwhile.
                EnterRawMode(in_fd_, g_terminal.saved);
                std::string setup = kSetup;
                if (g_config.mouse) setup += kMouseOn;
                WriteAll(setup);
            }
            ReadResize();
            Present();
        }
        // Hang-up and error also lead to a read, whose result shows whether the input has ended.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t n = read(in_fd_, buffer, sizeof buffer);
            if (n > 0) {
                pending_.append(buffer, static_cast<size_t>(n));
                last_byte_ms_ = NowMs();
                // Back to the top, where the new bytes are decoded, or kept if the screen is
                // hidden.
                continue;
            }
            if (n == 0 || (errno != EINTR && errno != EAGAIN)) input_ended_ = true;
            continue;
        }
        // poll ran out of time, either for the escape wait or for the caller's deadline; both are
        // checked.
        if (ready == 0) {
            const long long after = NowMs();
            if (!hidden && !pending_.empty() && EscapeWaitMs(static_cast<int>(std::min(after - last_byte_ms_, 1000000LL))) == 0) {
                if (DrainPending(true)) return true;
            }
            if (deadline >= 0 && after >= deadline) return true;  // the time passed without input
        }
    }
}

}  // namespace pc
