// Writing the built files: all or nothing, no temporary left behind, programs executable.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sheetbuild/host_files.h"

namespace sheetbuild {
namespace {

namespace fs = std::filesystem;

// Exercises writing and reading files on the host against a real directory. SetUp makes a fresh
// one under /tmp for each test, and TearDown removes it with whatever the test left inside. The
// tests hand WriteHostFiles lists of path, bytes and executable flag, read the results back with
// ReadHostFile, and list the directory through Entries, where a leftover temporary file would show
// as an extra name.
class HostFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/sheetbuild_files_XXXXXX";
        // mkdtemp writes the chosen name over the X's in place, so the pattern must be a writable
        // array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<uint8_t> Read(const std::string& path) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(ReadHostFile(path, bytes, error)) << path << ": " << error;
        return bytes;
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        // Directory iteration has no set order, so the names are sorted before they meet a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir;
};

TEST_F(HostFilesTest, WritesEveryFileWhole) {
    const std::vector<uint8_t> program = {1, 2, 3}, config = {4, 5};
    std::string error;
    // The third entry has an empty path and null bytes: the call still succeeds and Entries shows
    // no file for it.
    ASSERT_TRUE(WriteHostFiles(
        {{dir + "/APP", &program, true}, {dir + "/APP.CFG", &config, false}, {"", nullptr, false}},
        error))
        << error;
    EXPECT_EQ(Read(dir + "/APP"), program);
    EXPECT_EQ(Read(dir + "/APP.CFG"), config);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"APP", "APP.CFG"}));
    struct stat st {};
    ASSERT_EQ(stat((dir + "/APP").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(stat((dir + "/APP.CFG").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A file that cannot be written leaves the others as they were: the old file stays, no
// temporary file remains.
TEST_F(HostFilesTest, AFailedWriteChangesNothing) {
    const std::vector<uint8_t> old = {9}, fresh = {1, 2};
    std::string error;
    ASSERT_TRUE(WriteHostFiles({{dir + "/APP.OVR", &old, false}}, error));
    // The first path is writable and the second lies in a directory that does not exist, so
    // APP.OVR must still hold the old byte afterwards.
    EXPECT_FALSE(WriteHostFiles(
        {{dir + "/APP.OVR", &fresh, false}, {dir + "/missing/APP.CFG", &fresh, false}}, error));
    EXPECT_NE(error.find("missing/APP.CFG"), std::string::npos) << error;
    EXPECT_EQ(Read(dir + "/APP.OVR"), old);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"APP.OVR"}));
}

TEST_F(HostFilesTest, Names) {
    EXPECT_EQ(HostSibling("out/APP.OVR", "APP.CFG"), "out/APP.CFG");
    EXPECT_EQ(HostSibling("APP.OVR", "APP.CFG"), "APP.CFG");
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(ReadHostFile(dir + "/none", bytes, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace sheetbuild
