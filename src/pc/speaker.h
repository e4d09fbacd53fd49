// Emulated PC speaker: the program asks for a tone (frequency in hertz, duration in
// milliseconds); the speaker keeps a log of every request that tests can read and count,
// and hands each sounding tone to the current front end, which decides how (and whether)
// to make it heard and how long to take. The pc layer itself never waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

struct ToneRecord {
    int frequency = 0;     // hertz; 0 is a pause
    int milliseconds = 0;
    uint32_t at = 0;       // MillisecondsSinceStart() when it was asked for
};

// Sounds a tone. A frequency of 0 only pauses: it is logged but not sent to the front end.
// Negative values count as 0.
void Tone(int frequency, int milliseconds);

// Number of tones asked for since the reset (pauses included).
int ToneCount();
// Number of tones of exactly this frequency and duration (e.g. the bell, 1,400 Hz 85 ms).
int ToneCount(int frequency, int milliseconds);
// The most recent tones, oldest first (at most `n`; the log keeps the last kToneLogSize).
std::vector<ToneRecord> LastTones(size_t n);
constexpr size_t kToneLogSize = 1024;

void ResetSpeaker();

}  // namespace pc
