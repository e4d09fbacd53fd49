// Start-up and restart: the program's entry, the start-up sequence that initialises every
// subsystem in its order, the restart that reloads the application, and the reports that
// end the program.
//
//  1 seed the random numbers            12 default label prefix
//  2 critical-error handler, Ctrl+Break 13 window bounds: the whole sheet
//  3 BIOS keyboard services             14 data file name, its directory made current
//  4 virtual-store environment, store   15 title pause
//  5 display adapter                    16 help file
//  6 operation table sorted             17 data file loop
//  7 start directory                    18 link list
//  8 command line, program file         19 add-in slots
//  9 menu tree and messages             20 menu bar, screen, mouse
// 10 application sections               21 start-up macros "\1", "\0", "\@"
// 11 program file closed / kept open    22 menu presentation
//                                       23 the command loop, for ever
//
// Steps 9 to 21 are InitialiseApplication, which a restart runs again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/app_file.h"
#include "ui/resources.h"

namespace startup {

constexpr char kModuleName[] = "STARTUP";

struct StartupPaths {
    std::string data_file;         // the user's data file
    std::string application_name;  // from the application record
    int mode;                      // 0 standalone, otherwise the generic form
    bool restore_registered;       // RestoreStartDirectory is an exit handler
};
extern StartupPaths g_paths;

// The loaders of steps 9, 10 and 17 (the resource block, the application sections, the data
// file): the subsystems' own calls. A failed load has shown its message, and start-up ends
// there (or, for the data file, asks for another name). Tests that need a program past start-up put stand-ins here;
// ResetAll leaves the record alone, ResetLoaders puts the subsystems' calls back.
struct ApplicationLoaders {
    files::LoadStatus (*resources)(const files::ApplicationSource& source);
    files::LoadStatus (*sections)(const files::ApplicationSource& source);
    int (*data_file)(std::string_view name, int mode, std::string_view range_name);  // DataFileResult
};
extern ApplicationLoaders g_loaders;
void ResetLoaders();

// The start directory (empty before step 7), kept by the file utilities
// (commands::g_start_directory) that search it first.
const std::string& StartDirectory();

// The entry: runs the start-up sequence, then the command loop for ever. `arguments`
// are the command-line arguments after the program's name.
[[noreturn]] void StartProgram(std::vector<std::string> arguments);
[[noreturn]] void StartProgram(int argc, char** argv);

// Steps 9 to 21.
void InitialiseApplication();

// A menu command asked for a restart: releases the menu tree and messages, runs
// InitialiseApplication again and sets the menu presentation.
void Restart();

// The exit handler registered at step 14: back to the start drive and directory.
void RestoreStartDirectory();

}  // namespace startup
