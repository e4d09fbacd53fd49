// The program with the loaders of an empty application: nothing in its sections, a data file
// that loads. Start-up, the screen and the command loop run as they do in sheetrun, on an
// empty worksheet, in the terminal or headless as SHEETRUN_* says; the end-to-end scripts
// that need the worksheet on the screen run it until application files load.
#include <string_view>

#include "files/app_file.h"
#include "files/data_file.h"
#include "program_main.h"
#include "screen/video.h"
#include "ui/resources.h"

namespace {

files::LoadStatus LoadNoResources(const files::ApplicationSource&) {
    return {};
}

files::LoadStatus LoadEmptySections(const files::ApplicationSource&) {
    screen::AdjustDisplay();  // as the sections' loader does after the settings
    return {};
}

int LoadEmptyDataFile(std::string_view, int, std::string_view) {
    return files::kDataFileLoaded;
}

}  // namespace

int main(int argc, char** argv) {
    return e2e::RunWithLoaders("empty_app_program",
                               {LoadNoResources, LoadEmptySections, LoadEmptyDataFile}, argc, argv);
}
