// Disk errors: the critical-error handler and the fault switch.
#include <functional>
#include <vector>

#include "pc/dos_faults.h"
#include "pc/dos_fixture.h"

namespace pc_test {
namespace {

using pc::CriticalAction;
using pc::CriticalError;
using pc::DosAccess;
using pc::DosError;
using pc::DosHandle;
using pc::DosShare;

// Drives count from A = 1.
constexpr int kDriveD = 3;

// Installs a critical-error handler that records the error, runs the test's on_call and then
// returns answer. Because on_call runs first, it can mend the fault before a Retry takes effect.
// The handler captures this, so it must not be called once the fixture is gone.
class CriticalTest : public DosDriveTest {
protected:
    void SetUp() override {
        DosDriveTest::SetUp();
        WriteHost("EXISTING.WK1", "precious");
        pc::g_vectors.critical = [this](const CriticalError& e) {
            calls.push_back(e);
            if (on_call) on_call(e);
            return answer;
        };
    }

    std::vector<CriticalError> calls;
    // With Fail as the default, a test that sets nothing sees the error come back as the result of
    // the DOS call.
    CriticalAction answer = CriticalAction::Fail;
    std::function<void(const CriticalError&)> on_call;
};

using Operation = std::function<DosError()>;

// The name has no drive letter, so the file is looked up on the current drive, the one the tests
// fault.
DosError OpenExisting() {
    DosHandle h = -1;
    DosError e = pc::DosOpen("EXISTING.WK1", DosAccess::Read, DosShare::DenyNone, h);
    if (e == DosError::None) pc::DosClose(h);
    return e;
}

// On failure no further DOS call is made, so DosLastError still belongs to the create.
DosError CreateNew() {
    DosHandle h = -1;
    DosError e = pc::DosCreate("NEW.WK1", 0, h);
    if (e == DosError::None) pc::DosClose(h);
    return e;
}

struct OperationCase {
    const char* name;
    Operation run;
    // The value expected in CriticalError::writing: true for operations that would change the
    // disk.
    bool writing;
};

const OperationCase kOperations[] = {
    {"open", OpenExisting, false},
    {"create", CreateNew, true},
    {"delete", [] { return pc::DosDelete("EXISTING.WK1"); }, true},
    {"rename", [] { return pc::DosRename("EXISTING.WK1", "MOVED.WK1"); }, true},
    {"attributes", [] { uint8_t a; return pc::DosGetAttributes("EXISTING.WK1", a); }, false},
    {"find", [] { pc::DosFindData f; return pc::DosFindFirst("*.*", 0, f); }, false},
    {"chdir", [] { return pc::DosChangeDirectory("\\"); }, false},
};

TEST_F(CriticalTest, DriveNotReadyGoesThroughTheHandlerAndFails) {
    for (const OperationCase& op : kOperations) {
        SCOPED_TRACE(op.name);
        // The handler appends to calls, so the count of one below holds only if the list starts
        // empty.
        calls.clear();
        pc::SetDriveNotReady(kDriveD, true);
        EXPECT_EQ(op.run(), DosError::DriveNotReady);
        EXPECT_EQ(pc::DosLastError(), DosError::DriveNotReady);
        // ASSERT, because the lines below index calls[0].
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].drive, kDriveD);
        // 2 is the DOS critical-error code for a drive that is not ready.
        EXPECT_EQ(calls[0].error, 2);
        EXPECT_EQ(calls[0].writing, op.writing);
        pc::SetDriveNotReady(kDriveD, false);
    }
    // Nothing was touched.
    EXPECT_EQ(ReadHost("EXISTING.WK1"), "precious");
    // The refused create must leave no empty file behind, and the refused rename no new name.
    EXPECT_FALSE(HostExists("NEW.WK1"));
    EXPECT_FALSE(HostExists("MOVED.WK1"));
}

// The first attempt fails, the handler clears the fault through on_call and answers Retry, and the
// second attempt succeeds. That makes exactly one handler call per operation.
TEST_F(CriticalTest, RetryAfterTheDriveIsBackSucceeds) {
    for (const OperationCase& op : kOperations) {
        SCOPED_TRACE(op.name);
        // Delete and rename would really succeed here and take EXISTING.WK1 away from the
        // attributes case that follows them in the table.
        if (std::string(op.name) == "delete" || std::string(op.name) == "rename") continue;
        calls.clear();
        pc::SetDriveNotReady(kDriveD, true);
        answer = CriticalAction::Retry;
        on_call = [](const CriticalError&) { pc::SetDriveNotReady(kDriveD, false); };
        EXPECT_EQ(op.run(), DosError::None);
        EXPECT_EQ(calls.size(), 1u);
    }
}

TEST_F(CriticalTest, WithoutAHandlerTheCallFails) {
    // With no handler to ask, the error goes straight back to the caller, the same result as an
    // answer of Fail.
    pc::g_vectors.critical = nullptr;
    pc::SetDriveNotReady(kDriveD, true);
    EXPECT_EQ(OpenExisting(), DosError::DriveNotReady);
}

TEST_F(CriticalTest, AHandlerThatAlwaysRetriesGivesUp) {
    answer = CriticalAction::Retry;
    pc::SetDriveNotReady(kDriveD, true);
    EXPECT_EQ(OpenExisting(), DosError::DriveNotReady);
    // More than one call proves that retries took place; the exact limit is left open. Without a
    // limit the open above would never return.
    EXPECT_GT(calls.size(), 1u);
}

TEST_F(CriticalTest, OtherDrivesStayReady) {
    // E gets a host folder of its own, so a fault set for D has to be matched by drive to leave
    // this create alone.
    const std::string other = MakeTempFolder();
    ASSERT_EQ(pc::DosMapDrive('E', other), DosError::None);
    pc::SetDriveNotReady(kDriveD, true);
    DosHandle h = -1;
    EXPECT_EQ(pc::DosCreate("E:\\FINE.TXT", 0, h), DosError::None);
    pc::DosClose(h);
    EXPECT_TRUE(calls.empty());
}

TEST_F(CriticalTest, WriteProtectedDiskRefusesEveryChange) {
    DosHandle h = -1;
    // Opened before the protection is switched on, so the refusals below come from the write
    // itself and not from the open.
    ASSERT_EQ(pc::DosOpen("EXISTING.WK1", DosAccess::ReadWrite, DosShare::DenyWrite, h), DosError::None);
    pc::SetDriveWriteProtected(kDriveD, true);
    // Starts at 9 so that the later 0 shows the failed write set it.
    uint32_t done = 9;
    EXPECT_EQ(pc::DosWrite(h, "xx", 2, done), DosError::WriteProtected);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(pc::DosWrite(h, "", 0, done), DosError::WriteProtected);  // truncation is a write
    char buf[8];
    EXPECT_EQ(pc::DosRead(h, buf, 8, done), DosError::None);  // reading is fine
    pc::DosClose(h);
    EXPECT_EQ(CreateNew(), DosError::WriteProtected);
    // Creating over an existing file would empty it, which the check of the contents at the end
    // would reveal.
    EXPECT_EQ(pc::DosCreate("EXISTING.WK1", 0, h), DosError::WriteProtected);
    EXPECT_EQ(pc::DosDelete("EXISTING.WK1"), DosError::WriteProtected);
    EXPECT_EQ(pc::DosSetAttributes("EXISTING.WK1", pc::kAttrReadOnly), DosError::WriteProtected);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(calls.empty());
    for (const CriticalError& e : calls) {
        // 0 is the DOS critical-error code for a write-protected disk.
        EXPECT_EQ(e.error, 0);
        EXPECT_TRUE(e.writing);
    }
    EXPECT_EQ(ReadHost("EXISTING.WK1"), "precious");
    EXPECT_FALSE(HostExists("NEW.WK1"));
}

TEST_F(CriticalTest, DiskFullStopsTheWriteShortWithoutTheHandler) {
    DosHandle h = -1;
    ASSERT_EQ(pc::DosCreate("OUT.BIN", 0, h), DosError::None);
    // The limit counts bytes across writes: the first write of 100 gets 40 through, and the next,
    // of a single byte, gets none. A full disk is an ordinary error result, so calls stays empty.
    pc::FailWritesAfter(40);
    const std::string data(100, 'z');
    uint32_t done = 0;
    EXPECT_EQ(pc::DosWrite(h, data.data(), 100, done), DosError::HandleDiskFull);
    EXPECT_EQ(done, 40u);
    EXPECT_EQ(pc::DosWrite(h, data.data(), 1, done), DosError::HandleDiskFull);
    EXPECT_EQ(done, 0u);
    pc::DosClose(h);
    EXPECT_EQ(ReadHost("OUT.BIN"), std::string(40, 'z'));
    EXPECT_TRUE(calls.empty());
}

TEST_F(CriticalTest, WriteFaultAsksTheHandler) {
    DosHandle h = -1;
    ASSERT_EQ(pc::DosCreate("OUT.BIN", 0, h), DosError::None);
    const std::string data = "0123456789";
    uint32_t done = 0;

    // Four of the ten bytes go through before the fault; the handler is asked once and its default
    // answer, Fail, ends the write.
    pc::FailWritesAfter(4, pc::WriteFaultKind::WriteFault);
    EXPECT_EQ(pc::DosWrite(h, data.data(), 10, done), DosError::WriteFault);
    EXPECT_EQ(done, 4u);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].error, 10);
    EXPECT_TRUE(calls[0].writing);

    // Retry once the fault is gone: the rest of the data follows.
    pc::FailWritesAfter(0, pc::WriteFaultKind::WriteFault);
    answer = CriticalAction::Retry;
    on_call = [](const CriticalError&) { pc::ResetDosFaults(); };
    // The partial write moved the file position to 4, so the remaining six bytes land right behind
    // it and the file ends up whole.
    EXPECT_EQ(pc::DosWrite(h, data.data() + 4, 6, done), DosError::None);
    EXPECT_EQ(done, 6u);
    pc::DosClose(h);
    EXPECT_EQ(ReadHost("OUT.BIN"), data);
}

TEST_F(CriticalTest, ReadFaultFailsOrIsIgnored) {
    WriteHost("IN.BIN", std::string(20, 'r'));
    DosHandle h = -1;
    ASSERT_EQ(pc::DosOpen("IN.BIN", DosAccess::Read, DosShare::DenyNone, h), DosError::None);
    char buf[20];
    uint32_t done = 0;
    // Ten of the 20 bytes arrive before the fault, and done reports them although the call fails.
    pc::FailReadsAfter(10);
    EXPECT_EQ(pc::DosRead(h, buf, 20, done), DosError::ReadFault);
    EXPECT_EQ(done, 10u);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].error, 11);
    EXPECT_FALSE(calls[0].writing);
    // Ignore turns the result into None while the fault is still in force, so done is the sole
    // sign that no data came.
    answer = CriticalAction::Ignore;
    EXPECT_EQ(pc::DosRead(h, buf, 20, done), DosError::None);
    EXPECT_EQ(done, 0u);  // what was transferred: nothing
    pc::DosClose(h);
}

// A surviving drive fault would make the create fail, and a surviving write limit of 0 would leave
// done at 0.
TEST_F(CriticalTest, ResetClearsTheFaults) {
    pc::SetDriveNotReady(-1, true);
    pc::FailWritesAfter(0);
    pc::ResetMachine(pc::MachineConfig{});
    // The test maps D again and does not count on the mapping outliving the reset.
    ASSERT_EQ(pc::DosMapDrive('D', root_), DosError::None);
    DosHandle h = -1;
    ASSERT_EQ(pc::DosCreate("D:\\AFTER.TXT", 0, h), DosError::None);
    uint32_t done = 0;
    EXPECT_EQ(pc::DosWrite(h, "ok", 2, done), DosError::None);
    EXPECT_EQ(done, 2u);
    pc::DosClose(h);
}

}  // namespace
}  // namespace pc_test
