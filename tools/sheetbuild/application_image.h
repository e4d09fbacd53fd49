// The bytes of an application: what a source read (or a dump captured) and the program's
// state, laid out by the application file's writer. `build` writes them, `dump --source`
// compares them with the file it read, the benchmark times them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sheetbuild/source_writer.h"

namespace sheetbuild {

struct ImageRequest {
    std::vector<uint8_t>
        program_image;          // the runtime copy before the block; empty: a file of its own
    std::string separate_name;  // non-empty: the separate form, naming that file
};

struct BuiltImage {
    std::vector<uint8_t> main;      // program image, block, trailer
    std::vector<uint8_t> separate;  // the separate file; empty when combined
};

// Lays out the application: the records' menus (node records, the roots' boxes), messages,
// title and add-in functions with the program's state. Empty on success, else why not.
std::string BuildImage(const ApplicationRecords& records, const ImageRequest& request,
                       BuiltImage& out);

// The application's initial data file: the values of the program's cells now, written as
// /File Save writes them (whole sheet, the settings' compression and mask), with the
// formulas' values even when the save mode keeps input values only, so that a sheet with
// manual recalculation starts with its results.
std::vector<uint8_t> InitialDataFile();

}  // namespace sheetbuild
