/*
 * Finds the application record inside a program file held in memory, and writes or reads the name
 * and mode digit there. PatchApplicationRecord and ReadApplicationRecord both locate it with
 * FindRecord, which searches for the marker taken from the builder's own record. Patching refuses
 * a file that already ends in a block's trailer, so it has to come before a block is appended.
 */
#include "sheetbuild/program_image.h"

#include <algorithm>
#include <cstring>

#include "startup/application_record.h"
#include "startup/program_file.h"

namespace sheetbuild {
namespace {

// The marker as the running builder's own copy of the record holds it: the runtime is
// built from the same source.
std::span<const uint8_t> Marker() {
    return {reinterpret_cast<const uint8_t*>(&startup::g_application_record),
            startup::kApplicationMarkerLength};
}

// Where the record starts: the one place of the marker, or a status.
PatchStatus FindRecord(std::span<const uint8_t> program, size_t& at) {
    const std::span<const uint8_t> marker = Marker();
    const size_t record = sizeof(startup::ApplicationRecord);
    size_t found = 0;
    auto it = program.begin();
    for (;;) {
        it = std::search(it, program.end(), marker.begin(), marker.end());
        if (it == program.end()) break;
        const size_t place = static_cast<size_t>(it - program.begin());
        // A marker too close to the end to have a whole record behind it is not counted. The
        // callers rely on this when they index fields from `at` without a further check.
        if (place + record <= program.size()) {
            if (found++ == 0) at = place;
        }
        // Moves on by one byte only, so that a second marker is found wherever it starts.
        ++it;
    }
    if (found == 0) return PatchStatus::kNoRecord;
    if (found > 1) return PatchStatus::kManyRecords;
    return PatchStatus::kOk;
}

}  // namespace

const char* PatchStatusText(PatchStatus status) {
    switch (status) {
        case PatchStatus::kOk:
            return "done";
        case PatchStatus::kNoRecord:
            return "the program file carries no application record (not the runtime?)";
        case PatchStatus::kManyRecords:
            return "the program file carries the application record's marker more than once";
        case PatchStatus::kBadName:
            return "an application's name is 1 to 8 characters without \"+\"";
        case PatchStatus::kCarriesBlock:
            return "the program file carries an application already";
    }
    return "?";
}

bool EndsInTrailer(std::span<const uint8_t> program) {
    if (program.size() < startup::kTrailerBytes) return false;
    const uint8_t* t = program.data() + program.size() - 4;
    // The last four bytes are read low byte first. The top byte is cast before the shift so that
    // it does not run into the sign bit of an int.
    const uint32_t signature = t[0] | t[1] << 8 | t[2] << 16 | static_cast<uint32_t>(t[3]) << 24;
    return signature == startup::kTrailerSignature;
}

PatchStatus PatchApplicationRecord(std::vector<uint8_t>& program, std::string_view name,
                                   char mode_digit) {
    // "+" pads the field, so a name holding one would be cut short when read back. All checks come
    // before the first write, so a refused program stays unchanged.
    if (name.empty() || name.size() > startup::kApplicationNameLength ||
        name.find('+') != std::string_view::npos)
        return PatchStatus::kBadName;
    if (EndsInTrailer(program)) return PatchStatus::kCarriesBlock;
    size_t at = 0;
    if (const PatchStatus s = FindRecord(program, at); s != PatchStatus::kOk) return s;
    uint8_t* field = program.data() + at + offsetof(startup::ApplicationRecord, name);
    // The whole field is padded first, so BUDGET is stored as "BUDGET++" and nothing of an older
    // name remains.
    std::memset(field, '+', startup::kApplicationNameLength);
    std::memcpy(field, name.data(), name.size());
    program[at + offsetof(startup::ApplicationRecord, mode_digit)] =
        static_cast<uint8_t>(mode_digit);
    return PatchStatus::kOk;
}

std::optional<RecordContents> ReadApplicationRecord(std::span<const uint8_t> program) {
    size_t at = 0;
    if (FindRecord(program, at) != PatchStatus::kOk) return std::nullopt;
    RecordContents r;
    const uint8_t* field = program.data() + at + offsetof(startup::ApplicationRecord, name);
    // A name of full length has no "+" after it; the length then ends the loop.
    for (size_t i = 0; i < startup::kApplicationNameLength && field[i] != '+'; ++i)
        r.name += static_cast<char>(field[i]);
    r.mode_digit =
        static_cast<char>(program[at + offsetof(startup::ApplicationRecord, mode_digit)]);
    return r;
}

}  // namespace sheetbuild
