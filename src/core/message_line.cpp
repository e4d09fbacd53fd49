#include "core/message_line.h"

namespace core {
namespace {

constexpr std::string_view kEllipsis = "...";

// Where the file's own name starts: after the last backslash (or slash), or after "X:".
size_t FileNameStart(std::string_view name) {
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] == '\\' || name[i] == '/' || (i == 1 && name[i] == ':')) start = i + 1;
    return start;
}

}  // namespace

std::string FitNameToLine(std::string_view text, std::string_view name, int width) {
    if (width <= 0) return {};
    const size_t line = static_cast<size_t>(width);
    std::string out(text.substr(0, line));
    if (text.size() + name.size() <= line) return out.append(name);
    if (text.size() >= line) return out;
    const size_t room = line - text.size();

    // The part that must stay: the file's name with the separator before it.
    size_t keep = FileNameStart(name);
    if (keep > 0 && name[keep - 1] != ':') --keep;
    const std::string_view tail = name.substr(keep);
    if (tail.size() + kEllipsis.size() > room) {
        if (room <= kEllipsis.size()) return out.append(name.substr(name.size() - room));
        out += kEllipsis;
        return out.append(name.substr(name.size() - (room - kEllipsis.size())));
    }
    // The directory part shows its first and last characters, the first getting the odd one.
    const std::string_view directory = name.substr(0, keep);
    const size_t spare = room - kEllipsis.size() - tail.size();
    const size_t front = (spare + 1) / 2;
    const size_t back = spare - front;
    out.append(directory.substr(0, front));
    out += kEllipsis;
    out.append(directory.substr(directory.size() - back));
    return out.append(tail);
}

}  // namespace core
