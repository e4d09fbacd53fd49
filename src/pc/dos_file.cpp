#include "pc/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <type_traits>

#include "pc/dos_faults.h"
#include "pc/dos_path.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace pc {
namespace {

constexpr DosHandle kFirstFileHandle = 5;   // 0-4: the standard devices
constexpr int kHandleCount = 100;           // handle numbers 0-99
constexpr int kMaxCriticalRetries = 64;     // a handler that always answers Retry gives up here
constexpr uint64_t kMaxDosFileSize = 0xFFFFFFFFu;

struct OpenFile {
    bool open = false;
    int fd = -1;
    int drive = 0;
    DosAccess access = DosAccess::Read;
    DosShare share = DosShare::Compatibility;
    std::string dos_path;
};

struct FileTable {
    std::array<OpenFile, kHandleCount> files;
    DosError last_error = DosError::None;
    uint32_t unique_counter = 0;
};

FileTable g_files;

// ---- Errors ------------------------------------------------------------------------------

DosError Fail(DosError result, DosError extended) {
    g_files.last_error = extended;
    return result;
}
DosError Fail(DosError result) { return Fail(result, result); }

// DOS critical-error codes (what the 24h handler receives).
enum CriticalCode : uint16_t {
    kCriticalWriteProtected = 0,
    kCriticalNotReady = 2,
    kCriticalWriteFault = 10,
    kCriticalReadFault = 11,
    kCriticalGeneralFailure = 12,
};

DosError ExtendedForCritical(uint16_t code) {
    switch (code) {
        case kCriticalWriteProtected: return DosError::WriteProtected;
        case kCriticalNotReady: return DosError::DriveNotReady;
        case kCriticalWriteFault: return DosError::WriteFault;
        case kCriticalReadFault: return DosError::ReadFault;
        default: return DosError::GeneralFailure;
    }
}

// Host errors a DOS machine would see as disk errors, with their critical-error code; -1
// for errors that are ordinary DOS errors. `transfer` is true for reads and writes of data.
int CriticalCodeForErrno(int err, bool writing, bool transfer) {
    switch (err) {
        case EROFS: return kCriticalWriteProtected;
        case ENXIO:         // device gone
        case ENODEV:
        case ENOMEDIUM:     // no medium in the drive
        case ETIMEDOUT:     // network drive not answering
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENOTCONN:
        case ESTALE:
            return kCriticalNotReady;
        case EIO:
        case EREMOTEIO:
        case EUCLEAN:
        case EBADMSG:
            if (!transfer) return kCriticalGeneralFailure;
            return writing ? kCriticalWriteFault : kCriticalReadFault;
        default: return -1;
    }
}

// Ordinary host errors as DOS errors.
DosError ErrorForErrno(int err) {
    switch (err) {
        case ENOENT: return DosError::FileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return DosError::PathNotFound;
        case EMFILE:
        case ENFILE: return DosError::TooManyOpenFiles;
        case EEXIST: return DosError::FileExists;
        case EBADF: return DosError::InvalidHandle;
        case ENOSPC:
        case EDQUOT: return DosError::HandleDiskFull;
        default: return DosError::AccessDenied;
    }
}

CriticalAction AskCritical(int drive, bool writing, uint16_t code) {
    if (!g_vectors.critical) return CriticalAction::Fail;
    return g_vectors.critical(CriticalError{drive, writing, code});
}

// The host error the fault switch makes an access to `drive` see, or 0.
int FaultErrno(int drive, bool modifies) {
    if (FaultDriveNotReady(drive)) return ENXIO;
    if (modifies && FaultDriveWriteProtected(drive)) return EROFS;
    return 0;
}

// Outcome of a host operation run under the critical-error handler: `error` is the DOS
// error of a disk error the handler failed; `err` the errno of an ordinary failure.
struct HostOutcome {
    DosError error = DosError::None;
    int err = 0;
};

// Runs `op` (returns 0 or an errno) until it succeeds, fails with an ordinary error, or
// fails with a disk error that the critical-error handler does not retry.
template <typename Op>
HostOutcome UnderCriticalHandler(int drive, bool writing, bool modifies, Op op) {
    for (int attempt = 0;; ++attempt) {
        int err = FaultErrno(drive, modifies);
        if (err == 0) err = op();
        if (err == 0) return {};
        const int code = CriticalCodeForErrno(err, writing, false);
        if (code < 0) return {DosError::None, err};
        const CriticalAction action = AskCritical(drive, writing, static_cast<uint16_t>(code));
        if (action == CriticalAction::Retry && attempt < kMaxCriticalRetries) continue;
        return {ExtendedForCritical(static_cast<uint16_t>(code)), err};
    }
}

// The DOS result of a host operation run under the critical-error handler.
DosError Finish(const HostOutcome& o) {
    if (o.error != DosError::None) return Fail(o.error);
    if (o.err != 0) return Fail(ErrorForErrno(o.err));
    return DosError::None;
}

// ---- Names --------------------------------------------------------------------------------

// Parses a path for a path service: a drive that is not mapped is a path not found.
DosError Parse(std::string_view path, LastPart last, DosPath& p) {
    DosError e = ParseDosPath(path, last, p);
    return e == DosError::InvalidDrive ? DosError::PathNotFound : e;
}

// Resolves a parsed path on the host; a drive that is not ready goes through the
// critical-error handler.
DosError Resolve(const DosPath& p, bool writing, HostTarget& t) {
    DosError result = DosError::None;
    HostOutcome o = UnderCriticalHandler(p.drive, writing, false, [&] {
        int err = 0;
        result = ResolveHostPath(p, t, err);
        return err;
    });
    if (o.error != DosError::None) return o.error;
    if (result != DosError::None) return result;
    if (o.err != 0) return ErrorForErrno(o.err);
    return DosError::None;
}

// Parses and resolves the name of an existing entry other than a root directory.
DosError LocateExisting(std::string_view path, bool writing, DosPath& p, HostTarget& t) {
    if (DosError e = Parse(path, LastPart::Name, p); e != DosError::None) return e;
    if (p.parts.empty()) return DosError::AccessDenied;
    if (DosError e = Resolve(p, writing, t); e != DosError::None) return e;
    return t.exists ? DosError::None : DosError::FileNotFound;
}

bool HostReadOnly(const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return false;
    // The owner's write bit decides even for a superuser, who could write anyway.
    return (st.st_mode & S_IWUSR) == 0 || access(path.c_str(), W_OK) != 0;
}

uint8_t HostAttributes(std::string_view name, const std::string& path, const struct stat& st) {
    uint8_t a = 0;
    if (S_ISDIR(st.st_mode)) a |= kAttrDirectory;
    if (HostReadOnly(path, st)) a |= kAttrReadOnly;
    if (name.size() > 1 && name.front() == '.' && name != "..") a |= kAttrHidden;
    return a;
}

void PackDateTime(time_t t, uint16_t& date, uint16_t& time) {
    std::tm tm{};
    localtime_r(&t, &tm);
    const int year = tm.tm_year + 1900;
    if (year < 1980) {
        date = (1 << 5) | 1;  // 1 January 1980, the earliest DOS date
        time = 0;
        return;
    }
    date = static_cast<uint16_t>((std::min(year, 2107) - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

// ---- Sharing ------------------------------------------------------------------------------
//
// Every open of a file holds shared locks (open-file-description locks, so they belong to
// the open and not to the process) on marker bytes far beyond any data: one that says "an
// open reads", one "an open writes", one "an open denies reading", one "an open denies
// writing". An open first takes its markers, then looks for another open's markers that
// conflict with it, and gives up its own when it finds one: of two opens that race for
// conflicting modes, at most one can miss the other's markers.

constexpr off_t kShareLockBase = off_t{1} << 62;
enum ShareMarker : int { kMarkReads = 0, kMarkWrites = 1, kMarkDeniesRead = 2, kMarkDeniesWrite = 3 };
constexpr int kShareMarkers = 4;
constexpr int kShareAttempts = 4;

struct ShareNeeds {
    bool reads, writes, deny_read, deny_write;
};

ShareNeeds NeedsFor(DosAccess access, DosShare share) {
    ShareNeeds n{};
    n.reads = access != DosAccess::Write;
    n.writes = access != DosAccess::Read;
    n.deny_read = share == DosShare::DenyAll || share == DosShare::DenyRead;
    n.deny_write = share == DosShare::DenyAll || share == DosShare::DenyWrite;
    return n;
}

int LockMarkers(int fd, int first, int count, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareLockBase + first;
    fl.l_len = count;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

bool OthersHold(int fd, int marker) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareLockBase + marker;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

// Takes the sharing markers of an open; false when another open conflicts.
bool TakeSharing(int fd, ShareNeeds n) {
    const bool wanted[kShareMarkers] = {n.reads, n.writes, n.deny_read, n.deny_write};
    for (int attempt = 0; attempt < kShareAttempts; ++attempt) {
        for (int m = 0; m < kShareMarkers; ++m) {
            if (!wanted[m]) continue;
            const int err = LockMarkers(fd, m, 1, F_RDLCK);
            // A file system without locks cannot enforce sharing: the open goes ahead.
            if (err == EINVAL || err == ENOLCK || err == EOPNOTSUPP || err == EBADF) return true;
        }
        const bool conflict = (n.reads && OthersHold(fd, kMarkDeniesRead)) ||
                              (n.writes && OthersHold(fd, kMarkDeniesWrite)) ||
                              (n.deny_read && OthersHold(fd, kMarkReads)) ||
                              (n.deny_write && OthersHold(fd, kMarkWrites));
        if (!conflict) return true;
        LockMarkers(fd, 0, kShareMarkers, F_UNLCK);
        sched_yield();
    }
    return false;
}

// True when some open (of this process or another) has the host file open.
bool OpenElsewhere(const std::string& host) {
    const int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool used = OthersHold(fd, kMarkReads) || OthersHold(fd, kMarkWrites);
    close(fd);
    return used;
}

// ---- Handles ------------------------------------------------------------------------------

bool IsDevice(DosHandle h) { return h >= 0 && h < kFirstFileHandle; }

DosHandle FreeHandle() {
    for (int h = kFirstFileHandle; h < kHandleCount; ++h)
        if (!g_files.files[h].open) return h;
    return -1;
}

OpenFile* Lookup(DosHandle h) {
    if (h < kFirstFileHandle || h >= kHandleCount || !g_files.files[h].open) return nullptr;
    return &g_files.files[h];
}

DosHandle Register(int fd, int drive, DosAccess access, DosShare share, std::string dos_path) {
    const DosHandle h = FreeHandle();
    g_files.files[h] = OpenFile{true, fd, drive, access, share, std::move(dos_path)};
    return h;
}

// Opens an existing regular file on the host with DOS access and sharing. `truncate`
// empties it once the sharing check has passed (the create of an existing file).
DosError OpenExisting(const DosPath& p, const HostTarget& t, DosAccess access, DosShare share,
                      bool truncate, DosHandle& handle) {
    if (!S_ISREG(t.st.st_mode)) return Fail(DosError::AccessDenied);
    if (access != DosAccess::Read && HostReadOnly(t.path, t.st)) return Fail(DosError::AccessDenied);
    if (FreeHandle() < 0) return Fail(DosError::TooManyOpenFiles);
    const bool writing = access != DosAccess::Read;
    int fd = -1;
    // O_NONBLOCK keeps a named pipe from blocking the open; such files are refused below.
    const int flags = (writing ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    HostOutcome o = UnderCriticalHandler(p.drive, false, false, [&] {
        fd = open(t.path.c_str(), flags);
        if (fd < 0 && errno == EACCES && access == DosAccess::Write)
            fd = open(t.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return fd < 0 ? errno : 0;
    });
    if (o.error != DosError::None) return Fail(o.error);
    if (o.err != 0) return Fail(o.err == ENOSPC ? DosError::AccessDenied : ErrorForErrno(o.err));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Fail(DosError::AccessDenied);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!TakeSharing(fd, NeedsFor(access, share))) {
        close(fd);
        return Fail(DosError::AccessDenied, DosError::SharingViolation);
    }
    if (truncate) {
        HostOutcome tr = UnderCriticalHandler(p.drive, true, true, [&] {
            return ftruncate(fd, 0) == 0 ? 0 : errno;
        });
        if (tr.error != DosError::None || tr.err != 0) {
            close(fd);
            return Fail(tr.error != DosError::None ? tr.error : ErrorForErrno(tr.err));
        }
    }
    handle = Register(fd, p.drive, access, share, FormatDosPath(p));
    return DosError::None;
}

enum class CreateMode : uint8_t { Truncate, New };

DosError CreateFile(std::string_view path, uint8_t attributes, CreateMode mode, DosHandle& handle) {
    if ((attributes & (kAttrDirectory | kAttrVolume)) != 0) return Fail(DosError::AccessDenied);
    DosPath p;
    DosError e = Parse(path, LastPart::Name, p);
    if (e == DosError::FileNotFound) e = DosError::PathNotFound;  // wildcards in the name
    if (e != DosError::None) return Fail(e);
    if (p.parts.empty()) return Fail(DosError::AccessDenied);
    HostTarget t;
    if (DosError r = Resolve(p, true, t); r != DosError::None) return Fail(r);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (t.exists) {
            if (mode == CreateMode::New) return Fail(DosError::FileExists);
            if (S_ISDIR(t.st.st_mode)) return Fail(DosError::AccessDenied);
            return OpenExisting(p, t, DosAccess::ReadWrite, DosShare::Compatibility, true, handle);
        }
        if (FreeHandle() < 0) return Fail(DosError::TooManyOpenFiles);
        int fd = -1;
        HostOutcome o = UnderCriticalHandler(p.drive, true, true, [&] {
            fd = open(t.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            return fd < 0 ? errno : 0;
        });
        if (o.error != DosError::None) return Fail(o.error);
        if (o.err == EEXIST) {
            // Someone created it meanwhile: treat it as the existing file it now is.
            int err = 0;
            ResolveHostPath(p, t, err);
            if (!t.exists) return Fail(DosError::AccessDenied);
            continue;
        }
        if (o.err == ENOENT) return Fail(DosError::PathNotFound);
        if (o.err != 0) return Fail(o.err == ENOSPC || o.err == EDQUOT ? DosError::AccessDenied
                                                                       : ErrorForErrno(o.err));
        if ((attributes & kAttrReadOnly) != 0) {
            struct stat st {};
            if (fstat(fd, &st) == 0) fchmod(fd, st.st_mode & ~mode_t{0222});
        }
        TakeSharing(fd, NeedsFor(DosAccess::ReadWrite, DosShare::Compatibility));
        handle = Register(fd, p.drive, DosAccess::ReadWrite, DosShare::Compatibility, FormatDosPath(p));
        return DosError::None;
    }
    return Fail(DosError::AccessDenied);
}

}  // namespace

// ---- Open, create, close ------------------------------------------------------------------

DosError DosOpen(std::string_view path, DosAccess access, DosShare share, DosHandle& handle) {
    if (static_cast<uint8_t>(access) > 2 || static_cast<uint8_t>(share) > 4)
        return Fail(DosError::InvalidAccessCode);
    DosPath p;
    HostTarget t;
    if (DosError e = LocateExisting(path, false, p, t); e != DosError::None) return Fail(e);
    return OpenExisting(p, t, access, share, false, handle);
}

DosError DosCreate(std::string_view path, uint8_t attributes, DosHandle& handle) {
    return CreateFile(path, attributes, CreateMode::Truncate, handle);
}

DosError DosCreateNew(std::string_view path, uint8_t attributes, DosHandle& handle) {
    return CreateFile(path, attributes, CreateMode::New, handle);
}

DosError DosCreateUnique(std::string_view directory, uint8_t attributes, DosHandle& handle,
                         std::string& full) {
    std::string dir(directory);
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const uint32_t seed = static_cast<uint32_t>(getpid()) * 2654435761u ^
                              MillisecondsSinceStart() * 40503u ^ ++g_files.unique_counter * 97u;
        char name[9];
        std::snprintf(name, sizeof name, "%08X", seed);
        const std::string candidate = dir + name;
        DosError e = DosCreateNew(candidate, attributes, handle);
        if (e == DosError::FileExists) continue;
        if (e != DosError::None) return e;
        return DosFullPath(candidate, full);
    }
    return Fail(DosError::CannotMake);
}

DosError DosClose(DosHandle handle) {
    if (IsDevice(handle)) return DosError::None;
    OpenFile* f = Lookup(handle);
    if (f == nullptr) return Fail(DosError::InvalidHandle);
    const int fd = f->fd;
    *f = OpenFile{};
    if (close(fd) != 0 && errno != EINTR) {
        // Data the host still had to write back is lost: report it like DOS would.
        const int err = errno;
        const int code = CriticalCodeForErrno(err, true, true);
        if (code >= 0) return Fail(ExtendedForCritical(static_cast<uint16_t>(code)));
        return Fail(ErrorForErrno(err));
    }
    return DosError::None;
}

DosError DosCommit(DosHandle handle) {
    if (IsDevice(handle)) return DosError::None;
    OpenFile* f = Lookup(handle);
    if (f == nullptr) return Fail(DosError::InvalidHandle);
    HostOutcome o = UnderCriticalHandler(f->drive, true, true, [&] {
        return fsync(f->fd) == 0 || errno == EINVAL ? 0 : errno;
    });
    return Finish(o);
}

int DosOpenFileCount() {
    int n = 0;
    for (const OpenFile& f : g_files.files) n += f.open ? 1 : 0;
    return n;
}

// ---- Read, write, seek --------------------------------------------------------------------

namespace {

// One pass of a transfer: moves bytes until `want` is reached, the file ends (reading), the
// host fails (`err`) or the fault switch's budget is spent.
struct Pass {
    int err = 0;
    bool end_of_file = false;
    bool budget_spent = false;
    WriteFaultKind kind = WriteFaultKind::DiskFull;
};

template <bool kWriting>
using Bytes = std::conditional_t<kWriting, const uint8_t*, uint8_t*>;

template <bool kWriting>
Pass MoveBytes(OpenFile& f, Bytes<kWriting> data, uint32_t want, uint32_t& done) {
    Pass p;
    p.err = FaultErrno(f.drive, kWriting);
    if (p.err != 0) return p;
    uint64_t allowed = kWriting ? FaultWriteAllowance(f.drive, want - done, p.kind)
                                : FaultReadAllowance(f.drive, want - done);
    while (done < want && allowed > 0) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(allowed, 1u << 30));
        ssize_t n = 0;
        if constexpr (kWriting)
            n = write(f.fd, data + done, chunk);
        else
            n = read(f.fd, data + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            p.err = errno;
            return p;
        }
        if (n == 0 && !kWriting) {
            p.end_of_file = true;
            return p;
        }
        done += static_cast<uint32_t>(n);
        allowed -= static_cast<uint64_t>(n);
        if (kWriting)
            ConsumeWriteBudget(f.drive, static_cast<uint64_t>(n));
        else
            ConsumeReadBudget(f.drive, static_cast<uint64_t>(n));
    }
    p.budget_spent = done < want;
    return p;
}

// Moves `want` of `count` bytes (a write may be cut at the 4 GB end of a DOS file), sending
// disk errors through the critical-error handler.
template <bool kWriting>
DosError Transfer(OpenFile& f, Bytes<kWriting> data, uint32_t count, uint32_t want, uint32_t& done) {
    for (int attempt = 0;; ++attempt) {
        const Pass p = MoveBytes<kWriting>(f, data, want, done);
        int err = p.err;
        if (err == 0 && !p.budget_spent) {
            if (!kWriting || done == count) return DosError::None;
            return Fail(DosError::HandleDiskFull);  // past the largest file there is
        }
        if (err == 0) {
            // The fault switch: a full disk, or a disk error.
            if (kWriting && p.kind == WriteFaultKind::DiskFull) return Fail(DosError::HandleDiskFull);
            err = EIO;
        }
        if (kWriting && (err == ENOSPC || err == EDQUOT || err == EFBIG))
            return Fail(DosError::HandleDiskFull);
        const int code = CriticalCodeForErrno(err, kWriting, true);
        if (code < 0) return Fail(ErrorForErrno(err));
        const CriticalAction action = AskCritical(f.drive, kWriting, static_cast<uint16_t>(code));
        if (action == CriticalAction::Retry && attempt < kMaxCriticalRetries) continue;
        if (action == CriticalAction::Ignore) return DosError::None;
        return Fail(ExtendedForCritical(static_cast<uint16_t>(code)));
    }
}

// Writing 0 bytes: the file ends (or is extended) at the current position.
DosError TruncateAtPosition(OpenFile& f) {
    HostOutcome o = UnderCriticalHandler(f.drive, true, true, [&] {
        const off_t pos = lseek(f.fd, 0, SEEK_CUR);
        if (pos < 0) return errno;
        return ftruncate(f.fd, pos) == 0 ? 0 : errno;
    });
    return Finish(o);
}

}  // namespace

DosError DosRead(DosHandle handle, void* buffer, uint32_t count, uint32_t& done) {
    done = 0;
    if (IsDevice(handle)) return DosError::None;  // the standard devices have nothing to read
    OpenFile* f = Lookup(handle);
    if (f == nullptr) return Fail(DosError::InvalidHandle);
    if (f->access == DosAccess::Write) return Fail(DosError::AccessDenied);
    return Transfer<false>(*f, static_cast<uint8_t*>(buffer), count, count, done);
}

DosError DosWrite(DosHandle handle, const void* buffer, uint32_t count, uint32_t& done) {
    done = 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    if (IsDevice(handle)) {
        // Console output goes to the screen; the auxiliary and printer devices swallow it.
        if (handle <= 2)
            for (uint32_t i = 0; i < count; ++i) BiosTeletype(in[i]);
        done = count;
        return DosError::None;
    }
    OpenFile* f = Lookup(handle);
    if (f == nullptr) return Fail(DosError::InvalidHandle);
    if (f->access == DosAccess::Read) return Fail(DosError::AccessDenied);
    if (count == 0) return TruncateAtPosition(*f);
    // A DOS file ends at 4 GB: what lies beyond is a full disk.
    const off_t pos = lseek(f->fd, 0, SEEK_CUR);
    uint32_t want = count;
    if (pos >= 0 && static_cast<uint64_t>(pos) + count > kMaxDosFileSize)
        want = static_cast<uint32_t>(kMaxDosFileSize - std::min<uint64_t>(pos, kMaxDosFileSize));
    return Transfer<true>(*f, in, count, want, done);
}

DosError DosSeek(DosHandle handle, int32_t offset, DosSeekFrom from, uint32_t& position) {
    if (IsDevice(handle)) {
        position = 0;
        return DosError::None;
    }
    OpenFile* f = Lookup(handle);
    if (f == nullptr) return Fail(DosError::InvalidHandle);
    off_t base = 0;
    switch (from) {
        case DosSeekFrom::Start: base = 0; break;
        case DosSeekFrom::Current: base = lseek(f->fd, 0, SEEK_CUR); break;
        case DosSeekFrom::End: {
            struct stat st {};
            if (fstat(f->fd, &st) != 0) return Fail(DosError::GeneralFailure);
            base = st.st_size;
            break;
        }
        default: return Fail(DosError::InvalidFunction);
    }
    if (base < 0) return Fail(DosError::SeekError);
    const int64_t target = static_cast<int64_t>(base) + offset;
    // Positions before the start or past 4 GB do not exist on a DOS file.
    if (target < 0 || static_cast<uint64_t>(target) > kMaxDosFileSize) return Fail(DosError::SeekError);
    if (lseek(f->fd, static_cast<off_t>(target), SEEK_SET) < 0) return Fail(DosError::SeekError);
    position = static_cast<uint32_t>(target);
    return DosError::None;
}

// ---- Names: delete, rename, attributes, directories -------------------------------------

DosError DosDelete(std::string_view path) {
    DosPath p;
    HostTarget t;
    if (DosError e = LocateExisting(path, true, p, t); e != DosError::None) return Fail(e);
    if (!S_ISREG(t.st.st_mode) || HostReadOnly(t.path, t.st)) return Fail(DosError::AccessDenied);
    if (OpenElsewhere(t.path)) return Fail(DosError::AccessDenied, DosError::SharingViolation);
    HostOutcome o = UnderCriticalHandler(p.drive, true, true, [&] {
        return unlink(t.path.c_str()) == 0 ? 0 : errno;
    });
    return Finish(o);
}

DosError DosRename(std::string_view from, std::string_view to) {
    DosPath pf, pt;
    if (DosError e = Parse(from, LastPart::Name, pf); e != DosError::None) return Fail(e);
    DosError et = Parse(to, LastPart::Name, pt);
    if (et == DosError::FileNotFound) et = DosError::PathNotFound;
    if (et != DosError::None) return Fail(et);
    if (pf.drive != pt.drive) return Fail(DosError::NotSameDevice);
    if (pf.parts.empty() || pt.parts.empty()) return Fail(DosError::AccessDenied);
    HostTarget tf, tt;
    if (DosError e = Resolve(pf, true, tf); e != DosError::None) return Fail(e);
    if (!tf.exists) return Fail(DosError::FileNotFound);
    if (DosError e = Resolve(pt, true, tt); e != DosError::None) return Fail(e);
    if (tt.exists) return Fail(DosError::AccessDenied);
    if (S_ISREG(tf.st.st_mode) && OpenElsewhere(tf.path))
        return Fail(DosError::AccessDenied, DosError::SharingViolation);
    HostOutcome o = UnderCriticalHandler(pf.drive, true, true, [&] {
        if (renameat2(AT_FDCWD, tf.path.c_str(), AT_FDCWD, tt.path.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL) return errno;
        // A file system without the no-replace flag: the target was absent a moment ago.
        struct stat st {};
        if (stat(tt.path.c_str(), &st) == 0) return EEXIST;
        return rename(tf.path.c_str(), tt.path.c_str()) == 0 ? 0 : errno;
    });
    if (o.error != DosError::None) return Fail(o.error);
    if (o.err == EEXIST || o.err == ENOTEMPTY || o.err == EINVAL) return Fail(DosError::AccessDenied);
    if (o.err == ENOENT) return Fail(DosError::PathNotFound);
    if (o.err != 0) return Fail(ErrorForErrno(o.err));
    return DosError::None;
}

DosError DosGetAttributes(std::string_view path, uint8_t& attributes) {
    DosPath p;
    if (DosError e = Parse(path, LastPart::Name, p); e != DosError::None) return Fail(e);
    HostTarget t;
    if (DosError e = Resolve(p, false, t); e != DosError::None) return Fail(e);
    if (!t.exists) return Fail(DosError::FileNotFound);
    if (!S_ISREG(t.st.st_mode) && !S_ISDIR(t.st.st_mode)) return Fail(DosError::FileNotFound);
    attributes = HostAttributes(p.parts.empty() ? std::string_view() : std::string_view(p.parts.back()),
                                t.path, t.st);
    return DosError::None;
}

DosError DosSetAttributes(std::string_view path, uint8_t attributes) {
    DosPath p;
    HostTarget t;
    if (DosError e = LocateExisting(path, true, p, t); e != DosError::None) return Fail(e);
    const bool is_dir = S_ISDIR(t.st.st_mode);
    if (!is_dir && !S_ISREG(t.st.st_mode)) return Fail(DosError::FileNotFound);
    if ((attributes & kAttrVolume) != 0 || ((attributes & kAttrDirectory) != 0) != is_dir)
        return Fail(DosError::AccessDenied);
    if (is_dir) return DosError::None;  // nothing of a directory's attributes is kept
    // Read-only is the host's write permission; hidden, system and archive are not kept.
    const mode_t mode = (attributes & kAttrReadOnly) != 0 ? (t.st.st_mode & ~mode_t{0222})
                                                          : (t.st.st_mode | S_IWUSR);
    HostOutcome o = UnderCriticalHandler(p.drive, true, true, [&] {
        return chmod(t.path.c_str(), mode & 07777) == 0 ? 0 : errno;
    });
    return Finish(o);
}

DosError DosChangeDirectory(std::string_view path) {
    DosPath p;
    DosError e = Parse(path, LastPart::Name, p);
    if (e == DosError::FileNotFound) e = DosError::PathNotFound;
    if (e != DosError::None) return Fail(e);
    HostTarget t;
    if (DosError r = Resolve(p, false, t); r != DosError::None) return Fail(r);
    if (!t.exists || !S_ISDIR(t.st.st_mode)) return Fail(DosError::PathNotFound);
    SetDriveCurrentDirectory(p.drive, p.parts);
    return DosError::None;
}

DosError DosFullPath(std::string_view path, std::string& full) {
    DosPath p;
    if (DosError e = Parse(path, LastPart::Pattern, p); e != DosError::None) return Fail(e);
    full = FormatDosPath(p);
    return DosError::None;
}

// ---- Find first / next --------------------------------------------------------------------

namespace {

bool Selected(uint8_t entry, uint8_t search) {
    // Hidden, system and directory entries need their bit in the search attributes.
    constexpr uint8_t kSpecial = kAttrHidden | kAttrSystem | kAttrDirectory;
    return (entry & kSpecial & ~search) == 0;
}

void TakeEntry(DosFindData& find) {
    const DosFindEntry& e = find.matches[find.next_index++];
    find.name = e.name;
    find.attributes = e.attributes;
    find.size = e.size;
    find.date = e.date;
    find.time = e.time;
}

}  // namespace

DosError DosFindFirst(std::string_view pattern, uint8_t attributes, DosFindData& find) {
    find = DosFindData{};
    DosPath p;
    if (DosError e = Parse(pattern, LastPart::Pattern, p); e != DosError::None) return Fail(e);
    if (p.parts.empty()) return Fail(DosError::FileNotFound);
    const std::string name_pattern = p.parts.back();
    DosPath dir = p;
    dir.parts.pop_back();
    HostTarget t;
    if (DosError e = Resolve(dir, false, t); e != DosError::None) return Fail(e);
    if (!t.exists || !S_ISDIR(t.st.st_mode)) return Fail(DosError::PathNotFound);

    find.directory = FormatDosPath(dir);
    find.pattern = name_pattern;
    find.search_attributes = attributes;
    // A search for the volume label alone finds nothing: these drives have none.
    if (attributes == kAttrVolume) return Fail(DosError::FileNotFound);

    std::vector<std::string> names;
    HostOutcome o = UnderCriticalHandler(p.drive, false, false, [&] {
        names.clear();
        DIR* d = opendir(t.path.c_str());
        if (d == nullptr) return errno;
        while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
        closedir(d);
        return 0;
    });
    if (o.error != DosError::None) return Fail(o.error);
    if (o.err != 0) return Fail(o.err == ENOENT ? DosError::PathNotFound : ErrorForErrno(o.err));

    const bool root = dir.parts.empty();
    for (const std::string& n : names) {
        const bool dot = n == "." || n == "..";
        if (dot && root) continue;
        std::string shown = DosViewOfHost(n);
        if (!DosMatchPattern(shown, name_pattern)) continue;
        const std::string host = HostJoin(t.path, n);
        struct stat st {};
        if (stat(host.c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;  // devices, pipes, sockets
        DosFindEntry entry;
        entry.name = std::move(shown);
        entry.attributes = HostAttributes(n, host, st);
        if (!Selected(entry.attributes, attributes)) continue;
        entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(std::min<uint64_t>(st.st_size, kMaxDosFileSize));
        PackDateTime(st.st_mtime, entry.date, entry.time);
        find.matches.push_back(std::move(entry));
    }
    auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
    std::sort(find.matches.begin(), find.matches.end(), [&](const DosFindEntry& a, const DosFindEntry& b) {
        if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
        const std::string ua = DosUpperName(a.name), ub = DosUpperName(b.name);
        return ua != ub ? ua < ub : a.name < b.name;
    });
    if (find.matches.empty()) return Fail(DosError::FileNotFound);
    TakeEntry(find);
    return DosError::None;
}

DosError DosFindNext(DosFindData& find) {
    if (find.next_index >= find.matches.size()) return Fail(DosError::NoMoreFiles);
    TakeEntry(find);
    return DosError::None;
}

DosError DosLastError() { return g_files.last_error; }

void ResetDosFiles() {
    for (OpenFile& f : g_files.files)
        if (f.open) close(f.fd);
    g_files = FileTable{};
    ResetDosFaults();
    ResetDosNamespace();
}

}  // namespace pc
