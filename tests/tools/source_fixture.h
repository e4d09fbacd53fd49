// Reads an application source from text and reaches into the program's state it built.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sheet/cell_store.h"
#include "sheet/value_stack.h"
#include "sheetbuild/source_reader.h"
#include "core/program_end.h"

namespace sheetbuild::testing {

// "[application]" with a name, for sources that test one other section.
inline std::string WithName(const std::string& rest) {
    return "[application]\nname = \"t\"\n" + rest;
}

class SourceTest : public ::testing::Test {
  protected:
    void TearDown() override {
        sheet::SetBeforeRecordsMove(nullptr);
        core::ResetExitHandlers();
    }

    // Reads `text` as "app.toml"; the diagnostics are in `messages`.
    bool Read(const std::string& text) {
        diagnostics = Diagnostics{};
        const bool ok = ReadSourceText(text, "app.toml", app, diagnostics);
        messages = diagnostics.Text();
        return ok;
    }

    // The cell's value as text: "int 5", "double 1.5", "text 'abc" (with its prefix),
    // "blank", "none".
    static std::string Value(int column, int row) {
        if (!sheet::Find(column, row)) return "none";
        const uint16_t flags = sheet::g_cursor.flags;
        if ((flags & sheet::CellFlags::kStateMask) == sheet::CellFlags::kBlank) return "blank";
        if (sheet::PushContents() != sheet::StackStatus::kOk) return "?";
        const sheet::StackLevel& top = sheet::Top();
        std::string s;
        switch (top.type) {
            case sheet::ValueType::kInt16: s = "int " + std::to_string(top.length); break;
            case sheet::ValueType::kInt32: s = "int " + std::to_string(top.slot.integer); break;
            case sheet::ValueType::kDouble: {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.10g", top.slot.number);
                s = std::string("double ") + buf;
                break;
            }
            case sheet::ValueType::kString: s = "text " + std::string(sheet::TopText()); break;
            case sheet::ValueType::kNa: s = "NA"; break;
            case sheet::ValueType::kErr: s = "ERR"; break;
            default: s = "?";
        }
        sheet::Pop();
        return s;
    }

    Application app;
    Diagnostics diagnostics;
    std::string messages;
};

}  // namespace sheetbuild::testing
