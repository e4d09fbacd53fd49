/*
 * Records each requested tone in a bounded log and in running counts, then passes those with a
 * frequency above zero to the current front end. The counts are kept apart from the log, so they
 * stay right after old entries drop out.
 */
#include "pc/speaker.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

#include "pc/machine.h"

namespace pc {
namespace {

struct Speaker {
    std::deque<ToneRecord> log;  // the last kToneLogSize tones
    int count = 0;
    std::map<std::pair<int, int>, int> by_kind;  // (frequency, ms) -> tones since the reset
};

Speaker g_speaker;

}  // namespace

void Tone(int frequency, int milliseconds) {
    // Negative values become 0 before anything is stored, so Tone(-5, 100) is logged and counted
    // as a pause of 100 ms.
    frequency = std::max(frequency, 0);
    milliseconds = std::max(milliseconds, 0);
    g_speaker.log.push_back(ToneRecord{frequency, milliseconds, MillisecondsSinceStart()});
    if (g_speaker.log.size() > kToneLogSize) g_speaker.log.pop_front();
    ++g_speaker.count;
    ++g_speaker.by_kind[{frequency, milliseconds}];
    if (frequency == 0) return;
    if (FrontEnd* fe = CurrentFrontEnd()) fe->Tone(frequency, milliseconds);
}

int ToneCount() { return g_speaker.count; }

int ToneCount(int frequency, int milliseconds) {
    // Uses find because operator[] would add an entry for a tone that was never requested.
    auto it = g_speaker.by_kind.find({frequency, milliseconds});
    return it == g_speaker.by_kind.end() ? 0 : it->second;
}

std::vector<ToneRecord> LastTones(size_t n) {
    // Keeps the start iterator below from going before the beginning of the log.
    n = std::min(n, g_speaker.log.size());
    return std::vector<ToneRecord>(g_speaker.log.end() - static_cast<std::ptrdiff_t>(n), g_speaker.log.end());
}

void ResetSpeaker() { g_speaker = Speaker{}; }

}  // namespace pc
