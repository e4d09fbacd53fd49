// The mouse driver and the speaker.
#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace pc_test {
namespace {

struct Call {
    uint16_t events, buttons;
    int x, y;
    // Compares all four members, which lets the tests check a whole vector of calls with a single
    // EXPECT_EQ.
    bool operator==(const Call&) const = default;
};

// gtest finds this through argument-dependent lookup when it prints a mismatch, so it has to stay
// in the same namespace as Call.
std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << "{events " << c.events << ", buttons " << c.buttons << ", " << c.x << "," << c.y << "}";
}

class MouseTest : public ::testing::Test {
protected:
    // The pc functions work on state shared by the whole process, so each test starts from the
    // default configuration and puts it back afterwards.
    void SetUp() override { pc::ResetMachine(pc::MachineConfig{}); }
    void TearDown() override { pc::ResetMachine(pc::MachineConfig{}); }

    // Records the calls instead of checking them on the spot. The lambda captures this, so the
    // handler must not be called once the fixture is gone.
    void Install(uint16_t mask) {
        pc::MouseSetHandler(mask, [this](uint16_t events, uint16_t buttons, int x, int y) {
            calls.push_back(Call{events, buttons, x, y});
        });
    }

    std::vector<Call> calls;
};

TEST_F(MouseTest, ResetReportsTheDriverAndCentresThePointer) {
    EXPECT_EQ(pc::MouseReset(), 2);
    EXPECT_TRUE(pc::MouseInstalled());
    const pc::MouseState s = pc::MouseGetState();
    EXPECT_EQ(s.x, 320);
    // 25 text rows of 16 pixels make 400 lines, so the middle is 200.
    EXPECT_EQ(s.y, 25 * 16 / 2);
    // The range is the whole screen in pixels.
    pc::MouseInput(5000, 5000, 0);
    EXPECT_EQ(pc::MouseGetState().x, 639);
    EXPECT_EQ(pc::MouseGetState().y, 399);
}

TEST_F(MouseTest, EventsFromPositionsAndButtons) {
    pc::MouseReset();
    // Placing the pointer before the handler goes in gives the first step a known start, so moving
    // to 8,16 counts as movement.
    pc::MouseSetPosition(0, 0);
    // This mask lets through all seven events of the table: movement, and press and release for
    // three buttons.
    Install(0x7F);
    const struct {
        int x, y;
        uint16_t buttons;
        std::vector<Call> calls;
    } steps[] = {
        {8, 16, 0, {{pc::kMouseMoved, 0, 8, 16}}},
        {8, 16, pc::kMouseLeft, {{pc::kMouseLeftDown, 1, 8, 16}}},
        {16, 16, pc::kMouseLeft, {{pc::kMouseMoved, 1, 16, 16}}},  // a drag
        {16, 16, 0, {{pc::kMouseLeftUp, 0, 16, 16}}},
        {16, 16, 0, {}},                                            // nothing happened
        {24, 32, pc::kMouseRight, {{pc::kMouseMoved | pc::kMouseRightDown, 2, 24, 32}}},
        {24, 32, pc::kMouseMiddle, {{pc::kMouseRightUp | pc::kMouseMiddleDown, 4, 24, 32}}},
        {24, 32, 0, {{pc::kMouseMiddleUp, 0, 24, 32}}},
        {24, 32, pc::kMouseLeft | pc::kMouseRight, {{pc::kMouseLeftDown | pc::kMouseRightDown, 3, 24, 32}}},
    };
    // The steps build on each other, because events come from the difference to the previous
    // report. Going from the right button to the middle one without moving gives right-up and
    // middle-down in one call, with buttons already 4.
    for (const auto& step : steps) {
        calls.clear();
        pc::MouseInput(step.x, step.y, step.buttons);
        EXPECT_EQ(calls, step.calls) << step.x << "," << step.y << " buttons " << step.buttons;
    }
}

TEST_F(MouseTest, TheMaskChoosesWhatReachesTheHandler) {
    pc::MouseReset();
    pc::MouseSetPosition(0, 0);
    Install(pc::kMouseLeftDown | pc::kMouseLeftUp | pc::kMouseRightDown | pc::kMouseRightUp);
    pc::MouseInput(40, 40, 0);  // movement alone is not asked for
    EXPECT_TRUE(calls.empty());
    // The pointer moves from 40 to 48 and the button goes down in the same report, so two events
    // occur but only one is in the mask.
    pc::MouseInput(48, 40, pc::kMouseLeft);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].events, pc::kMouseLeftDown);  // without the movement bit
    // Removes the handler; the button release that follows would otherwise have matched the mask
    // and made a second call.
    pc::MouseSetHandler(0, nullptr);
    pc::MouseInput(48, 40, 0);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(MouseTest, RangesClampThePointer) {
    pc::MouseReset();
    pc::MouseSetVerticalRange(0, 10 * 16 - 1);
    pc::MouseSetHorizontalRange(8, 100);
    // Both ends of the ranges are tested at once: x is raised from 0 to 8, and y is lowered from
    // 320 to 159, the last line of ten 16-pixel rows.
    pc::MouseInput(0, 20 * 16, 0);
    EXPECT_EQ(pc::MouseGetState().x, 8);
    EXPECT_EQ(pc::MouseGetState().y, 159);
    // Setting the position obeys the same ranges as input does.
    pc::MouseSetPosition(1000, -5);
    EXPECT_EQ(pc::MouseGetState().x, 100);
    EXPECT_EQ(pc::MouseGetState().y, 0);
}

TEST_F(MouseTest, AHandlerMayReplaceItself) {
    pc::MouseReset();
    int first = 0, second = 0;
    pc::MouseSetHandler(pc::kMouseMoved, [&](uint16_t, uint16_t, int, int) {
        ++first;
        // The handler is replaced while it is still running. The new one takes effect from the
        // next report, so each counter ends at 1.
        pc::MouseSetHandler(pc::kMouseMoved, [&](uint16_t, uint16_t, int, int) { ++second; });
    });
    pc::MouseInput(1, 1, 0);
    pc::MouseInput(2, 2, 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(MouseTest, WithoutADriverNothingHappens) {
    pc::MachineConfig c;
    c.mouse = false;
    pc::ResetMachine(c);
    EXPECT_EQ(pc::MouseReset(), 0);
    EXPECT_FALSE(pc::MouseInstalled());
    Install(0x7F);
    pc::MouseInput(10, 10, pc::kMouseLeft);
    EXPECT_TRUE(calls.empty());
    // The left button was reported, yet the state must not show it.
    EXPECT_EQ(pc::MouseGetState().buttons, 0);
}

// A front end that records the tones it is given.
class ToneFrontEnd : public pc::FrontEnd {
public:
    void Present() override {}
    bool WaitForInput(int) override { return false; }
    void Tone(int frequency, int milliseconds) override { tones.push_back({frequency, milliseconds}); }
    void Shutdown() override {}
    std::vector<std::pair<int, int>> tones;
};

TEST(Speaker, LogsEveryToneAndHandsSoundingOnesToTheFrontEnd) {
    pc::ResetMachine(pc::MachineConfig{});
    ToneFrontEnd front;
    pc::SetFrontEnd(&front);
    pc::Tone(1400, 85);
    pc::Tone(0, 200);  // a pause
    pc::Tone(440, 1000);
    pc::Tone(1400, 85);
    pc::Tone(-5, -1);
    // The front end is a local object, so it is detached before it goes out of scope.
    pc::SetFrontEnd(nullptr);
    EXPECT_EQ(pc::ToneCount(), 5);
    EXPECT_EQ(pc::ToneCount(1400, 85), 2);
    EXPECT_EQ(pc::ToneCount(0, 0), 1);  // negative values count as 0
    // The pause and the negative tone are logged but not passed on, so three of the five arrive.
    const std::vector<std::pair<int, int>> sent = {{1400, 85}, {440, 1000}, {1400, 85}};
    EXPECT_EQ(front.tones, sent);
    // The result runs from oldest to newest, ending with the tone whose frequency of -5 was stored
    // as 0.
    const std::vector<pc::ToneRecord> last = pc::LastTones(3);
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[0].frequency, 440);
    EXPECT_EQ(last[1].frequency, 1400);
    EXPECT_EQ(last[2].frequency, 0);
    EXPECT_EQ(pc::LastTones(100).size(), 5u);
    pc::ResetMachine(pc::MachineConfig{});
    EXPECT_EQ(pc::ToneCount(), 0);
    EXPECT_TRUE(pc::LastTones(1).empty());
}

TEST(Speaker, TheLogKeepsTheLatestTonesAndTheCountsKeepEverything) {
    pc::ResetMachine(pc::MachineConfig{});
    // Ten more than the log holds: frequencies 100 to 109 drop out, which leaves 110 as the
    // oldest.
    const int total = static_cast<int>(pc::kToneLogSize) + 10;
    for (int i = 0; i < total; ++i) pc::Tone(100 + i, 1);
    EXPECT_EQ(pc::ToneCount(), total);
    const std::vector<pc::ToneRecord> all = pc::LastTones(total);
    ASSERT_EQ(all.size(), pc::kToneLogSize);
    EXPECT_EQ(all.front().frequency, 110);
    EXPECT_EQ(all.back().frequency, 100 + total - 1);
    pc::ResetMachine(pc::MachineConfig{});
}

}  // namespace
}  // namespace pc_test
