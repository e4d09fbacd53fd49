/*
 * Works out what one worksheet cell shows in a column: whether it counts as shown, its colour
 * entry and its text. BuildCellText looks the cell up, which puts the store's cursor on it, and
 * BuildFoundCellText does the rest from that cursor, so a column walk can call the latter
 * directly. The tests run in a fixed order, each relying on those before it: empty cells, hidden
 * cells, ERR and NA, input templates, labels, and last the values that need number formatting.
 */
#include "screen/cell_text.h"

#include <algorithm>

#include "screen/colours.h"
#include "sheet/cell_store.h"
#include "sheet/worksheet_state.h"

namespace screen {

using sheet::CellFlags;

namespace {

constexpr int kLongestLabel = sheet::kMaxTextLength;

bool IsLabelKind(uint16_t flags) {
    const uint16_t kind = flags & CellFlags::kKindMask;
    return kind == CellFlags::kText || kind == CellFlags::kCompactLabel;
}

// The first match wins, so a highlighted unprotected cell gets entry 15, not 1. Bit 0 of the flags
// is taken as the bright bit only once the kind is known to be a compact label.
int ColourOf(uint16_t flags, uint16_t word1) {
    if (flags & CellFlags::kSkip) return kColourOverridden;
    if (word1 & DisplayBits::kHighlight) return kColourHighlighted;
    if (flags & kDrillDownFlag) return kColourDrillDown;
    if (!(flags & CellFlags::kProtected)) return kColourUnprotected;
    if ((flags & CellFlags::kKindMask) == CellFlags::kCompactLabel && (flags & kLabelBrightBit)) return kColourUnprotected;
    return kColourCells;
}

// A negative count must become 0 here, because cast to size_t it would ask for an enormous string.
std::string Blanks(int n) { return std::string(static_cast<size_t>(std::max(n, 0)), ' '); }

// A label laid out by its alignment in n columns; longer ones come whole.
std::string LabelText(std::string_view label, uint16_t word1, int n) {
    const int length = static_cast<int>(label.size());
    std::string out;
    switch (word1 & sheet::Alignment::kMask) {
        case sheet::Alignment::kRight:
            if (length < n) out = Blanks(n - length);
            out += label;
            break;
        case sheet::Alignment::kCentred:
            // An odd spare blank goes to the left: 5 characters in 10 columns get (5 + 1) / 2 = 3
            // blanks before them, and the padding below adds 2 after.
            if (length < n) out = Blanks((n - length + 1) / 2);
            out += label;
            break;
        case sheet::Alignment::kRepeating:
            // An empty label would never make `out` grow and the loop would not end; leaving here
            // gives n blanks through the padding below.
            if (length == 0) break;
            while (static_cast<int>(out.size()) < n) out += label;
            // The last copy is cut to fit, so "-=" in 5 columns gives "-=-=-" and a repeating
            // label never exceeds n.
            out.resize(static_cast<size_t>(n));
            break;
        default:
            out = label;
            break;
    }
    if (static_cast<int>(out.size()) < n) out += Blanks(n - static_cast<int>(out.size()));
    return out;
}

}  // namespace

bool CellHidden(uint16_t flags, uint16_t word1, uint16_t word2, int window) {
    bool hidden = (word1 & DisplayBits::kHidden) != 0;
    if (IsLabelKind(flags) || (word2 & calc::Word2::kGlobal)) {
        const int w = std::clamp(window, 1, 2);
        // The window's mark flips the cell's own: in a window with the hidden format, a label that
        // is itself marked hidden shows again.
        hidden ^= (sheet::g_state.window_attribute_word1[w] & DisplayBits::kHidden) != 0;
    }
    return hidden;
}

CellText BuildCellText(int column, int row, int width, int window, const calc::FormatSettings& settings) {
    sheet::ReadOnlyLookups read_only;
    if (!sheet::Find(column, row)) return CellText{false, kColourCells, Blanks(std::max(width, 0))};
    return BuildFoundCellText(width, window, settings);
}

CellText BuildFoundCellText(int width, int window, const calc::FormatSettings& settings) {
    const int n = std::max(width, 0);
    const uint16_t flags = sheet::g_cursor.flags;
    sheet::LoadAttributes();
    const sheet::AttributeTriple a = sheet::g_cursor.attributes;
    const bool hidden = CellHidden(flags, a.word1, a.word2, window);
    const uint16_t state = flags & CellFlags::kStateMask;
    // This comes before the hidden test so that an empty cell reports false and labels may spill
    // over it, while a hidden cell with contents reports true and still takes its place.
    if (state == CellFlags::kBlank && !((a.word1 & DisplayBits::kTemplate) && !hidden))
        return CellText{false, kColourCells, Blanks(n)};
    if (hidden) return CellText{true, kColourCells, Blanks(n)};

    CellText out{true, ColourOf(flags, a.word1), {}};
    switch (state) {
        case CellFlags::kErr:
        case CellFlags::kNa: {
            const std::string_view word = state == CellFlags::kErr ? "ERR" : "NA";
            // The word needs a column more than its length: "ERR" fits exactly in 4 as "ERR ", but
            // a width of 3 gives "***".
            out.text = static_cast<int>(word.size()) >= n ? std::string(static_cast<size_t>(n), '*')
                                                          : Blanks(n - 1 - static_cast<int>(word.size())) +
                                                                std::string(word) + " ";
            return out;
        }
        // Only template cells get this far. A protected one, or a column of 2 or less, stays blank
        // but still counts as shown; a width of 8 gives 6 template characters and 2 blanks.
        case CellFlags::kBlank: {
            std::string t;
            if (!(flags & CellFlags::kProtected) && n > 2) {
                const bool dots = (a.word1 & DisplayBits::kDotTemplate) == DisplayBits::kDotTemplate;
                t.assign(static_cast<size_t>(n - 2), dots ? '.' : '_');
            }
            out.text = t + Blanks(n - static_cast<int>(t.size()));
            return out;
        }
        default:
            break;
    }
    if (IsLabelKind(flags)) {
        std::string label(static_cast<size_t>(std::clamp(sheet::TextLength(), 0, kLongestLabel)), '\0');
        const int read = sheet::ReadText(label.data(), static_cast<int>(label.size()));
        // Shrinks the buffer to what was really read, so a short read leaves no NUL characters to
        // be drawn and a negative result gives an empty label.
        label.resize(static_cast<size_t>(std::clamp(read, 0, static_cast<int>(label.size()))));
        out.text = LabelText(label, a.word1, n);
        return out;
    }
    const sheet::CellRecord record = *sheet::RecordForReading(sheet::CursorPosition());
    const std::optional<calc::DisplayValue> value = calc::DisplayValueOfCell(record);
    if (!value) {
        out.text = Blanks(n);
        return out;
    }
    const calc::FormatWords words = calc::CellFormatWords(a.word2, a.word3, false, window);
    const calc::Field field = calc::CellField(n, words, *value, settings);
    out.text = calc::FormatValue(*value, words, field.width, field.trailing, settings);
    return out;
}

}  // namespace screen
