// File-name utilities of the file commands: checking and completing DOS names, searching a
// file along the start directory and PATH, changing the current directory, and the
// standard error texts of failed file operations.
//
// Names are DOS names (pc/dos_file.h): drive letter, "\" between directories, at most 66
// characters in full.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/error_text.h"
#include "pc/dos_error.h"

namespace commands {

constexpr size_t kMaxPathLength = 66;

// The drive and directory the program started in ("C:\WORK", a root "C:\"); start-up
// sets it, SearchFile looks there first. Empty before start-up.
extern std::string g_start_directory;

enum class PathStatus : uint8_t {
    kOk,
    kTooLong,           // more than 66 characters
    kInvalidCharacter,  // a colon inside the directory or name, a control character, " < > |
    kNoDrive,           // the drive is not there
    kBadPath,           // no full path can be built from it
    kNoDirectory,       // its directory does not exist
};

// The file name check, silent: on kOk `full` is the full upper-case path.
PathStatus CheckPath(std::string_view name, std::string& full);

// The full path of a name that passes the check; empty otherwise, after showing "Invalid
// character in file name" or "Directory does not exist" when the message table has them
// (before it is loaded nothing can be shown).
std::string NormalizePath(std::string_view name);

// The name's last component (file name and extension).
std::string StripPath(std::string_view name);
// Whether the last component has an extension (a dot).
bool HasExtension(std::string_view name);
// The name with "." and `extension` added when it has no extension.
std::string AddDefaultExtension(std::string_view name, std::string_view extension);
// The name without the extension of its last component.
std::string RemoveExtension(std::string_view name);
// Drive and directory of a name without the trailing backslash, which is kept when the
// result has three characters or less ("C:\").
std::string DirectoryPart(std::string_view name);
// A directory and a name joined with one backslash.
std::string JoinPath(std::string_view directory, std::string_view name);

// An existing file (not a directory).
bool FileExists(std::string_view name);

// Looks for the file in the start directory, then as given, then by its file name along
// the directories of the environment variable (';'-separated, normally PATH). Returns the
// full path of the first found, empty when there is none.
std::string SearchFile(std::string_view name, std::string_view variable = "PATH");

// Makes the directory of `path` (a directory name) the current drive and directory; shows
// "Directory does not exist" on failure (when the message table has it).
bool ChangeDirectory(std::string_view path);

// The standard error text of a failed file operation ("No such file or directory", ...).
const char* DosErrorText(pc::DosError error);
// A read that delivered fewer bytes than asked for without an error.
inline constexpr const char* kShortReadText = files::kShortReadText;

}  // namespace commands
