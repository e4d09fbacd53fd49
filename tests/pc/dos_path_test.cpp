// The DOS namespace: drive letters, path forms, the path limit and case-insensitive names.
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "pc/dos_fixture.h"

namespace pc_test {
namespace {

using pc::DosError;

TEST_F(DosDriveTest, FullPathResolvesDrivesDotsAndSlashes) {
    MakeHostDirectory("work/sub");
    ASSERT_EQ(pc::DosChangeDirectory("D:\\WORK"), DosError::None);
    struct Case {
        const char* input;
        DosError error;
        const char* full;
    };
    const Case cases[] = {
        {"FILE.TXT", DosError::None, "D:\\WORK\\FILE.TXT"},          // the current directory
        {"\\FILE.TXT", DosError::None, "D:\\FILE.TXT"},              // from the root
        {"sub/../file.txt", DosError::None, "D:\\WORK\\FILE.TXT"},   // "/" and "..", upper case
        {".\\.\\X", DosError::None, "D:\\WORK\\X"},
        {"D:FILE", DosError::None, "D:\\WORK\\FILE"},                // the drive's own directory
        {"d:\\a\\\\b", DosError::None, "D:\\A\\B"},                  // a doubled separator
        {"DATA.", DosError::None, "D:\\WORK\\DATA"},                 // an empty extension
        {"*.WK?", DosError::None, "D:\\WORK\\*.WK?"},                // patterns stay patterns
        {"C:\\TMP\\X", DosError::None, "C:\\TMP\\X"},
        {"..\\..\\FILE", DosError::PathNotFound, ""},               // above the root
        {"Q:\\X", DosError::PathNotFound, ""},                      // a drive that is not mapped
        {"A\"B", DosError::PathNotFound, ""},                       // a character DOS refuses
        {"D:\\X:Y", DosError::PathNotFound, ""},                    // a colon inside the name
        {"*\\X", DosError::PathNotFound, ""},                       // a wildcard in a directory
        {"", DosError::PathNotFound, ""},
    };
    for (const Case& c : cases) {
        std::string full = "unchanged";
        EXPECT_EQ(pc::DosFullPath(c.input, full), c.error) << c.input;
        if (c.error == DosError::None) {
            EXPECT_EQ(full, c.full) << c.input;
        }
    }
}

TEST_F(DosDriveTest, PathLimitAppliesToTheDosForm) {
    // "D:\" and 63 characters make 66: the longest path there is.
    const std::string longest = "D:\\" + std::string(63, 'A');
    pc::DosHandle h = -1;
    EXPECT_EQ(pc::DosCreate(longest, 0, h), DosError::None);
    EXPECT_EQ(pc::DosClose(h), DosError::None);
    EXPECT_EQ(pc::DosCreate(longest + "B", 0, h), DosError::PathNotFound);
    std::string full;
    EXPECT_EQ(pc::DosFullPath(longest + "B", full), DosError::PathNotFound);

    // A host folder far deeper than 66 characters is reached through a drive of its own.
    const std::string deep = root_ + "/" + std::string(40, 'x') + "/" + std::string(40, 'y');
    std::filesystem::create_directories(deep);
    std::ofstream(deep + "/deep.txt") << "bottom";
    ASSERT_EQ(pc::DosMapDrive('E', deep), DosError::None);
    EXPECT_EQ(ReadDos("E:\\DEEP.TXT"), "bottom");
}

TEST_F(DosDriveTest, NamesMatchHostEntriesWithoutRegardToCase) {
    WriteHost("Report.Wk1", "report");
    WriteHost("Data/notes.txt", "notes");
    const struct {
        const char* dos;
        const char* content;
    } cases[] = {
        {"REPORT.WK1", "report"},
        {"report.wk1", "report"},
        {"DATA\\NOTES.TXT", "notes"},
        {"d:/data/Notes.Txt", "notes"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadDos(c.dos), c.content) << c.dos;
}

TEST_F(DosDriveTest, ExactSpellingWinsThenTheFirstInByteOrder) {
    WriteHost("abc.txt", "lower");
    WriteHost("ABC.TXT", "upper");
    WriteHost("Abc.txt", "mixed");
    EXPECT_EQ(ReadDos("abc.txt"), "lower");
    EXPECT_EQ(ReadDos("Abc.txt"), "mixed");
    EXPECT_EQ(ReadDos("ABC.TXT"), "upper");
    EXPECT_EQ(ReadDos("aBc.TxT"), "upper");  // "ABC.TXT" sorts before "Abc.txt" and "abc.txt"
}

TEST_F(DosDriveTest, NewFilesAreCreatedWithTheGivenSpelling) {
    MakeHostDirectory("Data");
    pc::DosHandle h = -1;
    ASSERT_EQ(pc::DosCreate("NewFile.Txt", 0, h), DosError::None);
    pc::DosClose(h);
    ASSERT_EQ(pc::DosCreate("DATA\\Fresh.wk1", 0, h), DosError::None);
    pc::DosClose(h);
    EXPECT_TRUE(HostExists("NewFile.Txt"));
    EXPECT_TRUE(HostExists("Data/Fresh.wk1"));
    EXPECT_FALSE(HostExists("DATA"));
}

TEST_F(DosDriveTest, CurrentDirectoryIsKeptPerDrive) {
    MakeHostDirectory("one/two");
    const std::string other = MakeTempFolder();
    std::filesystem::create_directories(other + "/elsewhere");
    ASSERT_EQ(pc::DosMapDrive('E', other), DosError::None);

    EXPECT_EQ(pc::DosChangeDirectory("one\\TWO"), DosError::None);
    EXPECT_EQ(pc::DosChangeDirectory("E:ELSEWHERE"), DosError::None);
    EXPECT_EQ(pc::DosGetCurrentDrive(), 3);  // changing E:'s directory keeps D: current
    std::string dir;
    EXPECT_EQ(pc::DosGetCurrentDirectory(0, dir), DosError::None);
    EXPECT_EQ(dir, "ONE\\TWO");
    EXPECT_EQ(pc::DosGetCurrentDirectory(5, dir), DosError::None);
    EXPECT_EQ(dir, "ELSEWHERE");

    EXPECT_EQ(pc::DosChangeDirectory(".."), DosError::None);
    EXPECT_EQ(pc::DosGetCurrentDirectory(4, dir), DosError::None);
    EXPECT_EQ(dir, "ONE");

    WriteHost("one/file", "x");
    EXPECT_EQ(pc::DosChangeDirectory("FILE"), DosError::PathNotFound);
    EXPECT_EQ(pc::DosChangeDirectory("MISSING"), DosError::PathNotFound);
    EXPECT_EQ(pc::DosGetCurrentDirectory(17, dir), DosError::InvalidDrive);  // Q:
    EXPECT_EQ(pc::DosSetCurrentDrive(16), DosError::InvalidDrive);
    EXPECT_EQ(pc::DosGetCurrentDrive(), 3);
}

TEST_F(DosDriveTest, DirectoryChangesStayInsideTheProgram) {
    char before[PATH_MAX];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    MakeHostDirectory("inner");
    ASSERT_EQ(pc::DosChangeDirectory("INNER"), DosError::None);
    char after[PATH_MAX];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
}

TEST_F(DosDriveTest, HostPathsConvertToDosForm) {
    WriteHost("Sub/File.txt", "x");
    std::string dos;
    EXPECT_EQ(pc::DosPathFromHost(Host("Sub/File.txt"), dos), DosError::None);
    EXPECT_EQ(dos, "D:\\SUB\\FILE.TXT");  // the drive with the longest root wins over C:
    EXPECT_EQ(pc::DosPathFromHost("/usr/bin", dos), DosError::None);
    EXPECT_EQ(dos, "C:\\USR\\BIN");
    std::string host;
    EXPECT_EQ(pc::DosHostPath("d:\\sub\\FILE.TXT", host), DosError::None);
    EXPECT_EQ(host, Host("Sub/File.txt"));
    EXPECT_EQ(pc::DosHostPath("D:\\NOPE\\FILE.TXT", host), DosError::PathNotFound);
}

TEST(DosNamespace, StartsInTheHostCurrentDirectoryOnC) {
    // A folder shallow enough for C:, wherever the tests run.
    char shallow[] = "/tmp/sheetrun-pc-XXXXXX";
    ASSERT_NE(mkdtemp(shallow), nullptr);
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(shallow), 0);
    pc::ResetMachine(pc::MachineConfig{});
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    char real[PATH_MAX];
    ASSERT_NE(realpath(cwd, real), nullptr);
    std::string expected;
    for (const char* p = real + 1; *p != '\0'; ++p)
        expected += *p == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    EXPECT_EQ(pc::DosGetCurrentDrive(), 2);
    std::string dir;
    ASSERT_EQ(pc::DosGetCurrentDirectory(0, dir), DosError::None);
    EXPECT_EQ(dir, expected);
    EXPECT_EQ(pc::DosDriveRoot(2), "/");
    ASSERT_EQ(chdir(old), 0);
    rmdir(shallow);
}

TEST(DosNamespace, StartFolderAtEveryDepth) {
    char base[] = "/tmp/sheetrun-pc-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    // A folder below the base whose DOS form has `length` characters.
    const auto folder = [](size_t length) {
        std::string f;
        while (f.size() < length) {
            const size_t left = length - f.size() - (f.empty() ? 0 : 1);
            size_t part = std::min<size_t>(left, 9);
            if (left - part == 1) --part;
            if (!f.empty()) f += '/';
            f += std::string(part, 'd');
        }
        return f;
    };
    const auto dos = [](std::string f) {
        for (char& c : f) c = c == '/' ? '\\' : 'D';
        return f;
    };
    struct Case {
        const char* what;
        std::string host;  // empty: a folder that does not exist
        int drive;
        std::string directory;
    };
    const Case cases[] = {
        {"the drive's root", std::string(base), 3, ""},
        {"one level", std::string(base) + "/" + folder(1), 3, "D"},
        {"room left for a name", std::string(base) + "/" + folder(50), 3, dos(folder(50))},
        {"one deeper: a drive of its own", std::string(base) + "/" + folder(51), 25, ""},
        {"far past DOS", std::string(base) + "/" + folder(200), 25, ""},
        {"a missing folder: the root of C:", std::string(base) + "/missing", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.drive != 2) {
            ASSERT_EQ(std::system(("mkdir -p " + c.host).c_str()), 0);
        }
        pc::MachineConfig config;
        config.drives = {{'D', base}};
        config.host_directory = c.host;
        pc::ResetMachine(config);
        EXPECT_EQ(pc::DosGetCurrentDrive(), c.drive);
        std::string dir = "unset";
        EXPECT_EQ(pc::DosGetCurrentDirectory(0, dir), DosError::None);
        EXPECT_EQ(dir, c.directory);
        if (c.drive == 25) {
            char real[PATH_MAX];
            ASSERT_NE(realpath(c.host.c_str(), real), nullptr);
            EXPECT_EQ(pc::DosDriveRoot(25), real);
        }
    }
    pc::ResetMachine(pc::MachineConfig{});
    std::system((std::string("rm -rf ") + base).c_str());
}

TEST(DosNamespace, AFolderTooDeepForDosGetsADriveOfItsOwn) {
    char base[] = "/tmp/sheetrun-pc-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    std::string deep = base;
    for (int i = 0; i < 5; ++i) deep += "/a-folder-name-of-sixteen";  // 125 characters below the base
    ASSERT_EQ(std::system(("mkdir -p " + deep).c_str()), 0);
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(deep.c_str()), 0);
    pc::ResetMachine(pc::MachineConfig{});
    const int drive = pc::DosGetCurrentDrive();
    std::string dir = "unset";
    EXPECT_EQ(pc::DosGetCurrentDirectory(0, dir), DosError::None);
    EXPECT_EQ(drive, 25);  // Z:, the highest free letter
    EXPECT_EQ(dir, "");
    char real[PATH_MAX];
    ASSERT_NE(realpath(deep.c_str(), real), nullptr);
    EXPECT_EQ(pc::DosDriveRoot(drive), real);
    ASSERT_EQ(chdir(old), 0);
    pc::ResetMachine(pc::MachineConfig{});
    std::system((std::string("rm -rf ") + base).c_str());
}

TEST(DosNamespace, DrivesComeFromTheSettings) {
    char name[] = "/tmp/sheetrun-pc-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    pc::MachineConfig config;
    config.drives = {{'f', name}, {'G', "/does/not/exist"}};
    pc::ResetMachine(config);
    EXPECT_EQ(pc::DosDriveRoot(5), name);
    EXPECT_EQ(pc::DosDriveRoot(6), "");  // a missing folder maps nothing
    EXPECT_EQ(pc::DosSetCurrentDrive(5), DosError::None);
    pc::ResetMachine(pc::MachineConfig{});
    rmdir(name);
}

TEST(DosPattern, MatchesNameAndExtensionAsFields) {
    const struct {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"DATA.WK1", "*.WK1", true},
        {"data.wk1", "*.WK?", true},       // without regard to case
        {"DATA.WK", "*.WK?", true},        // "?" also matches the end of the field
        {"DATA.WKS1", "*.WK?", false},
        {"DATA", "*.", true},              // "*." is the names without an extension
        {"DATA.WK1", "*.", false},
        {"DATA", "*", true},               // so is "*" alone
        {"DATA.WK1", "*", false},
        {"DATA.WK1", "*.*", true},
        {"DATA", "*.*", true},
        {"DATA1.WK1", "DATA?.*", true},
        {"DATA.WK1", "DATA?.*", true},
        {"DATA12.WK1", "DATA?.*", false},
        {"ABC", "A?C", true},
        {"AC", "A?C", false},              // "?" holds a place inside a field
        {"DOG.TXT", "D*X.TXT", true},      // "*" ends the field: what follows it is ignored
        {"archive.tar.gz", "*.GZ", true},  // the last dot starts the extension
        {".", "*.*", true},
        {"..", "*.*", true},
        {".", "*.WK1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pc::DosMatchPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

// Host names are UTF-8, DOS names code-page bytes: what lookup, create and a listing make of
// each kind of host name.
class DosHostNameTest : public DosDriveTest {
protected:
    static std::vector<std::string> Listing(const char* pattern) {
        std::vector<std::string> names;
        pc::DosFindData f;
        for (DosError e = pc::DosFindFirst(pattern, 0, f); e == DosError::None; e = pc::DosFindNext(f))
            names.push_back(f.name);
        return names;
    }
};

TEST_F(DosHostNameTest, LookupAndListingSeeHostNamesInTheCodePage) {
    const struct {
        const char* host;    // the host file
        const char* shown;   // its name in a listing
        const char* lookup;  // a DOS spelling that opens it
    } cases[] = {
        {"plain.txt", "plain.txt", "PLAIN.TXT"},                               // ASCII
        {"\xC3\xA9t\xC3\xA9.ovr", "\x82t\x82.ovr", "\x90T\x90.OVR"},             // été, as ÉTÉ
        {"\xC3\xBC\x62\x65r.txt", "\x81\x62\x65r.txt", "\x81\x42\x45R.TXT"},     // über, ü kept
        {"\xC3\x84rger.Wk1", "\x8Erger.Wk1", "\x84RGER.WK1"},                    // Ärger, as ärger
        {"\xC3\xA5\xC3\xA6\xC3\xB6\xC3\xB1\xC3\xA7.x", "\x86\x91\x94\xA4\x87.x",
         "\x8F\x92\x99\xA5\x80.X"},                                              // åæöñç, capitals
        {"\xC3\xA2me.txt", "\x83me.txt", "\x83ME.TXT"},                          // â has no capital
        {"\xCE\xB2.b", "\xE1.b", "\xE1.B"},                                      // beta shows as sharp s
        {"caf\xE2\x82\xAC.txt", "caf\xE2\x82\xAC.txt", "CAF\xE2\x82\xAC.TXT"},   // €: bytes as they are
        {"bad\xFF.txt", "bad\xFF.txt", "BAD\xFF.TXT"},                           // not UTF-8: bytes
    };
    for (const auto& c : cases) {
        WriteHost(c.host, c.host);
        EXPECT_EQ(ReadDos(c.lookup), c.host) << c.shown;
        EXPECT_EQ(ReadDos(c.shown), c.host) << c.shown;
        EXPECT_EQ(Listing(c.lookup), std::vector<std::string>{c.shown}) << c.shown;
    }
    // Of two names kept as bytes, the exact spelling still wins.
    WriteHost("BAD\xFF.TXT", "upper");
    EXPECT_EQ(ReadDos("BAD\xFF.TXT"), "upper");
    EXPECT_EQ(ReadDos("bad\xFF.txt"), "bad\xFF.txt");
    std::filesystem::remove(Host("BAD\xFF.TXT"));
    // A letter without a capital is not folded to a plain one: "AME.TXT" is not "âme.txt".
    EXPECT_EQ(ReadDos("AME.TXT"), "<open failed>");
    // Listings are in the order of the code page's capitals.
    EXPECT_EQ(Listing("*.TXT"), (std::vector<std::string>{"bad\xFF.txt", "caf\xE2\x82\xAC.txt",
                                                          "plain.txt", "\x83me.txt",
                                                          "\x81\x62\x65r.txt"}));
}

TEST_F(DosHostNameTest, NewNamesReachTheHostAsUtf8) {
    MakeHostDirectory("\xC3\x84rger");  // Ärger
    const struct {
        const char* dos;
        const char* host;
    } cases[] = {
        {"\x90T\x90.DAT", "\xC3\x89T\xC3\x89.DAT"},                           // ÉTÉ.DAT
        {"\x84rger\\Na\xA4o.txt", "\xC3\x84rger/Na\xC3\xB1o.txt"},            // into Ärger, as ñ
        {"\xE1\xFF.TXT", "\xC3\x9F\xC2\xA0.TXT"},                             // ß and the no-break space
    };
    for (const auto& c : cases) {
        pc::DosHandle h = -1;
        ASSERT_EQ(pc::DosCreate(c.dos, 0, h), DosError::None) << c.host;
        pc::DosClose(h);
        EXPECT_TRUE(HostExists(c.host)) << c.host;
    }
    // Creating an existing file under another case of its accents opens that file.
    pc::DosHandle h = -1;
    ASSERT_EQ(pc::DosCreate("\x82t\x82.dat", 0, h), DosError::None);
    pc::DosClose(h);
    EXPECT_FALSE(HostExists("\xC3\xA9t\xC3\xA9.dat"));
    // A rename names the host file in UTF-8 too.
    ASSERT_EQ(pc::DosRename("\x90T\x90.DAT", "\x99L.DAT"), DosError::None);
    EXPECT_TRUE(HostExists("\xC3\x96L.DAT"));
    // Folders: the current directory and the DOS form of a host path are in the code page.
    ASSERT_EQ(pc::DosChangeDirectory("\x8ERGER"), DosError::None);
    std::string dir;
    ASSERT_EQ(pc::DosGetCurrentDirectory(0, dir), DosError::None);
    EXPECT_EQ(dir, "\x8ERGER");
    std::string dos;
    ASSERT_EQ(pc::DosPathFromHost(Host("\xC3\x84rger/Na\xC3\xB1o.txt"), dos), DosError::None);
    EXPECT_EQ(dos, "D:\\\x8ERGER\\NA\xA5O.TXT");
}

TEST(DosUpper, FoldsTheCodePagesCapitalsOnly) {
    const struct {
        uint8_t lower, upper;
    } cases[] = {
        {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'},
        {0x82, 0x90}, {0x81, 0x9A}, {0x84, 0x8E}, {0x94, 0x99},  // é ü ä ö
        {0x86, 0x8F}, {0x91, 0x92}, {0xA4, 0xA5}, {0x87, 0x80},  // å æ ñ ç
        {0x90, 0x90}, {0x9A, 0x9A},                              // capitals stay
        {0x83, 0x83}, {0x98, 0x98}, {0xA0, 0xA0}, {0xE5, 0xE5},  // â ÿ á σ: no capital here
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<uint8_t>(pc::DosUpper(static_cast<char>(c.lower))), c.upper) << int(c.lower);
}

}  // namespace
}  // namespace pc_test
