// Message texts by number. Nineteen texts are built into the program and always answer for
// their numbers (everything the user can see before the application's message table is
// loaded); every other number is answered by the message table in force, which its owner
// installs as the message source.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace core {

constexpr int kMaxMessageLength = 79;

// The messages the program names. Built-in texts are marked (b); the others come from the
// application's message table.
enum MessageNumber : int {
    kMessageMarker = 0,                // (b) "RAZUZA": the program's marker
    kMessageStackLevel = 1,            // "Internal Error -- Stack Level"
    kMessageChooseMacro = 6,           // "Select the macro to run"
    kMessageInternalError = 29,        // "Internal error"
    kMessageCorrectSyntax = 34,        // (b) "Correct Syntax is"
    kMessageProgramName = 35,          // (b) "ProgramName"
    kMessagePressAnyKey = 39,          // "Press any key to continue..."
    kMessageInvalidPassword = 43,      // (b) "Invalid Password"
    kMessageCantOpenName = 104,        // (b) "Can't open "
    kMessageImproperVersion = 105,     // (b) "Found Improper Version of "
    kMessageLoading = 123,             // (b) " Loading. Please Wait... "
    kMessageEnterDataFile = 124,       // "Enter Data File Name"
    kMessageDataFileName = 161,        // (b) "[DataFileName]"
    kMessageOutOfMemorySave = 261,     // (b) "Out of memory. Press [Enter] and save your data"
    kMessageInvalidPdf = 333,          // "Invalid PDF": an add-in slot with no routine
    kMessageStoreErrorBase = 349,      // store error k is message 349 + k
    kMessageVmBuffersLocked = 350,     // (b) "All VM buffers are locked"
    kMessageEmsBuffersLocked = 351,    // (b) "All EMS buffers are locked"
    kMessageEmmError = 353,            // (b) "Unexpected EMM error"
    kMessageOutOfMemory = 354,         // (b) "Out of memory"
    kMessageFileNotFound = 364,        // (b) "File not found"
    kMessageNoConventionalMemory = 370,  // (b) "Not enough conventional memory for virtual buffers"
    kMessageNotValid = 375,            // (b) "Not a valid input file"
    kMessageUnexpected = 381,          // "Unexpected error"
    kMessageCantOpen = 382,            // (b) "Can't open file"
    kMessageSeekError = 383,           // (b) "File seek error"
    kMessageNoDirectory = 385,         // "Directory does not exist"
    kMessageInvalidCharacter = 388,    // "Invalid character in file name"
    kMessageNoDiskSpace = 410,         // (b) "Not enough disk space"
};

// How many texts are built in.
inline constexpr int kBuiltInMessages = 19;

// The built-in text for message n, or null when n is not one of the nineteen.
const char* BuiltInText(int n);

// Looks message n up: the built-in texts first, then the installed message source.
// Returns false (and leaves `out` unchanged) when the number has no text.
bool MessageText(int n, std::string& out);

// The text of message n, empty when it has none.
std::string Message(int n);

// The message table in force answers the numbers that are not built in. Until the
// application's table is loaded there is none (an empty source).
using MessageSource = std::function<bool(int n, std::string& out)>;
void SetMessageSource(MessageSource source);

}  // namespace core
