#include "startup/reset_all.h"

#include <string_view>

#include "calc/app_functions.h"
#include "calc/code_loader.h"
#include "calc/evaluator.h"
#include "calc/functions_table.h"
#include "calc/parser.h"
#include "calc/recalc.h"
#include "commands/data_file_commands.h"
#include "commands/file_utils.h"
#include "commands/worksheet_commands.h"
#include "entry/cell_entry.h"
#include "entry/line_editor.h"
#include "entry/templates.h"
#include "core/key_reader.h"
#include "core/key_state.h"
#include "core/messages.h"
#include "core/notices.h"
#include "core/program_end.h"
#include "dialog/dialog_box.h"
#include "dialog/dialog_slots.h"
#include "dialog/menu_runner.h"
#include "dialog/popup.h"
#include "files/app_file.h"
#include "files/data_file.h"
#include "macro/engine.h"
#include "pc/dos_file.h"
#include "screen/drawing.h"
#include "screen/message.h"
#include "screen/mouse_events.h"
#include "screen/status_line.h"
#include "screen/video.h"
#include "screen/window.h"
#include "sheet/address.h"
#include "sheet/cell_store.h"
#include "sheet/international.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "startup/program.h"
#include "startup/movement.h"
#include "startup/program_file.h"
#include "startup/read_key.h"
#include "ui/menu.h"
#include "ui/menu_dispatch.h"
#include "ui/resources.h"
#include "vm/init.h"
#include "vm/virtual_store.h"

namespace startup {
namespace {

// The DOS handles of files start after the five standard devices.
constexpr pc::DosHandle kFirstFileHandle = 5;
constexpr pc::DosHandle kHandleLimit = 256;

// The last shutdown step: the program files, then every other open file.
void CloseAllFiles() {
    CloseProgramFiles();
    for (pc::DosHandle h = kFirstFileHandle; h < kHandleLimit && pc::DosOpenFileCount() > 0; ++h)
        (void)pc::DosClose(h);
}

// The notice port's display: a running macro's error handling may take the message, so
// that nothing is shown and nothing waits.
bool ShowNotice(std::string_view text) {
    if (macro::TakesError()) return false;
    screen::WriteMessageLine(text);
    return true;
}

}  // namespace

void InstallPorts() {
    core::InstallNoticePort({ShowNotice, screen::AwaitAcknowledgement, screen::MessageLineWidth});
    core::InstallKeyReader({ReadKeyUnlessInputEnded});
    screen::InstallStatusSources({macro::Running, files::DataFileReadOnly});
    files::InstallDataFilePorts({entry::StoreCellValue, commands::AskLoadWithoutReservation});
    calc::g_external_reference_hook = files::LoadExternalReference;
    // @CELL("FILENAME"): the current data file, as it was loaded.
    calc::g_information_hooks.worksheet_file = [] {
        return std::string_view(files::g_reservation.name);
    };
}

void ResetAll() {
    // core: no exit handlers or shutdown steps, a fresh key pipeline, only the built-in
    // texts until the resource block is loaded, no ports.
    core::ResetProgramEnd();
    core::ResetKeyState();
    core::SetMessageSource({});
    core::InstallNoticePort({});
    core::InstallKeyReader({});

    // vm: the settings of INIT and an empty store.
    vm::SetErrorHooks({});
    vm::ResetStartupSettings();
    vm::ResetStore();

    // sheet
    sheet::ResetSettingsBlock();
    sheet::ResetSettingsStrings();
    sheet::ResetInternational();
    sheet::ResetWorksheetState();
    sheet::ResetValueStack();
    sheet::SetBeforeRecordsMove(nullptr);
    sheet::SetNameResolver(nullptr);
    sheet::g_cursor = sheet::CellCursor{};

    // calc
    calc::ResetParser();
    calc::ResetChain();
    calc::ResetEvaluator();
    calc::ResetRecalculation();
    calc::ResetAggregates();
    calc::ClearAppFunctions();

    // screen, ui, files
    screen::ResetDisplay();
    screen::ResetMouseEvents();
    screen::ResetDrawing();
    screen::ResetWindows();
    screen::ResetPanel();
    ui::ResetMenuState();
    ui::ResetMenuHandlers();
    ui::ResetResources();
    files::ResetLoadedApplication();
    files::ResetDataFiles();

    // entry, dialog, macro, commands
    dialog::ResetPopups();
    dialog::ResetDialogWords();
    dialog::ResetDialogCallbacks();
    dialog::ResetMenuRunner();
    dialog::InstallMenuCommands();
    commands::InstallDataFileCommands();
    macro::ResetEngine();
    commands::ResetInputRange();
    entry::ResetTemplates();
    entry::ResetEditor();
    entry::ResetCellEntry();
    commands::g_start_directory.clear();

    // startup
    ResetProgramFile();
    ResetMovement();
    g_paths = StartupPaths{};

    // The fixed shutdown order, each step from its owner.
    screen::RegisterShutdownSteps();
    ui::RegisterShutdownSteps();
    core::SetShutdownStep(core::ShutdownStep::kCtrlBreak, UnhookCtrlBreak);
    core::SetShutdownStep(core::ShutdownStep::kFiles, CloseAllFiles);
    InstallPorts();
}

}  // namespace startup
