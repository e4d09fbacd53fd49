// make_test_app: writes a small application file for the end-to-end scripts, with the
// program's own writer, until the builder writes them.
//
//   make_test_app [OPTION ...] OUT
//     --program FILE         the bytes before the block (a copy of the program)
//     --separate NAME FILE   the separate form: the block names NAME; FILE receives it
//     --title ROW TEXT       title line ROW (1-25), "{n}" first for colour n
//     --label CELL TEXT      a fixed label ("A1")
//     --number CELL VALUE    a number cell
//     --formula CELL TEXT    a formula cell
//     --setting OFFSET VALUE a 16-bit word of the settings block
//     --message N TEXT       message N in the string pool (--resident N TEXT: resident)
//     --data FILE            also the application's data file: the values of its cells
// OUT and FILE are host paths. Exit status 0 when written, 1 when not, 2 for bad usage.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "files/data_writer.h"
#include "sheet/address.h"
#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"
#include "support/app_maker.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: make_test_app [--program FILE] [--separate NAME FILE] [--title ROW TEXT] "
                 "[--label|--number|--formula CELL TEXT] [--setting OFFSET VALUE] "
                 "[--message|--resident N TEXT] [--data FILE] OUT\n");
    return 2;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

bool Cell(const std::string& text, support::TestCell& cell) {
    int16_t column = 0, row = 0;
    if (!sheet::ParseAddress(text, column, row)) return false;
    cell.column = column;
    cell.row = row;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    sheet::ResetWorksheetState();  // the sheet's extent for the addresses
    support::TestApplication app;
    std::vector<std::pair<int, int>> settings;
    std::string out, separate_file, data_file;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto has = [&](int n) { return i + n < argc; };
        if (a == "--program" && has(1)) {
            if (!ReadFile(argv[++i], app.options.program_image)) return Usage();
        } else if (a == "--separate" && has(2)) {
            app.options.separate_name = argv[++i];
            separate_file = argv[++i];
        } else if (a == "--data" && has(1)) {
            data_file = argv[++i];
        } else if (a == "--title" && has(2)) {
            const int row = std::atoi(argv[++i]);
            if (row < 1 || row > files::kTitleLines) return Usage();
            app.title[row - 1] = argv[++i];
        } else if ((a == "--label" || a == "--number" || a == "--formula") && has(2)) {
            support::TestCell cell;
            if (!Cell(argv[++i], cell)) return Usage();
            cell.text = argv[++i];
            (a == "--label"    ? app.labels
             : a == "--number" ? app.numbers
                               : app.formulas)
                .push_back(cell);
        } else if (a == "--setting" && has(2)) {
            settings.emplace_back(std::atoi(argv[i + 1]), std::atoi(argv[i + 2]));
            i += 2;
        } else if ((a == "--message" || a == "--resident") && has(2)) {
            app.extra_messages.push_back({std::atoi(argv[i + 1]), argv[i + 2], a == "--resident"});
            i += 2;
        } else if (out.empty() && !a.empty() && a[0] != '-') {
            out = a;
        } else {
            return Usage();
        }
    }
    if (out.empty()) return Usage();
    app.prepare = [&settings] {
        for (const auto& [offset, value] : settings)
            sheet::SetSettingsWord(offset, static_cast<int16_t>(value));
    };
    const files::ApplicationImage image = support::MakeTestApplication(app);
    if (image.main.empty()) return 1;
    if (!WriteFile(out, image.main)) return 1;
    if (!image.separate.empty() && !WriteFile(separate_file, image.separate)) return 1;
    if (!data_file.empty() && !WriteFile(data_file, files::BuildDataFileImage(files::CurrentDataFileOptions())))
        return 1;
    return 0;
}
