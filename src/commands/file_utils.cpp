/*
 * Checks, completes and splits DOS names and looks files up on disk. CheckPath is the gate that
 * turns a name into a full path; NormalizePath, SearchFile and ChangeDirectory go through it and
 * differ in how they treat a failure: a message, or the next place to look. The splitting
 * functions work on the text alone and share LastComponent, so they agree on where the file name
 * starts.
 */
#include "commands/file_utils.h"

#include <optional>

#include "core/messages.h"
#include "core/notices.h"
#include "files/error_text.h"
#include "pc/dos_file.h"
#include "pc/machine.h"

namespace commands {

std::string g_start_directory;

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Start of the last component: after the last separator, or after "X:".
size_t LastComponent(std::string_view name) {
    size_t start = 0;
    // The last match wins: "C:\WORK\A.B" gives 8, "C:A.B" gives 2. A name ending in a separator
    // gives its own length, so its last component is empty.
    for (size_t i = 0; i < name.size(); ++i)
        if (IsSeparator(name[i]) || (i == 1 && name[i] == ':')) start = i + 1;
    return start;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool InvalidCharacter(std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 32 || c == '"' || c == '<' || c == '>' || c == '|') return true;
        // Only a drive letter may be followed by a colon.
        if (c == ':' && (i != 1 || !IsLetter(name[0]))) return true;
    }
    return false;
}

bool IsDirectory(std::string_view path) {
    uint8_t attributes = 0;
    return pc::DosGetAttributes(path, attributes) == pc::DosError::None && (attributes & pc::kAttrDirectory);
}

// Shows message n when the message table has a text for it.
void ShowIfKnown(int n) {
    std::string text;
    if (core::MessageText(n, text)) core::ShowText(text);
}

}  // namespace

PathStatus CheckPath(std::string_view name, std::string& full) {
    if (name.size() > kMaxPathLength) return PathStatus::kTooLong;
    if (InvalidCharacter(name)) return PathStatus::kInvalidCharacter;
    // InvalidCharacter has already ensured a letter before the colon, so clearing bit 0x20 is
    // enough to upper-case it: "c:" gives drive 2.
    const int drive = name.size() >= 2 && name[1] == ':' ? (name[0] & ~0x20) - 'A' : pc::DosGetCurrentDrive();
    if (pc::DosDriveRoot(drive).empty()) return PathStatus::kNoDrive;
    std::string built;
    // The length is tested again because a short relative name can grow past the limit once its
    // directory is added.
    if (pc::DosFullPath(name, built) != pc::DosError::None || built.size() > kMaxPathLength)
        return PathStatus::kBadPath;
    // Only the directory must exist; a file that is not there yet still passes.
    if (!IsDirectory(DirectoryPart(built))) return PathStatus::kNoDirectory;
    full = std::move(built);
    return PathStatus::kOk;
}

std::string NormalizePath(std::string_view name) {
    std::string full;
    switch (CheckPath(name, full)) {
        case PathStatus::kOk: return full;
        case PathStatus::kInvalidCharacter: ShowIfKnown(core::kMessageInvalidCharacter); break;
        case PathStatus::kNoDirectory: ShowIfKnown(core::kMessageNoDirectory); break;
        case PathStatus::kTooLong:
        case PathStatus::kNoDrive:
        case PathStatus::kBadPath: break;
    }
    return {};
}

std::string StripPath(std::string_view name) { return std::string(name.substr(LastComponent(name))); }

bool HasExtension(std::string_view name) {
    return name.substr(LastComponent(name)).find('.') != std::string_view::npos;
}

std::string AddDefaultExtension(std::string_view name, std::string_view extension) {
    std::string out(name);
    if (!HasExtension(name) && !extension.empty()) {
        out += '.';
        out += extension;
    }
    return out;
}

std::string RemoveExtension(std::string_view name) {
    const size_t last = LastComponent(name);
    // Searching only the last component keeps a dot in a directory from counting: "C:\A.B\F" stays
    // whole, "C:\A.B\F.X.Y" loses just ".Y".
    const size_t dot = name.substr(last).rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, last + dot));
}

std::string DirectoryPart(std::string_view name) {
    std::string dir(name.substr(0, LastComponent(name)));
    if (dir.size() > 3 && IsSeparator(dir.back())) dir.pop_back();
    return dir;
}

std::string JoinPath(std::string_view directory, std::string_view name) {
    std::string out(directory);
    // After a bare "C:" a backslash would turn the drive's current directory into its root.
    if (!out.empty() && !IsSeparator(out.back()) && out.back() != ':') out += '\\';
    out += name;
    return out;
}

bool FileExists(std::string_view name) {
    uint8_t attributes = 0;
    return pc::DosGetAttributes(name, attributes) == pc::DosError::None && !(attributes & pc::kAttrDirectory);
}

std::string SearchFile(std::string_view name, std::string_view variable) {
    const std::string file = StripPath(name);
    const auto found = [](std::string_view candidate) -> std::optional<std::string> {
        std::string full;
        if (CheckPath(candidate, full) == PathStatus::kOk && FileExists(full)) return full;
        return std::nullopt;
    };
    // Only the file name is used here, so a copy in the start directory wins even over a name
    // given with a path.
    if (!file.empty() && !g_start_directory.empty())
        if (auto f = found(JoinPath(g_start_directory, file))) return *f;
    if (auto f = found(name)) return *f;
    if (file.empty()) return {};
    const std::string list = pc::GetEnvironment(variable).value_or("");
    size_t start = 0;
    // With <=, a list that is empty or ends in ';' yields one last empty piece, which is skipped;
    // start then passes the size and the loop ends.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        const std::string_view dir = std::string_view(list).substr(start, end - start);
        if (!dir.empty())
            if (auto f = found(JoinPath(dir, file))) return *f;
        start = end + 1;
    }
    return {};
}

bool ChangeDirectory(std::string_view path) {
    std::string full;
    // CheckPath vouches only for the parent directory, so the path itself is tested too. The drive
    // is switched last, after the directory change has succeeded.
    if (CheckPath(path, full) == PathStatus::kOk && IsDirectory(full) &&
        pc::DosChangeDirectory(full) == pc::DosError::None &&
        pc::DosSetCurrentDrive(full[0] - 'A') == pc::DosError::None)
        return true;
    ShowIfKnown(core::kMessageNoDirectory);
    return false;
}

const char* DosErrorText(pc::DosError error) { return files::DosErrorText(error); }

}  // namespace commands
