// What an application file keeps of the program's worksheet state: the sections the writer
// makes of it (settings block, worksheet state with its strings, cell directory and texts,
// compiled code), and the same as plain records for saying where two states differ: the
// settings block and its strings, the worksheet state, the flags and row of every cell slot
// and the fixed labels' texts as the file keeps them (the internal tables' text cells as
// fixed labels), the formulas' stored code in chain order. `dump --source` compares the
// image of a loaded file with the image its source rebuilds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sheet/address.h"
#include "sheet/cell_store.h"
#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"

namespace sheetbuild {

struct SlotImage {
    uint16_t flags;  // the transient mark cleared, as files keep it
    int16_t row;
    friend bool operator==(const SlotImage&, const SlotImage&) = default;
};

struct LabelImage {
    int32_t ordinal;  // the slot's place in the cell sequence
    int span;         // rows of a run, else 1
    std::string text;
    friend bool operator==(const LabelImage&, const LabelImage&) = default;
};

struct FormulaImage {
    sheet::CellAddress cell;
    std::vector<uint8_t> code;  // stored code, formula start included
};

struct WorksheetImage {
    std::vector<uint8_t> saved;  // the sections as the writer makes them
    std::array<uint8_t, sheet::kSettingsBlockBytes> settings{};
    std::array<uint8_t, sheet::kStateBlockBytes> state{};
    std::array<std::string, sheet::kSettingsStrings> strings;
    std::vector<SlotImage> slots;
    std::vector<LabelImage> labels;
    std::vector<FormulaImage> formulas;
};

// The image of the program's state now.
WorksheetImage CaptureWorksheet();

// Empty when the two images give the same sections; else the first place where they
// differ, as a short text ("settings byte 52: 01, not 00"; "cell slot 17 (B3): flags
// 0A00, not 0800"). The machine display words of the settings (offsets 2 to 11) are not
// compared: files keep them as zeros.
std::string FirstDifference(const WorksheetImage& expected, const WorksheetImage& got);

}  // namespace sheetbuild
