#include "startup/application_record.h"

namespace startup {

// Kept in writable static data so that the compiler cannot fold its contents into the
// code: a builder patches them in the program file.
[[gnu::used]] ApplicationRecord g_application_record = {
    {'R', 'A', 'Z', 'U', 'Z', 'A', '\0'},
    {0x67, 0xED, 0xEB, 0x1D},
    {'S', 'H', 'E', 'E', 'T', 'R', 'U', 'N'},
    '1',
};

namespace {

// The generic record's name and mode, for the reset. (Not a copy of the whole record: the
// marker must appear once in the program file.)
constexpr char kGenericName[kApplicationNameLength + 1] = "SHEETRUN";
constexpr char kGenericMode = '1';

const volatile ApplicationRecord& Record() { return g_application_record; }

}  // namespace

std::string ApplicationName() {
    std::string name;
    for (size_t i = 0; i < kApplicationNameLength; ++i) {
        const char c = Record().name[i];
        if (c == '+') break;
        name += c;
    }
    return name;
}

int ApplicationMode() { return Record().mode_digit - '0'; }

void ResetApplicationRecord() {
    for (size_t i = 0; i < kApplicationNameLength; ++i) g_application_record.name[i] = kGenericName[i];
    g_application_record.mode_digit = kGenericMode;
}

}  // namespace startup
