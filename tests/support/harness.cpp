/*
 * Runs a program entry function on a thread of its own and lets exactly one side, test or program,
 * proceed at a time, by a turn flag under one mutex and one condition variable. Start resets the
 * machine, installs the front end, launches the thread and waits for the first handover. After
 * that Keys queues events and HandOver gives the program its turn; the program's waits arrive in
 * ProgramWait, which delivers queued events or gives the turn back. Finish makes a wait with an
 * empty queue fail, so that the program unwinds and the thread can be joined.
 */
#include "support/harness.h"

#include <gtest/gtest.h>

#include <exception>

#include "core/program_end.h"
#include "pc/headless.h"
#include "pc/key_script.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace support {

pc::MachineConfig HarnessConfig() {
    pc::MachineConfig config;
    config.display = pc::Display::Headless;
    return config;
}

// The machine's front end while a harness program runs: its waits go to the harness.
class Harness::FrontEnd final : public pc::FrontEnd {
public:
    explicit FrontEnd(Harness& h) : harness_(h) {}
    void Present() override {}
    bool WaitForInput(int timeout_ms) override { return harness_.ProgramWait(timeout_ms); }
    void Tone(int, int) override {}  // the speaker's log has them
    void Shutdown() override {}

private:
    Harness& harness_;
};

Harness::Harness(Entry entry) : entry_(std::move(entry)), front_end_(std::make_unique<FrontEnd>(*this)) {}

Harness::~Harness() {
    Finish();
    // Another harness may have installed its front end since; that one must stay.
    if (pc::CurrentFrontEnd() == front_end_.get()) pc::SetFrontEnd(nullptr);
}

void Harness::Start(std::vector<std::string> args, const pc::MachineConfig& config) {
    // An earlier thread must be joined before thread_ is assigned again: assigning over a joinable
    // std::thread terminates the process.
    Finish();
    pc::ResetMachine(config);
    core::ResetExitHandlers();
    pc::SetFrontEnd(front_end_.get());
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        next_ = 0;
        finishing_ = false;
        ended_ = false;
        exit_code_ = 0;
        running_ = true;
        // Set before the thread exists. With the turn still at Test, the wait below would return
        // before the program had run at all.
        turn_ = Turn::Program;
    }
    thread_ = std::thread(&Harness::ProgramThread, this, std::move(args));
    std::unique_lock lock(mutex_);
    turn_changed_.wait(lock, [this] { return turn_ == Turn::Test; });
}

void Harness::ProgramThread(std::vector<std::string> args) {
    int code = 0;
    std::string failure;
    try {
        entry_(std::move(args));
        failure = "the program returned instead of ending through core::EndProgram";
    } catch (const core::ProgramEnd& end) {
        code = end.exit_code;
    } catch (const std::exception& e) {
        failure = std::string("the program threw: ") + e.what();
    } catch (...) {
        failure = "the program threw something that is not a std::exception";
    }
    // A failure still falls through to the handover below; otherwise the test thread would wait
    // forever for its turn. The exit code then stays 0.
    if (!failure.empty()) ADD_FAILURE() << failure;
    std::lock_guard lock(mutex_);
    exit_code_ = code;
    ended_ = true;
    turn_ = Turn::Test;
    turn_changed_.notify_all();
}

bool Harness::ProgramWait(int timeout_ms) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (next_ < queue_.size()) {
            // Timed waits see no keys: as if the time passed before the typist went on.
            if (timeout_ms >= 0) return true;
            const size_t step = pc::ScriptStepLength(queue_, next_);
            for (size_t i = 0; i < step; ++i) {
                // next_ moves on only after a delivery succeeds, so a refused event stays queued
                // for the next wait.
                if (!pc::DeliverInput(queue_[next_])) break;
                ++next_;
            }
            return true;
        }
        // Reached only with the queue used up, so keys left over at Finish are still delivered
        // first. It precedes the timeout test so that a program polling with timed waits also
        // learns that input has ended.
        if (finishing_) return false;
        if (timeout_ms >= 0) return true;
        // Idle: hand control to the test until it queues more keys or finishes.
        turn_ = Turn::Test;
        turn_changed_.notify_all();
        // Waiting releases the mutex, which lets the test append to the queue meanwhile.
        turn_changed_.wait(lock, [this] { return turn_ == Turn::Program; });
        // Woken without new keys: the test may have typed ahead into the BIOS buffer.
        if (next_ >= queue_.size() && !finishing_) return true;
    }
}

void Harness::HandOver() {
    std::unique_lock lock(mutex_);
    // Without a running program nobody would give the turn back, and the wait below would not
    // return.
    if (!running_ || ended_) return;
    turn_ = Turn::Program;
    turn_changed_.notify_all();
    turn_changed_.wait(lock, [this] { return turn_ == Turn::Test; });
}

bool Harness::Keys(std::string_view script) {
    pc::KeyScript parsed = pc::ParseKeyScript(script);
    if (parsed.status != pc::ScriptStatus::Ok) {
        ADD_FAILURE() << "key script \"" << script << "\": " << parsed.error;
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.insert(queue_.end(), parsed.events.begin(), parsed.events.end());
    }
    // If the program has ended this returns at once and the keys remain in PendingKeys; true means
    // just that the script parsed.
    RunUntilIdle();
    return true;
}

void Harness::PushBiosKey(pc::BiosKey key) {
    if (!pc::BiosPushKey(key)) ADD_FAILURE() << "the BIOS key buffer is full";
}

void Harness::RunUntilIdle() { HandOver(); }

void Harness::Finish() {
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        finishing_ = true;
    }
    // Called with the lock released, because HandOver takes the same non-recursive mutex. If the
    // program has already ended it does nothing, but the thread still has to be joined.
    HandOver();
    thread_.join();
    std::lock_guard lock(mutex_);
    running_ = false;
}

std::string Harness::Row(int row) const {
    if (row < 0) return "";
    std::string text = pc::ScreenDumpText(pc::g_video, false);
    size_t start = 0;
    for (int r = 0; r < row; ++r) {
        start = text.find('\n', start);
        if (start == std::string::npos) return "";
        ++start;
    }
    const size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The attribute is the high byte of the cell word: 0x1F41 gives 0x1F.
uint8_t Harness::Attribute(int row, int column) const {
    return static_cast<uint8_t>(pc::ScreenCell(row, column) >> 8);
}

CursorPosition Harness::Cursor() const {
    // Bit 5 of the cursor start value switches the hardware cursor off.
    return {pc::g_video.cursor_row, pc::g_video.cursor_column, (pc::g_video.cursor_start & 0x20) == 0};
}

std::string Harness::Screen(bool attributes) const { return pc::ScreenDumpText(pc::g_video, attributes); }

int Harness::ToneCount() const { return pc::ToneCount(); }
int Harness::BellCount() const { return pc::ToneCount(1400, 85); }

size_t Harness::PendingKeys() const {
    std::lock_guard lock(mutex_);
    return queue_.size() - next_;
}

bool Harness::Ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

int Harness::ExitCode() const {
    std::lock_guard lock(mutex_);
    return exit_code_;
}

}  // namespace support
