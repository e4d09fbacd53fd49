// What the fuzz targets that go through DOS files share: a check that stops the run where a
// rule breaks, and the host folder behind the drive they write to.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fuzz {

// A broken rule is a crash the fuzzer keeps.
inline void Check(bool ok) {
    if (!ok) std::abort();
}

// A fresh host folder for the run, removed when the run ends (a plain array: nothing of it
// is destroyed before the exit handler runs).
inline const char* HostFolder() {
    static char name[] = "/tmp/sheetrun-fuzz-XXXXXX";
    static const bool made = [] {
        if (mkdtemp(name) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(name, ignored);
        });
        return true;
    }();
    (void)made;
    return name;
}

}  // namespace fuzz
