// Emulated DOS file services over a DOS namespace on the host file system.
//
// Drive letters map to host directories (by default C: is the host root and the current
// directory is the host's current directory). Paths use backslashes (forward slashes are
// accepted too); names match host entries without regard to case, and new files are
// created with the name as given. The 66-character path limit applies to the DOS form.
// Sharing modes are enforced between processes with open-file-description locks, so two
// programs on one file behave like two machines on a network drive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/dos_error.h"

namespace pc {

using DosHandle = int;

enum class DosAccess : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };
enum class DosShare : uint8_t { Compatibility = 0, DenyAll = 1, DenyWrite = 2, DenyRead = 3, DenyNone = 4 };

// File attribute bits.
enum DosAttribute : uint8_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

enum class DosSeekFrom : uint8_t { Start = 0, Current = 1, End = 2 };

DosError DosOpen(std::string_view path, DosAccess access, DosShare share, DosHandle& handle);
// Creates or truncates (function 3Ch); opened for reading and writing.
DosError DosCreate(std::string_view path, uint8_t attributes, DosHandle& handle);
// Creates a file that must not exist yet (function 5Bh).
DosError DosCreateNew(std::string_view path, uint8_t attributes, DosHandle& handle);
DosError DosRead(DosHandle handle, void* buffer, uint32_t count, uint32_t& done);
// Writing 0 bytes truncates the file at the current position.
DosError DosWrite(DosHandle handle, const void* buffer, uint32_t count, uint32_t& done);
DosError DosSeek(DosHandle handle, int32_t offset, DosSeekFrom from, uint32_t& position);
DosError DosClose(DosHandle handle);
DosError DosDelete(std::string_view path);
DosError DosRename(std::string_view from, std::string_view to);
DosError DosGetAttributes(std::string_view path, uint8_t& attributes);
DosError DosSetAttributes(std::string_view path, uint8_t attributes);

// Current drive (0 = A:) and directory (without drive and leading backslash).
int DosGetCurrentDrive();
DosError DosSetCurrentDrive(int drive);
DosError DosGetCurrentDirectory(int drive, std::string& directory);  // drive 0 = current, 1 = A:
DosError DosChangeDirectory(std::string_view path);

// Full DOS path of a name ("C:\DIR\FILE.EXT"), resolving the drive, "." and "..".
DosError DosFullPath(std::string_view path, std::string& full);

// Find first / next (functions 4Eh, 4Fh) with wildcard patterns and an attribute filter.
struct DosFindData {
    std::string name;        // as the host has it
    uint8_t attributes = 0;
    uint32_t size = 0;
    uint16_t date = 0, time = 0;  // DOS packed date and time
    // Search state.
    std::string directory;
    std::string pattern;
    uint8_t search_attributes = 0;
    size_t next_index = 0;
};
DosError DosFindFirst(std::string_view pattern, uint8_t attributes, DosFindData& find);
DosError DosFindNext(DosFindData& find);

// The extended error of the last failed call (function 59h).
DosError DosLastError();

}  // namespace pc
