/*
 * Turns the SHEETRUN_* host variables into a MachineConfig and holds the state shared by the
 * emulated machine: configuration, interrupt vectors, environment overrides, clock start and front
 * end. ConfigFromEnvironment only reads and checks, collecting errors and notes in the caller's
 * report; nothing takes effect until ResetMachine installs a configuration and resets each device.
 * Afterwards the program gets its environment, time and input waits through the small functions at
 * the end, the last of which pass through to the current front end.
 */
#include "pc/machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>

#include "pc/dos_file.h"
#include "pc/dos_memory.h"
#include "pc/ems.h"
#include "pc/front_end_keys.h"
#include "pc/headless.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace pc {
namespace {

// An entry holding nullopt marks a variable as removed and hides the host's value. The transparent
// comparator lets find take a string_view without building a string.
std::map<std::string, std::optional<std::string>, std::less<>> g_env_overrides;
std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();
// Not owned: nothing here deletes it, and ResetMachine leaves it in place, so whoever sets it must
// clear it before the object dies.
FrontEnd* g_front_end = nullptr;

std::string HostEnv(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

constexpr unsigned long long kParagraphsPerKb = 1024 / kParagraph;
// The manager reports its page counts in 16 bits.
constexpr long long kMaxEmsPages = 0xFFFF;

// One accepted word of a setting and the value it stands for.
template <typename T>
struct Word {
    const char* word;
    T value;
};

constexpr Word<Display> kDisplays[] = {
    {"terminal", Display::Terminal},  // the terminal the program is started from
    {"headless", Display::Headless},  // no terminal: a key script and a screen dump
};
// Order matters twice: "mda" must stay last, because the caller lists all but the final entry in
// messages, and "mono" must precede it, because the search from value back to name takes the first
// match.
constexpr Word<AdapterClass> kAdapterNames[] = {
    {"vga", AdapterClass::Vga},
    {"mcga", AdapterClass::Mcga},
    {"ega", AdapterClass::Ega},
    {"cga", AdapterClass::Cga},
    {"mono", AdapterClass::Mono},
    {"hercules", AdapterClass::Hercules},
    {"mda", AdapterClass::Mono},  // another name of mono, not listed in messages
};
constexpr Word<bool> kKeyboards[] = {
    {"enhanced", true},   // the enhanced BIOS services (10h-12h)
    {"standard", false},  // an old keyboard: the standard services only
};
constexpr Word<bool> kSwitches[] = {
    {"1", true}, {"0", false}, {"on", true}, {"off", false}, {"yes", true}, {"no", false},
};
constexpr int kStartRows[] = {25, 43, 50};

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 0x7F give where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Reads the host variables and says what is wrong with them.
class Reader {
public:
    // Keeps a reference, so the report must outlive the reader.
    explicit Reader(ConfigReport& report) : report_(report) {}

    // The variable's value; empty when it is unset or empty (the default then holds).
    std::string Value(const char* name) { return HostEnv(name); }

    // Only records the error; reading goes on, so one run can report several bad settings
    // together.
    void Refuse(const char* name, const std::string& value, const std::string& accepts) {
        report_.errors.push_back(std::string(name) + "=" + value + " is not accepted: " + accepts);
    }
    void Note(const char* name, const std::string& value, const std::string& what) {
        report_.notes.push_back(std::string(name) + "=" + value + ": " + what);
    }

    // A word of the table (in any case) sets `out`; `listed` words name what it accepts.
    template <typename T, size_t N>
    void Choose(const char* name, const Word<T> (&table)[N], size_t listed, T& out) {
        const std::string value = Value(name);
        if (value.empty()) return;
        const std::string lower = Lower(value);
        for (const Word<T>& w : table) {
            if (lower == w.word) {
                out = w.value;
                return;
            }
        }
        std::string accepts;
        for (size_t i = 0; i < listed; ++i) {
            // Joins with commas and puts "or" before the final word: with listed = 3, "a, b or c".
            if (i > 0) accepts += i + 1 == listed ? " or " : ", ";
            accepts += table[i].word;
        }
        Refuse(name, value, accepts);
    }

    // A whole number from 0 on; larger than `most` is cut to it, with a note saying why.
    bool Number(const char* name, unsigned long long most, const char* why, unsigned long long& out) {
        const std::string value = Value(name);
        if (value.empty()) return false;
        unsigned long long n = 0;
        // An unsigned from_chars takes neither a sign nor leading blanks, so "-1", "+5" and " 5"
        // are refused. Trailing text such as "12x" is caught by comparing the end pointer.
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (end != value.data() + value.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
            Refuse(name, value, "a whole number from 0");
            return false;
        }
        // A number too big for the type still consumes all its digits but leaves n at 0, so it has
        // to be tested separately to be cut to the limit. With a limit of 65535, 70000 becomes
        // 65535 and leaves a note.
        if (ec == std::errc::result_out_of_range || n > most) {
            n = most;
            Note(name, value, std::string(why) + "; taking " + std::to_string(most));
        }
        out = n;
        return true;
    }

private:
    ConfigReport& report_;
};

// stat follows symbolic links, so a link to a folder counts as one.
bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "D=/tmp/x;E=/srv": letters A to Z, existing folders; empty items are skipped.
void ReadDrives(Reader& reader, MachineConfig& c) {
    const char* name = "SHEETRUN_DRIVES";
    const std::string drives = reader.Value(name);
    size_t pos = 0;
    while (pos < drives.size()) {
        size_t end = drives.find(';', pos);
        if (end == std::string::npos) end = drives.size();
        const std::string item = drives.substr(pos, end - pos);
        // Steps past the semicolon; after the last item this lies beyond the size and ends the
        // loop.
        pos = end + 1;
        if (item.empty()) continue;
        const auto letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
        // The length test comes first, so item[1] is read only when it exists; it also refuses
        // "D=", which names no folder. A lower-case letter has already been raised, so "d=/tmp"
        // gives drive D.
        if (item.size() < 3 || item[1] != '=' || letter < 'A' || letter > 'Z') {
            reader.Refuse(name, drives, "\"" + item + "\" is not LETTER=FOLDER (D=/tmp/x;E=/srv)");
            continue;
        }
        if (!IsDirectory(item.substr(2)))
            reader.Refuse(name, drives, "drive " + std::string(1, letter) + ": needs a folder, and " +
                                            item.substr(2) + " is none");
        c.drives.emplace_back(letter, item.substr(2));
    }
}

// A file the run reads: it must be there and not a folder.
void ReadKeysFile(Reader& reader, MachineConfig& c) {
    const char* name = "SHEETRUN_KEYS_FILE";
    c.keys_file = reader.Value(name);
    if (c.keys_file.empty()) return;
    struct stat st {};
    std::string why;
    // A folder is kept out of the access test so that it gets its own message below. Whichever
    // call fails last sets errno, which must be read before anything else can change it.
    if (stat(c.keys_file.c_str(), &st) != 0 || (!S_ISDIR(st.st_mode) && access(c.keys_file.c_str(), R_OK) != 0))
        why = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        why = "a folder";
    if (!why.empty()) reader.Refuse(name, c.keys_file, "cannot read the key script (" + why + "); it takes a readable file");
}

// A file the run writes at its end: it must be writable now, or creatable in its folder.
void ReadScreenFile(Reader& reader, MachineConfig& c) {
    const char* name = "SHEETRUN_SCREEN";
    c.screen_file = reader.Value(name);
    if (c.screen_file.empty()) return;
    struct stat st {};
    // An existing path is judged by itself and returns; only when stat fails does the folder
    // decide.
    if (stat(c.screen_file.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            reader.Refuse(name, c.screen_file, "a file to write, and this is a folder");
        else if (access(c.screen_file.c_str(), W_OK) != 0)
            reader.Refuse(name, c.screen_file, std::string("a writable file (") + std::strerror(errno) + ")");
        return;
    }
    const size_t slash = c.screen_file.rfind('/');
    // "out.txt" gives ".", "/out.txt" gives "/" and "/a/out.txt" gives "/a". The root needs its
    // own case because the part before its slash is empty.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : c.screen_file.substr(0, slash);
    if (!IsDirectory(folder))
        reader.Refuse(name, c.screen_file, "a file in an existing folder, and " + folder + " is none");
    else if (access(folder.c_str(), W_OK | X_OK) != 0)
        reader.Refuse(name, c.screen_file,
                      "a file in a writable folder (" + folder + ": " + std::strerror(errno) + ")");
}

}  // namespace

MachineConfig g_config;
InterruptVectors g_vectors;

// Starts from the defaults of MachineConfig; a setting that is unset, empty or refused by Choose
// or Number leaves its default untouched.
MachineConfig ConfigFromEnvironment(ConfigReport& report) {
    MachineConfig c;
    Reader reader(report);
    reader.Choose("SHEETRUN_DISPLAY", kDisplays, std::size(kDisplays), c.display);
    reader.Choose("SHEETRUN_ADAPTER", kAdapterNames, std::size(kAdapterNames) - 1, c.adapter);
    if (const std::string rows = reader.Value("SHEETRUN_ROWS"); !rows.empty()) {
        int n = 0;
        const auto [end, ec] = std::from_chars(rows.data(), rows.data() + rows.size(), n);
        // The whole text must be a number and one of the listed counts: "43x" and "30" are both
        // refused.
        if (ec != std::errc() || end != rows.data() + rows.size() ||
            std::find(std::begin(kStartRows), std::end(kStartRows), n) == std::end(kStartRows)) {
            reader.Refuse("SHEETRUN_ROWS", rows, "25, 43 or 50");
        } else {
            c.start_rows = n;
        }
    }
    unsigned long long kb = 0;
    // More than the default arena could never be used; the cap also keeps the count in range.
    if (reader.Number("SHEETRUN_CONV_KB", kDefaultArenaParagraphs / kParagraphsPerKb,
                      "more could never be used", kb))
        c.conventional_paragraphs = static_cast<uint32_t>(kb * kParagraphsPerKb);
    unsigned long long pages = 0;
    if (reader.Number("SHEETRUN_EMS_PAGES", kMaxEmsPages, "the manager counts its pages in 16 bits", pages))
        c.ems_pages = static_cast<int>(pages);
    reader.Choose("SHEETRUN_MOUSE", kSwitches, std::size(kSwitches), c.mouse);
    reader.Choose("SHEETRUN_BELL", kSwitches, std::size(kSwitches), c.bell);
    reader.Choose("SHEETRUN_KEYBOARD", kKeyboards, std::size(kKeyboards), c.enhanced_keyboard);
    ReadDrives(reader, c);
    c.dos_path = reader.Value("SHEETRUN_PATH");
    c.keys = reader.Value("SHEETRUN_KEYS");
    ReadKeysFile(reader, c);
    ReadScreenFile(reader, c);
    reader.Choose("SHEETRUN_SCREEN_ATTRS", kSwitches, std::size(kSwitches), c.screen_attributes);
    reader.Choose("SHEETRUN_IDLE_TITLE", kSwitches, std::size(kSwitches), c.idle_title);
    // A row count the adapter cannot show is no error: the adapter starts as it can.
    if (const int rows = StartRows(c.adapter, c.start_rows); rows != c.start_rows) {
        std::string adapter = "vga";
        for (const auto& w : kAdapterNames)
            if (w.value == c.adapter) {
                adapter = w.word;
                break;
            }
        reader.Note("SHEETRUN_ROWS", std::to_string(c.start_rows),
                    "the " + adapter + " adapter cannot show " + std::to_string(c.start_rows) +
                        " rows; it starts with " + std::to_string(rows));
    }
    return c;
}

void ResetMachine(const MachineConfig& config) {
    // Comes before the device resets because they read g_config; ResetKeyboard, for one, takes the
    // keyboard type from it.
    g_config = config;
    g_env_overrides.clear();
    g_vectors = InterruptVectors{};
    g_start = std::chrono::steady_clock::now();
    // Zero paragraphs stands for the default arena size.
    ResetDosMemory(config.conventional_paragraphs != 0 ? config.conventional_paragraphs
                                                       : kDefaultArenaParagraphs);
    ResetEms(config.ems_pages);
    ResetVideo();
    ResetKeyboard();
    ResetMouse();
    ResetSpeaker();
    ResetDosFiles();
    ResetScreenDumpFailure();
    SetInputObserver(nullptr);
}

std::optional<std::string> GetEnvironment(std::string_view name) {
    // An override wins even when it holds nullopt, which is then returned as "not set" without
    // asking the host.
    if (auto it = g_env_overrides.find(name); it != g_env_overrides.end()) return it->second;
    // The host's own PATH is never returned: the program sees dos_path, or no PATH at all when
    // that is empty.
    if (name == "PATH") {
        if (g_config.dos_path.empty()) return std::nullopt;
        return g_config.dos_path;
    }
    // getenv needs a terminated string, which a string_view does not promise, hence the copy.
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

void SetEnvironment(std::string_view name, std::optional<std::string> value) {
    g_env_overrides[std::string(name)] = std::move(value);
}

uint32_t MillisecondsSinceStart() {
    auto d = std::chrono::steady_clock::now() - g_start;
    // The 32-bit count wraps to 0 after about 49.7 days, so compare times by unsigned subtraction.
    // The steady clock keeps it unaffected by changes to the host's date.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

DosDateTime GetDosDateTime() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // tm counts years from 1900 and months from 0. The last field is hundredths of a second: 987
    // ms gives 98.
    return DosDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                       tm.tm_sec, static_cast<int>((ms % 1000) / 10)};
}

void SetFrontEnd(FrontEnd* front_end) { g_front_end = front_end; }
FrontEnd* CurrentFrontEnd() { return g_front_end; }

void NoteMessage(std::string_view text) {
    if (g_front_end != nullptr) g_front_end->Message(text);
}

bool WaitForInput(int timeout_ms) {
    // Without a front end no input can come; returning false lets BiosReadKey give up with a zero
    // key instead of looping forever.
    if (g_front_end == nullptr) return false;
    // Shows the screen before blocking, so the user sees the latest output while the program
    // waits.
    g_front_end->Present();
    return g_front_end->WaitForInput(timeout_ms);
}

}  // namespace pc
