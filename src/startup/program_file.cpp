/*
 * Locates the application data appended to the program file, checks its header and works out which
 * file supplies the resource sections. The handles, positions and header live in one shared
 * record, g_program_file, whose path must be set before OpenProgramFile runs. Opening goes from
 * the trailer back to the block start, then to the header and, if the header calls for it, to a
 * second file. The results then pass to the loaders through ApplicationSourceOf, and the message
 * table is updated as handles open and close. Failures come back as a status or end the program
 * once a message is shown.
 */
#include "startup/program_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "commands/file_utils.h"
#include "core/messages.h"
#include "core/notices.h"
#include "core/program_end.h"
#include "ui/message_table.h"

namespace startup {

using core::EndProgram;
using core::kMessageCantOpen;
using core::kMessageFileNotFound;
using core::kMessageImproperVersion;
using core::kMessageNotValid;
using core::kMessageSeekError;

ProgramFile g_program_file;

namespace {

// The first three header fields, which a separate application file supplies.
constexpr uint32_t kSeparateHeaderBytes = 12;

// Assembles four bytes, lowest first: 67 ED EB 1D gives 0x1DEBED67. Each byte is widened before
// its shift, so a high bit in p[3] cannot overflow a signed int.
uint32_t Word32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// "message: name"
void Report(int message, std::string_view name) { core::ShowNamed(core::Message(message) + ": ", name); }

// "Found Improper Version of " runs straight into the name.
void ReportImproperVersion(std::string_view name) { core::ShowNamed(core::Message(kMessageImproperVersion), name); }

// The standard error text of a failed read (or of a short one).
void ReportReadFailure(pc::DosError error, std::string_view name) {
    std::string text = error == pc::DosError::None ? commands::kShortReadText : commands::DosErrorText(error);
    core::ShowNamed(text + ": ", name);
}

// Reads exactly `count` bytes; reports and fails otherwise.
bool ReadExactly(pc::DosHandle h, void* buffer, uint32_t count, std::string_view name) {
    // DOS reports success for a read cut short by the end of the file, so the count is compared as
    // well as the error.
    uint32_t done = 0;
    const pc::DosError e = pc::DosRead(h, buffer, count, done);
    if (e == pc::DosError::None && done == count) return true;
    ReportReadFailure(e, name);
    return false;
}

// Succeeds only if the reported position equals the requested one.
bool SeekTo(pc::DosHandle h, uint32_t position) {
    uint32_t at = 0;
    return pc::DosSeek(h, static_cast<int32_t>(position), pc::DosSeekFrom::Start, at) == pc::DosError::None &&
           at == position;
}

// Setting the handle to -1 makes a second call harmless, which the overlapping failure paths rely
// on.
void Close(pc::DosHandle& h) {
    if (h >= 0) (void)pc::DosClose(h);
    h = -1;
}

[[noreturn]] void NotValid(bool with_name) {
    if (with_name)
        Report(kMessageNotValid, g_program_file.path);
    else
        core::ShowMessage(kMessageNotValid);
    EndProgram();
}

// The limit itself is accepted, and so is 0, which must pass because a zero settings offset
// selects the separate file.
bool OffsetsValid(const files::AppFileHeader& h) {
    for (const uint32_t offset : {h.settings_offset, h.code_offset, h.title_offset, h.state_offset})
        if (offset > files::kMaxSectionOffset) return false;
    return true;
}

// The separate application file named at the menu offset: found, opened for update,
// checked, and its first three header fields taken.
OpenStatus OpenSeparateFile() {
    ProgramFile& f = g_program_file;
    // Reached only with a zero settings offset, so here the menu offset points to a name record: a
    // 16-bit length, then that many characters.
    if (f.header.menu_offset == 0) NotValid(true);
    uint8_t length_bytes[2];
    if (!SeekTo(f.handle, f.block_start + f.header.menu_offset)) NotValid(true);
    if (!ReadExactly(f.handle, length_bytes, 2, f.path)) return OpenStatus::kFailed;
    const uint16_t length = static_cast<uint16_t>(length_bytes[0] | length_bytes[1] << 8);
    if (length >= kMaxSeparateNameLength) NotValid(true);
    std::string name(length, '\0');
    if (length > 0 && !ReadExactly(f.handle, name.data(), length, f.path)) return OpenStatus::kFailed;
    // Cuts the name at its first NUL: 12 bytes read with a NUL at index 8 leave 8 characters.
    name.resize(std::strlen(name.c_str()));
    f.separate_name = name;

    const std::string found = commands::SearchFile(name);
    if (found.empty()) {
        Report(kMessageFileNotFound, name);
        return OpenStatus::kFailed;
    }
    pc::DosHandle h = -1;
    if (pc::DosOpen(found, pc::DosAccess::ReadWrite, pc::DosShare::Compatibility, h) != pc::DosError::None) {
        Report(kMessageCantOpen, name);
        return OpenStatus::kFailed;
    }
    // Recorded before the checks, so that the caller's CloseProgramFiles can close it on a
    // failure.
    f.separate_handle = h;
    uint8_t head[kSeparateHeaderBytes];
    uint8_t tail[4];
    uint32_t end = 0, done = 0;
    // The order matters: the size test comes before end - 4, which would wrap for a tiny file. The
    // head and tail buffers are filled only if the whole chain succeeds, so the next test looks at
    // well_formed first.
    const bool well_formed =
        pc::DosSeek(h, 0, pc::DosSeekFrom::End, end) == pc::DosError::None && end >= kSeparateHeaderBytes &&
        SeekTo(h, end - 4) && pc::DosRead(h, tail, 4, done) == pc::DosError::None && done == 4 &&
        SeekTo(h, 0) && pc::DosRead(h, head, kSeparateHeaderBytes, done) == pc::DosError::None &&
        done == kSeparateHeaderBytes;
    const bool right_kind = well_formed && std::all_of(tail, tail + 4, [](uint8_t b) { return b == files::kSeparateFileEnd; }) &&
                            Word32(head) != 0;
    if (!right_kind) {
        Close(f.separate_handle);
        ReportImproperVersion(name);
        return OpenStatus::kFailed;
    }
    f.separate_end = end - files::kSeparateEndBytes;
    f.header.settings_offset = Word32(head);
    f.header.menu_offset = Word32(head + 4);
    f.header.menu_access_offset = Word32(head + 8);
    // Checked a second time because the settings offset has just been replaced by one from the
    // other file.
    if (!OffsetsValid(f.header)) NotValid(false);
    return OpenStatus::kOk;
}

// The message table reads from the separate application file, or from the program file
// while it is open (by name while it is closed).
void SyncMessageFile() {
    const ProgramFile& f = g_program_file;
    // This is a copy of the handles, so it has to be refreshed after each open or close or it
    // would keep a stale one.
    ui::g_message_file.separate = !f.resource_switch && f.separate_handle >= 0;
    ui::g_message_file.handle = ui::g_message_file.separate ? f.separate_handle : f.handle;
    ui::g_message_file.program_path = f.path;
}

}  // namespace

// Value-initialising leaves both handles at 0, which Close would take for an open file, hence the
// explicit -1.
void ResetProgramFile() {
    g_program_file = ProgramFile{};
    g_program_file.handle = -1;
    g_program_file.separate_handle = -1;
    ui::g_message_file = ui::MessageFile{};
}

OpenStatus OpenProgramFile(bool for_update) {
    ProgramFile& f = g_program_file;
    const pc::DosAccess access = for_update ? pc::DosAccess::ReadWrite : pc::DosAccess::Read;
    if (pc::DosOpen(f.path, access, pc::DosShare::Compatibility, f.handle) != pc::DosError::None) {
        f.handle = -1;
        f.open_mode = kClosed;
        Report(kMessageCantOpen, f.path);
        return OpenStatus::kFailed;
    }
    uint32_t end = 0;
    if (pc::DosSeek(f.handle, 0, pc::DosSeekFrom::End, end) != pc::DosError::None) {
        Report(kMessageSeekError, f.path);
        CloseProgramFile();
        return OpenStatus::kFailed;
    }
    f.open_mode = for_update ? kOpenForUpdate : kOpenForReading;

    uint8_t trailer[kTrailerBytes];
    // A failure from here on leaves nothing open.
    const auto fail = [] {
        CloseProgramFiles();
        return OpenStatus::kFailed;
    };
    // Keeps end - kTrailerBytes from wrapping; passing DosError::None selects the short-read text.
    if (end < kTrailerBytes) {
        ReportReadFailure(pc::DosError::None, f.path);
        return fail();
    }
    if (!SeekTo(f.handle, end - kTrailerBytes)) {
        Report(kMessageSeekError, f.path);
        return fail();
    }
    if (!ReadExactly(f.handle, trailer, kTrailerBytes, f.path)) return fail();
    if (Word32(trailer + 4) != kTrailerSignature) {
        ReportImproperVersion(f.path);
        return fail();
    }
    // Added in 64 bits, since a corrupt length near the 32-bit maximum would wrap and slip past
    // the test against end. With a 1000-byte file and a length of 201, back is 208, the block
    // starts at 792 and ends at 992, which makes 200 bytes.
    const uint64_t back = uint64_t{Word32(trailer)} + kBlockStartBias;
    if (back > end || !SeekTo(f.handle, static_cast<uint32_t>(end - back))) {
        Report(kMessageSeekError, f.path);
        return fail();
    }
    f.block_start = static_cast<uint32_t>(end - back);
    f.block_end = end - kTrailerBytes;

    uint8_t header[files::kAppFileHeaderBytes];
    uint32_t done = 0;
    const pc::DosError e = pc::DosRead(f.handle, header, files::kAppFileHeaderBytes, done);
    if (e != pc::DosError::None || done != files::kAppFileHeaderBytes) {
        ReportReadFailure(e, f.path);
        EndProgram();
    }
    f.header = files::AppFileHeader{Word32(header),      Word32(header + 4),  Word32(header + 8),
                                    Word32(header + 12), Word32(header + 16), Word32(header + 20),
                                    Word32(header + 24)};
    if (!OffsetsValid(f.header)) NotValid(false);

    // Decided before OpenSeparateFile runs, because that call overwrites the zero settings offset
    // with a non-zero one.
    f.resource_switch = f.header.settings_offset != 0;
    if (!f.resource_switch && OpenSeparateFile() != OpenStatus::kOk) return fail();
    // Reading the header, and perhaps the name record, has moved the file position.
    if (!SeekTo(f.handle, f.block_start)) {
        Report(kMessageSeekError, f.path);
        return fail();
    }
    SyncMessageFile();
    return OpenStatus::kOk;
}

// Reuses the block positions and header from the earlier OpenProgramFile without reading them
// again. A file already open in either mode is left as it is, and a failure shows no message.
bool ReopenProgramFile() {
    ProgramFile& f = g_program_file;
    if (f.open_mode != kClosed) return true;
    if (pc::DosOpen(f.path, pc::DosAccess::Read, pc::DosShare::Compatibility, f.handle) != pc::DosError::None) {
        f.handle = -1;
        return false;
    }
    f.open_mode = kOpenForReading;
    SyncMessageFile();
    return true;
}

// The path, positions and header stay in the record, so ReopenProgramFile can carry on from them.
void CloseProgramFile() {
    Close(g_program_file.handle);
    g_program_file.open_mode = kClosed;
    SyncMessageFile();
}

void CloseProgramFiles() {
    CloseProgramFile();
    Close(g_program_file.separate_handle);
    // The sync inside CloseProgramFile ran while the separate file was still open and may have
    // copied its handle, so a second one is needed.
    SyncMessageFile();
}

// Returns a snapshot: its handles go stale once the files are closed or reopened.
files::ApplicationSource ApplicationSourceOf() {
    const ProgramFile& f = g_program_file;
    files::ApplicationSource s{};
    s.file = f.handle;
    s.block_start = f.block_start;
    s.resource_file = f.resource_switch ? f.handle : f.separate_handle;
    // The separate file has no block in front of its header, so its base is 0.
    s.resource_base = f.resource_switch ? f.block_start : 0;
    s.header = f.header;
    s.block_end = f.block_end;
    s.resource_end = f.resource_switch ? f.block_end : f.separate_end;
    return s;
}

void EndAfterLoadFailure(const files::LoadStatus& status) {
    const ProgramFile& f = g_program_file;
    // The separate file is named only when the failed read was in the resource file and that file
    // is not the program file.
    const bool separate = status.resource_file && !f.resource_switch;
    const std::string& name = separate ? f.separate_name : f.path;
    switch (status.failure) {
        // A status without a failure code is shown as an invalid file too, so the program never
        // ends here without a message.
        case files::LoadFailure::kNone:
        case files::LoadFailure::kNotValid: core::ShowMessage(kMessageNotValid); break;
        case files::LoadFailure::kSeekError: Report(kMessageSeekError, name); break;
        case files::LoadFailure::kReadError: ReportReadFailure(status.error, name); break;
        case files::LoadFailure::kOutOfMemory:
            core::ShowMessage(core::kMessageOutOfMemory);
            break;
    }
    EndProgram();
}

}  // namespace startup
