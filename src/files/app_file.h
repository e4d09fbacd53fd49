// The application file: its 28-byte header and the loading of its worksheet sections.
//
//   bytes  field              offsets count from the block start
//   0-3    settings offset    0: settings, menu and menu access are in a separate file,
//                             whose name record sits at the menu offset
//   4-7    menu offset        menu tree, text pool and messages
//   8-11   menu access offset 0: none
//   12-15  code offset        compiled formulas
//   16-19  title offset       title screen
//   20-23  state offset       worksheet state, then the cell directory and text streams
//   24-27  function offset    add-in function table
#pragma once

#include <cstdint>

#include "pc/dos_file.h"

namespace files {

struct AppFileHeader {
    uint32_t settings_offset;
    uint32_t menu_offset;
    uint32_t menu_access_offset;
    uint32_t code_offset;
    uint32_t title_offset;
    uint32_t state_offset;
    uint32_t function_offset;
};
static_assert(sizeof(AppFileHeader) == 28);

constexpr uint32_t kAppFileHeaderBytes = 28;
// The settings, code, title and state offsets must not pass it.
constexpr uint32_t kMaxSectionOffset = 1'000'000'000;

// A file of its own ends with four of these bytes.
constexpr uint8_t kSeparateFileEnd = 0x22;

// Where the sections are: the program file's block, and for the settings, menu and menu
// access sections either the same block or a separate application file (base 0).
struct ApplicationSource {
    pc::DosHandle file;
    uint32_t block_start;
    pc::DosHandle resource_file;
    uint32_t resource_base;
    AppFileHeader header;
};

enum class LoadStatus : uint8_t {
    kOk,
    kFailed,
    kNotBuilt,  // the loader does not exist yet: nothing was read
};

// Reads the add-in function table, the settings block and the menu access section, adjusts
// the display (screen::AdjustDisplay), then reads the title screen (shown while the rest
// loads), the worksheet state with its cells and the compiled code. Not built: nothing is
// read, and it answers kNotBuilt.
LoadStatus LoadApplicationSections(const ApplicationSource& source);

}  // namespace files
