// The command line.
//
//   standalone (mode digit 0):  NAME [DataFileName]
//       the program file is NAME.EXE, searched in the start directory, as given and along
//       PATH; on this host, when it is not found so, the running program file itself
//   generic (any other digit):  SHEETRUN ProgramName [DataFileName]
//       ProgramName is the file that carries the block; ".OVR" when it has no extension
//
// Every argument is upper-cased and must pass the file name check; otherwise, and when the
// generic form lacks ProgramName, the usage text is shown and the program ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace startup {

constexpr char kProgramExtension[] = "EXE";
constexpr char kApplicationExtension[] = "OVR";

// The argument as the program sees it: UTF-8 turned into the code page, in upper case as DOS
// upper-cases file names (pc::DosUpperName); nothing when a character has no place in the
// code page.
std::optional<std::string> DosArgument(std::string_view host_argument);

// "Correct Syntax is: NAME ProgramName [DataFileName]" (without "ProgramName" in the
// standalone form).
std::string UsageText();

// Shows the usage text, waits for acknowledgement and ends the program.
[[noreturn]] void ShowUsageAndEnd();

// Interprets the arguments: sets the program file's path and the data file name as given
// (ending the program on failure).
void InterpretCommandLine(const std::vector<std::string>& arguments);

// The running program file in the DOS namespace (ProgramFileInDos).
std::string RunningProgramFile();

// A host file in the DOS namespace: its name on the drive that reaches it, or, when none
// does within the 66 characters of a DOS name, on the highest free drive letter, mapped to
// its folder; empty when that cannot be done.
std::string ProgramFileInDos(std::string_view host_path);

// The data file name completed: the default when it is empty, the data-file extension
// when it has none.
std::string CompleteDataFileName(std::string_view name);

}  // namespace startup
