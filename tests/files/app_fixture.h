// Loading application files in a fresh machine: the image goes to drive D: (a temporary
// folder), is opened as start-up opens it, and the resource block and the sections load
// from it. Snapshots of what loading fills compare a written application with the one read
// back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calc/app_functions.h"
#include "calc/code_loader.h"
#include "core/program_end.h"
#include "files/app_file.h"
#include "files/app_writer.h"
#include "pc/dos_file.h"
#include "pc/machine.h"
#include "sheet/cell_store.h"
#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"
#include "startup/fresh_worksheet.h"
#include "support/app_maker.h"
#include "ui/resources.h"
#include "vm/virtual_store.h"

namespace files {

inline bool operator==(const LoadStatus& a, const LoadStatus& b) {
    return a.failure == b.failure && a.error == b.error && a.resource_file == b.resource_file;
}
inline std::ostream& operator<<(std::ostream& out, const LoadStatus& s) {
    return out << "failure " << static_cast<int>(s.failure) << ", DOS error "
               << static_cast<int>(s.error) << (s.resource_file ? ", resource file" : "");
}

}  // namespace files

namespace files::testing {

// What loading fills, in comparable form.
struct Snapshot {
    std::vector<std::string> cells;  // every record: column, row, flags, value or text
    std::vector<uint8_t> state;
    std::vector<uint8_t> settings;  // from offset 12: the machine words are not the file's
    std::vector<std::string> strings;
    std::vector<std::string> code;  // chain order: cell and stored code
    std::vector<std::string> functions;

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

inline std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

inline Snapshot Take() {
    Snapshot s;
    for (int c = 0; c <= sheet::kLastColumn; ++c) {
        const int32_t first = sheet::Ordinal(sheet::ColumnStart(c)),
                      end = sheet::Ordinal(sheet::ColumnStart(c + 1));
        for (int32_t i = first; i < end; ++i) {
            const sheet::CellRecord rec = *sheet::RecordForReading(sheet::PositionOf(i));
            // The tables of the internal columns are kept as fixed labels: their kind may change.
            const bool internal = c == 0 || c > sheet::kLastSheetColumn;
            const uint16_t mask = internal
                                      ? static_cast<uint16_t>(~(sheet::CellFlags::kKindMask | 0xFF))
                                      : static_cast<uint16_t>(~sheet::CellFlags::kTransient);
            std::string line = std::to_string(c) + " " + std::to_string(rec.row) + " " +
                               std::to_string(rec.flags & mask & ~sheet::CellFlags::kTransient);
            const uint16_t kind = rec.Kind();
            // Fixed labels keep their texts; the values of numbers and text cells are the data
            // file's, and the code is compared in `code`.
            if (!sheet::IsCodeColumn(c) && (kind == sheet::CellFlags::kCompactLabel ||
                                            (internal && kind == sheet::CellFlags::kText))) {
                sheet::ReadOnlyLookups read_only;
                EXPECT_TRUE(sheet::Find(c, rec.row));
                std::string text(static_cast<size_t>(sheet::TextLength()), '\0');
                sheet::ReadText(text.data(), static_cast<int>(text.size()));
                line += " span " + std::to_string(rec.Span()) + " \"" + text + "\"";
            }
            s.cells.push_back(line);
        }
    }
    s.state.assign(sheet::StateBytes(), sheet::StateBytes() + sheet::kStateBlockBytes);
    s.settings.assign(sheet::SettingsBytes() + 12,
                      sheet::SettingsBytes() + sheet::kSettingsBlockBytes);
    for (int n = 1; n <= sheet::kSettingsStrings; ++n)
        s.strings.push_back(sheet::SettingsString(n));
    for (const sheet::CellAddress& cell : calc::ChainFormulaCells()) {
        std::vector<uint8_t> code;
        EXPECT_TRUE(calc::ReadStoredCode(cell.column + sheet::kCodeColumnBase, cell.row, code));
        s.code.push_back(std::to_string(cell.column) + " " + std::to_string(cell.row) + " " +
                         Hex(code));
    }
    for (const calc::AppFunction& f : calc::g_app_functions.entries) s.functions.push_back(f.name);
    return s;
}

class AppFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sheetrun-app-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        Fresh();
    }
    void TearDown() override {
        ui::ReleaseResources();
        if (opened_) support::CloseApplication(source_);
        EXPECT_EQ(pc::DosOpenFileCount(), 0);
        pc::ResetMachine(startup::HeadlessConfig());
        core::ResetExitHandlers();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A fresh worksheet with D: as the current drive.
    void Fresh() {
        ui::ReleaseResources();
        if (opened_) support::CloseApplication(source_);
        opened_ = false;
        startup::StartFreshWorksheet();
        ASSERT_EQ(pc::DosMapDrive('D', folder_), pc::DosError::None);
        ASSERT_EQ(pc::DosSetCurrentDrive(3), pc::DosError::None);
    }

    // Opens the image as APP.OVR and loads the resource block, then the sections.
    LoadStatus Load(const ApplicationImage& image) {
        source_ = support::OpenApplication(image, "APP.OVR");
        opened_ = true;
        const LoadStatus r = ui::LoadResources(source_);
        if (!r.ok()) return r;
        return LoadApplicationSections(source_);
    }
    LoadStatus Load(const std::vector<uint8_t>& main) { return Load(ApplicationImage{main, {}}); }

    std::string folder_;
    ApplicationSource source_{};
    bool opened_ = false;
};

}  // namespace files::testing
