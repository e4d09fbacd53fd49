#include "pc/machine.h"
#include "calc/code_loader.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "sheet/cell_store.h"
#include "sheet/range_names.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "sheetbuild/commands.h"
#include "ui/messages.h"
#include "vm/init.h"
#include "vm/virtual_store.h"

namespace sheetbuild {

void PrepareWorksheet() {
    pc::MachineConfig config;
    config.display = pc::Display::Headless;
    pc::ResetMachine(config);
    vm::ResetStartupSettings();
    vm::g_settings.ems_disabled = true;
    ui::UseStandardMessages();
    sheet::ResetWorksheetState();
    sheet::ResetValueStack();
    sheet::ResetSettingsBlock();
    sheet::InitCellStore();
    sheet::InstallNameResolver();
    calc::BuildOperationTable();
    calc::ResetParser();
    calc::ResetChain();
}

}  // namespace sheetbuild
