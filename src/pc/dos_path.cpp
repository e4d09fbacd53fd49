#include "pc/dos_path.h"

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "pc/cp437.h"
#include "pc/dos_file.h"
#include "pc/machine.h"

namespace pc {
namespace {

struct Namespace {
    bool ready = false;
    std::array<std::string, kDosDrives> roots;                   // host root; empty: unmapped
    std::array<std::vector<std::string>, kDosDrives> current;   // upper-case components
    int current_drive = 2;                                       // C:
};

Namespace g_ns;

constexpr int kDefaultDrive = 2;  // C:
// Longest start directory ("\DIR\SUB" after the drive's "X:") that still leaves room for a
// backslash and an 8.3 name within the 66 characters of a full DOS name: in a deeper one
// every file the program names there, such as its data file, would be too long.
constexpr size_t kMaxStartDirectory = kDosMaxPath - 2 - 1 - 12;

// The accented letters of the code page that have a capital there; every other byte above
// ASCII stays as it is in a file name.
constexpr struct {
    uint8_t lower, upper;
} kAccentedCapitals[] = {
    {0x81, 0x9A},  // u diaeresis
    {0x82, 0x90},  // e acute
    {0x84, 0x8E},  // a diaeresis
    {0x86, 0x8F},  // a ring
    {0x87, 0x80},  // c cedilla
    {0x91, 0x92},  // ae
    {0x94, 0x99},  // o diaeresis
    {0xA4, 0xA5},  // n tilde
};

char Upper(char c) { return DosUpper(c); }

std::string UpperText(std::string_view s) { return DosUpperName(s); }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Characters that no DOS name component may hold (wildcards are checked separately).
bool IsBadNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || c == '"' || c == ':' || c == '<' || c == '>' || c == '|';
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Host path without a trailing slash (except the root itself), made absolute.
std::optional<std::string> CanonicalHostDirectory(std::string_view dir) {
    std::string d(dir);
    if (d.empty()) return std::nullopt;
    char buf[PATH_MAX];
    if (realpath(d.c_str(), buf) == nullptr) return std::nullopt;
    struct stat st {};
    if (stat(buf, &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return std::string(buf);
}

std::vector<std::string> SplitHost(std::string_view path) {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        if (end > pos) parts.emplace_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

// The drive whose root holds `host` as the longest prefix, with the components below it.
std::optional<std::pair<int, std::vector<std::string>>> DriveForHost(const std::string& host) {
    std::optional<std::pair<int, std::vector<std::string>>> best;
    size_t best_len = 0;
    const std::vector<std::string> host_parts = SplitHost(host);
    for (int d = 0; d < kDosDrives; ++d) {
        if (g_ns.roots[d].empty()) continue;
        const std::vector<std::string> root_parts = SplitHost(g_ns.roots[d]);
        if (root_parts.size() > host_parts.size()) continue;
        bool prefix = true;
        for (size_t i = 0; i < root_parts.size() && prefix; ++i) prefix = root_parts[i] == host_parts[i];
        if (!prefix) continue;
        // The longest root wins; among equal roots the lowest letter except that C: is
        // preferred, so that a plain host root stays on C:.
        const size_t len = root_parts.size() + 1;
        if (!best || len > best_len || (len == best_len && d == kDefaultDrive)) {
            std::vector<std::string> rest;
            for (size_t i = root_parts.size(); i < host_parts.size(); ++i)
                rest.push_back(UpperText(DosViewOfHost(host_parts[i])));
            best = std::make_pair(d, std::move(rest));
            best_len = len;
        }
    }
    return best;
}

void EnsureNamespace() {
    if (!g_ns.ready) ResetDosNamespace();
}

// Splits a name into base and extension at its last dot; "." and ".." have no extension.
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
    if (name == "." || name == "..") return {name, {}};
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// One field of a DOS wildcard match: a position past the end of the name counts as a
// blank, which only "?" and "*" accept.
bool MatchField(std::string_view name, std::string_view pattern) {
    size_t i = 0;
    for (; i < pattern.size(); ++i) {
        const char p = pattern[i];
        if (p == '*') return true;
        if (p == '?') continue;
        if (i >= name.size() || Upper(p) != Upper(name[i])) return false;
    }
    return i >= name.size();
}

}  // namespace

char DosUpper(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    const auto u = static_cast<uint8_t>(c);
    for (const auto& pair : kAccentedCapitals)
        if (pair.lower == u) return static_cast<char>(pair.upper);
    return c;
}

std::string DosUpperName(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = DosUpper(c);
    return out;
}

std::string HostNameOfDos(std::string_view dos_name) {
    std::string out;
    for (char c : dos_name) {
        const auto u = static_cast<uint8_t>(c);
        if (u < 0x80)
            out += c;
        else if (u == 0xFF)
            AppendUtf8(out, U'\u00A0');  // shows as a blank, but names the no-break space
        else
            out += Cp437ToUtf8(u);
    }
    return out;
}

std::optional<std::string> DosNameOfHost(std::string_view host_name) {
    std::string out;
    while (!host_name.empty()) {
        const Utf8Step step = DecodeUtf8(host_name);
        if (step.status != Utf8Status::Ok || step.length <= 0) return std::nullopt;
        if (step.code_point < 0x80) {
            out += static_cast<char>(step.code_point);
        } else {
            // A glyph of the control range (U+263A for 0x01) would make a name DOS refuses.
            const std::optional<uint8_t> byte = UnicodeToCp437(step.code_point);
            if (!byte || *byte < 0x80) return std::nullopt;
            out += static_cast<char>(*byte);
        }
        host_name.remove_prefix(static_cast<size_t>(step.length));
    }
    return out;
}

std::string DosViewOfHost(std::string_view host_name) {
    if (std::optional<std::string> dos = DosNameOfHost(host_name)) return *std::move(dos);
    return std::string(host_name);
}

void ResetDosNamespace() {
    g_ns = Namespace{};
    g_ns.ready = true;
    g_ns.roots[kDefaultDrive] = "/";
    for (const auto& [letter, dir] : g_config.drives) {
        const char l = Upper(letter);
        if (l < 'A' || l > 'Z') continue;
        if (auto canon = CanonicalHostDirectory(dir)) g_ns.roots[l - 'A'] = *canon;
    }
    g_ns.current_drive = kDefaultDrive;
    std::optional<std::string> start;
    if (!g_config.host_directory.empty()) {
        start = CanonicalHostDirectory(g_config.host_directory);
    } else {
        char buf[PATH_MAX];
        if (getcwd(buf, sizeof buf) != nullptr) start = std::string(buf);
    }
    if (start) {
        if (auto found = DriveForHost(*start)) {
            g_ns.current_drive = found->first;
            g_ns.current[found->first] = std::move(found->second);
        }
        // A host folder too deep for a DOS start directory gets a drive of its own, the
        // highest free letter, so the program still starts where it was started.
        size_t length = 0;
        for (const auto& part : g_ns.current[g_ns.current_drive]) length += part.size() + 1;
        if (length > kMaxStartDirectory) {
            for (int d = kDosDrives - 1; d > kDefaultDrive; --d) {
                if (!g_ns.roots[d].empty()) continue;
                if (auto canon = CanonicalHostDirectory(*start)) {
                    g_ns.roots[d] = *canon;
                    g_ns.current_drive = d;
                }
                break;
            }
        }
    }
    if (g_ns.roots[g_ns.current_drive].empty()) g_ns.current_drive = kDefaultDrive;
}

DosError DosMapDrive(char letter, std::string_view host_directory) {
    EnsureNamespace();
    const char l = Upper(letter);
    if (l < 'A' || l > 'Z') return DosError::InvalidDrive;
    const int d = l - 'A';
    if (host_directory.empty()) {
        g_ns.roots[d].clear();
        g_ns.current[d].clear();
        return DosError::None;
    }
    auto canon = CanonicalHostDirectory(host_directory);
    if (!canon) return DosError::PathNotFound;
    g_ns.roots[d] = *canon;
    g_ns.current[d].clear();
    return DosError::None;
}

std::string DosDriveRoot(int drive) {
    EnsureNamespace();
    if (drive < 0 || drive >= kDosDrives) return {};
    return g_ns.roots[drive];
}

int DosGetCurrentDrive() {
    EnsureNamespace();
    return g_ns.current_drive;
}

DosError DosSetCurrentDrive(int drive) {
    EnsureNamespace();
    if (drive < 0 || drive >= kDosDrives || g_ns.roots[drive].empty()) return DosError::InvalidDrive;
    g_ns.current_drive = drive;
    return DosError::None;
}

DosError DosGetCurrentDirectory(int drive, std::string& directory) {
    EnsureNamespace();
    const int d = drive == 0 ? g_ns.current_drive : drive - 1;
    if (d < 0 || d >= kDosDrives || g_ns.roots[d].empty()) return DosError::InvalidDrive;
    directory.clear();
    for (const std::string& part : g_ns.current[d]) {
        if (!directory.empty()) directory += '\\';
        directory += part;
    }
    return DosError::None;
}

DosError ParseDosPath(std::string_view path, LastPart last, DosPath& out) {
    EnsureNamespace();
    out = DosPath{};
    if (path.empty()) return DosError::PathNotFound;
    int drive = g_ns.current_drive;
    std::string_view rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        const char l = Upper(path[0]);
        if (l < 'A' || l > 'Z') return DosError::PathNotFound;
        drive = l - 'A';
        rest = path.substr(2);
    }
    if (g_ns.roots[drive].empty()) return DosError::InvalidDrive;
    out.drive = drive;
    if (rest.empty() || !IsSeparator(rest.front())) out.parts = g_ns.current[drive];

    std::vector<std::string_view> tokens;
    size_t pos = 0;
    while (pos <= rest.size()) {
        size_t end = pos;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        if (end > pos) tokens.push_back(rest.substr(pos, end - pos));
        pos = end + 1;
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        std::string_view t = tokens[i];
        const bool is_last = i + 1 == tokens.size();
        if (t == ".") continue;
        if (t == "..") {
            if (out.parts.empty()) return DosError::PathNotFound;
            out.parts.pop_back();
            continue;
        }
        // "NAME." names "NAME": DOS drops the dot of an empty extension.
        while (t.size() > 1 && t.back() == '.') t.remove_suffix(1);
        if (t == "." || t.empty()) return DosError::PathNotFound;
        for (char c : t)
            if (IsBadNameChar(c)) return DosError::PathNotFound;
        if (HasWildcard(t)) {
            if (!is_last) return DosError::PathNotFound;
            if (last == LastPart::Name) return DosError::FileNotFound;
        }
        out.parts.emplace_back(t);
    }
    if (FormatDosPath(out).size() > kDosMaxPath) return DosError::PathNotFound;
    return DosError::None;
}

std::string FormatDosPath(const DosPath& path) {
    std::string s;
    s += static_cast<char>('A' + path.drive);
    s += ":\\";
    for (size_t i = 0; i < path.parts.size(); ++i) {
        if (i > 0) s += '\\';
        s += UpperText(path.parts[i]);
    }
    return s;
}

std::string HostJoin(const std::string& directory, std::string_view name) {
    std::string s = directory;
    if (s.empty() || s.back() != '/') s += '/';
    s += name;
    return s;
}

std::string FindHostName(const std::string& directory, std::string_view name) {
    struct stat st {};
    const std::string spelled = HostNameOfDos(name);
    if (lstat(HostJoin(directory, spelled).c_str(), &st) == 0) return spelled;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return {};
    // A host name that shows as these very bytes (one kept as bytes) is the exact spelling.
    std::string best;
    bool best_exact = false;
    while (dirent* e = readdir(dir)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        const std::string shown = DosViewOfHost(n);
        if (!EqualNoCase(shown, name)) continue;
        const bool exact = shown == name;
        if (best.empty() || (exact && !best_exact) || (exact == best_exact && n < best)) {
            best = n;
            best_exact = exact;
        }
    }
    closedir(dir);
    return best;
}

DosError ResolveHostPath(const DosPath& path, HostTarget& target, int& host_errno) {
    EnsureNamespace();
    host_errno = 0;
    target = HostTarget{};
    std::string dir = g_ns.roots[path.drive];
    if (dir.empty()) return DosError::PathNotFound;
    if (path.parts.empty()) {
        target.directory = dir;
        target.path = dir;
        if (stat(dir.c_str(), &target.st) != 0) {
            host_errno = errno;
            return DosError::PathNotFound;
        }
        target.exists = true;
        return DosError::None;
    }
    for (size_t i = 0; i + 1 < path.parts.size(); ++i) {
        const std::string name = FindHostName(dir, path.parts[i]);
        if (name.empty()) return DosError::PathNotFound;
        dir = HostJoin(dir, name);
        struct stat st {};
        if (stat(dir.c_str(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) host_errno = errno;
            return DosError::PathNotFound;
        }
        if (!S_ISDIR(st.st_mode)) return DosError::PathNotFound;
    }
    target.directory = dir;
    const std::string& last = path.parts.back();
    const std::string name = HasWildcard(last) ? std::string() : FindHostName(dir, last);
    if (name.empty()) {
        target.path = HostJoin(dir, HostNameOfDos(last));
        return DosError::None;
    }
    target.path = HostJoin(dir, name);
    if (stat(target.path.c_str(), &target.st) == 0) {
        target.exists = true;
    } else if (errno != ENOENT) {
        host_errno = errno;
    }
    return DosError::None;
}

DosError DosHostPath(std::string_view path, std::string& host) {
    DosPath p;
    if (DosError e = ParseDosPath(path, LastPart::Name, p); e != DosError::None)
        return e == DosError::InvalidDrive ? DosError::PathNotFound : e;
    HostTarget t;
    int err = 0;
    if (DosError e = ResolveHostPath(p, t, err); e != DosError::None) return e;
    host = t.path;
    return DosError::None;
}

DosError DosPathFromHost(std::string_view host_path, std::string& dos) {
    EnsureNamespace();
    std::string h(host_path);
    char buf[PATH_MAX];
    if (realpath(h.c_str(), buf) != nullptr) h = buf;
    if (h.empty() || h.front() != '/') return DosError::PathNotFound;
    auto found = DriveForHost(h);
    if (!found) return DosError::PathNotFound;
    DosPath p;
    p.drive = found->first;
    p.parts = std::move(found->second);
    dos = FormatDosPath(p);
    if (dos.size() > kDosMaxPath) return DosError::PathNotFound;
    return DosError::None;
}

bool DosMatchPattern(std::string_view name, std::string_view pattern) {
    auto [nb, ne] = SplitExtension(name);
    if (name == "." || name == "..") {
        // Only patterns whose base is a wildcard (or the name itself) reach the dot entries.
        auto [pb, pe] = SplitExtension(pattern);
        if (pattern == name) return true;
        return !pb.empty() && (pb.front() == '*' || pb.front() == '?') && MatchField({}, pe) &&
               MatchField(nb, pb);
    }
    auto [pb, pe] = SplitExtension(pattern);
    return MatchField(nb, pb) && MatchField(ne, pe);
}

// Sets the current directory of a drive (upper-case components); used by DosChangeDirectory.
void SetDriveCurrentDirectory(int drive, std::vector<std::string> parts) {
    EnsureNamespace();
    for (std::string& p : parts) p = UpperText(p);
    g_ns.current[drive] = std::move(parts);
}

}  // namespace pc
