#include "files/app_file.h"

namespace files {

LoadStatus LoadApplicationSections(const ApplicationSource&) {
    // Add-in function table, settings block and menu access section; then the display is
    // adjusted (screen::AdjustDisplay); title screen, worksheet state, cell directory and
    // texts, compiled code.
    return LoadStatus::kNotBuilt;
}

}  // namespace files
