#include "vm/init.h"

#include <string>

#include "core/ascii.h"
#include "pc/dos_file.h"
#include "pc/dos_path.h"
#include "pc/machine.h"
#include "vm/virtual_store.h"

namespace vm {

StartupSettings g_startup_settings;

namespace {

// Names run BSC1 ... BSC99999: the prefix and five digits fill a DOS name.
constexpr int kLastSwapNumber = 99999;

bool IsDirectory(std::string_view path) {
    uint8_t attributes = 0;
    return !path.empty() && pc::DosGetAttributes(path, attributes) == pc::DosError::None &&
           (attributes & pc::kAttrDirectory) != 0;
}

bool Exists(std::string_view path) {
    uint8_t attributes = 0;
    return pc::DosGetAttributes(path, attributes) == pc::DosError::None;
}

// "C:\DIR" of the current drive and directory, cut to what DOS would return.
std::string CurrentDirectory() {
    const int drive = pc::DosGetCurrentDrive();
    std::string directory;
    if (pc::DosGetCurrentDirectory(0, directory) != pc::DosError::None) directory.clear();
    if (directory.size() > kMaxCurrentDirectory) directory.resize(kMaxCurrentDirectory);
    std::string path = std::string(1, static_cast<char>('A' + drive)) + ":\\";
    return path + directory;
}

std::string Join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':')
        path += '\\';
    return path + std::string(name);
}

}  // namespace

void ResetStartupSettings() {
    g_startup_settings = StartupSettings{};
}

std::string UniqueSwapName(std::string_view folder) {
    std::string full;
    if (pc::DosFullPath(folder, full) != pc::DosError::None) return {};
    for (int n = 1; n <= kLastSwapNumber; ++n) {
        const std::string name = Join(full, std::string(kSwapPrefix) + std::to_string(n));
        if (name.size() > pc::kDosMaxPath) return {};
        if (!Exists(name)) return name;
    }
    return {};
}

void ReadEnvironment() {
    ResetStartupSettings();
    g_startup_settings.ems_disabled = pc::GetEnvironment("NOEMS").has_value();

    const auto vmpath = pc::GetEnvironment("VMPATH");
    g_startup_settings.swap_directory =
        vmpath && !vmpath->empty() ? core::AsciiUpperCase(*vmpath) : CurrentDirectory();

    // TMP wins when it names a directory; a swap directory that does not exist falls back
    // to the current directory, so that a mistyped VMPATH still leaves a usable swap file.
    std::string folder;
    if (const auto tmp = pc::GetEnvironment("TMP"); tmp && IsDirectory(*tmp))
        folder = *tmp;
    else if (IsDirectory(g_startup_settings.swap_directory))
        folder = g_startup_settings.swap_directory;
    else
        folder = CurrentDirectory();

    std::string full;
    if (pc::DosFullPath(folder, full) == pc::DosError::None) g_startup_settings.swap_folder = full;
    g_startup_settings.swap_file = UniqueSwapName(g_startup_settings.swap_folder);
    if (!g_startup_settings.swap_file.empty())
        g_startup_settings.swap_drive = core::AsciiUpper(g_startup_settings.swap_file[0]) - 'A';
}

}  // namespace vm
