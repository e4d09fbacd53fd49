#include "ui/resources.h"

#include "core/program_end.h"

namespace ui {

ResourceStatus LoadResources(const files::ApplicationSource&) {
    // Reads the menu tree, the text pool and the message index; installs the message table.
    return ResourceStatus::kNotBuilt;
}

void ReleaseResources() {
    // Frees the three blocks and removes the message table.
}

void RegisterShutdownSteps() { core::SetShutdownStep(core::ShutdownStep::kResources, ReleaseResources); }

}  // namespace ui
