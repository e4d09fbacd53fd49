// The DOS namespace over the host file system: drive letters, the current drive and the
// current directory of every drive, and the mapping of DOS path names to host paths.
//
// Contract:
// - A drive letter maps to a host directory (its root). By default C: is the host root "/";
//   g_config.drives adds or replaces mappings, and DosMapDrive does it for tests.
// - At reset the current drive and directory follow the host's current directory: the drive
//   whose root is the longest prefix of it, and the rest as that drive's directory.
// - DOS names use "\" (a "/" is accepted as well), "." and ".."; a path of the form
//   "X:NAME" is relative to the current directory of drive X.
// - Host names are UTF-8 and DOS names code-page bytes (HostNameOfDos, DosViewOfHost).
// - Host entries are matched without regard to case (DosUpper, which folds the code page's
//   accented capitals too): an exact match wins, otherwise the first of the matching names
//   in byte order. A name that does not exist yet is used as
//   given, so new files are created with the caller's spelling.
// - The full DOS form of a path ("C:\DIR\NAME") may be at most 66 characters; a deep host
//   folder needs a drive letter of its own.
// - The DOS state is the program's own: changing the DOS directory never changes the host
//   process's current directory.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos_error.h"
#include "pc/dos_file.h"

namespace pc {

constexpr int kDosDrives = 26;
constexpr size_t kDosMaxPath = 66;

// Resets drives, current drive and directories from g_config and the host's current
// directory (called by ResetDosFiles).
void ResetDosNamespace();

// ---- Used by the file services -------------------------------------------------------

// A parsed absolute DOS path: the drive and its components, "." and ".." resolved.
struct DosPath {
    int drive = 0;  // 0 = A:
    std::vector<std::string> parts;
};

enum class LastPart : uint8_t {
    Name,      // the last component is a plain name
    Pattern,   // the last component may hold "*" and "?"
};

// Parses a DOS name against the current drive and directory. Fails with InvalidDrive for a
// drive that is not mapped, PathNotFound for a malformed or too long path, FileNotFound for
// wildcards in a plain name.
DosError ParseDosPath(std::string_view path, LastPart last, DosPath& out);
// "C:\DIR\NAME" in upper case.
std::string FormatDosPath(const DosPath& path);

// A DOS path resolved on the host.
struct HostTarget {
    std::string directory;  // host path of the directory that holds the last component
    std::string path;       // host path of the last component (the existing entry or as given)
    bool exists = false;
    struct stat st {};
};

// Resolves every directory component (PathNotFound when one is missing or not a
// directory) and the last component when it exists. Returns the errno of a host failure
// other than a missing entry in `host_errno` (0 otherwise), so that callers can treat disk
// errors as such.
DosError ResolveHostPath(const DosPath& path, HostTarget& target, int& host_errno);

// The host name in `directory` that matches the DOS name `name` without regard to case, or
// empty.
// An exact match wins, else the first match in byte order.
std::string FindHostName(const std::string& directory, std::string_view name);

// Sets a drive's current directory (components are stored in upper case).
void SetDriveCurrentDirectory(int drive, std::vector<std::string> parts);

// Joins a host directory and a name.
std::string HostJoin(const std::string& directory, std::string_view name);

}  // namespace pc
