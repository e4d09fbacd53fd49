// Files of the host that sheetbuild reads and writes directly (sources, the runtime, the
// built application): whole-file reads, and writes that never leave a half-written file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sheetbuild {

// Reads the whole file; false with the reason in `error`.
bool ReadHostFile(const std::string& path, std::vector<uint8_t>& out, std::string& error);

struct HostWrite {
    std::string path;  // empty: nothing to write
    const std::vector<uint8_t>* bytes;
    bool executable;  // mode 0755 instead of 0644
};

// Writes every file under a temporary name in its folder, then renames them all into
// place. When any write fails, the temporary files are removed, the files already in
// place stay as they were, and `error` names the file and the reason.
bool WriteHostFiles(const std::vector<HostWrite>& files, std::string& error);

// `name` in the folder of `path`.
std::string HostSibling(const std::string& path, const std::string& name);

// `name` in the folder of the running program; `name` alone when that is not known.
std::string BesideThisProgram(const std::string& name);

}  // namespace sheetbuild
