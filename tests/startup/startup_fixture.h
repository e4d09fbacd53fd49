// Start-up tests: the real program entry run by the harness, with small program files built
// in a fresh host folder that the machine sees as drive D:. The program starts in D:\START
// wherever the tests run.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "files/app_writer.h"
#include "files/data_file.h"
#include "screen/video.h"
#include "support/app_maker.h"
#include "support/harness.h"
#include "startup/application_record.h"
#include "startup/program.h"
#include "startup/program_file.h"

namespace startup_test {

using Bytes = std::vector<uint8_t>;

inline void Append32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A file that carries a block: `prefix`, the 28-byte header, `body`, the trailer. The
// trailer's length counts the header and body and one byte more, unless given.
struct ProgramFileParts {
    Bytes prefix;
    std::array<uint32_t, 7> header{28, 40, 0, 50, 60, 70, 80};
    Bytes body;
    uint32_t signature = 0x1DEBED67;
    std::optional<uint32_t> length;
};

inline Bytes Build(const ProgramFileParts& parts) {
    Bytes out = parts.prefix;
    for (uint32_t field : parts.header) Append32(out, field);
    out.insert(out.end(), parts.body.begin(), parts.body.end());
    Append32(out, parts.length.value_or(static_cast<uint32_t>(28 + parts.body.size() + 1)));
    Append32(out, parts.signature);
    return out;
}

// A separate application file: its first 12 bytes (settings, menu, menu access offsets),
// some content, and the four 0x22 bytes at the end.
inline Bytes SeparateFile(uint32_t settings, uint32_t menu, uint32_t access, bool ending = true) {
    Bytes out;
    Append32(out, settings);
    Append32(out, menu);
    Append32(out, access);
    out.resize(64, 0);
    for (int i = 0; i < 4; ++i) out.push_back(ending ? 0x22 : 0x21);
    return out;
}

// The name record of a separate application file: 16-bit length, the name.
inline Bytes NameRecord(std::string_view name) {
    Bytes out{static_cast<uint8_t>(name.size()), static_cast<uint8_t>(name.size() >> 8)};
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

inline uint32_t Word32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// An application as the writer makes it (support/app_maker.h); call it while no program
// runs (it resets the machine).
inline files::ApplicationImage MakeApplication(const support::TestApplication& app = {}) {
    files::ApplicationImage image = support::MakeTestApplication(app);
    EXPECT_FALSE(image.main.empty());
    return image;
}

inline void RunProgram(std::vector<std::string> args) { startup::StartProgram(std::move(args)); }

// Line 1 of the control panel when the program waits in READY on an empty worksheet: the
// cell line of A1, no message.
inline constexpr const char* kReadyLine1 = "A1:";
// Stand-ins for the loaders that are not built yet: an application whose sections hold
// nothing loads (the display adjusted as the sections' loader does), and so does its data
// file. Start-up then goes on to the command loop.
inline files::LoadStatus LoadNoResources(const files::ApplicationSource&) { return {}; }
inline files::LoadStatus LoadEmptySections(const files::ApplicationSource&) {
    screen::AdjustDisplay();
    return {};
}
inline int LoadEmptyDataFile(std::string_view, int, std::string_view) { return files::kDataFileLoaded; }
inline constexpr startup::ApplicationLoaders kEmptyApplication{LoadNoResources, LoadEmptySections,
                                                               LoadEmptyDataFile};

class StartupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "sheetrun-startup-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::filesystem::create_directory(folder_ / "START");
        start_folder_ = folder_ / "START";
        startup::ResetApplicationRecord();
        startup::g_loaders = kEmptyApplication;
    }
    void TearDown() override {
        h_.Finish();
        startup::ResetApplicationRecord();
        startup::ResetLoaders();
        std::filesystem::remove_all(folder_);
    }

    pc::MachineConfig Config() const {
        pc::MachineConfig config = support::HarnessConfig();
        config.drives = {{'D', folder_.string()}};
        config.dos_path = path_;
        config.host_directory = start_folder_.string();
        return config;
    }
    void Start(std::vector<std::string> args) { h_.Start(std::move(args), Config()); }

    void Write(const std::string& name, const Bytes& bytes) const {
        std::ofstream f(folder_ / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Runs the standalone form under this application name.
    static void Standalone(std::string_view name) {
        std::string field(name);
        field.resize(startup::kApplicationNameLength, '+');
        std::copy(field.begin(), field.end(), startup::g_application_record.name);
        startup::g_application_record.mode_digit = '0';
    }

    std::filesystem::path folder_;
    std::filesystem::path start_folder_;  // the host folder the program starts in
    std::string path_;                    // the program's PATH
    support::Harness h_{RunProgram};
};

}  // namespace startup_test
