// The standalone program: a copy of the runtime's program file whose application record
// names the application, with the application's block appended after it.
//
// The record (startup/application_record.h) is found by its marker, the first 11 bytes of
// the runtime's own record ("RAZUZA", NUL, the trailer signature), which must stand in the
// program exactly once; the 8-byte name field after it gets the name, padded with "+", and
// the byte after the field the mode digit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sheetbuild {

enum class [[nodiscard]] PatchStatus : uint8_t{
    kOk,
    kNoRecord,      // the marker is not in the program: not the runtime
    kManyRecords,   // the marker stands in it more than once: the record is not certain
    kBadName,       // empty, longer than 8 characters, or holding "+"
    kCarriesBlock,  // the program ends in a block's trailer already
};

// What the status means, for messages ("the program file carries no application record").
const char* PatchStatusText(PatchStatus status);

// Writes the name and the mode digit into the record of `program`.
PatchStatus PatchApplicationRecord(std::vector<uint8_t>& program, std::string_view name,
                                   char mode_digit);

struct RecordContents {
    std::string name;  // up to the first "+"
    char mode_digit;
};
// The record of a program file (a runtime, or a standalone program with its block), when
// its marker stands in it exactly once.
std::optional<RecordContents> ReadApplicationRecord(std::span<const uint8_t> program);

// The file ends in the 8-byte trailer of an appended block (its signature).
bool EndsInTrailer(std::span<const uint8_t> program);

}  // namespace sheetbuild
