// The program file: the file that carries the appended block (the runtime's own program
// file, or in the generic form the file named on the command line), found through its
// 8-byte trailer, and the separate application file that holds the settings, menu and menu
// access sections when the block's settings offset is 0.
//
//   ... block (length - 1 bytes) ... | length (32-bit) | signature 0x1DEBED67 (32-bit)
//   ^ block start = end - 7 - length: the block ends one byte into the trailer
//
// The block begins with the 28-byte application file header (files/app_file.h).
#pragma once

#include <cstdint>
#include <string>

#include "files/app_file.h"
#include "files/app_writer.h"
#include "pc/dos_file.h"

namespace startup {

constexpr uint32_t kTrailerSignature = files::kTrailerSignature;
constexpr uint32_t kTrailerBytes = 8;
// The block starts this many bytes plus the trailer's length before the end.
constexpr uint32_t kBlockStartBias = 7;
// The name record of a separate application file holds fewer characters than this.
constexpr uint16_t kMaxSeparateNameLength = 66;

enum OpenMode : int16_t { kClosed = 0, kOpenForReading = 1, kOpenForUpdate = 2 };

struct ProgramFile {
    std::string path;               // full DOS path
    pc::DosHandle handle;
    int16_t open_mode;              // OpenMode
    uint32_t block_start;
    uint32_t block_end;             // where the trailer begins
    files::AppFileHeader header;
    // Resource file switch: set when the resources and the application are in the program
    // file (settings offset non-zero); clear when a separate application file holds them.
    bool resource_switch;
    std::string separate_name;      // the separate application file as the block names it
    pc::DosHandle separate_handle;  // open for update, -1 when there is none
    uint32_t separate_end;          // where its four end bytes begin
};
extern ProgramFile g_program_file;

// Nothing open, no path.
void ResetProgramFile();

enum class OpenStatus : uint8_t { kOk, kFailed };

// Opens g_program_file.path for reading (for update when asked), finds the block through
// the trailer, reads and checks the header, sets the resource file switch and, when it is
// clear, opens the separate application file, whose first 12 bytes replace the first three
// header fields. Leaves the program file at the block start. Every failure is shown and
// waits for acknowledgement; a short header, an offset past 1,000,000,000 and a bad
// reference to the separate file end the program.
OpenStatus OpenProgramFile(bool for_update);

// Opens the program file for reading again when it is closed; false when it cannot be.
bool ReopenProgramFile();
// Closes the program file (marked closed) and the separate application file.
void CloseProgramFiles();
// Closes the program file only.
void CloseProgramFile();

// Where the loaders find the sections.
files::ApplicationSource ApplicationSourceOf();

// Shows what a failed load of the resource block or the application sections means:
// "Not a valid input file", "File seek error" with the file's name, the read error's text
// with the name, or "Out of memory"; waits for acknowledgement, then ends the program.
[[noreturn]] void EndAfterLoadFailure(const files::LoadStatus& status);

}  // namespace startup
