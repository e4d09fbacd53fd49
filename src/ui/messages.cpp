/*
 * Serves a fixed, compiled-in list of numbered texts, as a span and, once UseStandardMessages has
 * run, as core's message source.
 */
#include "ui/messages.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/messages.h"

namespace ui {
namespace {

constexpr StandardMessage kStandard[] = {
#include "ui/standard_messages.inc"
};

}  // namespace

std::span<const StandardMessage> StandardMessages() { return kStandard; }

void UseStandardMessages() {
    core::SetMessageSource([](int n, std::string& out) {
        auto it = std::find_if(std::begin(kStandard), std::end(kStandard),
                               [n](const StandardMessage& m) { return m.number == n; });
        // A miss leaves `out` untouched; on duplicate numbers the first entry wins.
        if (it == std::end(kStandard)) return false;
        out = it->text;
        return true;
    });
}

}  // namespace ui
