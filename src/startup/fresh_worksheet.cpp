#include "startup/fresh_worksheet.h"

#include "calc/code_loader.h"
#include "calc/evaluator.h"
#include "calc/functions_table.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "calc/recalc.h"
#include "sheet/cell_store.h"
#include "sheet/range_names.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "startup/exit.h"
#include "ui/messages.h"
#include "vm/init.h"

namespace startup {

pc::MachineConfig HeadlessConfig() {
    pc::MachineConfig config;
    config.display = pc::Display::Headless;
    return config;
}

void StartFreshWorksheet(const pc::MachineConfig& config) {
    pc::ResetMachine(config);
    vm::ResetStartupSettings();
    vm::g_settings.ems_disabled = true;
    ResetExitHandlers();
    ui::UseStandardMessages();
    sheet::ResetSettingsBlock();
    sheet::ResetWorksheetState();
    sheet::ResetValueStack();
    sheet::InitCellStore();
    sheet::InstallNameResolver();
    calc::ResetParser();
    calc::ResetChain();
    calc::ResetEvaluator();
    calc::ResetRecalculation();
    calc::ResetAggregates();
}

}  // namespace startup
