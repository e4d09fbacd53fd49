// The program's end: the shutdown steps in their fixed order whatever order their owners
// filled the slots in, then the exit handlers last registered first, each once.
#include "core/program_end.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string g_log;

class ProgramEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        core::ResetProgramEnd();
    }
    void TearDown() override { core::ResetProgramEnd(); }

    static void End() {
        try {
            core::EndProgram();
        } catch (const core::ProgramEnd& end) {
            EXPECT_EQ(end.exit_code, 0);
            return;
        }
    }
};

TEST_F(ProgramEndTest, StepsRunInTheirOrderThenHandlersLastFirst) {
    using core::ShutdownStep;
    // Filled out of order, one slot left empty.
    core::SetShutdownStep(ShutdownStep::kFiles, [] { g_log += "files "; });
    core::SetShutdownStep(ShutdownStep::kVideo, [] { g_log += "video "; });
    core::SetShutdownStep(ShutdownStep::kCursor, [] { g_log += "cursor "; });
    core::SetShutdownStep(ShutdownStep::kCtrlBreak, [] { g_log += "break "; });
    core::SetShutdownStep(ShutdownStep::kResources, [] { g_log += "resources "; });
    core::RegisterExitHandler([] { g_log += "store "; });
    core::RegisterExitHandler([] { g_log += "directory "; });
    End();
    EXPECT_EQ(g_log, "cursor resources video break files directory store ");

    g_log.clear();
    End();
    EXPECT_EQ(g_log, "cursor resources video break files ") << "handlers run once, steps every time";
}

TEST_F(ProgramEndTest, EndingAgainFromAStepSkipsTheRestButRunsTheHandlers) {
    core::SetShutdownStep(core::ShutdownStep::kCursor, [] {
        g_log += "cursor ";
        core::EndProgram();  // a message while ending ends the program itself
    });
    core::SetShutdownStep(core::ShutdownStep::kFiles, [] { g_log += "files "; });
    core::RegisterExitHandler([] { g_log += "store "; });
    End();
    EXPECT_EQ(g_log, "cursor store ");
}

TEST_F(ProgramEndTest, ResetEmptiesTheSlotsAndForgetsTheHandlers) {
    core::SetShutdownStep(core::ShutdownStep::kMouse, [] { g_log += "mouse "; });
    core::RegisterExitHandler([] { g_log += "store "; });
    core::ResetExitHandlers();
    End();
    EXPECT_EQ(g_log, "mouse ") << "forgetting the handlers keeps the steps";
    g_log.clear();
    core::RegisterExitHandler([] { g_log += "store "; });
    core::ResetProgramEnd();
    End();
    EXPECT_EQ(g_log, "");
}

}  // namespace
