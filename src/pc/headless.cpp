/*
 * Replays a list of input events in place of a keyboard and writes the screen out as text. Each
 * blocking wait hands the next step of the list to DeliverInput, and next_ remembers how far it
 * got. The first Shutdown writes the dump, and a failure is kept in a flag outside the object, so
 * it can still be asked for after the front end is gone.
 */
#include "pc/headless.h"

#include <cstdio>
#include <fstream>

#include "pc/cp437.h"
#include "pc/key_script.h"

namespace pc {
namespace {

bool g_dump_failed = false;

}  // namespace

HeadlessFrontEnd::HeadlessFrontEnd(std::vector<InputEvent> script) : script_(std::move(script)) {}

bool HeadlessFrontEnd::WaitForInput(int timeout_ms) {
    if (next_ >= script_.size()) return false;
    // A timed wait, zero included, leaves next_ alone and returns true while events remain.
    if (timeout_ms >= 0) return true;
    const size_t step = ScriptStepLength(script_, next_);
    for (size_t i = 0; i < step; ++i) {
        // A full BIOS buffer keeps the rest of the step for the next wait.
        if (!DeliverInput(script_[next_])) break;
        ++next_;
    }
    return true;
}

void HeadlessFrontEnd::Shutdown() {
    if (shut_down_) return;
    // Set before the dump, so a dump that fails is not tried again by a second call.
    shut_down_ = true;
    if (!g_config.screen_file.empty()) WriteScreenDump(g_config.screen_file, g_config.screen_attributes);
}

void HeadlessFrontEnd::Message(std::string_view text) {
    std::string line = "sheetrun: ";
    for (const char c : text) line += Cp437ToUtf8(static_cast<uint8_t>(c));
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

std::string ScreenDumpText(const VideoMemory& video, bool attributes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Clamped to 1 through kMaxScreenRows, which bounds the rows both loops below read.
    const int rows = video.rows < 1 ? 1 : (video.rows > kMaxScreenRows ? kMaxScreenRows : video.rows);
    std::string out;
    for (int r = 0; r < rows; ++r) {
        const uint16_t* row = video.cells + r * kScreenColumns;
        // Moves left past blanks; blanks between characters stay, and a row of blanks gives an
        // empty line.
        int end = kScreenColumns;
        // 0x00 and 0xFF show as blanks too.
        auto blank = [](uint16_t cell) {
            const auto c = static_cast<uint8_t>(cell & 0xFF);
            return c == 0x20 || c == 0x00 || c == 0xFF;
        };
        while (end > 0 && blank(row[end - 1])) --end;
        for (int c = 0; c < end; ++c) out += Cp437ToUtf8(static_cast<uint8_t>(row[c] & 0xFF));
        out += '\n';
    }
    if (attributes) {
        out += "-- attributes --\n";
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < kScreenColumns; ++c) {
                // The high byte of a cell is its attribute: 1F41h prints as "A" in the text part
                // and "1F" here.
                const auto a = static_cast<uint8_t>(video.cells[r * kScreenColumns + c] >> 8);
                out += kHex[a >> 4];
                out += kHex[a & 0x0F];
            }
            out += '\n';
        }
    }
    return out;
}

bool WriteScreenDump(const std::string& path, bool attributes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string text = ScreenDumpText(ScreenForDump(), attributes);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so the one test below catches a failed open, write or flush.
    file.close();
    if (!file) {
        std::fprintf(stderr, "sheetrun: cannot write the screen to %s\n", path.c_str());
        g_dump_failed = true;
        return false;
    }
    return true;
}

bool ScreenDumpFailed() { return g_dump_failed; }
void ResetScreenDumpFailure() { g_dump_failed = false; }

}  // namespace pc
