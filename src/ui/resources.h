// The resource block of the application file: the menu tree, its text pool and the message
// table, loaded at start-up (and again after a restart) and released at the end. The
// reader is not built yet: loading answers so, and messages that are not built in have no
// text.
#pragma once

#include <cstdint>

#include "files/app_file.h"

namespace ui {

enum class ResourceStatus : uint8_t {
    kOk,
    kOutOfMemory,  // no memory for the menu tree, text pool or message table
    kNotBuilt,     // the reader does not exist yet: nothing was loaded
};

// Loads the menu section and the message area from the resource file of `source`. Not
// built: loads nothing and answers kNotBuilt.
ResourceStatus LoadResources(const files::ApplicationSource& source);

// Releases the menu tree, the text pool and the message table. Not built: nothing is held.
void ReleaseResources();

// Puts ReleaseResources into its shutdown slot (core/program_end.h).
void RegisterShutdownSteps();

}  // namespace ui
