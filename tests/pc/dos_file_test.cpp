// DOS file services: handles, data transfer, names, attributes and find first / next.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <set>
#include <vector>

#include "pc/dos_fixture.h"
#include "pc/video.h"

namespace pc_test {
namespace {

using pc::DosAccess;
using pc::DosError;
using pc::DosHandle;
using pc::DosSeekFrom;
using pc::DosShare;

// Runs the DOS file calls on drive D:, a temporary host folder, and checks results from both
// sides: the error code a call returns, and the host file it leaves behind. Host-side helpers
// prepare or inspect files without going through the calls under test. Write and Read wrap a
// transfer so that a test compares one value in place of an error and a count. The find tests add
// a fixed tree in their SetUp, and Names turns a whole search into one ordered list to compare.
DosError Write(DosHandle h, const std::string& s) {
    uint32_t done = 0;
    DosError e = pc::DosWrite(h, s.data(), static_cast<uint32_t>(s.size()), done);
    // A write that reports success but moves fewer bytes than asked counts as a failure here, so
    // callers need not check the count.
    if (e == DosError::None && done != s.size()) return DosError::GeneralFailure;
    return e;
}

std::string Read(DosHandle h, uint32_t count) {
    std::string s(count, '\0');
    uint32_t done = 0;
    // The marker keeps a failed read apart from the empty string, which stands for a successful
    // read of zero bytes at the end of the file.
    if (pc::DosRead(h, s.data(), count, done) != DosError::None) return "<read failed>";
    s.resize(done);
    return s;
}

TEST_F(DosDriveTest, WriteSeekReadRoundTrip) {
    DosHandle h = -1;
    ASSERT_EQ(pc::DosCreate("DATA.BIN", 0, h), DosError::None);
    EXPECT_GE(h, 5);  // 0-4 are the standard devices
    ASSERT_EQ(Write(h, "hello, world"), DosError::None);
    uint32_t pos = 99;
    ASSERT_EQ(pc::DosSeek(h, 7, DosSeekFrom::Start, pos), DosError::None);
    EXPECT_EQ(pos, 7u);
    // Position 7 of the 12 bytes leaves five to read, so asking for 100 returns "world" and moves
    // the position to 12.
    EXPECT_EQ(Read(h, 100), "world");  // a short read at the end of the file
    EXPECT_EQ(Read(h, 10), "");
    // Offsets are signed: 12 - 5 gives 7 from the end, then 7 - 2 gives 5 from the current
    // position. Reading two bytes there moves on to 7, so the seek by -100 below would land at
    // -93.
    ASSERT_EQ(pc::DosSeek(h, -5, DosSeekFrom::End, pos), DosError::None);
    EXPECT_EQ(pos, 7u);
    ASSERT_EQ(pc::DosSeek(h, -2, DosSeekFrom::Current, pos), DosError::None);
    EXPECT_EQ(pos, 5u);
    EXPECT_EQ(Read(h, 2), ", ");
    // Positions before the start do not exist.
    EXPECT_EQ(pc::DosSeek(h, -100, DosSeekFrom::Current, pos), DosError::SeekError);
    EXPECT_EQ(pc::DosClose(h), DosError::None);
    EXPECT_EQ(ReadHost("DATA.BIN"), "hello, world");
}

TEST_F(DosDriveTest, WritingZeroBytesSetsTheEndOfFile) {
    DosHandle h = -1;
    ASSERT_EQ(pc::DosCreate("T.BIN", 0, h), DosError::None);
    ASSERT_EQ(Write(h, "0123456789"), DosError::None);
    uint32_t pos = 0;
    ASSERT_EQ(pc::DosSeek(h, 4, DosSeekFrom::Start, pos), DosError::None);
    // An empty string makes a write with count 0, which cuts or extends the file to the current
    // position. Here that is 4, so "456789" goes.
    ASSERT_EQ(Write(h, ""), DosError::None);
    EXPECT_EQ(ReadHost("T.BIN"), "0123");
    // Past the end it extends the file.
    ASSERT_EQ(pc::DosSeek(h, 6, DosSeekFrom::Start, pos), DosError::None);
    ASSERT_EQ(Write(h, ""), DosError::None);
    // The length 6 is needed because a string built from the literal alone would stop at the first
    // zero byte. The gap from 4 to 6 must read as zeros.
    EXPECT_EQ(ReadHost("T.BIN"), std::string("0123\0\0", 6));
    pc::DosClose(h);
}

TEST_F(DosDriveTest, AccessModesAreEnforcedPerHandle) {
    WriteHost("F.TXT", "abc");
    DosHandle r = -1, w = -1;
    ASSERT_EQ(pc::DosOpen("F.TXT", DosAccess::Read, DosShare::DenyNone, r), DosError::None);
    ASSERT_EQ(pc::DosOpen("F.TXT", DosAccess::Write, DosShare::DenyNone, w), DosError::None);
    // The nonzero start shows that a refused transfer sets the count to zero instead of leaving
    // the old value.
    uint32_t done = 7;
    char c = 'x';
    EXPECT_EQ(pc::DosWrite(r, &c, 1, done), DosError::AccessDenied);
    EXPECT_EQ(pc::DosRead(w, &c, 1, done), DosError::AccessDenied);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(Write(w, "X"), DosError::None);
    // The read handle was opened before the write and still sees it. Opening for writing alone
    // does not truncate, so only the first byte differs.
    EXPECT_EQ(Read(r, 3), "Xbc");
    pc::DosClose(r);
    pc::DosClose(w);
}

TEST_F(DosDriveTest, ClosedAndUnknownHandlesAreInvalid) {
    WriteHost("F.TXT", "abc");
    DosHandle h = -1;
    ASSERT_EQ(pc::DosOpen("F.TXT", DosAccess::Read, DosShare::DenyNone, h), DosError::None);
    ASSERT_EQ(pc::DosClose(h), DosError::None);
    uint32_t done = 0, pos = 0;
    char c;
    // Covers a number that was valid until its close, two that this test never received, and the
    // -1 used as the unset value. Closing twice is therefore an error too.
    for (DosHandle bad : {h, 99, 1000, -1}) {
        EXPECT_EQ(pc::DosRead(bad, &c, 1, done), DosError::InvalidHandle) << bad;
        EXPECT_EQ(pc::DosWrite(bad, &c, 1, done), DosError::InvalidHandle) << bad;
        EXPECT_EQ(pc::DosSeek(bad, 0, DosSeekFrom::Start, pos), DosError::InvalidHandle) << bad;
        EXPECT_EQ(pc::DosClose(bad), DosError::InvalidHandle) << bad;
    }
    EXPECT_EQ(pc::DosLastError(), DosError::InvalidHandle);
}

TEST_F(DosDriveTest, OpenReportsTheDosErrors) {
    WriteHost("READONLY.TXT", "r");
    chmod(Host("READONLY.TXT").c_str(), 0444);
    MakeHostDirectory("DIR");
    // A blocking open of a FIFO for reading waits until a writer appears, so the call has to
    // refuse it before it could wait.
    ASSERT_EQ(mkfifo(Host("PIPE").c_str(), 0666), 0);
    const struct {
        const char* path;
        DosAccess access;
        DosError error;
    } cases[] = {
        {"MISSING.TXT", DosAccess::Read, DosError::FileNotFound},
        {"NODIR\\FILE.TXT", DosAccess::Read, DosError::PathNotFound},
        {"DIR", DosAccess::Read, DosError::AccessDenied},
        {"READONLY.TXT", DosAccess::ReadWrite, DosError::AccessDenied},
        {"READONLY.TXT", DosAccess::Write, DosError::AccessDenied},
        {"READONLY.TXT", DosAccess::Read, DosError::None},
        {"PIPE", DosAccess::Read, DosError::AccessDenied},  // only plain files, and no hang
        {"*.TXT", DosAccess::Read, DosError::FileNotFound},
        {"X:\\FILE", DosAccess::Read, DosError::PathNotFound},
    };
    for (const auto& c : cases) {
        // Starts at -1 for each case so that the check below can tell that a failed open leaves
        // the caller's handle untouched.
        DosHandle h = -1;
        EXPECT_EQ(pc::DosOpen(c.path, c.access, DosShare::DenyNone, h), c.error) << c.path;
        if (c.error == DosError::None) {
            pc::DosClose(h);
        } else {
            EXPECT_EQ(pc::DosLastError(), c.error) << c.path;
            EXPECT_EQ(h, -1) << c.path;
        }
    }
    DosHandle h = -1;
    // DOS access codes run from 0 to 2. The file exists and opens for reading, so the error can
    // only come from the code itself.
    EXPECT_EQ(pc::DosOpen("READONLY.TXT", static_cast<DosAccess>(3), DosShare::DenyNone, h),
              DosError::InvalidAccessCode);
    // Each successful open above was closed, so a count other than zero would mean that a failed
    // open kept a handle.
    EXPECT_EQ(pc::DosOpenFileCount(), 0);
}

TEST_F(DosDriveTest, CreateTruncatesCreateNewRefusesExistingFiles) {
    WriteHost("OLD.TXT", "old contents");
    DosHandle h = -1;
    EXPECT_EQ(pc::DosCreateNew("OLD.TXT", 0, h), DosError::FileExists);
    // Plain create accepts the existing file and empties it at once; the host file is checked
    // while the handle is still open.
    ASSERT_EQ(pc::DosCreate("OLD.TXT", 0, h), DosError::None);
    EXPECT_EQ(ReadHost("OLD.TXT"), "");
    pc::DosClose(h);
    ASSERT_EQ(pc::DosCreateNew("NEW.TXT", 0, h), DosError::None);
    pc::DosClose(h);
    EXPECT_TRUE(HostExists("NEW.TXT"));

    MakeHostDirectory("DIR");
    EXPECT_EQ(pc::DosCreate("DIR", 0, h), DosError::AccessDenied);
    EXPECT_EQ(pc::DosCreate("NODIR\\X", 0, h), DosError::PathNotFound);
    // A wildcard in a name to create gives PathNotFound, while opening an existing file by a
    // wildcard gives FileNotFound.
    EXPECT_EQ(pc::DosCreate("A*.TXT", 0, h), DosError::PathNotFound);
    EXPECT_EQ(pc::DosCreate("VOL", pc::kAttrVolume, h), DosError::AccessDenied);
    // Done last because the earlier create needs the file writable; a read-only file must not be
    // truncated.
    chmod(Host("OLD.TXT").c_str(), 0444);
    EXPECT_EQ(pc::DosCreate("OLD.TXT", 0, h), DosError::AccessDenied);
}

TEST_F(DosDriveTest, ReadOnlyCreateStillWritesThroughItsHandle) {
    DosHandle h = -1;
    ASSERT_EQ(pc::DosCreate("RO.TXT", pc::kAttrReadOnly, h), DosError::None);
    // The read-only attribute binds later opens, not the handle that the create returned. The open
    // for writing at the end of this test is refused.
    EXPECT_EQ(Write(h, "kept"), DosError::None);
    pc::DosClose(h);
    EXPECT_EQ(ReadHost("RO.TXT"), "kept");
    uint8_t attributes = 0;
    ASSERT_EQ(pc::DosGetAttributes("RO.TXT", attributes), DosError::None);
    EXPECT_EQ(attributes & pc::kAttrReadOnly, pc::kAttrReadOnly);
    EXPECT_EQ(pc::DosOpen("RO.TXT", DosAccess::Write, DosShare::DenyNone, h), DosError::AccessDenied);
}

TEST_F(DosDriveTest, CreateUniqueMakesFreshNames) {
    MakeHostDirectory("TMP");
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        DosHandle h = -1;
        std::string full;
        ASSERT_EQ(pc::DosCreateUnique("D:\\TMP", 0, h, full), DosError::None);
        // rfind with position 0 can only match at the start, so this is a prefix test. The
        // returned name has a separator that the folder argument lacked.
        EXPECT_EQ(full.rfind("D:\\TMP\\", 0), 0u) << full;
        EXPECT_EQ(Write(h, "x"), DosError::None);
        pc::DosClose(h);
        names.insert(full);
    }
    EXPECT_EQ(names.size(), 3u);
    // The set proves that the names differ; counting host entries proves that each call made one
    // file and left nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("TMP")),
                            std::filesystem::directory_iterator()),
              3);
}

TEST_F(DosDriveTest, DeleteRemovesOnlyWritableFiles) {
    WriteHost("GONE.TXT", "x");
    WriteHost("RO.TXT", "x");
    chmod(Host("RO.TXT").c_str(), 0444);
    MakeHostDirectory("DIR");
    // The lower-case name removes the upper-case host file, so deleting it again must report
    // FileNotFound.
    EXPECT_EQ(pc::DosDelete("gone.txt"), DosError::None);
    EXPECT_FALSE(HostExists("GONE.TXT"));
    EXPECT_EQ(pc::DosDelete("GONE.TXT"), DosError::FileNotFound);
    EXPECT_EQ(pc::DosDelete("RO.TXT"), DosError::AccessDenied);
    EXPECT_TRUE(HostExists("RO.TXT"));
    EXPECT_EQ(pc::DosDelete("DIR"), DosError::AccessDenied);
    EXPECT_EQ(pc::DosDelete("NODIR\\X"), DosError::PathNotFound);
}

TEST_F(DosDriveTest, RenameKeepsToOneDriveAndNeverReplaces) {
    WriteHost("A.TXT", "a");
    WriteHost("B.TXT", "b");
    MakeHostDirectory("SUB");
    const std::string other = MakeTempFolder();
    // The second drive must exist, or the move to E: would fail for a missing path instead of for
    // crossing drives.
    ASSERT_EQ(pc::DosMapDrive('E', other), DosError::None);

    // POSIX rename would silently replace the target, so the existing name has to be detected
    // first. The refused renames come before the successful one because they need A.TXT in place.
    EXPECT_EQ(pc::DosRename("A.TXT", "B.TXT"), DosError::AccessDenied);
    EXPECT_EQ(ReadHost("B.TXT"), "b");
    EXPECT_EQ(pc::DosRename("A.TXT", "E:\\A.TXT"), DosError::NotSameDevice);
    EXPECT_EQ(pc::DosRename("MISSING", "C.TXT"), DosError::FileNotFound);
    EXPECT_EQ(pc::DosRename("A.TXT", "NODIR\\C.TXT"), DosError::PathNotFound);
    // The source is matched without regard to case, while the new name keeps the spelling given.
    // Moving between folders of one drive is allowed.
    EXPECT_EQ(pc::DosRename("a.txt", "SUB\\Moved.Bak"), DosError::None);
    EXPECT_FALSE(HostExists("A.TXT"));
    EXPECT_EQ(ReadHost("SUB/Moved.Bak"), "a");
}

TEST_F(DosDriveTest, AttributesFollowHostPermissions) {
    WriteHost("PLAIN.TXT", "x");
    WriteHost(".hidden", "x");
    MakeHostDirectory("DIR");
    const struct {
        const char* path;
        uint8_t attributes;
    } cases[] = {
        {"PLAIN.TXT", 0},
        {".HIDDEN", pc::kAttrHidden},  // dot names are the host's hidden files
        {"DIR", pc::kAttrDirectory},
        {"D:\\", pc::kAttrDirectory},
    };
    for (const auto& c : cases) {
        // Starting with all bits set shows that the call stores the whole byte, clearing bits that
        // do not apply.
        uint8_t a = 0xFF;
        EXPECT_EQ(pc::DosGetAttributes(c.path, a), DosError::None) << c.path;
        EXPECT_EQ(a, c.attributes) << c.path;
    }
    uint8_t a = 0;
    EXPECT_EQ(pc::DosGetAttributes("MISSING", a), DosError::FileNotFound);

    // Setting read-only removes every write bit; clearing it gives the owner write again.
    ASSERT_EQ(pc::DosSetAttributes("PLAIN.TXT", pc::kAttrReadOnly), DosError::None);
    struct stat st {};
    ASSERT_EQ(stat(Host("PLAIN.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    ASSERT_EQ(pc::DosGetAttributes("PLAIN.TXT", a), DosError::None);
    EXPECT_EQ(a, pc::kAttrReadOnly);
    // The new value lacks the read-only bit, and that absence is what restores write permission.
    ASSERT_EQ(pc::DosSetAttributes("PLAIN.TXT", pc::kAttrArchive), DosError::None);
    ASSERT_EQ(stat(Host("PLAIN.TXT").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    // The directory and volume bits cannot be set through this call, even on an entry that is
    // already a directory.
    EXPECT_EQ(pc::DosSetAttributes("PLAIN.TXT", pc::kAttrDirectory), DosError::AccessDenied);
    EXPECT_EQ(pc::DosSetAttributes("DIR", pc::kAttrVolume | pc::kAttrDirectory), DosError::AccessDenied);
}

TEST_F(DosDriveTest, HandlesRunOutAndAreReused) {
    WriteHost("F.TXT", "x");
    std::vector<DosHandle> handles;
    DosHandle h = -1;
    while (pc::DosOpen("F.TXT", DosAccess::Read, DosShare::DenyNone, h) == DosError::None) {
        handles.push_back(h);
        // Ends the loop if opens never run out.
        ASSERT_LT(handles.size(), 1000u);
    }
    EXPECT_EQ(pc::DosLastError(), DosError::TooManyOpenFiles);
    EXPECT_EQ(pc::DosOpenFileCount(), static_cast<int>(handles.size()));
    // Needs at least four successful opens. The table is full, so the closed handle is the only
    // free one and must be the number handed out next.
    const DosHandle freed = handles[3];
    pc::DosClose(freed);
    ASSERT_EQ(pc::DosOpen("F.TXT", DosAccess::Read, DosShare::DenyNone, h), DosError::None);
    EXPECT_EQ(h, freed);  // the lowest free handle
    pc::ResetMachine(pc::MachineConfig{});
    EXPECT_EQ(pc::DosOpenFileCount(), 0);
}

TEST_F(DosDriveTest, StandardOutputGoesToTheScreen) {
    // A cell holds the attribute in its high byte and the character in its low byte. The 'x' shows
    // that the character is replaced.
    pc::ScreenCell(0, 0) = 0x1E00 | 'x';
    uint32_t done = 0;
    // Handle 1 is standard output. "Hi" fills row 0, the carriage return goes to column 0, the
    // line feed to row 1, and "yo" leaves the cursor at column 2.
    ASSERT_EQ(pc::DosWrite(1, "Hi\r\nyo", 6, done), DosError::None);
    EXPECT_EQ(done, 6u);
    EXPECT_EQ(pc::ScreenCell(0, 0), 0x1E00 | 'H');  // the attribute stays
    EXPECT_EQ(pc::ScreenCell(0, 1) & 0xFF, 'i');
    EXPECT_EQ(pc::ScreenCell(1, 0) & 0xFF, 'y');
    EXPECT_EQ(pc::g_video.cursor_row, 1);
    EXPECT_EQ(pc::g_video.cursor_column, 2);
    char c;
    // Handle 0 is standard input; with no input waiting the read succeeds with zero bytes.
    EXPECT_EQ(pc::DosRead(0, &c, 1, done), DosError::None);
    EXPECT_EQ(done, 0u);
}

// ---- Find first / next ---------------------------------------------------------------------

class DosFindTest : public DosDriveTest {
protected:
    void SetUp() override {
        // Must come first: it sets root_, from which the host helpers below build their paths.
        DosDriveTest::SetUp();
        WriteHost("top.wk1", "1");
        WriteHost("work/b.wk1", "22");
        WriteHost("work/A.WK1", "1");
        WriteHost("work/notes.txt", "333");
        WriteHost("work/readonly.wk1", "1");
        chmod(Host("work/readonly.wk1").c_str(), 0444);
        WriteHost("work/.secret", "1");
        MakeHostDirectory("work/Sub");
        // A directory with an extension, so "*." has to leave it out while still finding "Sub".
        MakeHostDirectory("work/old.dir");
        // The name fits "*.WK1", so its absence from the expected lists shows that entries other
        // than files and directories are skipped.
        ASSERT_EQ(mkfifo(Host("work/pipe.wk1").c_str(), 0666), 0);
    }

    // Every name a search finds, in order; the error that ended it.
    static std::vector<std::string> Names(const char* pattern, uint8_t attributes, DosError* first = nullptr) {
        std::vector<std::string> names;
        // Holds the state of the search as well as the current entry, so the same object goes to
        // each following call.
        pc::DosFindData f;
        DosError e = pc::DosFindFirst(pattern, attributes, f);
        // Receives the result of the first call only: None if anything matched, even though the
        // search later ends with an error.
        if (first != nullptr) *first = e;
        while (e == DosError::None) {
            names.push_back(f.name);
            e = pc::DosFindNext(f);
        }
        return names;
    }
};

TEST_F(DosFindTest, PatternsAndAttributeFilters) {
    using V = std::vector<std::string>;
    // An attribute widens a search: asking for directories or hidden files still lists normal
    // files. Names compare in order without regard to case, so "readonly.wk1" comes before "Sub",
    // which plain byte order would reverse.
    const struct {
        const char* pattern;
        uint8_t attributes;
        V names;
    } cases[] = {
        // Normal and read-only files always; no directories, hidden files or dot entries.
        {"WORK\\*.*", 0, V{"A.WK1", "b.wk1", "notes.txt", "readonly.wk1"}},
        {"work\\*.WK1", pc::kAttrReadOnly, V{"A.WK1", "b.wk1", "readonly.wk1"}},
        {"WORK\\?.WK1", 0, V{"A.WK1", "b.wk1"}},
        // Directories when asked, with "." and ".." first in a directory below the root.
        {"WORK\\*.*", pc::kAttrDirectory, V{".", "..", "A.WK1", "b.wk1", "notes.txt", "old.dir", "readonly.wk1", "Sub"}},
        {"WORK\\*.", pc::kAttrDirectory, V{".", "..", "Sub"}},
        {"WORK\\*.*", pc::kAttrHidden, V{".secret", "A.WK1", "b.wk1", "notes.txt", "readonly.wk1"}},
        {"WORK\\SUB", pc::kAttrDirectory, V{"Sub"}},
        {"WORK\\SUB", 0, V{}},
        // The root has no dot entries.
        {"D:\\*.*", pc::kAttrDirectory, V{"top.wk1", "work"}},
        {"*.WK1", 0, V{"top.wk1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(c.pattern, c.attributes), c.names) << c.pattern << " / " << int(c.attributes);
}

TEST_F(DosFindTest, ErrorsOfASearch) {
    DosError first = DosError::None;
    EXPECT_TRUE(Names("WORK\\*.XYZ", 0, &first).empty());
    EXPECT_EQ(first, DosError::FileNotFound);
    EXPECT_TRUE(Names("NODIR\\*.*", 0, &first).empty());
    EXPECT_EQ(first, DosError::PathNotFound);
    EXPECT_TRUE(Names("WORK\\*.*", pc::kAttrVolume, &first).empty());  // no volume labels
    EXPECT_EQ(first, DosError::FileNotFound);

    pc::DosFindData f;
    // A full name is a pattern with one match. Once the search is over, further calls keep
    // returning NoMoreFiles.
    ASSERT_EQ(pc::DosFindFirst("WORK\\NOTES.TXT", 0, f), DosError::None);
    EXPECT_EQ(pc::DosFindNext(f), DosError::NoMoreFiles);
    EXPECT_EQ(pc::DosFindNext(f), DosError::NoMoreFiles);
    EXPECT_EQ(pc::DosLastError(), DosError::NoMoreFiles);
}

TEST_F(DosFindTest, EntriesCarrySizeAttributesDateAndTime) {
    std::tm tm{};
    tm.tm_year = 1995 - 1900;
    tm.tm_mon = 5;  // June
    tm.tm_mday = 15;
    tm.tm_hour = 12;
    tm.tm_min = 34;
    tm.tm_sec = 56;
    // Lets mktime decide whether summer time applies, so the fields are taken as local time, which
    // is what the entry must show.
    tm.tm_isdst = -1;
    const time_t when = mktime(&tm);
    utimbuf times{when, when};
    ASSERT_EQ(utime(Host("work/notes.txt").c_str(), &times), 0);

    pc::DosFindData f;
    ASSERT_EQ(pc::DosFindFirst("D:\\WORK\\NOTES.TXT", 0, f), DosError::None);
    EXPECT_EQ(f.name, "notes.txt");
    EXPECT_EQ(f.size, 3u);
    EXPECT_EQ(f.attributes, 0);
    // The date packs years since 1980 from bit 9, the month from 1 in bits 5 to 8 and the day
    // below: 7680 + 192 + 15 = 7887.
    EXPECT_EQ(f.date, (1995 - 1980) << 9 | 6 << 5 | 15);
    // Hours start at bit 11, minutes at bit 5, and seconds are kept in steps of two: 24576 + 1088
    // + 28 = 25692.
    EXPECT_EQ(f.time, 12 << 11 | 34 << 5 | 56 / 2);
    // The folder is in full upper-case DOS form, while the entry's name keeps the host spelling.
    EXPECT_EQ(f.directory, "D:\\WORK");

    // The filter is 0, yet the entry still reports its read-only bit.
    ASSERT_EQ(pc::DosFindFirst("WORK\\READONLY.WK1", 0, f), DosError::None);
    EXPECT_EQ(f.attributes, pc::kAttrReadOnly);
    ASSERT_EQ(pc::DosFindFirst("WORK\\SUB", pc::kAttrDirectory, f), DosError::None);
    EXPECT_EQ(f.attributes, pc::kAttrDirectory);
}

}  // namespace
}  // namespace pc_test
