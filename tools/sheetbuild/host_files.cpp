/*
 * Reads and writes whole host files as byte vectors, and builds paths beside a given file or the
 * running executable. Writing goes in two passes: each named file is first written out in full and
 * flushed under a temporary name, and the renames start only once all of those succeeded, so a
 * full disk shows up before a target is touched. The reason for a failure travels in errno from
 * the system call to the message.
 */
#include "sheetbuild/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace sheetbuild {
namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

// Writes the bytes to a new file; false with errno kept.
bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode) {
    // O_EXCL refuses an existing name, so the caller unlinks any leftover first.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // close may change errno, so the write's error is saved around it; a write of 0 bytes
            // sets none and counts as EIO.
            const int e = n < 0 ? errno : EIO;
            ::close(fd);
            errno = e;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) return false;
    // The umask must not take the execute bits of a program away.
    return ::chmod(path.c_str(), mode) == 0;
}

}  // namespace

bool ReadHostFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = Reason(errno);
        return false;
    }
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) error = "cannot be read";
    return !failed;
}

bool WriteHostFiles(const std::vector<HostWrite>& files, std::string& error) {
    std::vector<std::string> temporary;
    auto remove_all = [&] {
        for (const std::string& t : temporary) ::unlink(t.c_str());
    };
    for (const HostWrite& f : files) {
        if (f.path.empty()) continue;
        // The target's own folder keeps the rename within one file system.
        const std::string t = f.path + ".part" + std::to_string(::getpid());
        ::unlink(t.c_str());
        if (!WriteAll(t, *f.bytes, f.executable ? 0755 : 0644)) {
            error = f.path + ": " + Reason(errno);
            ::unlink(t.c_str());
            remove_all();
            return false;
        }
        temporary.push_back(t);
    }
    // Counts only files with a path, as the skipped ones have no entry in temporary.
    size_t i = 0;
    for (const HostWrite& f : files) {
        if (f.path.empty()) continue;
        if (::rename(temporary[i].c_str(), f.path.c_str()) != 0) {
            error = f.path + ": " + Reason(errno);
            for (size_t k = i; k < temporary.size(); ++k) ::unlink(temporary[k].c_str());
            return false;
        }
        ++i;
    }
    return true;
}

std::string HostSibling(const std::string& path, const std::string& name) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

std::string BesideThisProgram(const std::string& name) {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink adds no terminating zero, so the length comes from n.
    if (n <= 0) return name;
    return HostSibling(std::string(self, static_cast<size_t>(n)), name);
}

}  // namespace sheetbuild
