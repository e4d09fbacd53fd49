// A fresh machine with drive D: mapped to a new temporary folder, which is the current
// drive; the folder is removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pc/dos_file.h"
#include "pc/dos_path.h"
#include "pc/machine.h"

namespace pc_test {

// Gives each test a reset machine whose current drive D: is a new host folder. The host helpers
// reach that folder directly through root_, so they work only after SetUp, while ReadDos goes
// through the DOS calls. Each folder made is recorded, and TearDown removes them all after the
// reset.
class DosDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::ResetMachine(pc::MachineConfig{});
        root_ = MakeTempFolder();
        ASSERT_EQ(pc::DosMapDrive('D', root_), pc::DosError::None);
        // Drives count from 0 for A:, so 3 is D:.
        ASSERT_EQ(pc::DosSetCurrentDrive(3), pc::DosError::None);
    }

    void TearDown() override {
        pc::ResetMachine(pc::MachineConfig{});  // closes every handle
        for (const std::string& dir : folders_) RemoveTree(dir);
    }

    std::string MakeTempFolder() {
        // mkdtemp overwrites the X characters in place, so this must be a writable array.
        char name[] = "/tmp/sheetrun-pc-XXXXXX";
        const char* made = mkdtemp(name);
        EXPECT_NE(made, nullptr);
        // A failure records an empty name, which RemoveTree skips.
        folders_.emplace_back(made != nullptr ? made : "");
        return folders_.back();
    }

    std::string Host(const std::string& relative) const { return root_ + "/" + relative; }

    void WriteHost(const std::string& relative, const std::string& content) const {
        // Creates missing parents, so "work/b.wk1" also makes "work".
        std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
        std::ofstream(Host(relative), std::ios::binary) << content;
    }

    // A missing file reads as an empty string.
    std::string ReadHost(const std::string& relative) const {
        std::ifstream in(Host(relative), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    bool HostExists(const std::string& relative) const {
        // Does not follow links, so a dangling link counts as existing.
        return std::filesystem::exists(std::filesystem::symlink_status(Host(relative)));
    }

    void MakeHostDirectory(const std::string& relative) const {
        std::filesystem::create_directories(Host(relative));
    }

    // Reads a whole DOS file through the DOS services.
    static std::string ReadDos(const std::string& path) {
        pc::DosHandle h = -1;
        if (pc::DosOpen(path, pc::DosAccess::Read, pc::DosShare::DenyNone, h) != pc::DosError::None)
            return "<open failed>";
        std::string out;
        char buf[256];
        uint32_t done = 0;
        // A 600-byte file arrives as 256, 256 and 88 bytes, then 0 ends the loop. An error also
        // ends it, keeping what was read.
        while (pc::DosRead(h, buf, sizeof buf, done) == pc::DosError::None && done > 0)
            out.append(buf, done);
        pc::DosClose(h);
        return out;
    }

    std::string root_;

private:
    static void RemoveTree(const std::string& dir) {
        if (dir.empty()) return;
        // Errors are collected here instead of thrown, so cleanup carries on.
        std::error_code ec;
        // Read-only entries left by a test must not keep the folder alive.
        for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir, ec);
    }

    std::vector<std::string> folders_;
};

}  // namespace pc_test
