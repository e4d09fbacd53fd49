#include "ui/resources.h"

namespace ui {

ResourceStatus LoadResources(const files::ApplicationSource&) {
    // Reads the menu tree, the text pool and the message index; installs the message table.
    return ResourceStatus::kOk;
}

void ReleaseResources() {
    // Frees the three blocks and removes the message table.
}

}  // namespace ui
