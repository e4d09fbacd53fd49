// The data-file commands of the menus, the file-name prompt they ask with, and the read-only
// question of a Retrieve. The menu runner calls the handlers by command code; each returns
// 0 when done and 2 to keep the menu open.
//
//   1028                         GetCommand: retrieve a data file
//   1030, 1031, 1032             CombineCommand: the submode Copy, Add, Subtract (menu stays)
//   1042, 1043                   CombineCommand: the entire file, or a named range of it
#pragma once

#include <string>
#include <string_view>

namespace commands {

constexpr int kGetCode = 1028;
constexpr int kCombineCopyCode = 1030;
constexpr int kCombineAddCode = 1031;
constexpr int kCombineSubtractCode = 1032;
constexpr int kCombineFileCode = 1042;
constexpr int kCombineRangeCode = 1043;

// Messages of the data-file commands.
constexpr int kMessageGetPrompt = 26;          // "Enter file name to Get"
constexpr int kMessageReadOnlyQuestion = 143;  // "File is read-only. Load it without a reservation"
constexpr int kMessageCombineRange = 247;      // "Range to Combine in"
constexpr int kMessageCombinePrompt = 288;     // "Enter file name to Combine"

// The longest range name a Combine asks for.
constexpr size_t kCombineNameLength = 16;

// The file-name prompt as far as it is built: message n and ": " on the second panel line,
// the name typed after it (starting from `default_name`). The answer gets the default
// extension when it has none and is normalised (full, upper case); a wildcard answer beeps
// and asks again. Empty when cancelled or answered empty (or refused by the name check,
// which shows why).
std::string FileNamePrompt(int message, std::string_view extension, std::string_view default_name = {});

// The read-only question of a Retrieve whose file is in use elsewhere: the "RO" menu (Load
// 1044, Stop 1045; Esc stops). An application without that menu asks with message 143 on
// the panel line: L or Enter loads without a reservation, S, Esc or a break stops.
bool AskLoadWithoutReservation();

// Get (1028): the file asked for with message 26; the submode Copy, the overridden marks of
// columns 1 to 256, rows 1 to 32760 cleared, a Retrieve; everything marked changed and, when
// the load succeeded, the after-entry recalculation and a redraw. 2 when no name was given.
int GetCommand(int code);

// Combine: 1030-1032 set the submode and keep the menu open; 1042 asks for the file with
// message 288 and combines it whole; 1043 first asks for the range (message 247, at most 16
// characters; a cancel keeps the menu open). A Combine leaves the recalculation to the user:
// the CALC indicator shows.
int CombineCommand(int code);

// Installs Get and Combine as the menu handlers of their codes (0 closes the menu, 2 stays).
void InstallDataFileCommands();

}  // namespace commands
