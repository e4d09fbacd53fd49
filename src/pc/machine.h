// The emulated machine as a whole: its settings (from SHEETRUN_* environment variables),
// the environment the program sees, the clock, the interrupt vectors the program hooks,
// and the front end that shows the screen and supplies keys and mouse events.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

enum class Display : uint8_t { Terminal, Headless };

// Adapter classes as the identification service reports them.
enum class AdapterClass : uint8_t { Mono = 1, Cga = 2, Ega = 3, Mcga = 4, Vga = 5, Hercules = 16 };

struct MachineConfig {
    Display display = Display::Terminal;        // SHEETRUN_DISPLAY=terminal|headless
    AdapterClass adapter = AdapterClass::Vga;   // SHEETRUN_ADAPTER=vga|mcga|ega|cga|mono|hercules
    int start_rows = 25;                        // SHEETRUN_ROWS=25|43|50 (rows at start-up)
    uint32_t conventional_paragraphs = 0;       // SHEETRUN_CONV_KB (0: the default arena)
    int ems_pages = 0;                          // SHEETRUN_EMS_PAGES (0: no EMS manager)
    bool mouse = true;                          // SHEETRUN_MOUSE=0 removes the mouse driver
    bool enhanced_keyboard = true;              // SHEETRUN_KEYBOARD=standard: an old keyboard
    bool bell = true;                           // SHEETRUN_BELL=0 silences the terminal bell
    std::vector<std::pair<char, std::string>> drives;  // SHEETRUN_DRIVES="D=/tmp/x;E=/srv"
    std::string dos_path;                       // SHEETRUN_PATH: the program's PATH, DOS form
    std::string host_directory;                 // where the DOS current directory starts
                                                // (empty: the process's current directory)
    std::string keys;                           // SHEETRUN_KEYS: headless key script
    std::string keys_file;                      // SHEETRUN_KEYS_FILE: key script from a file
    std::string screen_file;                    // SHEETRUN_SCREEN: screen dump at exit
    bool screen_attributes = false;             // SHEETRUN_SCREEN_ATTRS=1: dump attributes too
    bool idle_title = false;                    // SHEETRUN_IDLE_TITLE=1: "idle:N" window title
};

// The settings in force.
extern MachineConfig g_config;

// What the SHEETRUN_* variables asked for that the machine cannot take.
struct ConfigReport {
    // Values that are not accepted, each naming the variable, its value and what it takes
    // ("SHEETRUN_ROWS=30 is not accepted: 25, 43 or 50"): the run must not start.
    std::vector<std::string> errors;
    // Values taken with a fallback, each saying so (more EMS pages than the manager counts,
    // rows the adapter cannot show).
    std::vector<std::string> notes;
};

// The settings from the host environment; an unset or empty variable keeps its default.
MachineConfig ConfigFromEnvironment(ConfigReport& report);

// Resets every emulated service to a fresh machine with the given settings: video memory,
// keyboard, mouse, speaker log, DOS files and drives, memory arena, EMS, vectors, clock.
void ResetMachine(const MachineConfig& config);

// The environment the program sees: the host's, except PATH, which is SHEETRUN_PATH.
std::optional<std::string> GetEnvironment(std::string_view name);
// Tests: override (or with nullopt remove) one variable of the program's environment.
void SetEnvironment(std::string_view name, std::optional<std::string> value);

// Milliseconds since the machine was reset.
uint32_t MillisecondsSinceStart();

struct DosDateTime {
    int year, month, day, hour, minute, second, hundredths;
};
DosDateTime GetDosDateTime();

// Interrupt vectors the program hooks, as callback slots. Empty slots do nothing.
struct CriticalError {
    int drive;          // 0 = A:
    bool writing;
    uint16_t error;     // DOS critical error code: 0 write-protect, 2 not ready, ...
};
enum class CriticalAction : uint8_t { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };
struct InterruptVectors {
    std::function<void()> ctrl_break;                               // 1Bh
    std::function<CriticalAction(const CriticalError&)> critical;   // 24h
};
extern InterruptVectors g_vectors;

// The front end shows video memory and supplies input. Exactly one is current.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // Shows the current video memory and cursor.
    virtual void Present() = 0;
    // Waits until the keyboard or mouse has something, feeding it into the BIOS key buffer
    // or the mouse driver. timeout_ms < 0 waits as long as it takes. Returns false when no
    // input will ever come again (a headless key script is exhausted).
    virtual bool WaitForInput(int timeout_ms) = 0;
    // A tone from the speaker has started.
    virtual void Tone(int frequency, int milliseconds) = 0;
    // The program is ending: restore the terminal, write the screen dump.
    virtual void Shutdown() = 0;
    // The program shows a message (code page text) and waits for it to be acknowledged.
    // The headless front end logs it; the others show the screen.
    virtual void Message(std::string_view) {}
};

void SetFrontEnd(FrontEnd* front_end);
FrontEnd* CurrentFrontEnd();

// Hands a message the program shows to the front end (FrontEnd::Message), if there is one.
void NoteMessage(std::string_view text);

// Presents the screen, then waits for input through the front end. Without a front end
// there is no input: returns false at once.
bool WaitForInput(int timeout_ms);

}  // namespace pc
