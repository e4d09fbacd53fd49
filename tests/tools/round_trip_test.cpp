// Round trips through real files, in each form: a source built into an application file,
// loaded back by the runtime's own loaders, gives the state and records the source built;
// the source dump --source writes for the loaded file builds the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "core/program_end.h"
#include "entry/cell_entry.h"
#include "files/data_file.h"
#include "feature_sources.h"
#include "sheet/cell_store.h"
#include "sheet/worksheet_state.h"
#include "sheetbuild/application_image.h"
#include "sheetbuild/host_files.h"
#include "sheetbuild/loaded_application.h"
#include "sheetbuild/program_image.h"
#include "sheetbuild/source_reader.h"
#include "sheetbuild/source_writer.h"
#include "sheetbuild/worksheet_image.h"
#include "startup/application_record.h"

namespace sheetbuild {
namespace {

namespace fs = std::filesystem;

enum class Form { kOwnFile, kSeparate, kStandalone };
constexpr Form kForms[] = {Form::kOwnFile, Form::kSeparate, Form::kStandalone};
const char* FormName(Form f) {
    return f == Form::kOwnFile    ? "application file"
           : f == Form::kSeparate ? "separate form"
                                  : "standalone program";
}

// A stand-in for the runtime's program file: some bytes around its application record.
std::vector<uint8_t> ProgramImage() {
    std::vector<uint8_t> p(64, 0x90);
    const auto* record = reinterpret_cast<const uint8_t*>(&startup::g_application_record);
    p.insert(p.begin() + 16, record, record + sizeof(startup::ApplicationRecord));
    return p;
}

std::string Differences(const ApplicationRecords& want, const ApplicationRecords& got) {
    if (want.title != got.title) return "title";
    if (want.functions.size() != got.functions.size()) return "functions";
    for (size_t i = 0; i < want.functions.size(); ++i)
        if (want.functions[i].code != got.functions[i].code ||
            want.functions[i].name != got.functions[i].name)
            return "function " + want.functions[i].name;
    if (want.messages.size() != got.messages.size()) return "message count";
    for (size_t i = 0; i < want.messages.size(); ++i)
        if (want.messages[i].number != got.messages[i].number ||
            want.messages[i].text != got.messages[i].text ||
            want.messages[i].resident != got.messages[i].resident)
            return "message " + std::to_string(want.messages[i].number);
    if (want.menus.size() != got.menus.size()) return "menu count";
    std::function<std::string(const std::vector<MenuItem>&, const std::vector<MenuItem>&,
                              const std::string&)>
        items = [&](const std::vector<MenuItem>& a, const std::vector<MenuItem>& b,
                    const std::string& path) -> std::string {
        if (a.size() != b.size()) return path + " items";
        for (size_t i = 0; i < a.size(); ++i) {
            const MenuItem &x = a[i], &y = b[i];
            if (x.type != y.type || x.access != y.access || x.text != y.text ||
                x.description != y.description || x.command != y.command ||
                x.macro_row != y.macro_row || x.box != y.box || x.hot_key != y.hot_key)
                return path + " " + x.text;
            if (auto d = items(x.children, y.children, path + " " + x.text); !d.empty()) return d;
        }
        return {};
    };
    for (size_t i = 0; i < want.menus.size(); ++i) {
        if (want.menus[i].name != got.menus[i].name || want.menus[i].box != got.menus[i].box)
            return "menu " + want.menus[i].name;
        if (auto d = items(want.menus[i].items, got.menus[i].items, want.menus[i].name); !d.empty())
            return d;
    }
    return {};
}

class RoundTripTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/sheetbuild_round_trip_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        fs::remove_all(dir);
        sheet::SetBeforeRecordsMove(nullptr);
        core::ResetExitHandlers();
    }

    // Writes the image as the form has it; the path of the main file.
    std::string Write(const BuiltImage& image, Form form, const std::string& name) {
        const std::string main = dir + "/" + (form == Form::kStandalone ? name : name + ".OVR");
        std::string error;
        EXPECT_TRUE(WriteHostFiles(
            {{main, &image.main, false},
             {form == Form::kSeparate ? dir + "/" + name + ".CFG" : "", &image.separate, false}},
            error))
            << error;
        return main;
    }

    std::string dir;
};

TEST_F(RoundTripTest, SourcesLoadBackAndDumpToTheSameBytes) {
    for (const testing::Feature& f : testing::kFeatures) {
        for (const Form form : kForms) {
            SCOPED_TRACE(std::string(f.name) + ", " + FormName(form));
            Application app;
            Diagnostics d;
            ASSERT_TRUE(ReadSourceText(f.source, "feature.toml", app, d)) << d.Text();
            const WorksheetImage built = CaptureWorksheet();
            ApplicationRecords records = RecordsOf(app);
            if (form != Form::kStandalone) records.mode_digit = '0';
            ImageRequest request;
            if (form == Form::kSeparate) request.separate_name = app.name + ".CFG";
            if (form == Form::kStandalone) {
                request.program_image = ProgramImage();
                ASSERT_EQ(PatchApplicationRecord(request.program_image, app.name, app.mode_digit),
                          PatchStatus::kOk);
            }
            BuiltImage image;
            ASSERT_EQ(BuildImage(records, request, image), "");
            const std::string path = Write(image, form, app.name);

            // The runtime's loaders give back what the source built.
            LoadedFile loaded;
            ASSERT_EQ(LoadApplicationFile(path, loaded), "");
            EXPECT_TRUE(loaded.warnings.empty()) << loaded.warnings.front();
            EXPECT_EQ(FirstDifference(built, CaptureWorksheet()), "");
            if (form != Form::kStandalone)
                loaded.records.name = records.name;  // named after the file
            EXPECT_EQ(Differences(records, loaded.records), "");
            EXPECT_EQ(loaded.standalone, form == Form::kStandalone);
            EXPECT_EQ(loaded.separate_bytes, image.separate);

            // The source written for the loaded file builds the same bytes.
            const WrittenSource written = WriteSource(loaded.records, path);
            EXPECT_TRUE(written.exact)
                << (written.warnings.empty() ? "" : written.warnings.front());
            BuiltImage again;
            ASSERT_EQ(BuildImage(written.rebuilt, request, again), "");
            EXPECT_TRUE(again.main == image.main) << "the main file differs";
            EXPECT_TRUE(again.separate == image.separate) << "the separate file differs";
        }
    }
}

// The cell records of a data file by cell (column, row from 0), each with its bytes.
std::map<std::pair<int, int>, std::vector<uint8_t>> CellRecords(const std::vector<uint8_t>& file) {
    std::map<std::pair<int, int>, std::vector<uint8_t>> cells;
    for (size_t at = 0; at + 4 <= file.size();) {
        const int type = file[at] | file[at + 1] << 8;
        const size_t length = file[at + 2] | file[at + 3] << 8;
        if (type >= 12 && type <= 16 && length >= 5 && at + 4 + length <= file.size())
            cells[{file[at + 5] | file[at + 6] << 8, file[at + 7] | file[at + 8] << 8}].assign(
                file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + 4 + length));
        at += 4 + length;
    }
    return cells;
}

// The values come back through the initial data file: loaded by the runtime's data-file
// loader into the loaded application, every cell gives the record the source gave, except
// protected constants, which the loader does not store into while protection is on (the
// builder warns about them).
TEST_F(RoundTripTest, ValuesComeBackThroughTheInitialDataFile) {
    int compared = 0, refusals = 0;
    for (const testing::Feature& f : testing::kFeatures) {
        SCOPED_TRACE(f.name);
        Application app;
        Diagnostics d;
        ASSERT_TRUE(ReadSourceText(f.source, "feature.toml", app, d)) << d.Text();
        const std::vector<uint8_t> data = InitialDataFile();
        BuiltImage image;
        ASSERT_EQ(BuildImage(RecordsOf(app), {}, image), "");
        const std::string path = Write(image, Form::kOwnFile, app.name);
        std::string error;
        // Under a name of its own: beside the application under its own name, the dump's
        // loader would read it back itself, protection set aside.
        ASSERT_TRUE(WriteHostFiles({{dir + "/VALUES.WK1", &data, false}}, error)) << error;

        LoadedFile loaded;
        ASSERT_EQ(LoadApplicationFile(path, loaded), "");
        files::InstallDataFilePorts({entry::StoreCellValue, nullptr});
        ASSERT_EQ(files::LoadDataFile("VALUES.WK1", files::kRetrieve, ""),
                  files::kDataFileLoaded);
        files::ReleaseReservation();
        const auto want = CellRecords(data);
        const auto got = CellRecords(InitialDataFile());
        for (const auto& [cell, record] : want) {
            const std::string where = sheet::AddressText(cell.first + 1, cell.second + 1);
            ASSERT_TRUE(sheet::Find(cell.first + 1, cell.second + 1)) << where;
            const uint16_t flags = sheet::RecordForReading(sheet::CursorPosition())->flags;
            const bool refused = sheet::g_state.global_protection != 0 &&
                                 (flags & sheet::CellFlags::kProtected) &&
                                 !(flags & sheet::CellFlags::kFormula);
            const auto back = got.find(cell);
            if (refused) {
                EXPECT_TRUE(back == got.end() || back->second != record) << where;
                ++refusals;
            } else {
                EXPECT_TRUE(back != got.end() && back->second == record) << where;
                ++compared;
            }
        }
        EXPECT_LE(got.size(), want.size());
    }
    EXPECT_GT(compared, 10) << "the features' values";
    EXPECT_GT(refusals, 0) << "a protected constant among them";
}

// A file that is not an application is refused with the runtime's own message.
TEST_F(RoundTripTest, RefusedFiles) {
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'p', 'p', '\n'};
    std::string error;
    ASSERT_TRUE(WriteHostFiles({{dir + "/TEXT.OVR", &text, false}}, error));
    LoadedFile loaded;
    EXPECT_NE(LoadApplicationFile(dir + "/TEXT.OVR", loaded).find("Found Improper Version of"),
              std::string::npos);
    EXPECT_NE(LoadApplicationFile(dir + "/NONE.OVR", loaded), "");
}

}  // namespace
}  // namespace sheetbuild
