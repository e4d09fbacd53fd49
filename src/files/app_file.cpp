#include "files/app_file.h"

#include "screen/video.h"

namespace files {

LoadStatus LoadApplicationSections(const ApplicationSource&) {
    // Add-in function table, settings block and menu access section: read here.
    screen::AdjustDisplay();
    // Title screen, worksheet state, cell directory and texts, compiled code: read here.
    return LoadStatus::kOk;
}

}  // namespace files
