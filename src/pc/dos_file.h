// Emulated DOS file services over a DOS namespace on the host file system.
//
// Drive letters map to host directories (by default C: is the host root and the current
// directory is the host's current directory). Paths use backslashes (forward slashes are
// accepted too); names match host entries without regard to case, and new files are
// created with the name as given. The 66-character path limit applies to the DOS form.
// Sharing modes are enforced between processes with open-file-description locks, so two
// programs on one file behave like two machines on a network drive.
//
// Errors: every call returns the DOS error (what DOS returns in AX) and remembers the
// extended error (function 59h) for DosLastError. As on DOS with file sharing, an open
// that conflicts with another open's sharing mode returns AccessDenied while the extended
// error is SharingViolation; deleting or renaming a file that is open elsewhere fails the
// same way. Host disk errors (read-only medium, device gone, I/O error, the fault switch of
// dos_faults.h) go through the critical-error slot g_vectors.critical: its Fail (also the
// answer when no handler is installed) makes the call return the matching extended error
// (WriteProtected, DriveNotReady, WriteFault, ReadFault, GeneralFailure); Retry repeats
// the operation; Ignore lets a read or write return what it transferred and fails other
// calls; Abort is treated as Fail. A full disk is not a critical error: the write stops
// short and returns HandleDiskFull with the bytes written in `done`.
//
// Sharing between opens (any process, including this one): an open is refused when its
// access is denied by another open's sharing mode, or its own sharing mode denies an access
// another open already has. Compatibility mode denies nothing (it is what "no restriction"
// means to this program), and a create truncates an existing file only when no other open
// denies reading or writing it.
//
// Handles 0-4 are the standard devices: writes to 1 (output) and 2 (error) go to the
// screen through the BIOS teletype, reads return nothing. Files get handles from 5 up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// Attributes: read-only when the host denies writing (or the owner's write bit is off),
// directory, hidden for host names that start with a dot; a root is a directory. Setting
// read-only clears every host write bit, clearing it gives the owner write permission;
// hidden, system and archive are not kept.
DosError DosGetAttributes(std::string_view path, uint8_t& attributes);
DosError DosSetAttributes(std::string_view path, uint8_t attributes);

// Current drive (0 = A:) and directory (without drive and leading backslash, upper case).
// Changing the directory of another drive does not change the current drive.
int DosGetCurrentDrive();
DosError DosSetCurrentDrive(int drive);
DosError DosGetCurrentDirectory(int drive, std::string& directory);  // drive 0 = current, 1 = A:
DosError DosChangeDirectory(std::string_view path);

// Full DOS path of a name ("C:\DIR\FILE.EXT"), resolving the drive, "." and "..", in
// upper case. Only the name is examined: the file and its directory need not exist.
DosError DosFullPath(std::string_view path, std::string& full);

// Find first / next (functions 4Eh, 4Fh) with wildcard patterns and an attribute filter.
// Normal and read-only files always match; hidden entries (host names starting with a dot)
// and directories only when their attribute bit is asked for. In a directory other than a
// root, "." and ".." come first. Entries are in name order. Volume labels are never found.
struct DosFindEntry {
    std::string name;
    uint8_t attributes = 0;
    uint32_t size = 0;
    uint16_t date = 0, time = 0;
};
struct DosFindData {
    std::string name;        // the host name in the code page (DosViewOfHost)
    uint8_t attributes = 0;
    uint32_t size = 0;
    uint16_t date = 0, time = 0;  // DOS packed date and time
    // Search state.
    std::string directory;   // full DOS path of the directory searched
    std::string pattern;     // the name pattern
    uint8_t search_attributes = 0;
    size_t next_index = 0;
    std::vector<DosFindEntry> matches;  // taken when the search starts
};
// FileNotFound when nothing matches (PathNotFound when the directory is missing);
// NoMoreFiles from DosFindNext after the last entry.
DosError DosFindFirst(std::string_view pattern, uint8_t attributes, DosFindData& find);
DosError DosFindNext(DosFindData& find);

// ---- The DOS namespace (see pc/dos_path.h for its rules) ------------------------------

// Maps a drive letter to a host directory, which must exist. An empty host directory
// removes the mapping. The drive's current directory becomes its root.
DosError DosMapDrive(char letter, std::string_view host_directory);
// Host root of a drive (0 = A:), empty when the drive is not mapped.
std::string DosDriveRoot(int drive);

// Host path of a DOS name: the existing entry when there is one, otherwise the name as it
// would be created. Fails like an open when a directory on the way does not exist.
DosError DosHostPath(std::string_view path, std::string& host);
// DOS form of a host path ("C:\DIR\FILE"), through the drive whose root holds it best.
DosError DosPathFromHost(std::string_view host_path, std::string& dos);

// Host names are UTF-8; DOS names are code-page-437 bytes. A DOS name reaches the host as
// the UTF-8 of its glyphs (bytes below 0x80 as they are, 0xFF as U+00A0), for lookup and for
// creating; a host name shows to DOS in the code page. A host name that is not UTF-8, or
// holds a character the code page cannot show above ASCII, shows as its bytes.
std::string HostNameOfDos(std::string_view dos_name);
// The code-page form of a host name; nullopt when it has none.
std::optional<std::string> DosNameOfHost(std::string_view host_name);
// DosNameOfHost, else the host name's bytes.
std::string DosViewOfHost(std::string_view host_name);
// Upper case the way DOS upper-cases file names under code page 437: ASCII letters and the
// accented letters whose capital the code page has (0x82 to 0x90, 0x81 to 0x9A, ...).
char DosUpper(char c);
std::string DosUpperName(std::string_view name);

// DOS wildcard match of one name against a pattern ("*.WK?", "DATA?.*"), without regard to
// case (DosUpper). Name and extension are matched as separate fields: "*" fills the rest of a field,
// "?" matches one character or the end of the field; "*" alone matches names without an
// extension only, "*.*" matches every name.
bool DosMatchPattern(std::string_view name, std::string_view pattern);

// The extended error of the last failed call (function 59h).
DosError DosLastError();

// Creates a new file with a unique name in a directory (function 5Ah); `full` receives its
// full DOS path. The file is open for reading and writing.
DosError DosCreateUnique(std::string_view directory, uint8_t attributes, DosHandle& handle,
                         std::string& full);
// Writes the file's data through to the disk (function 68h).
DosError DosCommit(DosHandle handle);
// Number of file handles open (tests check that nothing leaks).
int DosOpenFileCount();

// Closes every file, clears the fault switch and resets drives and current directories from
// g_config (ResetMachine calls it).
void ResetDosFiles();

}  // namespace pc
