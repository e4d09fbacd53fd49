// Writing an application file from the program's state: the settings block and the seven
// settings strings, the worksheet state, the cell store and the formula chain as they are in
// memory, with the menu tree, the messages, the title screen and the add-in functions handed
// over as plain records (what the builder read from its source, or what /File Save keeps).
//
// The block, in the order it is written (each offset recorded in the header):
//
//   header (28) | add-in functions | compiled code | title | worksheet state, cell directory,
//   cell texts | settings | menu section | menu access | trailer: length + 1, 0x1DEBED67
//
// Combined form: everything above, after the program image (the bytes of the program, or
// nothing for a file of its own). Separate form: the block keeps the worksheet sections and,
// at its menu offset, a name record (16-bit length, name) of the separate application file,
// whose settings offset is 0; the separate file holds
//
//   settings offset, menu offset, menu access offset (3 x 32) | settings | menu section |
//   menu access | 0x22 0x22 0x22 0x22
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/app_file.h"
#include "pc/dos_file.h"
#include "ui/resource_block.h"

namespace files {

constexpr uint32_t kTrailerSignature = 0x1DEBED67;

struct AddInRecord {
    int code;          // 156 to 255
    std::string name;  // as the table shows it, e.g. "@THREEONE("; at most 254 characters
};

// What the file holds besides the program's live state.
struct ApplicationContents {
    ui::MenuSectionContents menu;                // node records, text pool, messages
    std::array<std::string, kTitleLines> title;  // each line with its colour selector
    std::vector<AddInRecord> functions;
};

struct WriteOptions {
    std::vector<uint8_t> program_image;  // bytes before the block
    std::string separate_name;           // non-empty: the separate form, naming that file
    // The application-saving word written into the settings block: the live value when not
    // given (the builder); /File Save passes the value loading found.
    std::optional<int16_t> application_saving;
};

struct ApplicationImage {
    std::vector<uint8_t> main;      // program image, block, trailer
    std::vector<uint8_t> separate;  // the separate application file; empty when combined
};

enum class [[nodiscard]] WriteStatus : uint8_t{
    kOk,
    kBadMenu,      // the menu section cannot be written (ui::SectionBuild says why)
    kBadTitle,     // a title line longer than 65535 bytes
    kBadFunction,  // an add-in code outside 156-255 or a name that does not fit its record
    kBadName,      // a separate file name of 66 characters or more
    kBadCode,      // a formula of the chain whose stored code cannot be read back
    kTooLarge,     // a block that would pass 4 GB
    kWriteError,   // writing a file failed (`error` of WriteApplicationFiles)
};

// Builds both files in memory.
WriteStatus BuildApplicationImage(const ApplicationContents& contents, const WriteOptions& options,
                                  ApplicationImage& out);

// Writes the image: `main` to `path` and, in the separate form, `separate` to
// `separate_path` (DOS names); each file is created anew. On kWriteError, `error` holds the
// DOS error.
WriteStatus WriteApplicationFiles(const ApplicationImage& image, std::string_view path,
                                  std::string_view separate_path, pc::DosError& error);

// --- The sections, for the rewrite of /File Save --------------------------------------------

// The worksheet state (columns 257 and 258 taken out of its directory), the seven settings
// strings, the cell directory and the cell texts: three streams.
void AppendWorksheetSections(std::vector<uint8_t>& out);
// The 494-byte settings block, with the application-saving word given and the machine words
// at offsets 2 to 11 as zero.
void AppendSettingsBlock(std::vector<uint8_t>& out, int16_t application_saving);
// The menu access section from node records in file form, or from the loaded menu tree
// (macro items get no byte there: they are never loaded from the file).
void AppendMenuAccess(std::vector<uint8_t>& out, const std::vector<ui::MenuNode>& records);
void AppendLoadedMenuAccess(std::vector<uint8_t>& out);
// The compiled-code section: the chain's formulas in chain order.
WriteStatus AppendCompiledCode(std::vector<uint8_t>& out);

}  // namespace files
