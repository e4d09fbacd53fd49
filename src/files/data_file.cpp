#include "files/data_file.h"

namespace files {

int LoadDataFile(std::string_view, int, std::string_view) {
    // Reads the values of the data file into the worksheet.
    return kDataFileNotBuilt;
}

void ProcessLinkList() {
    // Loads each linked file named in column 536.
}

}  // namespace files
