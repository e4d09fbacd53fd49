// The in-process test harness: runs a program entry function on a second thread against the
// emulated machine, with a front end of its own, and hands control back and forth with the
// test in strict alternation. The program runs only while the test waits in Start,
// Keys, RunUntilIdle or Finish; it stops (hands control back) when it waits for input and
// the harness has no more keys for it, or when it ends. So a test reads the screen without
// sleeping and without racing the program.
//
//   support::Harness h(MyEntry);    // MyEntry(args) ends with core::EndProgram
//   h.Start({"APP"});                // resets the machine, runs until the first wait
//   h.Keys("/FS{DOWN 2}~");          // key-script notation (pc/key_script.h)
//   EXPECT_EQ(h.Row(0), "...");
//   h.Finish();                      // no more input: the program ends normally
//   EXPECT_EQ(h.ExitCode(), 0);
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pc/front_end_keys.h"
#include "pc/machine.h"

namespace support {

// The settings of a harness run unless a test gives its own: headless, everything else at
// its default.
pc::MachineConfig HarnessConfig();

struct CursorPosition {
    int row;
    int column;
    bool visible;
};

class Harness {
public:
    // The program: it reads keys through the machine and ends by throwing
    // core::ProgramEnd (core::EndProgram), never by returning.
    using Entry = std::function<void(std::vector<std::string>)>;

    explicit Harness(Entry entry);
    ~Harness();  // finishes the program if it is still running
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Resets the machine (pc::ResetMachine, exit handlers), starts the program with these
    // arguments and runs it until it waits for input or ends. A program still running from
    // an earlier Start is finished first.
    void Start(std::vector<std::string> args = {}, const pc::MachineConfig& config = HarnessConfig());

    // Queues keys in key-script notation and runs until idle. The program gets one key (or
    // mouse action) each time it waits, as a typist who waits for the screen would type. A
    // script that does not parse is a test failure and queues nothing (returns false).
    bool Keys(std::string_view script);
    // Puts a key straight into the BIOS buffer, as type-ahead; does not run the program.
    void PushBiosKey(pc::BiosKey key);

    // Lets the program run until it waits for input with no queued keys left, or ends.
    void RunUntilIdle();

    // No more input: every wait of the program fails from now on, so it ends normally.
    // Waits for the end.
    void Finish();

    // The screen: row text as UTF-8 with trailing blanks trimmed, the attribute of a cell,
    // the hardware cursor, the whole screen as the headless dump writes it.
    std::string Row(int row) const;
    uint8_t Attribute(int row, int column) const;
    CursorPosition Cursor() const;
    std::string Screen(bool attributes = false) const;

    // Tones since Start: all of them, and the bells (1,400 Hz for 85 ms).
    int ToneCount() const;
    int BellCount() const;

    // Keys queued by Keys that the program has not been given yet.
    size_t PendingKeys() const;

    bool Ended() const;
    int ExitCode() const;  // valid once Ended()

private:
    class FrontEnd;
    enum class Turn : uint8_t { Test, Program };

    void ProgramThread(std::vector<std::string> args);
    void HandOver();  // test thread: let the program run until it hands back
    bool ProgramWait(int timeout_ms);  // program thread: the front end's WaitForInput

    Entry entry_;
    std::unique_ptr<FrontEnd> front_end_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable turn_changed_;
    Turn turn_ = Turn::Test;
    std::vector<pc::InputEvent> queue_;
    size_t next_ = 0;
    bool finishing_ = false;
    bool running_ = false;
    bool ended_ = false;
    int exit_code_ = 0;
};

}  // namespace support
