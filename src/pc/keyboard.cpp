#include "pc/keyboard.h"

#include <cstddef>
#include <deque>

namespace pc {
namespace {

constexpr size_t kBiosBufferKeys = 256;
std::deque<BiosKey> g_buffer;

}  // namespace

bool BiosPushKey(BiosKey key) {
    if (g_buffer.size() >= kBiosBufferKeys) return false;
    g_buffer.push_back(key);
    return true;
}

bool BiosKeyReady() { return !g_buffer.empty(); }

BiosKey BiosReadKey() {
    BiosKey k = g_buffer.front();
    g_buffer.pop_front();
    return k;
}

}  // namespace pc
