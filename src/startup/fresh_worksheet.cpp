/*
 * Brings the machine, the modules and the cell store to a known start. EMS is disabled after
 * ResetAll, so no reset done there can undo the setting.
 */
#include "startup/fresh_worksheet.h"

#include "calc/opcodes.h"
#include "sheet/cell_store.h"
#include "sheet/range_names.h"
#include "startup/reset_all.h"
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
    ResetAll();
    vm::g_startup_settings.ems_disabled = true;
    ui::UseStandardMessages();
    sheet::InitCellStore();
    sheet::InstallNameResolver();
}

}  // namespace startup
