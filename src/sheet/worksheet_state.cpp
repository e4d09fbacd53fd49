/*
 * Holds the one worksheet state block, gives it its start-up values, and reads or changes its
 * hidden-column bits, ignoring columns outside 1 to 256.
 */
#include "sheet/worksheet_state.h"

namespace sheet {

WorksheetState g_state;

void ResetWorksheetState() {
    std::memset(&g_state, 0, sizeof g_state);
    // Must follow the memset, since 0 would say that entry 0 is in use.
    g_state.attributes.highest = -1;
    g_state.last_column = 256;
    g_state.last_row = 32000;
    g_state.current_window = 1;
    g_state.default_label_prefix = '\'';
}

bool ColumnHidden(int column) {
    if (column < 1 || column > 256) return false;
    return (g_state.hidden_columns[(column - 1) / 8] >> ((column - 1) % 8)) & 1;
}

void SetColumnHidden(int column, bool hidden) {
    if (column < 1 || column > 256) return;
    uint8_t& byte = g_state.hidden_columns[(column - 1) / 8];
    const uint8_t bit = static_cast<uint8_t>(1u << ((column - 1) % 8));
    byte = hidden ? (byte | bit) : (byte & ~bit);
}

}  // namespace sheet
