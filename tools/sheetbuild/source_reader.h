// Reading an application source (docs/sheetbuild.md) into the program's state.
//
// The source is TOML. Reading starts from a fresh worksheet and fills the settings block
// and settings strings, the worksheet state, the cell store (cells with their attributes,
// range names in upper case), the application-function table and the formula chain, with
// every formula compiled and in calculation order and every value recalculated; the title
// screen, the menus, the messages and the add-in function table go into `app`.
//
// Every error names the file, line and column; reading goes on after an error where it
// can, so that one run reports what it can find. When there were errors the program's
// state is unfinished and must not be written anywhere.
#pragma once

#include <string>
#include <string_view>

#include "sheetbuild/diagnostics.h"
#include "sheetbuild/source.h"

namespace sheetbuild {

// Reads the file. False when there were errors (a file that cannot be read is one).
bool ReadSource(const std::string& path, Application& app, Diagnostics& diagnostics);

// Reads source text; `file_name` names it in diagnostics.
bool ReadSourceText(std::string_view text, const std::string& file_name, Application& app,
                    Diagnostics& diagnostics);

}  // namespace sheetbuild
