// The program's side of the mouse: starting the driver and the ring of button events.
#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/speaker.h"
#include "pc/video.h"
#include "screen/mouse_events.h"

namespace {

class MouseEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::MachineConfig config;
        config.display = pc::Display::Headless;
        pc::ResetMachine(config);
        screen::ResetMouseEvents();
    }
    // A left click on a cell of row 0, as the driver reports it.
    static void Click(int column) {
        pc::MouseInput(column * 8, 0, pc::kMouseLeft);
        pc::MouseInput(column * 8, 0, 0);
    }
    static int Beeps() { return pc::ToneCount(pc::kBiosBeepFrequency, pc::kBiosBeepMilliseconds); }
};

TEST_F(MouseEventsTest, StartingPutsThePointerAtTheTopLeft) {
    pc::MouseSetPosition(200, 100);
    screen::StartMouse();
    ASSERT_TRUE(screen::g_mouse_events.present);
    EXPECT_EQ(pc::MouseGetState().x, 0);
    EXPECT_EQ(pc::MouseGetState().y, 0);
}

TEST_F(MouseEventsTest, AFullRingDropsTheEventWithABeep) {
    screen::StartMouse();
    ASSERT_TRUE(screen::g_mouse_events.present);
    int kept = 0;
    for (int column = 0; column < screen::kMouseEventSlots + 2; ++column) {
        Click(column);
        if (Beeps() == 0) ++kept;
    }
    EXPECT_GT(kept, 0);
    EXPECT_EQ(Beeps(), screen::kMouseEventSlots + 2 - kept) << "one beep for each dropped press";
    // The presses that found room come out in order; the dropped ones are gone.
    for (int column = 0; column < kept; ++column) {
        ASSERT_TRUE(screen::TakeMouseEvent());
        EXPECT_EQ(screen::g_mouse_events.current.column, column);
    }
    EXPECT_FALSE(screen::TakeMouseEvent());
}

}  // namespace
