// Worksheet data files: loading one (Retrieve, Combine, Link) and the application's link
// list. The data-file reader is not built yet: loading answers so.
#pragma once

#include <string_view>

namespace files {

// Load modes.
constexpr int kRetrieve = 1028;

// What LoadDataFile answers.
enum DataFileResult : int {
    kDataFileLoaded = 0,    // a successful Retrieve or Link
    kDataFileFailed = 1,    // a reported failure, and every Combine
    kDataFileNotBuilt = 2,  // the reader does not exist yet: nothing was read
};

// Loads a data file (a DataFileResult). Not built: answers kDataFileNotBuilt and leaves
// the worksheet as it is.
int LoadDataFile(std::string_view name, int mode, std::string_view range_name);

// Loads the files of the application's link list. Not built.
void ProcessLinkList();

}  // namespace files
