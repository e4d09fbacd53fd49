#include "ui/formatted_message.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/key_reader.h"
#include "pc/video.h"
#include "ui/message_table.h"

namespace ui {
namespace {

// Single frame: top-left, horizontal, top-right, vertical, bottom-left, bottom-right.
constexpr uint8_t kFrame[] = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};

// The open box: its rectangle and the cells it covers.
struct OpenBox {
    bool open = false;
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint16_t> beneath;
};
OpenBox g_box;

bool OnScreen(int row, int column) {
    return row >= 0 && row < pc::g_video.rows && column >= 0 && column < pc::g_video.columns;
}

void Put(int row, int column, uint8_t ch, uint8_t attribute) {
    if (OnScreen(row, column))
        pc::ScreenCell(row, column) = static_cast<uint16_t>(attribute << 8 | ch);
}

void OpenFramedBox(int left, int top, int width, uint8_t attribute, std::string_view text) {
    CloseFormattedBox();
    g_box.open = true;
    g_box.left = left;
    g_box.top = top;
    g_box.width = width;
    g_box.height = 3;
    g_box.beneath.clear();
    for (int r = top; r < top + 3; ++r)
        for (int c = left; c < left + width; ++c)
            g_box.beneath.push_back(OnScreen(r, c) ? pc::ScreenCell(r, c) : 0);
    const int right = left + width - 1;
    Put(top, left, kFrame[0], attribute);
    Put(top + 2, left, kFrame[4], attribute);
    for (int c = left + 1; c < right; ++c) {
        Put(top, c, kFrame[1], attribute);
        Put(top + 2, c, kFrame[1], attribute);
        const size_t i = static_cast<size_t>(c - left - 1);
        Put(top + 1, c, i < text.size() ? static_cast<uint8_t>(text[i]) : ' ', attribute);
    }
    Put(top, right, kFrame[2], attribute);
    Put(top + 1, left, kFrame[3], attribute);
    Put(top + 1, right, kFrame[3], attribute);
    Put(top + 2, right, kFrame[5], attribute);
}

void WriteLine(const FormattedPlace& place, std::string_view text) {
    const int end = std::min(place.panel_width, pc::g_video.columns);
    if (!g_box.open)
        for (int c = place.column; c < end; ++c) Put(place.row, c, ' ', place.attribute);
    for (int c = place.column, i = 0; c < end; ++c, ++i)
        Put(place.row, c, i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : ' ',
            place.attribute);
}

}  // namespace

std::string FormatMessage(std::string_view text, std::initializer_list<FormatArgument> arguments) {
    std::string out;
    auto next = arguments.begin();
    const auto take = [&](FormatArgument::Kind kind) -> const FormatArgument* {
        if (next == arguments.end() || next->kind != kind) return nullptr;
        return &*next++;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const std::string_view rest = text.substr(i + 1);
        if (rest[0] == '%') {
            out += '%';
            i += 1;
        } else if (rest[0] == 's') {
            if (const FormatArgument* a = take(FormatArgument::kText)) out += a->text;
            i += 1;
        } else if (rest[0] == 'd') {
            if (const FormatArgument* a = take(FormatArgument::kInteger))
                out += std::to_string(a->integer);
            i += 1;
        } else if (rest.substr(0, 2) == "lu") {
            if (const FormatArgument* a = take(FormatArgument::kInteger))
                out += std::to_string(static_cast<uint32_t>(a->integer));
            i += 2;
        } else if (rest[0] == 'c') {
            if (next != arguments.end()) {
                const FormatArgument& a = *next++;
                if (a.kind == FormatArgument::kInteger)
                    out += static_cast<char>(a.integer & 0xFF);
                else if (!a.text.empty())
                    out += a.text[0];
            }
            i += 1;
        } else {
            out += '%';
        }
    }
    if (out.size() > kFormattedLength) out.resize(kFormattedLength);
    return out;
}

int ShowFormatted(int n, const FormattedPlace& place,
                  std::initializer_list<FormatArgument> arguments) {
    char message[kMessageSlotBytes];
    if (MessageText(n, message) == 0) return 0;
    const std::string text = FormatMessage(message, arguments);
    const uint8_t cursor_start = pc::g_video.cursor_start, cursor_end = pc::g_video.cursor_end;
    pc::BiosSetCursorShape(static_cast<uint8_t>(cursor_start | pc::kCursorHidden), cursor_end);
    if (place.boxed)
        OpenFramedBox(place.column, place.row, static_cast<int>(text.size()) + 2, place.attribute,
                      text);
    else
        WriteLine(place, text);
    int result = static_cast<uint8_t>(message[0]);
    if (place.wait) {
        result = core::ReadKey() & 0xFF;
        if (place.boxed) CloseFormattedBox();
    }
    pc::BiosSetCursorShape(cursor_start, cursor_end);
    return result;
}

void CloseFormattedBox() {
    if (!g_box.open) return;
    size_t i = 0;
    for (int r = g_box.top; r < g_box.top + g_box.height; ++r)
        for (int c = g_box.left; c < g_box.left + g_box.width; ++c, ++i)
            if (OnScreen(r, c)) pc::ScreenCell(r, c) = g_box.beneath[i];
    g_box = OpenBox{};
}

bool FormattedBoxOpen() {
    return g_box.open;
}

void ForgetFormattedBox() {
    g_box = OpenBox{};
}

}  // namespace ui
