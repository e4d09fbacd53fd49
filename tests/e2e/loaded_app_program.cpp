// The program with the application file's own loaders (resource block, sections) and a data
// file that loads empty: start-up, the loaded menus and the command loop run as they do in
// sheetrun, in the terminal or headless as SHEETRUN_* says. The end-to-end scripts that
// need an application's menus on the screen run it until data files load.
#include <string_view>

#include "files/app_file.h"
#include "files/data_file.h"
#include "program_main.h"
#include "ui/resources.h"

namespace {

int LoadEmptyDataFile(std::string_view, int, std::string_view) {
    return files::kDataFileLoaded;
}

}  // namespace

int main(int argc, char** argv) {
    return e2e::RunWithLoaders(
        "loaded_app_program",
        {ui::LoadResources, files::LoadApplicationSections, LoadEmptyDataFile}, argc, argv);
}
