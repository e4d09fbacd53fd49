// An application file loaded for `dump`: the runtime's own loaders fill the program's state
// (resource block, sections, cells, formulas), and what the runtime keeps only in its menu
// heap, message table and screen is taken back as the records a source describes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/app_file.h"
#include "sheetbuild/source_writer.h"

namespace sheetbuild {

struct LoadedFile {
    std::string path;            // the host file read
    std::vector<uint8_t> bytes;  // its bytes
    std::string separate_name;   // the separate file as the block names it
    std::string separate_path;   // ... on the host
    std::vector<uint8_t> separate_bytes;
    files::AppFileHeader header{};  // as the block holds it (before a separate file's)
    uint32_t block_start = 0;
    uint32_t trailer_length = 0;
    bool standalone = false;  // a program image stands before the block
    ApplicationRecords records;
    std::vector<std::string> warnings;  // what the records could not take
    std::string data_path;  // the data file beside it whose values were read back, if any
};

// Loads the file into the program's state, and the values of the data file the runtime
// opens first when it lies beside the file. Empty on success, else why it is not an
// application file (the runtime's own message).
std::string LoadApplicationFile(const std::string& path, LoadedFile& out);

}  // namespace sheetbuild
