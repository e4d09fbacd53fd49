// Writing worksheet data files: the user's values of a range in the record layout the
// data-file loader reads (files/data_file.h), plain, compressed or masked.
//
//   beginning of file (type 0, version 0x0404), or the unmasked marker (type 204) of a masked
//   file | range (type 6: the range less 1) | a range-name record (type 11) for each name
//   lying wholly inside the range, its coordinates less 1 and not shifted | the cell records,
//   column by column and top to bottom, relative to the range's top-left corner | end (1)
//
// Cell records by kind: a fixed label only in save mode -1 (a repeating run: one label
// record per row inside the range); a formula cell only when its value is overridden
// (preceded by the override record, type 211) or in save modes 1 and -1; a blank state a
// blank record; ERR and NA a number record with their patterns; a text a label record
// (prefix, text, NUL; texts longer than a record holds are cut to 2142 characters); a whole
// number of magnitude below 32768 an integer record, any other number a number record.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/dos_error.h"
#include "sheet/address.h"

namespace files {

struct DataFileOptions {
    sheet::CellRange range{1, 1, 1, 1};  // worksheet columns 1 to 256
    int16_t save_mode = 0;  // 0 input values, 1 also formula values, -1 also fixed labels
    int16_t flags = 0;      // the data-file flags: kCompressDataFiles, kMaskDataFiles
    uint8_t mask = 0;       // the mask byte (DeriveMaskByte)
};

// What /File Save writes: the whole sheet (column 1, row 1 to the column and row counts), the
// worksheet state's save mode, the settings' data-file flags and the key's mask byte.
DataFileOptions CurrentDataFileOptions();

// The longest label text a record holds.
constexpr int kLongestRecordText = 2142;

// The file's bytes.
std::vector<uint8_t> BuildDataFileImage(const DataFileOptions& options);

enum class [[nodiscard]] DataWriteStatus : uint8_t {
    kOk,
    kCantOpen,    // the file could not be created (`error`)
    kWriteError,  // a write failed or the disk is full (`error`); a partial file is left
};

// Writes the data file to a DOS name, created anew (an existing file is truncated).
DataWriteStatus WriteDataFile(std::string_view name, const DataFileOptions& options, pc::DosError& error);

}  // namespace files
