// Start-up: the command line, locating the application through the trailer, the header
// checks, the separate application file, the data file name, and the way out.
#include <unistd.h>

#include <climits>

#include "core/key_state.h"
#include "core/notices.h"
#include "pc/dos_file.h"
#include "screen/video.h"
#include "startup/reset_all.h"
#include "startup/command_line.h"
#include "core/message_line.h"
#include "startup_fixture.h"

namespace startup_test {
namespace {

// SHEETRUN is the name the reset application record gives, so this text fits the tests that leave
// the record alone. A test that calls Standalone sees that name instead and no ProgramName.
constexpr char kUsage[] = "Correct Syntax is: SHEETRUN ProgramName [DataFileName]";

using StartupTest = StartupFixture;

// The bell count shows which keys are refused: one bell comes with the message, then one for x and
// one for the down arrow, which makes 3. The attribute is read at columns 0 and 79 because Row
// gives only the text and would not show whether the colour reaches the right edge.
TEST_F(StartupTest, NoArgumentShowsTheUsageUntilAcknowledged) {
    Start({});
    EXPECT_EQ(h_.Row(0), kUsage);
    EXPECT_EQ(h_.Attribute(0, 0), 0xCF);
    EXPECT_EQ(h_.Attribute(0, 79), 0xCF) << "padded to the width";
    EXPECT_EQ(h_.BellCount(), 1);
    h_.Keys("x{DOWN}");
    EXPECT_FALSE(h_.Ended()) << "only Enter or Esc acknowledge";
    EXPECT_EQ(h_.BellCount(), 3);
    h_.Keys("~");
    ASSERT_TRUE(h_.Ended());
    EXPECT_EQ(h_.ExitCode(), 0);
}

// Two messages follow one another here, so two acknowledgements are needed: Esc leaves the file
// message and Enter leaves the usage. The cases also fix how a name is completed: it is put in
// capitals, gets .OVR only when it has no extension, and keeps the drive or path as typed without
// adding a directory.
TEST_F(StartupTest, MissingProgramNameFileIsNamedThenTheUsage) {
    struct Case {
        const char* argument;
        const char* shown;
    };
    const Case cases[] = {
        {"NOFILE", "File not found: NOFILE.OVR"},
        {"nofile", "File not found: NOFILE.OVR"},
        {"D:\\NOFILE.APP", "File not found: D:\\NOFILE.APP"},
        {"D:NOFILE", "File not found: D:NOFILE.OVR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        Start({c.argument});
        EXPECT_EQ(h_.Row(0), c.shown);
        h_.Keys("{ESC}");
        EXPECT_EQ(h_.Row(0), kUsage);
        h_.Keys("~");
        EXPECT_TRUE(h_.Ended());
        EXPECT_EQ(h_.ExitCode(), 0);
    }
}

TEST_F(StartupTest, ArgumentsFailingTheNameCheckShowTheUsage) {
    // A valid program file has to be there, since the last two cases name it correctly and must
    // fail on the data file argument alone. For the single arguments the usage comes at once, not
    // after a "File not found" message, so the name check comes before the search for the file.
    Write("APP.OVR", Build({}));
    const std::vector<std::vector<std::string>> cases = {
        {"D:\\" + std::string(64, 'A')},         // 67 characters
        {"D:\\APP:X"},                           // a colon inside the name
        {"D:\\NODIR\\APP"},                      // no such directory
        {"D:\\A|B"},                             // not a name character
        {"Q:\\APP"},                             // no such drive
        {"D:\\APP", "D:\\NODIR\\DATA"},          // the data file's directory is missing
        {"D:\\APP", "D:\\\xC3\xA9\xE2\x82\xAC"}, // no place in the code page
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        Start(args);
        EXPECT_EQ(h_.Row(0), kUsage);
        h_.Keys("~");
        EXPECT_TRUE(h_.Ended());
    }
}

TEST_F(StartupTest, WrongSignatureIsAnImproperVersion) {
    // Besides zero, the values are the right signature with its lowest bit changed, with its top
    // byte changed, and with its four bytes in reverse order. A check that compared only some of
    // the bytes, or read them in the wrong order, would let one of them through.
    const uint32_t signatures[] = {0, 0x1DEBED66, 0x1EEBED67, 0x67EDEB1D};
    for (const uint32_t signature : signatures) {
        SCOPED_TRACE(signature);
        ProgramFileParts parts;
        parts.signature = signature;
        Write("APP.OVR", Build(parts));
        Start({"D:\\APP"});
        EXPECT_EQ(h_.Row(0), "Found Improper Version of D:\\APP.OVR");
        h_.Keys("~");
        EXPECT_TRUE(h_.Ended());
    }
}

TEST_F(StartupTest, FileTooShortForATrailer) {
    // These four bytes are the right signature, low byte first, as Append32 writes it. The file
    // still holds only half of the 8-byte trailer, so the answer is an unexpected end and not an
    // improper version.
    Write("APP.OVR", Bytes{0x67, 0xED, 0xEB, 0x1D});
    Start({"D:\\APP"});
    EXPECT_EQ(h_.Row(0), "Unexpected end of file: D:\\APP.OVR");
    h_.Keys("~");
    EXPECT_TRUE(h_.Ended());
}

// The trailer is 8 bytes but its length counts one byte more than header and body, so the start is
// size - length - 7. With prefix 5000 and body 3 the file has 5000 + 28 + 3 + 8 = 5039 bytes and
// the length is 32, so the block starts at 5039 - 32 - 7 = 5000.
TEST_F(StartupTest, BlockStartsTrailerLengthPlusSevenBeforeTheEnd) {
    struct Case {
        size_t prefix;
        size_t body;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {0, 1}, {37, 100}, {5000, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.prefix << " + " << c.body);
        ProgramFileParts parts;
        parts.prefix.assign(c.prefix, 0xFF);
        parts.body.assign(c.body, 0xFF);
        // Seven different values, so that a header read at a shifted position or in another field
        // order shows up in the first and last fields checked below. The first must not be 0,
        // because a zero settings offset sends start-up to a separate application file and
        // resource_switch would be false.
        parts.header = {11, 22, 33, 44, 55, 66, 77};
        const Bytes file = Build(parts);
        const uint32_t length = static_cast<uint32_t>(28 + c.body + 1);
        Write("APP.OVR", file);
        Start({"D:\\APP"});
        EXPECT_EQ(h_.Row(0), kReadyLine1) << "no message: the command loop waits";
        EXPECT_EQ(startup::g_program_file.block_start, file.size() - length - 7);
        EXPECT_EQ(startup::g_program_file.block_start, c.prefix);
        const files::AppFileHeader& hd = startup::g_program_file.header;
        EXPECT_EQ(hd.settings_offset, 11u);
        EXPECT_EQ(hd.function_offset, 77u);
        EXPECT_TRUE(startup::g_program_file.resource_switch);
    }
}

TEST_F(StartupTest, TrailerLengthBeyondTheFileIsASeekError) {
    ProgramFileParts parts;
    // The file has only 28 + 8 = 36 bytes, so 36 - 1000 - 7 gives a start far before its
    // beginning. The signature is right, which means that the length alone causes the error.
    parts.length = 1000;
    Write("APP.OVR", Build(parts));
    Start({"D:\\APP"});
    EXPECT_EQ(h_.Row(0), "File seek error: D:\\APP.OVR");
    h_.Keys("~");
    EXPECT_TRUE(h_.Ended());
}

TEST_F(StartupTest, HeaderCutShortEndsTheProgram) {
    // The file has 36 bytes, so the start comes out as 36 - 10 - 7 = 19. That position exists and
    // the seek works, but the 28-byte header then runs past the end, which gives a different
    // message from the seek error.
    ProgramFileParts parts;
    parts.length = 10;  // the block would start 17 bytes before the end: no room for a header
    Write("APP.OVR", Build(parts));
    Start({"D:\\APP"});
    EXPECT_EQ(h_.Row(0), "Unexpected end of file: D:\\APP.OVR");
    h_.Keys("~");
    EXPECT_TRUE(h_.Ended());
    EXPECT_EQ(h_.ExitCode(), 0);
}

// The limit itself is allowed and one more is refused. 0xFFFFFFFF would be -1 as a signed 32-bit
// number, so that case catches a signed comparison. The offsets point far outside these small
// files, which does no harm because the fixture's loaders read no sections.
TEST_F(StartupTest, SectionOffsetsUpToOneBillion) {
    struct Case {
        const char* what;
        int field;
        uint32_t value;
        bool valid;
    };
    const Case cases[] = {
        {"settings at the limit", 0, 1'000'000'000, true},
        {"settings past it", 0, 1'000'000'001, false},
        {"code past it", 3, 1'000'000'001, false},
        {"title past it", 4, 1'000'000'001, false},
        {"state at the limit", 5, 1'000'000'000, true},
        {"state past it", 5, 1'000'000'001, false},
        {"state far past it", 5, 0xFFFFFFFF, false},
        {"menu is not checked", 1, 0xFFFFFFFF, true},
        {"function is not checked", 6, 0xFFFFFFFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFileParts parts;
        // The field number is the position in the header: 0 settings, 1 menu, 3 code, 4 title, 5
        // state, 6 function. The other fields keep their valid defaults, so a refusal can come
        // only from the one changed.
        parts.header[c.field] = c.value;
        Write("APP.OVR", Build(parts));
        Start({"D:\\APP"});
        if (c.valid) {
            EXPECT_EQ(h_.Row(0), kReadyLine1);
            EXPECT_FALSE(h_.Ended());
        } else {
            EXPECT_EQ(h_.Row(0), "Not a valid input file");
            h_.Keys("~");
            EXPECT_TRUE(h_.Ended());
        }
    }
}

// A settings offset of 0 in the block tells start-up to look for a separate file, and the menu
// offset then points to the record with its name. The file is first looked for under the recorded
// name. If it is not there, the directories of PATH are tried with the last part of the name, so
// X:\OLD\SEP.OVR is found as D:\LIB\SEP.OVR.
TEST_F(StartupTest, SeparateApplicationFileSuppliesTheFirstThreeFields) {
    struct Case {
        const char* what;
        const char* recorded;  // the name in the block
        const char* file;      // where it is on D:
        std::string path;      // the program's PATH
    };
    const Case cases[] = {
        {"found as named", "D:\\SEP.OVR", "SEP.OVR", ""},
        {"found along PATH", "SEP.OVR", "LIB/SEP.OVR", "C:\\NOWHERE;D:\\LIB"},
        {"PATH by the file name only", "X:\\OLD\\SEP.OVR", "LIB/SEP.OVR", "D:\\LIB;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(folder_ / "LIB");
        Write(c.file, SeparateFile(0x1234, 0x5678, 0x9ABC));
        path_ = c.path;
        ProgramFileParts parts;
        // The menu offset is 28 because the body follows the 28-byte header directly, and the body
        // here is the name record. Any change in the header's size has to be carried over to this
        // number.
        parts.header = {0, 28, 0, 100, 200, 300, 400};
        parts.body = NameRecord(c.recorded);
        Write("APP.OVR", Build(parts));
        Start({"D:\\APP"});
        EXPECT_EQ(h_.Row(0), kReadyLine1);
        const startup::ProgramFile& f = startup::g_program_file;
        EXPECT_FALSE(f.resource_switch);
        EXPECT_GE(f.separate_handle, 0);
        EXPECT_EQ(f.header.settings_offset, 0x1234u);
        EXPECT_EQ(f.header.menu_offset, 0x5678u);
        EXPECT_EQ(f.header.menu_access_offset, 0x9ABCu);
        EXPECT_EQ(f.header.code_offset, 100u) << "the rest stays the program file's";
        // The source made for the loaders must take its resources from the separate file. The base
        // is 0 because offsets there count from the start of that file, not from a block inside
        // it.
        const files::ApplicationSource source = startup::ApplicationSourceOf();
        EXPECT_EQ(source.resource_file, f.separate_handle);
        EXPECT_EQ(source.resource_base, 0u);
        // The program still holds the separate file open, so it is ended before the files are
        // removed. They are removed so that a copy from one case cannot be found in the next,
        // where the search is meant to take another way.
        h_.Finish();
        std::filesystem::remove_all(folder_ / "LIB");
        std::filesystem::remove(folder_ / "SEP.OVR");
    }
}

// The file named in the message tells where the fault lies: a missing or wrong separate file is
// named itself, while a bad name record or a missing menu offset is blamed on the program file. In
// the last case SEP.OVR is good and its record is still at 28, so only the zero offset can cause
// the refusal.
TEST_F(StartupTest, SeparateApplicationFileFailures) {
    struct Case {
        const char* what;
        Bytes name_record;
        std::optional<Bytes> separate;  // D:\SEP.OVR
        uint32_t menu_offset;
        const char* shown;
    };
    const Case cases[] = {
        {"missing", NameRecord("D:\\SEP.OVR"), std::nullopt, 28, "File not found: D:\\SEP.OVR"},
        {"wrong ending", NameRecord("D:\\SEP.OVR"), SeparateFile(1, 2, 3, false), 28,
         "Found Improper Version of D:\\SEP.OVR"},
        {"first word zero", NameRecord("D:\\SEP.OVR"), SeparateFile(0, 2, 3), 28,
         "Found Improper Version of D:\\SEP.OVR"},
        {"name of 66 characters", NameRecord(std::string(66, 'N')), std::nullopt, 28,
         "Not a valid input file: D:\\APP.OVR"},
        {"no menu offset", NameRecord("D:\\SEP.OVR"), SeparateFile(1, 2, 3), 0, "Not a valid input file: D:\\APP.OVR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so a SEP.OVR written by an earlier case is taken away first.
        // Cases without a separate file then really run without one.
        std::filesystem::remove(folder_ / "SEP.OVR");
        if (c.separate) Write("SEP.OVR", *c.separate);
        ProgramFileParts parts;
        parts.header = {0, c.menu_offset, 0, 100, 200, 300, 400};
        parts.body = c.name_record;
        Write("APP.OVR", Build(parts));
        Start({"D:\\APP"});
        EXPECT_EQ(h_.Row(0), c.shown);
        h_.Keys("~");
        EXPECT_TRUE(h_.Ended());
        EXPECT_EQ(pc::DosOpenFileCount(), 0) << "nothing is left open";
    }
}

// The separate file's settings offset replaces the program file's: the same limit holds.
TEST_F(StartupTest, SeparateFileSettingsOffsetUpToOneBillion) {
    // The program file's own settings offset is 0 here and would pass the check. A refusal of
    // 1,000,000,001 therefore shows that the limit is applied after the separate file's value has
    // been put in its place.
    for (const uint32_t settings : {1'000'000'000u, 1'000'000'001u}) {
        SCOPED_TRACE(settings);
        Write("SEP.OVR", SeparateFile(settings, 2, 3));
        ProgramFileParts parts;
        parts.header = {0, 28, 0, 100, 200, 300, 400};
        parts.body = NameRecord("D:\\SEP.OVR");
        Write("APP.OVR", Build(parts));
        Start({"D:\\APP"});
        // At the limit the program stays in the command loop and has to be ended by Finish. The
        // refused run ends by itself once its message is acknowledged.
        if (settings == 1'000'000'000u) {
            EXPECT_EQ(h_.Row(0), kReadyLine1);
            h_.Finish();
            continue;
        }
        EXPECT_EQ(h_.Row(0), "Not a valid input file");
        h_.Keys("~");
        EXPECT_TRUE(h_.Ended());
        EXPECT_EQ(pc::DosOpenFileCount(), 0) << "nothing is left open";
    }
}

// The name is typed in small letters without an extension, so the recorded path also shows that it
// was completed and put in capitals. No bell up to READY means that start-up gave no message.
TEST_F(StartupTest, ValidBlockReachesTheCommandLoop) {
    Write("APP.OVR", Build({}));
    Start({"d:\\app"});
    EXPECT_EQ(h_.Row(0), kReadyLine1);
    EXPECT_EQ(h_.BellCount(), 0);
    EXPECT_FALSE(h_.Ended());
    EXPECT_EQ(startup::g_program_file.path, "D:\\APP.OVR");
    EXPECT_EQ(startup::g_program_file.open_mode, startup::kClosed)
        << "closed after loading: the settings keep /File Save from rewriting the application";
    h_.Keys("{F10}");
    EXPECT_EQ(h_.BellCount(), 1) << "a key without a handler sounds the bell once";
    h_.Keys("x");
    EXPECT_EQ(h_.BellCount(), 1);
    h_.Finish();
    EXPECT_EQ(h_.ExitCode(), 0);
}

// A loader that stops start-up (a block whose sections are cut off) says why, and after the
// acknowledgement the program ends in order.
TEST_F(StartupTest, ALoaderThatStopsEndsStartUpInOrder) {
    // The data file goes to a directory other than the start directory, so the check at the end
    // can tell a real return from never having left.
    std::filesystem::create_directories(folder_ / "DATA");
    // The default block is a header and nothing else, while its section offsets start at 28, the
    // very end of the block. A loader that really reads a section therefore meets the end of the
    // file.
    Write("APP.OVR", Build({}));
    struct Case {
        startup::ApplicationLoaders loaders;
        const char* shown;
    };
    // Each case puts one real loader among the empty ones, so it is known which of them stopped
    // start-up. Both give the same text, and so the trace line does not tell the two cases apart.
    const Case cases[] = {
        {{ui::LoadResources, LoadEmptySections, LoadEmptyDataFile}, "Unexpected end of file: D:\\APP.OVR"},
        {{LoadNoResources, files::LoadApplicationSections, LoadEmptyDataFile},
         "Unexpected end of file: D:\\APP.OVR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The loaders must be set before Start, because the program uses them while starting.
        // TearDown puts the normal ones back.
        startup::g_loaders = c.loaders;
        Start({"D:\\APP", "D:\\DATA\\MINE"});
        EXPECT_EQ(h_.Row(0), c.shown);
        EXPECT_EQ(h_.BellCount(), 1);
        EXPECT_FALSE(h_.Ended()) << "waits for the acknowledgement";
        h_.Keys("~");
        ASSERT_TRUE(h_.Ended());
        EXPECT_EQ(h_.ExitCode(), 0);
        EXPECT_EQ(pc::DosOpenFileCount(), 0) << "the program file is closed";
        EXPECT_FALSE(static_cast<bool>(pc::g_vectors.ctrl_break));
        std::string dir;
        ASSERT_EQ(pc::DosGetCurrentDirectory(0, dir), pc::DosError::None);
        // Drives count from 0 for A, so 3 gives D. The directory comes without drive and leading
        // backslash, which are added here to match the form of StartDirectory.
        EXPECT_EQ(std::string(1, static_cast<char>('A' + pc::DosGetCurrentDrive())) + ":\\" + dir,
                  startup::StartDirectory())
            << "back in the start directory";
    }
}

// Without a second argument the data file takes the program file's place and name with .WK1 as the
// extension. A given extension such as .DAT is kept, and a bare name is completed from the start
// directory, not from the program file's directory. The directory of the data file then becomes
// the current one.
TEST_F(StartupTest, DataFileNameIsCompletedAndItsDirectoryMadeCurrent) {
    std::filesystem::create_directories(folder_ / "DATA");
    Write("APP.OVR", Build({}));
    struct Case {
        std::vector<std::string> args;
        std::string data_file;  // "~" stands for the start directory
        std::string current;    // drive and directory while the program runs
    };
    const Case cases[] = {
        {{"D:\\APP"}, "D:\\APP.WK1", "D:\\"},
        {{"D:\\APP.OVR", "D:\\DATA\\MINE"}, "D:\\DATA\\MINE.WK1", "D:\\DATA"},
        {{"D:\\APP", "D:\\DATA\\MINE.DAT"}, "D:\\DATA\\MINE.DAT", "D:\\DATA"},
        {{"D:\\APP", "mine"}, "~\\MINE.WK1", "~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data_file);
        Start(c.args);
        ASSERT_FALSE(h_.Ended());
        // The start directory is read while the program runs and kept, because the last check
        // compares it with the current directory after the program has ended.
        const std::string start = startup::StartDirectory();
        // Puts the start directory in place of a leading "~": with D:\START, "~\MINE.WK1" becomes
        // D:\START\MINE.WK1. This works only while the start directory is not a root, whose own
        // backslash would be doubled.
        const auto expand = [&](std::string s) { return s[0] == '~' ? start + s.substr(1) : s; };
        EXPECT_EQ(startup::g_paths.data_file, expand(c.data_file));
        std::string dir;
        ASSERT_EQ(pc::DosGetCurrentDirectory(0, dir), pc::DosError::None);
        const std::string current = std::string(1, static_cast<char>('A' + pc::DosGetCurrentDrive())) + ":\\" + dir;
        EXPECT_EQ(current, expand(c.current));
        h_.Finish();
        // The exit handler went back to the start directory.
        ASSERT_EQ(pc::DosGetCurrentDirectory(0, dir), pc::DosError::None);
        EXPECT_EQ(std::string(1, static_cast<char>('A' + pc::DosGetCurrentDrive())) + ":\\" + dir, start);
    }
}

// In the standalone form the program's name comes from the application record, gets .EXE and is
// looked for along PATH, so no argument names it. Its default data file belongs to the start
// directory, not to D:\BIN where the program lies.
TEST_F(StartupTest, StandaloneProgramIsFoundAlongPath) {
    Standalone("BUDGET");
    std::filesystem::create_directories(folder_ / "BIN");
    Write("BIN/BUDGET.EXE", Build({}));
    path_ = "D:\\BIN";
    Start({});
    EXPECT_EQ(h_.Row(0), kReadyLine1);
    EXPECT_EQ(startup::g_program_file.path, "D:\\BIN\\BUDGET.EXE");
    EXPECT_EQ(startup::g_paths.data_file, startup::StartDirectory() + "\\BUDGET.WK1");
    h_.Finish();

    Start({"D:\\MINE"});
    EXPECT_EQ(startup::g_paths.data_file, "D:\\MINE.WK1") << "the first argument is the data file";
}

TEST_F(StartupTest, StandaloneFallsBackToTheRunningProgram) {
    Standalone("NOSUCH");
    char host[PATH_MAX];
    // readlink does not end the text with a zero, so one byte of the buffer is kept back for the
    // one set below.
    const ssize_t n = readlink("/proc/self/exe", host, sizeof host - 1);
    ASSERT_GT(n, 0);
    host[n] = '\0';
    Start({});
    // Wherever this test binary lies, the program names it in DOS form.
    const std::string dos = startup::g_program_file.path;
    // The DOS name is turned back into a host path, and both sides are made canonical, so that
    // links in the path and a drive made for a deep folder do not matter to the comparison.
    std::string back;
    ASSERT_EQ(pc::DosHostPath(dos, back), pc::DosError::None) << dos;
    EXPECT_EQ(std::filesystem::canonical(back), std::filesystem::canonical(host));
    // It carries no block; the message keeps the file's own name, however deep its folder.
    const std::string row = h_.Row(0);
    EXPECT_EQ(row, core::FitNameToLine("Found Improper Version of ", dos, 80));
    // This rests on the name of the test binary: it must be test_startup in any mix of capitals,
    // and renaming it breaks the check.
    EXPECT_TRUE(row.ends_with("\\TEST_STARTUP")) << row;
}

// A host folder below D: whose DOS form has `length` characters, for the depth tables.
std::string FolderOfLength(size_t length) {
    // Joins names of at most 11 characters with slashes until the total is exact: 50 becomes 11 +
    // 11 + 11 + 11 + 2 and four slashes, and 0 gives an empty string. If one character would be
    // left over, there would be room for a slash but no name after it, so the part is made
    // shorter: 12 becomes 10, a slash and 1.
    std::string folder;
    while (folder.size() < length) {
        const size_t left = length - folder.size() - (folder.empty() ? 0 : 1);
        size_t part = std::min<size_t>(left, 11);
        if (left - part == 1) --part;  // no empty name at the end
        if (!folder.empty()) folder += '/';
        folder += std::string(part, 'f');
    }
    return folder;
}
std::string DosForm(std::string host) {
    // One character replaces another, so the length stays the same and depths counted on the host
    // form hold for the DOS form too. The cast is needed because toupper is undefined for negative
    // char values.
    for (char& c : host) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return host;
}

TEST_F(StartupTest, StartDirectoryAtEveryDepth) {
    struct Case {
        size_t depth;         // characters of the start folder's DOS form below D:\ (0: D:\ itself)
        std::string start;    // the start directory; the deepest get a drive of their own
        std::string data;     // "mine" completed
        std::string budget;   // the standalone form's own data file
    };
    const std::string d50 = "D:\\" + DosForm(FolderOfLength(50));
    const Case cases[] = {
        {0, "D:\\", "D:\\MINE.WK1", "D:\\BUDGET.WK1"},
        {1, "D:\\F", "D:\\F\\MINE.WK1", "D:\\F\\BUDGET.WK1"},
        {50, d50, d50 + "\\MINE.WK1", d50 + "\\BUDGET.WK1"},  // the deepest that leaves room for a name
        {51, "Z:\\", "Z:\\MINE.WK1", "Z:\\BUDGET.WK1"},
        {63, "Z:\\", "Z:\\MINE.WK1", "Z:\\BUDGET.WK1"},
        {64, "Z:\\", "Z:\\MINE.WK1", "Z:\\BUDGET.WK1"},
        {200, "Z:\\", "Z:\\MINE.WK1", "Z:\\BUDGET.WK1"},
    };
    std::filesystem::create_directories(folder_ / "BIN");
    Write("APP.OVR", Build({}));
    Write("BIN/BUDGET.EXE", Build({}));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth);
        // Config reads the start folder and PATH when Start is called, so both have to be set
        // before it.
        start_folder_ = folder_ / FolderOfLength(c.depth);
        std::filesystem::create_directories(start_folder_);
        ASSERT_EQ(DosForm(FolderOfLength(c.depth)).size(), c.depth);

        // The round before left the record in the standalone form with the name BUDGET. Without
        // this reset, D:\APP would be taken as the data file.
        startup::ResetApplicationRecord();
        path_.clear();
        Start({"D:\\APP", "mine"});
        ASSERT_FALSE(h_.Ended()) << h_.Row(0);
        EXPECT_EQ(startup::StartDirectory(), c.start);
        EXPECT_EQ(startup::g_paths.data_file, c.data);
        h_.Finish();

        Standalone("BUDGET");
        path_ = "D:\\BIN";
        Start({});
        ASSERT_FALSE(h_.Ended()) << h_.Row(0);
        EXPECT_EQ(startup::g_paths.data_file, c.budget);
        h_.Finish();
    }
}

// At depth 56 the name has 3 + 56 + 7 = 66 characters and still fits. At 57 it would have 67, so
// the folder gets drive Z: for itself. The file "budget" is not created, since only its name is
// converted.
TEST_F(StartupTest, ProgramFileNamesAtEveryDepth) {
    struct Case {
        size_t depth;           // characters of the folder's DOS form below D:\ (0: D:\ itself)
        bool own_drive;         // the DOS name would pass 66 characters
    };
    const Case cases[] = {{0, false}, {20, false}, {56, false}, {57, true}, {80, true}, {200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth);
        const std::filesystem::path folder = folder_ / FolderOfLength(c.depth);
        std::filesystem::create_directories(folder);
        Start({"D:\\APP"});  // any start: only the namespace matters here
        const std::string dos = startup::ProgramFileInDos((folder / "budget").string());
        if (c.own_drive) {
            EXPECT_EQ(dos, "Z:\\BUDGET");
            // Drive 25 is Z, counted from 0 for A. The root is compared with the canonical folder
            // because the temporary directory may be reached through a link.
            EXPECT_EQ(pc::DosDriveRoot(25), std::filesystem::canonical(folder).string());
        } else {
            EXPECT_EQ(dos, "D:\\" + DosForm(FolderOfLength(c.depth)) + (c.depth > 0 ? "\\BUDGET" : "BUDGET"));
            EXPECT_EQ(dos.size(), 3 + c.depth + (c.depth > 0 ? 7 : 6));
        }
        h_.Finish();
    }
}

// The words before the name take 26 characters. At depth 43 the name has 3 + 43 + 8 = 54, which
// fills the line of 80 exactly; at 44 it is one too long and is shortened with "...". The drive at
// the front and the file name at the end must survive that.
TEST_F(StartupTest, NamedMessagesKeepTheFileNameAtEveryDepth) {
    ProgramFileParts parts;
    parts.signature = 0;  // an improper version wherever it lies
    for (const size_t depth : {0, 20, 43, 44, 55}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        const std::string folder = FolderOfLength(depth);
        std::filesystem::create_directories(folder_ / folder);
        const std::string file = folder.empty() ? "APP.OVR" : folder + "/APP.OVR";
        Write(file, Build(parts));
        const std::string name = "D:\\" + DosForm(file);  // 10 to 66 characters
        Start({name});
        const std::string row = h_.Row(0);
        EXPECT_LE(row.size(), 80u);
        EXPECT_TRUE(row.starts_with("Found Improper Version of D:\\")) << row;
        EXPECT_TRUE(row.ends_with("\\APP.OVR")) << row;
        if (26 + name.size() <= 80)
            EXPECT_EQ(row, "Found Improper Version of " + name);
        else
            EXPECT_NE(row.find("..."), std::string::npos) << row;
        h_.Keys("~");
        EXPECT_TRUE(h_.Ended());
    }
    // A name past the 66 characters of DOS is refused before it is looked for.
    Start({"D:\\" + DosForm(FolderOfLength(56)) + "\\APP.OVR"});
    EXPECT_EQ(h_.Row(0), kUsage);
}

// The missing directory makes the data file argument fail the name check, which brings up the
// usage. Its text has no ProgramName, because the standalone form takes no such argument.
TEST_F(StartupTest, StandaloneUsageHasNoProgramName) {
    Standalone("BUDGET");
    Start({"D:\\NODIR\\X"});
    EXPECT_EQ(h_.Row(0), "Correct Syntax is: BUDGET [DataFileName]");
}

// The name field has a fixed length and is filled up with plus signs, so the name ends at the
// first of them. These checks read the record directly and need no running program.
TEST_F(StartupTest, ApplicationNameStopsAtThePlusSigns) {
    Standalone("AB");
    EXPECT_EQ(std::string(startup::g_application_record.name, 8), "AB++++++");
    EXPECT_EQ(startup::ApplicationName(), "AB");
    EXPECT_EQ(startup::ApplicationMode(), 0);
    startup::ResetApplicationRecord();
    EXPECT_EQ(startup::ApplicationName(), "SHEETRUN");
    EXPECT_EQ(startup::ApplicationMode(), 1);
}

int g_report_line = 0;
// The harness runs this in place of StartProgram, so it calls ResetAll itself before reporting.
void ReportFromHere(std::vector<std::string>) {
    startup::ResetAll();
    // The report must be on the very next line, because + 1 counts on it. A comment or blank line
    // put between the two makes the expected number wrong.
    g_report_line = __LINE__ + 1;
    core::ReportInternalError("TEST");
}

// The expected text is built after Start, since g_report_line gets its value only when the harness
// runs ReportFromHere.
TEST(InternalErrorTest, NamesTheModuleAndTheLine) {
    support::Harness h(ReportFromHere);
    h.Start();
    EXPECT_EQ(h.Row(0), "Unexpected error: TEST, line " + std::to_string(g_report_line));
    h.Keys("~");
    EXPECT_TRUE(h.Ended());
    EXPECT_EQ(h.ExitCode(), 0);
}

// The hook is checked while the program runs as well as afterwards. Without the first check the
// test would also pass if the hook had never been set.
TEST_F(StartupTest, CtrlBreakHookIsRemovedAtTheEnd) {
    Write("APP.OVR", Build({}));
    Start({"D:\\APP"});
    EXPECT_TRUE(static_cast<bool>(pc::g_vectors.ctrl_break));
    h_.Finish();
    EXPECT_FALSE(static_cast<bool>(pc::g_vectors.ctrl_break));
    EXPECT_EQ(pc::DosOpenFileCount(), 0);
}

}  // namespace
}  // namespace startup_test
