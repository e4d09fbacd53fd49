// The notice port and the key reader as code below the user interface sees them: what
// reaches the display, when the user is asked to acknowledge, the texts of the internal
// errors, and what happens while no port is installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_reader.h"
#include "core/key_state.h"
#include "core/messages.h"
#include "core/notices.h"
#include "core/program_end.h"

namespace {

// What a test display was asked to do, in order: "show TEXT" or "acknowledge".
std::vector<std::string> g_calls;
bool g_taken = false;  // the display refuses the text, as a macro's error handling would

bool Show(std::string_view text) {
    g_calls.push_back("show " + std::string(text));
    return !g_taken;
}
void Acknowledge() { g_calls.push_back("acknowledge"); }

class PortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_taken = false;
        core::ResetProgramEnd();
        core::ResetKeyState();
        core::InstallNoticePort({Show, Acknowledge});
    }
    void TearDown() override {
        core::InstallNoticePort({});
        core::InstallKeyReader({});
        core::SetMessageSource({});
        core::ResetProgramEnd();
    }
    // Runs `action`, which must end the program.
    static void ExpectEnds(void (*action)()) {
        try {
            action();
        } catch (const core::ProgramEnd& end) {
            EXPECT_EQ(end.exit_code, 0);
            return;
        }
        ADD_FAILURE() << "the program did not end";
    }
};

TEST_F(PortsTest, MessagesAreComposedShownAndAcknowledged) {
    core::ShowMessage(core::kMessageCantOpen, {"C:\\APP.OVR"});
    core::ShowMessage(core::kMessageFileNotFound);
    core::ShowMessage(core::kMessageCantOpen, {"A", "B"});
    core::ShowText("composed");
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "show Can't open file: C:\\APP.OVR", "acknowledge",
                           "show File not found", "acknowledge",
                           "show Can't open file: A: B", "acknowledge",
                           "show composed", "acknowledge",
                       }));
    EXPECT_EQ(core::ComposeMessage(9999, {"x"}), ": x") << "a number without text keeps its details";
}

TEST_F(PortsTest, ATakenMessageIsNotAcknowledged) {
    g_taken = true;
    core::ShowText("Disk full");
    EXPECT_FALSE(core::PostText("again"));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"show Disk full", "show again"}));
}

TEST_F(PortsTest, WithoutAPortNothingIsShownAndNothingWaits) {
    core::InstallNoticePort({});
    core::ShowText("Disk full");
    EXPECT_FALSE(core::PostText("Disk full"));
    core::AwaitAcknowledgement();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(PortsTest, InternalErrorsNameTheModuleAndEnd) {
    ExpectEnds([] { core::ReportInternalError("CELLFUNC", 17); });
    ExpectEnds([] { core::ReportFailedCheck("VPARSE", "stack_level > 0"); });
    ExpectEnds([] { core::ReportFatal(core::kMessageCantOpen, "X.OVR"); });
    ExpectEnds([] { core::ReportNotBuilt("LoadResources"); });
    // With a table, message 381 comes from it.
    core::SetMessageSource([](int n, std::string& out) {
        if (n != core::kMessageUnexpected) return false;
        out = "Fehler";
        return true;
    });
    ExpectEnds([] { core::ReportInternalError("INIT", 3); });
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "show Unexpected error: CELLFUNC, line 17", "acknowledge",
                           "show Unexpected error: VPARSE: stack_level > 0", "acknowledge",
                           "show Can't open file: X.OVR", "acknowledge",
                           "show Not built: LoadResources", "acknowledge",
                           "show Fehler: INIT, line 3", "acknowledge",
                       }));
}

TEST_F(PortsTest, KeysComeFromTheInstalledReader) {
    core::InstallKeyReader({[] {
        core::g_key_event.key = core::key::kF1;
        return true;
    }});
    EXPECT_EQ(core::ReadKey(), core::key::kF1);
    core::g_key_event.key = core::key::kNone;
    EXPECT_TRUE(core::ReadKeyUnlessInputEnded());
    EXPECT_EQ(core::g_key_event.key, core::key::kF1);
}

TEST_F(PortsTest, WhenInputEndsReadKeyEndsTheProgram) {
    core::InstallKeyReader({[] {
        core::g_key_event.key = core::key::kDown;  // left over: the reader must clear it
        return false;
    }});
    core::g_key_event.key = core::key::kEnter;
    EXPECT_FALSE(core::ReadKeyUnlessInputEnded());
    EXPECT_EQ(core::g_key_event.key, core::key::kNone);
    ExpectEnds([] { (void)core::ReadKey(); });

    core::InstallKeyReader({});
    EXPECT_FALSE(core::ReadKeyUnlessInputEnded()) << "no reader: no input will come";
    ExpectEnds([] { (void)core::ReadKey(); });
}

}  // namespace
