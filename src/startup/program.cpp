#include "startup/program.h"

#include <algorithm>

#include "calc/code_loader.h"
#include "calc/functions_table.h"
#include "calc/opcodes.h"
#include "calc/recalc.h"
#include "commands/data_file_commands.h"
#include "commands/file_utils.h"
#include "commands/worksheet_commands.h"
#include "core/key_state.h"
#include "core/messages.h"
#include "core/notices.h"
#include "core/program_end.h"
#include "dialog/help.h"
#include "entry/templates.h"
#include "files/app_file.h"
#include "files/critical_error.h"
#include "files/data_file.h"
#include "macro/engine.h"
#include "pc/dos_file.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "screen/mouse_events.h"
#include "screen/video.h"
#include "screen/worksheet_screen.h"
#include "sheet/cell_store.h"
#include "sheet/range_names.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "startup/application_record.h"
#include "startup/command_line.h"
#include "startup/command_loop.h"
#include "startup/movement.h"
#include "startup/program_file.h"
#include "startup/read_key.h"
#include "startup/reset_all.h"
#include "ui/menu.h"
#include "ui/resources.h"
#include "vm/virtual_store.h"

namespace startup {

using core::EndProgram;
using core::RegisterExitHandler;
using core::ReportFatal;
using core::ReportInternalError;
using core::g_keys;
using core::kMessageCantOpen;
using core::kMessageEnterDataFile;
using core::kMessagePressAnyKey;

namespace {

constexpr ApplicationLoaders kSubsystemLoaders{ui::LoadResources, files::LoadApplicationSections,
                                               files::LoadDataFile};

}  // namespace

StartupPaths g_paths;
ApplicationLoaders g_loaders = kSubsystemLoaders;

namespace {

// The title-screen setting that waits for a key after the title.
constexpr int16_t kTitlePauseWaits = 2;
// The mouse setting that marks the mouse absent.
constexpr int16_t kNoMouse = -1;
// Colour entry 0 while a screen with more rows than its layout is drawn.
constexpr uint8_t kPlainBlank = 0x07;

void RememberStartDirectory() {
    const int drive = pc::DosGetCurrentDrive();
    std::string directory;
    if (drive < 0 || pc::DosGetCurrentDirectory(0, directory) != pc::DosError::None)
        ReportInternalError(kModuleName);
    commands::g_start_directory = std::string(1, static_cast<char>('A' + drive)) + ":\\" + directory;
}

// Step 14: the data file's name completed and checked, its directory made current.
void EnterDataDirectory() {
    const std::string name = CompleteDataFileName(g_paths.data_file);
    std::string full;
    if (commands::CheckPath(name, full) != commands::PathStatus::kOk) ReportInternalError(kModuleName);
    if (!commands::ChangeDirectory(commands::DirectoryPart(full))) ReportInternalError(kModuleName);
    g_paths.data_file = full;
    if (!g_paths.restore_registered) {
        RegisterExitHandler(RestoreStartDirectory);
        g_paths.restore_registered = true;
    }
}

// Step 15: with the title-pause setting, "Press any key to continue..." at the setting's
// position (moved left so that it ends on the screen), then any key.
void TitlePause() {
    const sheet::SettingsBlock& s = sheet::g_settings;
    if (s.title_pause != kTitlePauseWaits) return;
    if (s.title_message_column != 0) {
        screen::Bell();
        const std::string text = core::Message(kMessagePressAnyKey);
        const int width = pc::g_video.columns;
        const int length = std::min<int>(static_cast<int>(text.size()), width);
        const int column = std::clamp<int>(s.title_message_column, 1, width - length + 1);
        const int row = std::clamp<int>(s.title_message_row, 1, pc::g_video.rows);
        const uint16_t attribute = static_cast<uint16_t>(screen::Colour(0) << 8);
        for (int i = 0; i < length; ++i)
            pc::ScreenCell(row - 1, column - 1 + i) = static_cast<uint16_t>(attribute | static_cast<uint8_t>(text[i]));
    }
    // Any key goes on: Ins and F1 arrive as keys here instead of being acted on.
    const bool raw = g_keys.raw_key_read;
    g_keys.raw_key_read = true;
    struct RestoreRaw {
        bool value;
        ~RestoreRaw() { g_keys.raw_key_read = value; }
    } restore{raw};
    ReadKey();
}

// After a load: a screen with more text rows than its layout needs is drawn with a plain
// blank colour, so that the rows below the layout do not show the worksheet colour.
void RedrawAfterLoad() {
    if (pc::g_video.rows > sheet::g_settings.last_row + 1) {
        const uint8_t saved = screen::g_colours[0];
        screen::g_colours[0] = kPlainBlank;
        screen::DrawWholeScreen();
        screen::g_colours[0] = saved;
    } else {
        screen::DrawWholeScreen();
    }
}

// Step 17: until a data file loads, or the user gives no name.
void DataFileLoop() {
    for (;;) {
        const int result = g_loaders.data_file(g_paths.data_file, files::kRetrieve, "");
        if (result == files::kDataFileLoaded) {
            // As after a Get: the formulas follow the values the file brought, at once with
            // automatic recalculation, else CALC shows that they wait for the Calc key.
            calc::MarkAllChanged();
            calc::AfterEntry();
        }
        RedrawAfterLoad();
        if (result == files::kDataFileLoaded) return;
        screen::DrawWholeScreen();
        const std::string answer =
            commands::FileNamePrompt(kMessageEnterDataFile, sheet::SettingsDataExtension());
        if (answer.empty()) EndProgram();
        g_paths.data_file = answer;
    }
}

// Step 21: the three start-up macros, unless a Ctrl+Break during start-up counts.
void RunStartupMacros() {
    // A Ctrl+Break typed while loading reaches the hook here; the answer does not matter.
    (void)pc::WaitForInput(0);
    if (g_keys.break_flag != 0 && sheet::g_settings.break_off == 0) return;
    static constexpr struct {
        const char* name;
        int level;
    } kStartupMacros[] = {
        {"\\1", 1},  // also the macro Esc runs in READY
        {"\\0", 2},
        {"\\@", 3},
    };
    for (const auto& m : kStartupMacros) macro::StartNamedMacro(m.name, m.level);
}

// Step 22.
void SetMenuPresentation() { ui::SetMenuPresentation(sheet::g_settings.pull_down_menus != 0); }

}  // namespace

void ResetLoaders() { g_loaders = kSubsystemLoaders; }

const std::string& StartDirectory() { return commands::g_start_directory; }

void StartProgram(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    StartProgram(std::move(arguments));
}

void StartProgram(std::vector<std::string> arguments) {
    ResetAll();
    g_paths.application_name = ApplicationName();
    g_paths.mode = ApplicationMode();

    calc::SeedRandomFromClock();                                   // 1
    files::InstallCriticalErrorHandler();                          // 2
    HookCtrlBreak();
    g_keys.service = pc::BiosEnhancedKeyboard() ? pc::KeyService::Enhanced  // 3
                                                : pc::KeyService::Standard;
    vm::ReadEnvironment();                                         // 4
    sheet::InitCellStore();
    sheet::InstallNameResolver();
    screen::IdentifyDisplay();                                     // 5
    // 6: the operation table the code conversions search is a constant (calc/opcodes.h).
    RememberStartDirectory();                                      // 7
    InterpretCommandLine(arguments);                               // 8
    if (OpenProgramFile(false) != OpenStatus::kOk) EndProgram();
    InitialiseApplication();                                       // 9 - 21
    SetMenuPresentation();                                         // 22
    for (;;) CommandLoopStep();                                    // 23
}

void InitialiseApplication() {
    ProgramFile& f = g_program_file;
    if (!ReopenProgramFile()) ReportFatal(kMessageCantOpen, f.path);
    const files::ApplicationSource source = ApplicationSourceOf();
    if (const files::LoadStatus s = g_loaders.resources(source); !s.ok())  // 9
        EndAfterLoadFailure(s);
    if (const files::LoadStatus s = g_loaders.sections(source); !s.ok())  // 10
        EndAfterLoadFailure(s);

    CloseProgramFile();                                            // 11
    if (sheet::g_settings.application_saving == 0 && !ReopenProgramFile())
        ReportFatal(kMessageCantOpen, f.path);

    const char prefix = static_cast<char>(sheet::g_state.default_label_prefix & 0xFF);  // 12
    if (prefix != '\'' && prefix != '^' && prefix != '"') sheet::g_state.default_label_prefix = '\'';

    screen::SetWindowsToWholeSheet();                              // 13
    ResetMovement();
    entry::ResetTemplates();  // the template table comes from a start-up macro each time
    EnterDataDirectory();                                          // 14
    TitlePause();                                                  // 15
    dialog::OpenHelpFile();                                        // 16
    DataFileLoop();                                                // 17
    files::ProcessLinkList();                                      // 18
    macro::CallAddInSlots(1);                                      // 19

    if (sheet::g_settings.pull_down_menus != 0) ui::BuildMenuBar();  // 20
    screen::DrawWholeScreen();
    screen::RedrawStatusLine();
    if (sheet::g_settings.mouse == kNoMouse)
        screen::MarkMouseAbsent();
    else
        screen::StartMouse();

    RunStartupMacros();                                            // 21
}

void Restart() {
    ui::ReleaseResources();
    // The application is loaded into a fresh store, as at start-up.
    vm::ReleaseAll();
    calc::ResetChain();
    sheet::ResetWorksheetState();
    sheet::InitCellStore();
    InitialiseApplication();
    SetMenuPresentation();
}

void RestoreStartDirectory() {
    const std::string& start = commands::g_start_directory;
    if (start.size() < 2) return;
    (void)pc::DosChangeDirectory(start);
    (void)pc::DosSetCurrentDrive(start[0] - 'A');
}

}  // namespace startup
