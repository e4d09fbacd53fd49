// The application record in the program's static data. The plain runtime carries the
// generic record (name "SHEETRUN", mode digit "1"); the application builder turns a copy
// of the program file into a standalone program by finding the record through its marker
// and writing the application's name and the mode digit "0" over it:
//
//   bytes 0-6    "RAZUZA" and its NUL (built-in text 0)     the marker:
//   bytes 7-10   0x67 0xED 0xEB 0x1D (the trailer signature)   11 bytes found once
//   bytes 11-18  application name, 1 to 8 characters, the rest of the field "+"
//   byte  19     mode digit: "0" standalone, any other digit the generic form
#pragma once

#include <cstddef>
#include <string>

namespace startup {

constexpr size_t kApplicationNameLength = 8;
constexpr size_t kApplicationMarkerLength = 11;

struct ApplicationRecord {
    char marker[7];
    unsigned char signature[4];
    char name[kApplicationNameLength];
    char mode_digit;
};
static_assert(sizeof(ApplicationRecord) == 20);
static_assert(offsetof(ApplicationRecord, name) == kApplicationMarkerLength);

// The record as the program file holds it. Tests may change it in memory to run the
// standalone form.
extern ApplicationRecord g_application_record;

// The name, up to 8 characters, stopping before the first "+".
std::string ApplicationName();
// The mode digit as a number: 0 standalone, anything else generic.
int ApplicationMode();

// Tests: the record as built.
void ResetApplicationRecord();

}  // namespace startup
