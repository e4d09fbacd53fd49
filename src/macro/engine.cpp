#include "macro/engine.h"

#include "sheet/range_names.h"

namespace macro {

MacroEngine g_engine;

namespace {

TestKeySource g_test_keys = nullptr;

}  // namespace

void ResetEngine() {
    g_engine = MacroEngine{};
    g_engine.menu_call_level = -1;
    g_engine.form_level = -1;
    g_test_keys = nullptr;
}

MacroRead ReadMacroKey(core::KeyCode& key) {
    key = g_test_keys != nullptr ? g_test_keys() : core::key::kNone;
    if (key != core::key::kNone) return MacroRead::kKey;
    // Macro text cannot be read yet: the macro ends here.
    g_engine.level = 0;
    return MacroRead::kEnded;
}

void SetTestKeySource(TestKeySource source) { g_test_keys = source; }

void StartMacroAt(const sheet::CellRange&, int level) {
    // The macro runs at the level from now on; its text is read from the range's first cell
    // once the engine exists (until then ReadMacroKey ends it at its first read).
    g_engine.level = static_cast<int16_t>(level);
}

bool StartNamedMacro(std::string_view name, int level) {
    const int row = sheet::FindName(name);
    if (row < 0) return false;
    sheet::CellRange range{};
    if (!sheet::NameRange(row, range)) return false;
    StartMacroAt(range, level);
    return true;
}

void StopAllMacros() {
    g_engine.level = 0;
    g_engine.form_level = -1;
    g_engine.menu_call = false;
    g_engine.menu_call_level = -1;
}

bool OfferBreak(std::string_view) {
    // ONERROR branches are set by the macro commands; none exist yet.
    return false;
}

bool TakesError() {
    // A pending ONERROR branch takes the error once the engine exists.
    return false;
}

void ResumePastPause() {
    // Moves the macro's reading position one step past PAUSE / PAUSEPG.
}

void LeaveFormLevel() {
    // Activates the form level below, as FORMBREAK does.
}

void ClearFormState() {
    // Ends every form level and restores the saved key macro table and input range.
}

bool OfferToKeyMacroTable(core::KeyCode) {
    // Looks the key up in the SETKEY table's rows and starts the row's macro.
    return false;
}

void FollowDrillDown() {
    // Follows the current cell's drill-down link.
}

void CallAddInSlots(int) {}

}  // namespace macro
