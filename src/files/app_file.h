// The application file: its 28-byte header and the loading of its worksheet sections.
//
//   bytes  field              offsets count from the block start
//   0-3    settings offset    0: settings, menu and menu access are in a separate file,
//                             whose name record sits at the menu offset
//   4-7    menu offset        menu tree, text pool and messages
//   8-11   menu access offset 0: none
//   12-15  code offset        compiled formulas
//   16-19  title offset       title screen
//   20-23  state offset       worksheet state, then the cell directory and text streams
//   24-27  function offset    add-in function table
//
// The sections (integers little-endian; "stream" is a compressed stream):
//   add-in functions  count (16), then count records of 256 bytes: code (156-255), name
//                     (NUL-terminated); read only when the code offset exceeds the function
//                     offset by more than 12
//   settings          length (16, 494), then 492 bytes over the settings block
//   menu access       stream: L (16), then L access bytes, one per visit of the menu walk
//   title             stream: 25 lines of length (16) and text; "{n}" first picks colour n
//   worksheet state   stream: the 6510-byte state block, then seven strings of length (16)
//                     and text
//   cell directory    stream (next group boundary): flags (16) and row (16) of every slot up
//                     to the end of the cell sequence
//   cell texts        stream (next group boundary): for each fixed label its slot (page 16,
//                     offset 16), a run's repeat count (16), length (16) and text; a
//                     negative offset ends it
//   compiled code     stream: code-column cell (column 16, row 16), length (16) and stored
//                     formula code; a negative row ends it
#pragma once

#include <cstdint>

#include "files/compressed_stream.h"
#include "pc/dos_file.h"

namespace files {

struct AppFileHeader {
    uint32_t settings_offset;
    uint32_t menu_offset;
    uint32_t menu_access_offset;
    uint32_t code_offset;
    uint32_t title_offset;
    uint32_t state_offset;
    uint32_t function_offset;
};
static_assert(sizeof(AppFileHeader) == 28);

constexpr uint32_t kAppFileHeaderBytes = 28;
// The settings, code, title and state offsets must not pass it.
constexpr uint32_t kMaxSectionOffset = 1'000'000'000;

// A file of its own ends with four of these bytes.
constexpr uint8_t kSeparateFileEnd = 0x22;
constexpr uint32_t kSeparateEndBytes = 4;
// A separate application file begins with the first three header fields.
constexpr uint32_t kSeparateHeaderBytes = 12;

constexpr int kAddInRecordBytes = 256;
constexpr int kTitleLines = 25;
constexpr int kStateStrings = 7;

// Where the sections are: the program file's block, and for the settings, menu and menu
// access sections either the same block or a separate application file (base 0).
struct ApplicationSource {
    pc::DosHandle file;
    uint32_t block_start;
    pc::DosHandle resource_file;
    uint32_t resource_base;
    AppFileHeader header;
    // Where the sections must end: the program file's trailer, and the separate file's
    // four end bytes (the trailer in the combined form). 0: at the end of the file.
    uint32_t block_end = 0;
    uint32_t resource_end = 0;
};

// Why loading stopped. Nothing is shown here: the caller picks the message and ends.
enum class LoadFailure : uint8_t {
    kNone,
    kNotValid,     // "Not a valid input file": a count, offset, length or code the file
                   // cannot mean
    kSeekError,    // "File seek error": a section position the file cannot reach
    kReadError,    // the read error's text ("error" None: the file ended early)
    kOutOfMemory,  // "Out of memory"
};

struct LoadStatus {
    LoadFailure failure = LoadFailure::kNone;
    pc::DosError error = pc::DosError::None;
    bool resource_file = false;  // the failing file is the separate application file
    bool ok() const { return failure == LoadFailure::kNone; }
};

// State of the loaded application that saving needs.
struct LoadedApplication {
    int16_t application_saving;  // the settings word at offset 222 as the file gave it
};
extern LoadedApplication g_loaded_application;
void ResetLoadedApplication();

// Reads, in this order: the add-in function table (emptying the application functions
// first), the settings block and the menu access section; adjusts the display
// (screen::AdjustDisplay); the title screen, drawn as it is read, and the loading message;
// the worksheet state with its seven strings, the cell directory and the cell texts; the
// compiled code, which joins the recalculation chain through the stored-code loader; then
// clears the per-run state of the floors below. The menu tree must be loaded already (its
// access states are set here). The cell store must be fresh (InitCellStore).
//
// Every count, offset, length and code is checked before it is used, and the loaded cell
// store must pass CheckCellStore. The first failure stops loading; what was loaded then is
// not fit for use and the caller ends the program.
LoadStatus LoadApplicationSections(const ApplicationSource& source);

// The steps, for tests and the fuzz target (each seeks to its own section).
LoadStatus LoadAddInFunctions(const ApplicationSource& source);
LoadStatus LoadSettingsSection(const ApplicationSource& source);
LoadStatus LoadMenuAccess(const ApplicationSource& source);
LoadStatus ShowTitleScreen(const ApplicationSource& source);
LoadStatus LoadWorksheetSections(const ApplicationSource& source);
LoadStatus LoadCompiledCode(const ApplicationSource& source);

// --- Reading helpers the resource block's loader shares -------------------------------------

// A file the sections are read from, and where its sections end (0: the end of the file).
// Nothing is taken from past the end: a section that runs into it ended early.
struct BlockFile {
    pc::DosHandle file;
    uint32_t end;
    bool resource_file;
};
inline BlockFile ProgramBlock(const ApplicationSource& s) {
    return {s.file, s.block_end, false};
}
inline BlockFile ResourceBlock(const ApplicationSource& s) {
    return {s.resource_file, s.resource_end, true};
}

// Seeks to base + offset (kSeekError when the position is beyond 2^31 - 1 or the seek
// fails).
LoadStatus SeekSection(const BlockFile& in, uint32_t base, uint32_t offset);
// Reads exactly `count` bytes (kReadError otherwise, with the DOS error or None).
LoadStatus ReadExactly(const BlockFile& in, void* to, uint32_t count);
// Bytes from the file's position to the end of its sections (all the file has when the end
// is not known).
uint32_t BytesToEnd(const BlockFile& in);

// The failure a stream status means (kNone for kOk).
LoadStatus StreamFailure(StreamStatus status, pc::DosError error, bool resource_file);

// A compressed section read from a block file: exact reads, statuses turned into failures,
// and a stream that runs past the end of the block counted as one that ended early.
class SectionStream {
  public:
    explicit SectionStream(const BlockFile& in) : in_(in) {}
    ~SectionStream();
    SectionStream(const SectionStream&) = delete;
    SectionStream& operator=(const SectionStream&) = delete;

    // Starts (again) at the file's current position.
    LoadStatus Start();
    LoadStatus Read(void* to, uint32_t count);
    // Like Read, but a stream that ends (the file, the block, or its end code) stops the
    // reading without a failure: `done` tells how much of this piece came (0 or count but
    // for an end code), and the stream counts as ended from then on.
    LoadStatus ReadAvailable(void* to, uint32_t count, uint32_t& done);
    LoadStatus Word16(uint16_t& v);
    // Stops, leaving the file at the group boundary where the next stream begins.
    LoadStatus Stop();

  private:
    LoadStatus Check(StreamStatus s);

    BlockFile in_;
    bool running_ = false;
    bool ended_ = false;
    uint32_t start_ = 0;
    StreamReader reader_;
};

}  // namespace files
