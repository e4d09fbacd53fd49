// The terminal front end on a pseudo-terminal: what it sets up and restores, and its input
// pump (sequences split across reads, the ESC decision, the end of input).
#include "pc/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace pc {
namespace {

class TerminalFrontEndTest : public testing::Test {
protected:
    void SetUp() override {
        MachineConfig config;
        config.display = Display::Terminal;
        ResetMachine(config);
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        // The slave side can be opened only after it has been granted and unlocked.
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
        // Saved before the front end touches the settings, as the reference for the restore test.
        tcgetattr(slave_, &before_);
    }
    void TearDown() override {
        // The front end goes first, because its shutdown still writes to the slave and resets its
        // settings; closing the descriptor earlier would break that.
        front_end_.reset();
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }

    void Open() {
        std::string error;
        front_end_ = TerminalFrontEnd::Open(slave_, slave_, error);
        ASSERT_NE(front_end_, nullptr) << error;
    }

    // Everything the front end has written so far.
    std::string Output() {
        // Reads until nothing is waiting, without blocking. Reading consumes the bytes, so each
        // call returns only what was written since the last one, and tests call it once just to
        // discard earlier output.
        std::string out;
        char buffer[65536];
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }

    // Bytes written to the master arrive on the slave as if typed. The function returns void
    // because ASSERT macros need that.
    void Type(std::string_view bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Empties the BIOS key queue, so a later call sees only newer keys.
    std::vector<uint16_t> Keys() {
        std::vector<uint16_t> keys;
        while (BiosKeyReady()) keys.push_back(BiosReadKey().word());
        return keys;
    }

    int master_ = -1;
    int slave_ = -1;
    termios before_{};
    std::unique_ptr<TerminalFrontEnd> front_end_;
};

TEST_F(TerminalFrontEndTest, SetsUpAndRestoresTheTerminal) {
    Open();
    termios raw{};
    tcgetattr(slave_, &raw);
    // With these flags off, keys arrive at once and unechoed, and Ctrl+C comes in as a byte
    // instead of raising a signal.
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    // ICRNL would turn the Enter key's carriage return into a newline.
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    const std::string setup = Output();
    for (const char* s : {"\x1b[?1049h", "\x1b[?7l", "\x1b[?1l", "\x1b>", "\x1b[?1000h", "\x1b[?1002h", "\x1b[?1006h"})
        EXPECT_NE(setup.find(s), std::string::npos) << testing::PrintToString(std::string(s));

    front_end_->Shutdown();
    termios after{};
    tcgetattr(slave_, &after);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_oflag, before_.c_oflag);
    const std::string restore = Output();
    for (const char* s : {"\x1b[?1049l", "\x1b[?7h", "\x1b[?1000l", "\x1b[?1006l", "\x1b[?25h", "\x1b[0m"})
        EXPECT_NE(restore.find(s), std::string::npos) << testing::PrintToString(std::string(s));
    // A second shutdown (the destructor) writes nothing more.
    front_end_.reset();
    EXPECT_EQ(Output(), "");
}

TEST_F(TerminalFrontEndTest, NoMouseReportingWithoutAMouse) {
    // Has to be set after the reset in SetUp, which installs a fresh configuration, and before
    // Open, which sends the mouse sequences.
    g_config.mouse = false;
    Open();
    EXPECT_EQ(Output().find("\x1b[?1000h"), std::string::npos);
}

TEST_F(TerminalFrontEndTest, RefusesWhatIsNotATerminal) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string error;
    EXPECT_EQ(TerminalFrontEnd::Open(fds[0], fds[1], error), nullptr);
    EXPECT_NE(error.find("SHEETRUN_DISPLAY=headless"), std::string::npos);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(TerminalFrontEndTest, PresentSendsFramesOnlyForChanges) {
    Open();
    Output();
    front_end_->Present();
    const std::string first = Output();
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    front_end_->Present();
    EXPECT_EQ(Output(), "");
    // Attribute 0x1F is bright white on blue, hence 97;44, and 0x41 is the letter A.
    ScreenCell(0, 0) = 0x1F41;
    front_end_->Present();
    // The cursor sat on the cell already: one move, back to it after drawing.
    EXPECT_EQ(Output(), "\x1b[?2026h\x1b[97;44mA\x1b[H\x1b[?2026l");
}

TEST_F(TerminalFrontEndTest, KeysInOneReadAllReachTheBios) {
    Open();
    Type("ab\x1bOP\x1b[1;5D");
    // A timeout of -1 sets no limit, so the wait has to end because of the input. One call must
    // decode all four keys, not just the first.
    EXPECT_TRUE(front_end_->WaitForInput(-1));
    EXPECT_EQ(Keys(), (std::vector<uint16_t>{0x1E61, 0x3062, 0x3B00, 0x7300}));
}

TEST_F(TerminalFrontEndTest, TheEscDelayDecidesBetweenEscAndAlt) {
    Open();
    // A lone ESC becomes the Esc key once the delay has passed.
    Type("\x1b");
    // No more bytes follow, so the wait has to end through the ESC delay even though its own
    // timeout is unlimited.
    EXPECT_TRUE(front_end_->WaitForInput(-1));
    EXPECT_EQ(Keys(), std::vector<uint16_t>{0x011B});
    // ESC with a letter in the same read is Alt+letter.
    Type("\x1bx");
    EXPECT_TRUE(front_end_->WaitForInput(-1));
    EXPECT_EQ(Keys(), std::vector<uint16_t>{0x2D00});
}

TEST_F(TerminalFrontEndTest, ATimedWaitWithoutInputReturns) {
    Open();
    // The result is true although no key came: it says that input can still arrive, not that some
    // did.
    EXPECT_TRUE(front_end_->WaitForInput(0));
    EXPECT_TRUE(front_end_->WaitForInput(5));
    EXPECT_FALSE(BiosKeyReady());
}

TEST_F(TerminalFrontEndTest, BellOncePerToneUnlessOff) {
    Open();
    Output();
    front_end_->Tone(1400, 85);
    front_end_->Tone(0, 85);  // a pause rings nothing
    EXPECT_EQ(Output(), "\a");
    // Changed after Open, so the setting has to be looked up for each tone.
    g_config.bell = false;
    front_end_->Tone(1400, 85);
    EXPECT_EQ(Output(), "");
}

TEST_F(TerminalFrontEndTest, IdleTitleCountsInput) {
    g_config.idle_title = true;
    Open();
    Output();
    Type("a");
    EXPECT_TRUE(front_end_->WaitForInput(-1));
    // The title seen around the first key carries 0; after that key has been taken, the next wait
    // shows 1.
    EXPECT_NE(Output().find("\x1b]2;idle:0\a"), std::string::npos);
    Type("b");
    EXPECT_TRUE(front_end_->WaitForInput(-1));
    EXPECT_NE(Output().find("\x1b]2;idle:1\a"), std::string::npos);
}

TEST_F(TerminalFrontEndTest, InputEndsWhenTheTerminalCloses) {
    Open();
    Type("z");
    EXPECT_TRUE(front_end_->WaitForInput(-1));
    EXPECT_EQ(Keys(), std::vector<uint16_t>{0x2C7A});
    close(master_);
    // Stops TearDown from closing the same descriptor a second time.
    master_ = -1;
    // A hang-up: no input will ever come again.
    EXPECT_FALSE(front_end_->WaitForInput(-1));
    // The end of input is lasting: a repeated unlimited wait must return false again rather than
    // block.
    EXPECT_FALSE(front_end_->WaitForInput(-1));
}

}  // namespace
}  // namespace pc
