// Start-up settings of the virtual store (module INIT): whether EMS may be used and where
// the swap file goes. ReadEnvironment (virtual_store.h) fills them before Init.
#pragma once

#include <string>
#include <string_view>

namespace vm {

constexpr std::string_view kSwapPrefix = "BSC";
// DOS returns at most 64 characters for a current directory.
constexpr size_t kMaxCurrentDirectory = 64;

struct StartupSettings {
    bool ems_disabled = false;   // NOEMS is set (any value)
    std::string swap_directory;  // VMPATH in upper case, else the current directory
    std::string swap_folder;     // full DOS path of the folder that receives the swap file
    std::string swap_file;       // full DOS path of a name that did not exist when chosen
    int swap_drive = -1;         // drive of swap_file, 0 = A: (-1: no name could be made)
};

extern StartupSettings g_startup_settings;

// Back to "nothing read": EMS allowed, no swap file name.
void ResetStartupSettings();

// The first name "<folder>\BSC<n>" (n = 1, 2, ...) that names no existing file and fits
// the DOS path limit; empty when there is none.
std::string UniqueSwapName(std::string_view folder);

}  // namespace vm
