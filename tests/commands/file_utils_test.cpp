// File-name utilities: the name check, the name parts, the search along the start
// directory and PATH, changing directory, and the standard error texts.
#include "commands/file_utils.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "pc/dos_file.h"
#include "pc/machine.h"
#include "startup/program.h"

namespace {

using commands::PathStatus;

// Gives every test a fresh host folder that serves as drive D:, with SUB, LIB and START in it, and
// deletes it afterwards. The name check, the search and the directory change run against that
// drive, so their results depend on what exists there, and Touch adds the files. The name-part and
// error-text tests only compare strings.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "sheetrun-files-XXXXXX").string();
        // mkdtemp writes the unique suffix over the X's in place, so it needs the string's own
        // writable buffer, and folder_ takes the name only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::filesystem::create_directories(folder_ / "SUB");
        std::filesystem::create_directories(folder_ / "LIB");
        std::filesystem::create_directories(folder_ / "START");
        pc::MachineConfig config;
        config.display = pc::Display::Headless;
        config.drives = {{'D', folder_.string()}};
        pc::ResetMachine(config);
        startup::g_paths = startup::StartupPaths{};
    }
    void TearDown() override {
        startup::g_paths = startup::StartupPaths{};
        std::filesystem::remove_all(folder_);
    }
    // The temporary stream closes the file by the end of the statement. The directory must exist
    // already, since a stream creates none.
    void Touch(const std::string& name) const { std::ofstream(folder_ / name) << "x"; }

    std::filesystem::path folder_;
};

TEST_F(FileUtilsTest, NameCheck) {
    struct Case {
        std::string name;
        PathStatus status;
        const char* full;
    };
    const Case cases[] = {
        {"D:\\SUB\\FILE.WK1", PathStatus::kOk, "D:\\SUB\\FILE.WK1"},
        {"d:/sub/file", PathStatus::kOk, "D:\\SUB\\FILE"},
        {"D:\\SUB\\..\\LIB\\X", PathStatus::kOk, "D:\\LIB\\X"},
        {"D:\\", PathStatus::kOk, "D:\\"},
        {"D:\\SUB\\*.WK?", PathStatus::kOk, "D:\\SUB\\*.WK?"},  // patterns are names too
        {"D:\\" + std::string(63, 'A'), PathStatus::kOk, nullptr},
        {"D:\\" + std::string(64, 'A'), PathStatus::kTooLong, nullptr},
        {"D:\\SUB:X", PathStatus::kInvalidCharacter, nullptr},
        {"1:\\X", PathStatus::kInvalidCharacter, nullptr},
        {"D:\\A\"B", PathStatus::kInvalidCharacter, nullptr},
        {"D:\\A\tB", PathStatus::kInvalidCharacter, nullptr},
        {"Q:\\X", PathStatus::kNoDrive, nullptr},
        {"D:\\NODIR\\X", PathStatus::kNoDirectory, nullptr},
        {"D:\\SUB\\FILE\\X", PathStatus::kNoDirectory, nullptr},
    };
    // With SUB\FILE a plain file, D:\SUB\FILE\X must fail, as a file cannot serve as a directory.
    // D:\LIB\X passes without existing: only its directory has to be there.
    Touch("SUB/FILE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string full = "unchanged";
        EXPECT_EQ(commands::CheckPath(c.name, full), c.status);
        if (c.full) {
            EXPECT_EQ(full, c.full);
        }
        EXPECT_EQ(commands::NormalizePath(c.name).empty(), c.status != PathStatus::kOk);
    }
}

TEST_F(FileUtilsTest, NameParts) {
    struct Case {
        const char* name;
        bool has_extension;
        const char* with_default;  // AddDefaultExtension(name, "WK1")
        const char* without;       // RemoveExtension
        const char* directory;     // DirectoryPart
        const char* file;          // StripPath
    };
    const Case cases[] = {
        {"C:\\APPS\\BUDGET.OVR", true, "C:\\APPS\\BUDGET.OVR", "C:\\APPS\\BUDGET", "C:\\APPS", "BUDGET.OVR"},
        {"C:\\APPS\\BUDGET", false, "C:\\APPS\\BUDGET.WK1", "C:\\APPS\\BUDGET", "C:\\APPS", "BUDGET"},
        {"C:\\A.B\\BUDGET", false, "C:\\A.B\\BUDGET.WK1", "C:\\A.B\\BUDGET", "C:\\A.B", "BUDGET"},
        {"C:\\BUDGET.", true, "C:\\BUDGET.", "C:\\BUDGET", "C:\\", "BUDGET."},
        {"D:NAME.X", true, "D:NAME.X", "D:NAME", "D:", "NAME.X"},
        {"NAME", false, "NAME.WK1", "NAME", "", "NAME"},
        {"A/B/C.D", true, "A/B/C.D", "A/B/C", "A/B", "C.D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(commands::HasExtension(c.name), c.has_extension);
        EXPECT_EQ(commands::AddDefaultExtension(c.name, "WK1"), c.with_default);
        EXPECT_EQ(commands::RemoveExtension(c.name), c.without);
        EXPECT_EQ(commands::DirectoryPart(c.name), c.directory);
        EXPECT_EQ(commands::StripPath(c.name), c.file);
    }
    // A backslash is added unless the directory ends in one or in a colon: D:\X would name the
    // root, not the drive's current directory.
    EXPECT_EQ(commands::JoinPath("C:\\", "X"), "C:\\X");
    EXPECT_EQ(commands::JoinPath("C:\\A", "X"), "C:\\A\\X");
    EXPECT_EQ(commands::JoinPath("D:", "X"), "D:X");
}

TEST_F(FileUtilsTest, SearchLooksInTheStartDirectoryThenAsGivenThenAlongPath) {
    commands::g_start_directory = "D:\\START";
    // The missing directory and the empty entry come before D:\LIB, so a find there proves that
    // the search passes over both.
    pc::SetEnvironment("PATH", "D:\\NOWHERE;;D:\\LIB");
    struct Case {
        std::vector<const char*> files;  // present on D:
        const char* name;
        const char* found;
    };
    // In the first row the start directory wins over a full name that exists, so only its last
    // part, F.EXE, is looked up there.
    const Case cases[] = {
        {{"START/F.EXE", "SUB/F.EXE", "LIB/F.EXE"}, "D:\\SUB\\F.EXE", "D:\\START\\F.EXE"},
        {{"SUB/F.EXE", "LIB/F.EXE"}, "D:\\SUB\\F.EXE", "D:\\SUB\\F.EXE"},
        {{"LIB/F.EXE"}, "D:\\SUB\\F.EXE", "D:\\LIB\\F.EXE"},
        {{"LIB/F.EXE"}, "f.exe", "D:\\LIB\\F.EXE"},
        {{}, "F.EXE", ""},
        {{"SUB/F.EXE"}, "D:\\SUB", ""},  // a directory is no file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file left by the previous row could decide this one. Removing an absent file is no
        // error.
        for (const char* dir : {"START", "SUB", "LIB"}) std::filesystem::remove(folder_ / dir / "F.EXE");
        for (const char* f : c.files) Touch(f);
        EXPECT_EQ(commands::SearchFile(c.name), c.found);
    }
}

TEST_F(FileUtilsTest, ChangeDirectorySetsDriveAndDirectory) {
    ASSERT_TRUE(commands::ChangeDirectory("D:\\SUB"));
    EXPECT_EQ(pc::DosGetCurrentDrive(), 3);
    std::string dir;
    // Drive 0 asks for the current drive here, while DosGetCurrentDrive counts from A as 0, which
    // makes D 3. The directory comes back without drive or leading backslash.
    ASSERT_EQ(pc::DosGetCurrentDirectory(0, dir), pc::DosError::None);
    EXPECT_EQ(dir, "SUB");
    EXPECT_FALSE(commands::ChangeDirectory("D:\\NODIR"));
    EXPECT_EQ(pc::DosGetCurrentDrive(), 3);
}

TEST_F(FileUtilsTest, StandardErrorTexts) {
    EXPECT_STREQ(commands::DosErrorText(pc::DosError::FileNotFound), "No such file or directory");
    EXPECT_STREQ(commands::DosErrorText(pc::DosError::HandleDiskFull), "No space left on device");
    EXPECT_STREQ(commands::DosErrorText(pc::DosError::SharingViolation), "Permission denied");
    EXPECT_STREQ(commands::DosErrorText(pc::DosError::ReadFault), "Input/output error");
}

}  // namespace
