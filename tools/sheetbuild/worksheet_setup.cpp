#include "sheetbuild/commands.h"

#include <cstdio>

#include "calc/opcodes.h"
#include "startup/fresh_worksheet.h"

namespace sheetbuild {

void PrepareWorksheet() { startup::StartFreshWorksheet(); }

bool CompileStored(std::string_view text, std::vector<uint8_t>& out, calc::CompileResult& result) {
    const int fill = calc::g_compile.fill;
    result = calc::CompileText(text);
    bool ok = result.Ok();
    if (ok) {
        const uint8_t* code = calc::g_compile.bytes + calc::g_compile.start;
        out.assign(code, code + result.length);
        ok = calc::ConvertCode(out, calc::CodeForm::kExecutable, calc::CodeForm::kStored);
    }
    calc::g_compile.fill = fill;
    return ok;
}

void ReportCompileFailure(const char* command, std::string_view text,
                          const calc::CompileResult& result) {
    std::fprintf(stderr, "sheetbuild %s: %s; %d of %zu characters accepted\n", command,
                 calc::CompileStatusText(result.status), result.accepted, text.size());
    std::fprintf(stderr, "  %.*s\n  %*s^\n", static_cast<int>(text.size()), text.data(),
                 result.accepted, "");
}

}  // namespace sheetbuild
