// Worksheet data files: the user's values, kept apart from the application.
//
// A data file is a sequence of records, each a 16-bit type, a 16-bit body length and the
// body (integers little-endian), optionally as one compressed stream after the signature
// 0x73 0x73 0x49 0x50, and optionally masked: after an unmasked marker record every byte of
// every record is combined by exclusive-or with the mask byte.
//
//   type  body                                         on loading
//   0     version 0x0404                               first record of an unmasked file
//   204   word 619 (its length field says 115)         first record of a masked file
//   1     empty                                        ends the load
//   6     first column, first row, last column, last   the first two words are the origin
//         row (from 0): the range written              of the range names
//   11,71 name (16 bytes, NUL-padded), first column,   Combine of a named range, Link load
//         first row, last column, last row (from 0)
//   12    cell prefix                                  skipped (a blank)
//   13    cell prefix, signed 16-bit value             value
//   14    cell prefix, double                          value (ERR, NA by their patterns)
//   15    cell prefix, label text with prefix, NUL     text value
//   16    cell prefix, double, formula                 the double
//   51    cell prefix, text, NUL                       text value
//   211   cell prefix                                  the formula value that follows is
//                                                      overridden
//   other                                              skipped
//
// The cell prefix is a format byte (0x7F, ignored), then column and row from 0, relative to
// the range written. A type above 255 or a length above 2148 makes the file invalid.
//
// Loading shows its own failures (core's notice port) and its wait indicator; the floors
// above supply the common store path of cell entry and the read-only question through
// DataFilePorts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/dos_file.h"
#include "sheet/address.h"
#include "sheet/value_stack.h"

namespace files {

// Load modes: the retrieve command (also start-up), the link list; every other caller
// combines.
constexpr int kRetrieve = 1028;
constexpr int kCombine = 1030;
constexpr int kLinkLoad = 2003;

// What LoadDataFile answers.
enum DataFileResult : int {
    kDataFileLoaded = 0,  // a successful Retrieve or Link load
    kDataFileFailed = 1,  // a reported failure, and every Combine
};

// The Combine submode, kept in the worksheet state's combine word while a Combine runs.
enum CombineMode : int16_t {
    kCombineCopy = 0,
    kCombineAdd = 1,
    kCombineSubtract = 2,
};

// Record types.
enum RecordType : uint16_t {
    kRecordBeginning = 0,
    kRecordEnd = 1,
    kRecordRange = 6,
    kRecordRangeName = 11,
    kRecordBlank = 12,
    kRecordInteger = 13,
    kRecordNumber = 14,
    kRecordLabel = 15,
    kRecordFormula = 16,
    kRecordFormulaText = 51,
    kRecordRangeName2 = 71,
    kRecordMaskMarker = 204,
    kRecordOverride = 211,
};

constexpr uint16_t kLongestBody = 2148;
constexpr uint16_t kFileVersion = 0x0404;
constexpr uint16_t kMaskMarkerLength = 115;  // what the marker's length field says
constexpr uint16_t kMaskMarkerWord = 619;
constexpr uint8_t kFormatByte = 0x7F;
constexpr int kCellPrefixBytes = 5;
constexpr int kRangeNameBytes = 16;
constexpr uint8_t kSignature[4] = {0x73, 0x73, 0x49, 0x50};

// Bits of the settings block's data-file flags word.
constexpr int16_t kCompressDataFiles = 0x0001;
constexpr int16_t kMaskDataFiles = 0x0002;

// ERR and NA as doubles: six zero bytes, then 0xF0 0x7F (ERR) or 0xF0 0xFF (NA).
constexpr uint64_t kErrPattern = 0x7FF0000000000000ull;
constexpr uint64_t kNaPattern = 0xFFF0000000000000ull;

// The current data file and its reservation: the file stays open for update with other
// writers denied while the reservation lasts (a successful Retrieve or Save until the next
// Retrieve, a save under another name, or program end).
struct Reservation {
    std::string name;         // the current data file (full name as loaded), up to 65 characters
    pc::DosHandle file = -1;  // the reserved stream, -1 when none is held
    bool read_only = false;   // the current data file was loaded without a reservation
};
extern Reservation g_reservation;

// Closes the reserved stream; the name stays the current data file.
void ReleaseReservation();
bool ReservationHeld();
// The "RO" status indicator: the current data file is held without a reservation.
bool DataFileReadOnly();

// How loading reaches the floors above it.
struct DataFilePorts {
    // The common store path of cell entry: the value on top of the value stack into the
    // cell (popped either way); 0 when stored, else the message of the refusal.
    int (*store_value)(int column, int row) = nullptr;
    // The read-only question ("RO"): true to load without a reservation, false to stop.
    bool (*load_without_reservation)() = nullptr;
};
void InstallDataFilePorts(const DataFilePorts& ports);
const DataFilePorts& InstalledDataFilePorts();

// No reservation, no current data file, no link state; ports kept. The reserved stream is
// forgotten, not closed: the machine's reset has closed every file.
void ResetDataFiles();

// The mask byte of the file encryption key: the sum, modulo 256, of the codes of every key
// character but the last (an empty key and a key of one character give 0).
uint8_t DeriveMaskByte();
uint8_t MaskByteOf(std::string_view key);

// Whether the file's first four bytes are the compressed signature (opened for reading with
// no sharing restriction, closed again).
bool IsCompressedDataFile(std::string_view name);

// Loads a data file in a mode (kRetrieve, kLinkLoad, or anything else for Combine with the
// submode of the worksheet state's combine word). `range_name`, for Combine, names the part
// of the file to take: a range name of the file or a range address in file coordinates.
// Returns kDataFileFailed after every Combine and every reported failure.
int LoadDataFile(std::string_view name, int mode, std::string_view range_name);

// Loads the link list (column 536, rows 100 to the worksheet state's last link row): each
// run of rows naming the same file is one Link load; then everything is marked changed, the
// after-entry recalculation runs and the screen is redrawn.
void ProcessLinkList();

// An external reference "<<file>>reference": a Link load of one entry whose value is left
// on the value stack (one level): the referenced cell's value, the integer 0 when the file
// has no record there, ERR when the file is missing or cannot be opened or the range name
// is not in the file. False when the text is not of that form (nothing pushed).
bool LoadExternalReference(std::string_view text);

// One entry of the link list, as the cell text of column 536 holds it: source column, source
// row, target column, target row (16-bit each), the range name in the source file, the
// source file's name, the name's length (16-bit).
struct LinkEntry {
    int16_t source_column = 0;  // 0: not known yet; negative: served in this load
    int16_t source_row = 0;
    int16_t target_column = 0;  // 0: the value is the result, left on the value stack
    int16_t target_row = 0;
    std::string range_name;
    std::string file;
};
// The cell text of an entry, and back (false for a text that is not one).
std::string EncodeLinkEntry(const LinkEntry& entry);
bool DecodeLinkEntry(std::string_view text, LinkEntry& entry);

}  // namespace files
