/*
 * Starts a fresh worksheet, turns typed text into program text or stored code, and reports
 * failures on stderr. CompileStored only hands its failure back to the caller, while ToProgramText
 * prints its own through ReportCompileFailure.
 */
#include "sheetbuild/commands.h"

#include <cstdio>
#include <optional>
#include <string>

#include "calc/opcodes.h"
#include "pc/cp437.h"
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
    // The compiler works in a shared buffer. Its fill mark is put back on success and failure
    // alike, which is possible because out already holds its own copy of the code.
    calc::g_compile.fill = fill;
    return ok;
}

namespace {

// Characters of UTF-8 text (an undecodable byte counts as one).
int Characters(std::string_view utf8) {
    int n = 0;
    while (!utf8.empty()) {
        const pc::Utf8Step step = pc::DecodeUtf8(utf8);
        // Stepping one byte past undecodable input keeps the loop moving to the end.
        utf8.remove_prefix(step.status == pc::Utf8Status::Ok ? static_cast<size_t>(step.length) : 1);
        ++n;
    }
    return n;
}

}  // namespace

void ReportCompileFailure(const char* command, std::string_view typed, std::string_view program,
                          const calc::CompileResult& result) {
    std::fprintf(stderr, "sheetbuild %s: %s; %d of %d characters accepted\n", command,
                 calc::CompileErrorText(result, program).c_str(), result.accepted,
                 Characters(typed));
    // The accepted count serves as a field width, so 3 puts the caret under the fourth character,
    // after the two-space indent.
    std::fprintf(stderr, "  %.*s\n  %*s^\n", static_cast<int>(typed.size()), typed.data(),
                 result.accepted, "");
}

bool ToProgramText(const char* command, std::string_view typed, std::string& program) {
    calc::CompileResult failure;
    const std::optional<std::string> text = calc::ProgramText(typed, failure);
    if (!text) {
        ReportCompileFailure(command, typed, {}, failure);
        return false;
    }
    program = *text;
    return true;
}

}  // namespace sheetbuild
