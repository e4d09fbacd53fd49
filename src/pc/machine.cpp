#include "pc/machine.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>

#include "pc/dos_file.h"
#include "pc/dos_memory.h"
#include "pc/ems.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace pc {
namespace {

std::map<std::string, std::optional<std::string>, std::less<>> g_env_overrides;
std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();
FrontEnd* g_front_end = nullptr;

std::string HostEnv(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

constexpr unsigned long long kParagraphsPerKb = 1024 / kParagraph;
// The manager reports its page counts in 16 bits.
constexpr long long kMaxEmsPages = 0xFFFF;

bool Truthy(const std::string& v) { return !v.empty() && v != "0" && v != "off" && v != "no"; }

AdapterClass ParseAdapter(const std::string& v) {
    if (v == "cga") return AdapterClass::Cga;
    if (v == "ega") return AdapterClass::Ega;
    if (v == "mcga") return AdapterClass::Mcga;
    if (v == "mono" || v == "mda") return AdapterClass::Mono;
    if (v == "hercules") return AdapterClass::Hercules;
    return AdapterClass::Vga;
}

}  // namespace

MachineConfig g_config;
InterruptVectors g_vectors;

MachineConfig ConfigFromEnvironment() {
    MachineConfig c;
    if (HostEnv("SHEETRUN_DISPLAY") == "headless") c.display = Display::Headless;
    if (auto a = HostEnv("SHEETRUN_ADAPTER"); !a.empty()) c.adapter = ParseAdapter(a);
    if (auto r = HostEnv("SHEETRUN_ROWS"); !r.empty()) c.start_rows = std::atoi(r.c_str());
    if (auto k = HostEnv("SHEETRUN_CONV_KB"); !k.empty()) {
        // More than the default arena could never be used; the cap also keeps the count in range.
        const unsigned long long kb = std::strtoull(k.c_str(), nullptr, 10);
        const unsigned long long most = kDefaultArenaParagraphs / kParagraphsPerKb;
        c.conventional_paragraphs = static_cast<uint32_t>(std::min(kb, most) * kParagraphsPerKb);
    }
    if (auto e = HostEnv("SHEETRUN_EMS_PAGES"); !e.empty())
        c.ems_pages = static_cast<int>(std::clamp<long long>(std::atoll(e.c_str()), 0, kMaxEmsPages));
    if (auto m = HostEnv("SHEETRUN_MOUSE"); !m.empty()) c.mouse = Truthy(m);
    if (auto b = HostEnv("SHEETRUN_BELL"); !b.empty()) c.bell = Truthy(b);
    if (auto k = HostEnv("SHEETRUN_KEYBOARD"); !k.empty()) c.enhanced_keyboard = k != "standard";
    std::string drives = HostEnv("SHEETRUN_DRIVES");
    size_t pos = 0;
    while (pos < drives.size()) {
        size_t end = drives.find(';', pos);
        if (end == std::string::npos) end = drives.size();
        std::string item = drives.substr(pos, end - pos);
        if (item.size() > 2 && item[1] == '=') {
            const auto letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
            c.drives.emplace_back(letter, item.substr(2));
        }
        pos = end + 1;
    }
    c.dos_path = HostEnv("SHEETRUN_PATH");
    c.keys = HostEnv("SHEETRUN_KEYS");
    c.keys_file = HostEnv("SHEETRUN_KEYS_FILE");
    c.screen_file = HostEnv("SHEETRUN_SCREEN");
    c.screen_attributes = Truthy(HostEnv("SHEETRUN_SCREEN_ATTRS"));
    c.idle_title = Truthy(HostEnv("SHEETRUN_IDLE_TITLE"));
    return c;
}

void ResetMachine(const MachineConfig& config) {
    g_config = config;
    g_env_overrides.clear();
    g_vectors = InterruptVectors{};
    g_start = std::chrono::steady_clock::now();
    ResetDosMemory(config.conventional_paragraphs != 0 ? config.conventional_paragraphs
                                                       : kDefaultArenaParagraphs);
    ResetEms(config.ems_pages);
    ResetVideo();
    ResetKeyboard();
    ResetMouse();
    ResetSpeaker();
    ResetDosFiles();
}

std::optional<std::string> GetEnvironment(std::string_view name) {
    if (auto it = g_env_overrides.find(name); it != g_env_overrides.end()) return it->second;
    if (name == "PATH") {
        if (g_config.dos_path.empty()) return std::nullopt;
        return g_config.dos_path;
    }
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

void SetEnvironment(std::string_view name, std::optional<std::string> value) {
    g_env_overrides[std::string(name)] = std::move(value);
}

uint32_t MillisecondsSinceStart() {
    auto d = std::chrono::steady_clock::now() - g_start;
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

DosDateTime GetDosDateTime() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return DosDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                       tm.tm_sec, static_cast<int>((ms % 1000) / 10)};
}

void SetFrontEnd(FrontEnd* front_end) { g_front_end = front_end; }
FrontEnd* CurrentFrontEnd() { return g_front_end; }

void NoteMessage(std::string_view text) {
    if (g_front_end != nullptr) g_front_end->Message(text);
}

bool WaitForInput(int timeout_ms) {
    if (g_front_end == nullptr) return false;
    g_front_end->Present();
    return g_front_end->WaitForInput(timeout_ms);
}

}  // namespace pc
