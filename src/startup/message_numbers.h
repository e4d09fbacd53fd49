// The messages start-up and the command loop show, by number.
#pragma once

namespace startup {

inline constexpr int kMessageStackLevel = 1;         // "Internal Error -- Stack Level"
inline constexpr int kMessageCorrectSyntax = 34;     // "Correct Syntax is"
inline constexpr int kMessageProgramName = 35;       // "ProgramName"
inline constexpr int kMessagePressAnyKey = 39;       // "Press any key to continue..."
inline constexpr int kMessageImproperVersion = 105;  // "Found Improper Version of "
inline constexpr int kMessageEnterDataFile = 124;    // "Enter Data File Name"
inline constexpr int kMessageDataFileName = 161;     // "[DataFileName]"
inline constexpr int kMessageOutOfMemory = 354;      // "Out of memory"
inline constexpr int kMessageFileNotFound = 364;     // "File not found"
inline constexpr int kMessageNotValid = 375;         // "Not a valid input file"
inline constexpr int kMessageUnexpected = 381;       // "Unexpected error"
inline constexpr int kMessageCantOpen = 382;         // "Can't open file"
inline constexpr int kMessageSeekError = 383;        // "File seek error"

}  // namespace startup
