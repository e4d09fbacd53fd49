// Compressed streams: the LZW format of the application file, the resource block and
// compressed data files.
//
//   codes    0-255 literal bytes, 256 clear, 257 end, 258-3275 dictionary entries
//   width    9 bits after a clear, at most 12. The encoder's limit starts at 512: after it
//            adds an entry (next free code + 1) and writes the prefix, a next free code
//            above the limit widens by one bit and doubles the limit (at most 3276). The
//            decoder adds each entry one code later, so it widens when its own next free
//            code reaches the limit.
//   full     next free code 3276 when an entry would be added: the prefix, then the clear,
//            both at the current width; 9 bits, limit 512 and code 258 again; the current
//            byte is the new prefix. Every stream begins with a clear in 9 bits.
//   packing  codes most significant bit first in one bit string, written in groups of 8
//            bytes. At the end: the pending prefix (data files then the end code), zero bits
//            to the byte, and a partial last group filled with 0x55 up to its seventh byte
//            and 0xFF as its eighth. A full last group gets no padding, so the next stream
//            begins at the group boundary after this one.
//
// The decoder reads whole groups only: a partial group at the end of the input counts as
// missing. Readers ask for exact byte counts and never need the end code. One corner of the
// format: when the last code brings the decoder's next free code to exactly the limit, the
// end code stands at the old width and a decoder reads it one bit wider (the encoder adds
// no entry for the last prefix, so it never widens there). Data files end with their own
// end record before it, so nothing depends on reading it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pc/dos_file.h"

namespace files {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstEntry = 258;
constexpr int kDictionaryCodes = 3276;  // codes 0 to 3275
constexpr int kFirstWidth = 9;
constexpr int kLastWidth = 12;
constexpr int kFirstLimit = 512;
constexpr uint32_t kGroupBytes = 8;
// The longest string one code stands for: each entry is one byte longer than its prefix.
constexpr int kLongestString = kDictionaryCodes - kFirstEntry + 1;
// Bytes of the decoder's dictionary: one four-byte entry per code, in one store page.
constexpr uint32_t kDictionaryBytes = kDictionaryCodes * 4;

enum class [[nodiscard]] StreamStatus : uint8_t {
    kOk,
    kEnded,       // the end code came before the bytes asked for
    kBadCode,     // a code the stream cannot hold where it stands: not a clear first, a code
                  // beyond the next free one, an entry code right after a clear
    kTruncated,   // the input ran out inside the stream (a stream without end runs out too)
    kReadError,   // the file read failed (`error`)
    kSeekError,   // putting the file back at the stream's end failed (`error`)
    kWriteError,  // a file write failed or the disk is full (`error`)
};

// The codes in use and their width, as the encoder and the decoder both keep them.
struct CodeSpace {
    int next = kFirstEntry;  // the next free code
    int limit = kFirstLimit;
    int width = kFirstWidth;

    void Widen() {
        ++width;
        limit = limit * 2 < kDictionaryCodes ? limit * 2 : kDictionaryCodes;
    }
};

// Where the decoder takes its bytes from.
enum class StreamSource : uint8_t { kNone, kFile, kMemory };

constexpr uint32_t kReadBufferBytes = 32 * 1024;
constexpr uint32_t kWindowBytes = 128 * 1024;
constexpr uint32_t kWindowKept = 32 * 1024;  // kept when the window slides

// A running decoder. Every StartDecoding is matched by a StopDecoding, which gives the
// dictionary page back (the destructor does that much for a reader that was not stopped).
struct StreamReader {
    StreamSource source = StreamSource::kNone;
    StreamStatus status = StreamStatus::kOk;  // the first failure; later reads repeat it
    pc::DosError error = pc::DosError::None;
    // Input: whole groups in `input`, `available` bytes of them. For a file, `buffer` holds
    // them and `base` counts the bytes of the stream before it; `file_read` the bytes taken
    // from the file since the start.
    pc::DosHandle file = -1;
    const uint8_t* input = nullptr;
    uint64_t available = 0;
    uint64_t bit = 0;  // next bit to read, counted from `input`
    uint64_t base = 0;
    uint64_t file_read = 0;
    uint32_t buffer_bytes = 0;
    bool file_ended = false;
    std::unique_ptr<uint8_t[]> buffer;
    // Dictionary: a locked page of the virtual store; -1 while stopped.
    int page = -1;
    CodeSpace codes;
    int previous = -1;  // the last code read, -1 right after a clear
    int previous_length = 0;
    uint64_t previous_at = 0;  // output offset of the last code's string
    // The recent output. A code whose string still lies in the window is copied from there;
    // older strings are walked through the dictionary. Offsets count decoded bytes from the
    // stream's start.
    std::unique_ptr<uint8_t[]> window;
    uint32_t window_fill = 0;  // bytes decoded into the window
    uint32_t window_read = 0;  // bytes of them delivered
    uint64_t window_base = 0;  // output offset of window[0]
    std::unique_ptr<uint64_t[]> string_at;  // by entry code: output offset of its string

    StreamReader() = default;
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;
    ~StreamReader();
};

// Starts decoding at the file's current position, reading ahead in `buffer_bytes` (a
// multiple of 8) at a time; the file position is the reader's until StopDecoding. Takes a
// dictionary page from the virtual store and reads the leading clear code.
StreamStatus StartDecoding(StreamReader& reader, pc::DosHandle file,
                           uint32_t buffer_bytes = kReadBufferBytes);
// The same over bytes in memory, which must outlive the reader.
StreamStatus StartDecoding(StreamReader& reader, std::span<const uint8_t> input);

// Delivers exactly `count` decoded bytes. On kEnded `done` tells how many came before the
// end code; on other failures what was delivered is undefined.
StreamStatus ReadStream(StreamReader& reader, void* destination, uint32_t count, uint32_t& done);
StreamStatus ReadStream(StreamReader& reader, void* destination, uint32_t count);

// Bytes of input the stream has used so far: up to the end of the group that holds the
// last bit read. After the last read of a stream, the next stream begins there.
uint64_t StreamBytesUsed(const StreamReader& reader);

// Gives the dictionary page back and, for a file, seeks to the group boundary after the
// last bit read (where the next stream begins). kSeekError when that seek fails.
StreamStatus StopDecoding(StreamReader& reader);

// What follows the last prefix code.
enum class StreamEnd : uint8_t {
    kPadded,   // padding only: application file sections and the resource block
    kEndCode,  // the end code, then padding: data files
};

constexpr uint32_t kWriteBufferBytes = 64 * 1024;
// The encoder's child table: one 16-bit code for every (byte, prefix) pair, byte-major so
// that the entries of recent codes for one byte share cache lines.
constexpr uint32_t kChildSlots = 256u << 12;

// A running encoder.
struct StreamWriter {
    StreamSource sink = StreamSource::kNone;
    StreamStatus status = StreamStatus::kOk;  // the first failure; later writes repeat it
    pc::DosError error = pc::DosError::None;
    pc::DosHandle file = -1;
    std::vector<uint8_t>* memory = nullptr;
    // child[byte << 12 | prefix]: the entry for prefix + byte, 0 for none. Emptied by
    // clearing the slots that `slot_of` lists, not the whole table.
    std::unique_ptr<uint16_t[]> child;
    std::unique_ptr<uint32_t[]> slot_of;  // by entry code: its slot in `child`
    int prefix = -1;  // -1 until the first byte
    CodeSpace codes;
    uint64_t bits = 0;  // the low `bit_count` bits are not yet written
    int bit_count = 0;
    std::unique_ptr<uint8_t[]> out;
    uint32_t out_fill = 0;
    uint64_t flushed = 0;  // bytes handed to the sink
};

// Starts a stream at the file's current position (or at the end of `memory`): writes the
// leading clear code.
void StartEncoding(StreamWriter& writer, pc::DosHandle file);
void StartEncoding(StreamWriter& writer, std::vector<uint8_t>& memory);

StreamStatus WriteStream(StreamWriter& writer, const void* data, uint32_t count);

// Writes the pending prefix, the end code when asked, and the padding of the last group, and
// hands everything to the sink. The writer can be started again afterwards.
StreamStatus FinishEncoding(StreamWriter& writer, StreamEnd end);

// Bytes the stream has produced so far (finished streams: a multiple of 8).
uint64_t StreamBytesWritten(const StreamWriter& writer);

}  // namespace files
