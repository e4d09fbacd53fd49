#include "sheetbuild/commands.h"
#include "startup/fresh_worksheet.h"

namespace sheetbuild {

void PrepareWorksheet() { startup::StartFreshWorksheet(); }

}  // namespace sheetbuild
