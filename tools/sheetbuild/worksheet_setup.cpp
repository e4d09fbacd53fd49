#include "sheetbuild/commands.h"

#include <cstdio>

#include "startup/fresh_worksheet.h"

namespace sheetbuild {

void PrepareWorksheet() { startup::StartFreshWorksheet(); }

void ReportCompileFailure(const char* command, std::string_view text,
                          const calc::CompileResult& result) {
    std::fprintf(stderr, "sheetbuild %s: %s; %d of %zu characters accepted\n", command,
                 calc::CompileStatusText(result.status), result.accepted, text.size());
    std::fprintf(stderr, "  %.*s\n  %*s^\n", static_cast<int>(text.size()), text.data(),
                 result.accepted, "");
}

}  // namespace sheetbuild
