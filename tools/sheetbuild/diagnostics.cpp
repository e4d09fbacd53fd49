/*
 * Collects the errors and warnings found in a source and turns them into text. Reports are stored
 * in the order they arrive and sorted by position when the text is asked for, so a reader of the
 * source may report in whatever order it finds things. Errors are also counted as they are added,
 * which lets a caller tell a refused source from one with warnings alone.
 */
#include "sheetbuild/diagnostics.h"

#include <algorithm>
#include <cstdio>

namespace sheetbuild {

void Diagnostics::Error(const SourcePos& pos, std::string text) {
    all_.push_back({Severity::kError, pos, std::move(text)});
    // Must go up with each stored error: HasErrors and Errors read this counter and do not search
    // the list.
    ++errors_;
}

void Diagnostics::Warning(const SourcePos& pos, std::string text) {
    all_.push_back({Severity::kWarning, pos, std::move(text)});
}

std::string Diagnostics::Text() const {
    std::vector<const Diagnostic*> sorted;
    for (const Diagnostic& d : all_) sorted.push_back(&d);
    // The sort is stable, so several reports on one position keep the order they were made in. It
    // moves pointers into `all_`, which itself stays in order of arrival.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Diagnostic* a, const Diagnostic* b) {
        if (a->pos.file != b->pos.file) return a->pos.file < b->pos.file;
        if (a->pos.line != b->pos.line) return a->pos.line < b->pos.line;
        return a->pos.column < b->pos.column;
    });
    std::string out;
    for (const Diagnostic* d : sorted) out += FormatDiagnostic(*d) + "\n";
    return out;
}

std::string FormatDiagnostic(const Diagnostic& d) {
    return d.pos.file + ":" + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.column) +
           (d.severity == Severity::kError ? ": error: " : ": warning: ") + d.text;
}

std::string Quoted(std::string_view text) {
    std::string s = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"') {
            s += '\\';
            s += ch;
        } else if (c < 32 || c == 127) {
            // Holds four characters and the terminating zero: a line feed becomes \x0A, which
            // keeps the message on one line.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            s += buf;
        } else {
            s += ch;
        }
    }
    return s + "\"";
}

}  // namespace sheetbuild
