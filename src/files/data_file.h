// Worksheet data files: loading one (Retrieve, Combine, Link) and the application's link
// list. The data-file reader is not built yet: these calls load nothing.
#pragma once

#include <string_view>

namespace files {

// Load modes.
constexpr int kRetrieve = 1028;

// Loads a data file; 0 after a successful Retrieve or Link, 1 after a reported failure and
// after every Combine. Not built: answers 0 and leaves the worksheet as it is.
int LoadDataFile(std::string_view name, int mode, std::string_view range_name);

// Loads the files of the application's link list. Not built.
void ProcessLinkList();

}  // namespace files
