// Errors and warnings of a source, each with the file, line and column it concerns, printed
// as compilers print theirs: "loan.toml:12:5: error: unknown setting "bel_off"".
#pragma once

#include <string>
#include <vector>

#include "sheetbuild/source.h"

namespace sheetbuild {

enum class Severity : unsigned char { kError, kWarning };

struct Diagnostic {
    Severity severity;
    SourcePos pos;
    std::string text;
};

class Diagnostics {
  public:
    void Error(const SourcePos& pos, std::string text);
    void Warning(const SourcePos& pos, std::string text);

    bool HasErrors() const { return errors_ > 0; }
    int Errors() const { return errors_; }
    const std::vector<Diagnostic>& All() const { return all_; }

    // Every diagnostic, one line each, in source order (file, line, column).
    std::string Text() const;

  private:
    std::vector<Diagnostic> all_;
    int errors_ = 0;
};

// "file:line:column: error: text".
std::string FormatDiagnostic(const Diagnostic& d);

// `text` in double quotes, characters outside printable ASCII escaped: for naming what the
// source wrote inside a message.
std::string Quoted(std::string_view text);

}  // namespace sheetbuild
