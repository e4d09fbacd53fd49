// The sheetbuild commands. Each takes the arguments after its name and returns the
// process exit code (0 success, 1 the input was refused, 2 the command line was wrong).
#pragma once

#include <string_view>
#include <vector>

#include "calc/parser.h"
#include "sheetbuild/options.h"

namespace sheetbuild {

// compile [--hex] [--name NAME=RANGE ...] EXPRESSION: prints the expression's code.
extern const CommandSpec kCompileSpec;
int CompileCommand(Arguments args);

// eval [--cell A1=TEXT ...] [--formula A1=EXPR ...] [--dump] [--seed N] EXPRESSION: builds
// a small sheet, recalculates it and prints the expression's value.
extern const CommandSpec kEvalSpec;
int EvalCommand(Arguments args);

// check SOURCE: reads an application source; prints its errors, or a summary.
extern const CommandSpec kCheckSpec;
int CheckCommand(Arguments args);

// new NAME [-o FILE]: writes a small starting source.
extern const CommandSpec kNewSpec;
int NewCommand(Arguments args);

// build SOURCE (-o FILE | --program FILE) [--separate] [--runtime PROGRAM]: writes the
// application.
extern const CommandSpec kBuildSpec;
int BuildCommand(Arguments args);

// dump [--source] FILE: lists an application file, or writes its source.
extern const CommandSpec kDumpSpec;
int DumpCommand(Arguments args);

// Tells on stderr why a text did not compile and how far the parser got, with a caret
// under the character at fault: "sheetbuild COMMAND: reason; N of M characters accepted".
// `typed` is the text as given (UTF-8), `program` the same in the code page, as compiled.
void ReportCompileFailure(const char* command, std::string_view typed, std::string_view program,
                          const calc::CompileResult& result);

// Compiles `text` with the formula parser into stored code (operation numbers, END
// included); the compile buffer is left as it was. False when it does not compile
// (`result` says why) or the code cannot be converted.
bool CompileStored(std::string_view text, std::vector<uint8_t>& out, calc::CompileResult& result);
// A typed formula (UTF-8) in the program's code page; a character the code page lacks is
// reported as a compile failure and gives false.
bool ToProgramText(const char* command, std::string_view typed, std::string& program);

// Sets up what every command stands on: a headless machine, the virtual and cell stores,
// the worksheet state, the settings block and the operation table.
void PrepareWorksheet();

}  // namespace sheetbuild
