// Sharing modes between opens of one file, within one program and between two processes.
#include <sys/wait.h>
#include <unistd.h>

#include "pc/dos_fixture.h"

namespace pc_test {
namespace {

using pc::DosAccess;
using pc::DosError;
using pc::DosHandle;
using pc::DosShare;

constexpr DosAccess R = DosAccess::Read;
constexpr DosAccess W = DosAccess::Write;
constexpr DosAccess RW = DosAccess::ReadWrite;

TEST_F(DosDriveTest, SharingModesBetweenTwoOpens) {
    WriteHost("SHARED.WK1", "data");
    const struct {
        DosAccess first_access;
        DosShare first_share;
        DosAccess second_access;
        DosShare second_share;
        bool allowed;
    } cases[] = {
        {RW, DosShare::DenyWrite, R, DosShare::DenyNone, true},     // a reservation and a reader
        {RW, DosShare::DenyWrite, RW, DosShare::DenyWrite, false},  // two reservations
        {RW, DosShare::DenyWrite, W, DosShare::DenyNone, false},    // a writer is denied
        {RW, DosShare::DenyWrite, R, DosShare::DenyWrite, false},   // it would deny the writer
        {R, DosShare::DenyWrite, R, DosShare::DenyWrite, true},
        {R, DosShare::DenyNone, RW, DosShare::DenyWrite, true},
        {W, DosShare::DenyNone, R, DosShare::DenyWrite, false},
        {R, DosShare::DenyAll, R, DosShare::DenyNone, false},
        {R, DosShare::DenyRead, W, DosShare::DenyNone, true},
        {R, DosShare::DenyRead, R, DosShare::DenyNone, false},
        {RW, DosShare::DenyNone, RW, DosShare::DenyNone, true},
        // Compatibility mode denies nothing, but is denied like any other open.
        {RW, DosShare::Compatibility, RW, DosShare::Compatibility, true},
        {RW, DosShare::Compatibility, R, DosShare::DenyWrite, false},
        {RW, DosShare::DenyWrite, RW, DosShare::Compatibility, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.first_access) << "/" << int(c.first_share) << " then "
                                        << int(c.second_access) << "/" << int(c.second_share));
        DosHandle first = -1, second = -1;
        ASSERT_EQ(pc::DosOpen("SHARED.WK1", c.first_access, c.first_share, first), DosError::None);
        const DosError e = pc::DosOpen("shared.wk1", c.second_access, c.second_share, second);
        if (c.allowed) {
            EXPECT_EQ(e, DosError::None);
            pc::DosClose(second);
        } else {
            EXPECT_EQ(e, DosError::AccessDenied);
            EXPECT_EQ(pc::DosLastError(), DosError::SharingViolation);
        }
        pc::DosClose(first);
        // Once the first is closed, nothing stands in the way.
        ASSERT_EQ(pc::DosOpen("SHARED.WK1", c.second_access, c.second_share, second), DosError::None);
        pc::DosClose(second);
    }
}

TEST_F(DosDriveTest, AnOpenFileCannotBeReplacedDeletedOrRenamed) {
    WriteHost("RESERVED.WK1", "mine");
    DosHandle h = -1;
    ASSERT_EQ(pc::DosOpen("RESERVED.WK1", RW, DosShare::DenyWrite, h), DosError::None);
    DosHandle c = -1;
    EXPECT_EQ(pc::DosCreate("RESERVED.WK1", 0, c), DosError::AccessDenied);
    EXPECT_EQ(pc::DosLastError(), DosError::SharingViolation);
    EXPECT_EQ(ReadHost("RESERVED.WK1"), "mine");  // not truncated
    EXPECT_EQ(pc::DosDelete("RESERVED.WK1"), DosError::AccessDenied);
    EXPECT_EQ(pc::DosLastError(), DosError::SharingViolation);
    EXPECT_EQ(pc::DosRename("RESERVED.WK1", "OTHER.WK1"), DosError::AccessDenied);
    EXPECT_TRUE(HostExists("RESERVED.WK1"));
    pc::DosClose(h);
    EXPECT_EQ(pc::DosRename("RESERVED.WK1", "OTHER.WK1"), DosError::None);
    EXPECT_EQ(pc::DosDelete("OTHER.WK1"), DosError::None);
}

// Runs `child` in a forked process; it reports through its exit status.
template <typename Child>
pid_t Fork(Child child) {
    const pid_t pid = fork();
    if (pid == 0) _exit(child());
    return pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(DosDriveTest, WritersDeniedHoldsAcrossProcesses) {
    WriteHost("NET.WK1", "shared data");
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);

    // The other machine reserves the file and keeps it until told to let go.
    const pid_t other = Fork([&] {
        DosHandle h = -1;
        if (pc::DosOpen("NET.WK1", RW, DosShare::DenyWrite, h) != DosError::None) return 10;
        char c = 1;
        if (write(ready[1], &c, 1) != 1) return 11;
        if (read(release[0], &c, 1) != 1) return 12;
        return pc::DosClose(h) == DosError::None ? 0 : 13;
    });
    ASSERT_GT(other, 0);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);

    DosHandle h = -1;
    EXPECT_EQ(pc::DosOpen("NET.WK1", RW, DosShare::DenyWrite, h), DosError::AccessDenied);
    EXPECT_EQ(pc::DosLastError(), DosError::SharingViolation);
    EXPECT_EQ(pc::DosOpen("NET.WK1", W, DosShare::DenyNone, h), DosError::AccessDenied);
    // A reader without restriction gets in, and the data itself is not locked.
    ASSERT_EQ(pc::DosOpen("NET.WK1", R, DosShare::DenyNone, h), DosError::None);
    char buf[32] = {};
    uint32_t done = 0;
    EXPECT_EQ(pc::DosRead(h, buf, sizeof buf, done), DosError::None);
    EXPECT_EQ(std::string(buf, done), "shared data");
    pc::DosClose(h);

    ASSERT_EQ(write(release[1], &c, 1), 1);
    EXPECT_EQ(WaitFor(other), 0);
    // The reservation ended with the other program's close.
    ASSERT_EQ(pc::DosOpen("NET.WK1", RW, DosShare::DenyWrite, h), DosError::None);

    // Now this program holds it: the other one is refused, and told why.
    const pid_t refused = Fork([] {
        DosHandle h2 = -1;
        const DosError e = pc::DosOpen("NET.WK1", RW, DosShare::DenyWrite, h2);
        return e == DosError::AccessDenied && pc::DosLastError() == DosError::SharingViolation ? 0 : 1;
    });
    EXPECT_EQ(WaitFor(refused), 0);
    pc::DosClose(h);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

}  // namespace
}  // namespace pc_test
