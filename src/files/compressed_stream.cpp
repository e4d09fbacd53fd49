#include "files/compressed_stream.h"

#include <algorithm>
#include <cstring>

#include "vm/virtual_store.h"

namespace files {
namespace {

static_assert(kDictionaryBytes <= vm::kPageBytes);
static_assert(kLongestString == 3019);
static_assert(kChildSlots == 256u * 4096u);
static_assert(kWriteBufferBytes % 8 == 0 && kReadBufferBytes % 8 == 0);

// Room past the window's end for the 16-byte copies of short strings.
constexpr uint32_t kCopySlack = 16;
static_assert(kWindowKept >= kLongestString &&
              kWindowKept + kLongestString + kCopySlack < kWindowBytes);

// ---- The decoder's dictionary ------------------------------------------------------------
//
// One entry per code, four bytes, in the reader's store page:
//   bits 0-11 the prefix code, 12-19 the last byte, 20-31 the length of the whole string.
// Literal codes need no entry. A prefix is always a smaller code, so every walk ends at a
// literal, and the stored length tells where the walk starts writing.

uint32_t PackEntry(int prefix, uint8_t last, int length) {
    return static_cast<uint32_t>(prefix) | static_cast<uint32_t>(last) << 12 |
           static_cast<uint32_t>(length) << 20;
}

uint32_t LoadEntry(const uint8_t* dictionary, int code) {
    uint32_t e;
    std::memcpy(&e, dictionary + code * 4, 4);
    return e;
}

void StoreEntry(uint8_t* dictionary, int code, uint32_t e) {
    std::memcpy(dictionary + code * 4, &e, 4);
}

int EntryLength(uint32_t e) { return static_cast<int>(e >> 20); }

// Writes the `length` bytes of `code`'s string to `target`, last byte first.
void Expand(const uint8_t* dictionary, int code, int length, uint8_t* target) {
    uint8_t* p = target + length;
    while (code > 0xFF) {
        const uint32_t e = LoadEntry(dictionary, code);
        *--p = static_cast<uint8_t>(e >> 12);
        code = static_cast<int>(e & 0xFFF);
    }
    *--p = static_cast<uint8_t>(code);
}

uint32_t LoadBigEndian32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

void StoreBigEndian32(uint8_t* p, uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// ---- Reading codes -----------------------------------------------------------------------

// Keeps the first failure.
void Fail(StreamReader& r, StreamStatus status, pc::DosError error = pc::DosError::None) {
    if (r.status != StreamStatus::kOk) return;
    r.status = status;
    r.error = error;
}

// Makes `need` bits readable from `bit`: a file reader drops the groups before the one being
// read and reads on. False, with the status set, once the input has run out.
bool Refill(StreamReader& r, int need) {
    while (r.bit + static_cast<uint64_t>(need) > r.available * 8) {
        if (r.source != StreamSource::kFile || r.file_ended) {
            Fail(r, StreamStatus::kTruncated);
            return false;
        }
        const uint64_t keep_from = (r.bit / 64) * kGroupBytes;
        const uint64_t kept = r.available - keep_from;
        uint8_t* buffer = r.buffer.get();
        std::memmove(buffer, buffer + keep_from, kept);
        r.base += keep_from;
        r.bit -= keep_from * 8;
        const uint32_t want = r.buffer_bytes - static_cast<uint32_t>(kept);
        uint32_t done = 0;
        const pc::DosError e = pc::DosRead(r.file, buffer + kept, want, done);
        r.file_read += done;
        if (e != pc::DosError::None) {
            Fail(r, StreamStatus::kReadError, e);
            return false;
        }
        if (done < want) r.file_ended = true;
        // A partial group at the end of the file is input that is missing.
        r.available = kept + done / kGroupBytes * kGroupBytes;
        r.input = buffer;
    }
    return true;
}

bool ReadCodeSlowly(StreamReader& r, int width, int& code) {
    if (!Refill(r, width)) return false;
    const uint64_t byte = r.bit / 8;
    uint32_t w = 0;
    for (uint64_t i = 0; i < 4; ++i) w = w << 8 | (byte + i < r.available ? r.input[byte + i] : 0);
    code = static_cast<int>((w << (r.bit & 7)) >> (32 - width));
    r.bit += static_cast<uint64_t>(width);
    return true;
}

// The next code, `width` bits from the bit string (at most 19 bits from one byte on).
inline bool ReadCode(StreamReader& r, int width, int& code) {
    const uint64_t byte = r.bit / 8;
    if (byte + 4 <= r.available) {
        code = static_cast<int>((LoadBigEndian32(r.input + byte) << (r.bit & 7)) >> (32 - width));
        r.bit += static_cast<uint64_t>(width);
        return true;
    }
    return ReadCodeSlowly(r, width, code);
}

void ReleaseDictionary(StreamReader& r) {
    if (r.page < 0) return;
    vm::Unlock(r.page);
    vm::ReleasePage(r.page);
    r.page = -1;
}

void ResetDecoder(StreamReader& r) {
    r.codes = CodeSpace{};
    r.previous = -1;
    r.previous_length = 0;
}

StreamStatus Begin(StreamReader& r) {
    r.status = StreamStatus::kOk;
    r.error = pc::DosError::None;
    r.bit = 0;
    r.base = 0;
    r.file_read = 0;
    r.file_ended = false;
    if (r.window == nullptr) {
        r.window = std::make_unique<uint8_t[]>(kWindowBytes + kCopySlack);
        r.string_at = std::make_unique<uint64_t[]>(kDictionaryCodes);
    }
    r.window_fill = r.window_read = 0;
    r.window_base = 0;
    r.previous_at = 0;
    ResetDecoder(r);
    r.page = vm::AllocateHighPage();
    vm::Lock(r.page);
    int code = 0;
    if (!ReadCode(r, kFirstWidth, code)) return r.status;
    if (code != kClearCode) Fail(r, StreamStatus::kBadCode);
    return r.status;
}

}  // namespace

StreamReader::~StreamReader() {
    ReleaseDictionary(*this);
}

StreamStatus StartDecoding(StreamReader& reader, pc::DosHandle file, uint32_t buffer_bytes) {
    ReleaseDictionary(reader);
    // Two groups at least: a code may start near the end of one and end in the next.
    buffer_bytes = std::max<uint32_t>((buffer_bytes + kGroupBytes - 1) / kGroupBytes * kGroupBytes,
                                      2 * kGroupBytes);
    if (reader.buffer == nullptr || reader.buffer_bytes != buffer_bytes)
        reader.buffer = std::make_unique<uint8_t[]>(buffer_bytes);
    reader.buffer_bytes = buffer_bytes;
    reader.source = StreamSource::kFile;
    reader.file = file;
    reader.input = reader.buffer.get();
    reader.available = 0;
    return Begin(reader);
}

StreamStatus StartDecoding(StreamReader& reader, std::span<const uint8_t> input) {
    ReleaseDictionary(reader);
    reader.source = StreamSource::kMemory;
    reader.file = -1;
    reader.input = input.data();
    reader.available = input.size() / kGroupBytes * kGroupBytes;
    return Begin(reader);
}

namespace {

// Copies a string that lies wholly before `to`: short ones as 16 bytes, loaded before they
// are stored, so that bytes past the string's end may be overwritten.
inline void CopyString(uint8_t* to, const uint8_t* from, int length) {
    if (length <= 16) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + 8, &b, 8);
    } else {
        std::memcpy(to, from, static_cast<size_t>(length));
    }
}

// Decodes codes into the window until it holds `want` undelivered bytes or is full.
void Decode(StreamReader& r, uint32_t want) {
    uint8_t* const window = r.window.get();
    if (r.window_fill + kLongestString + kCopySlack > kWindowBytes) {
        // Everything is delivered: keep the most recent output for the codes that name it.
        const uint32_t dropped = r.window_fill - kWindowKept;
        std::memmove(window, window + dropped, kWindowKept);
        r.window_base += dropped;
        r.window_fill -= dropped;
        r.window_read -= dropped;
    }
    uint8_t* const dictionary = vm::PageForWriting(r.page);
    uint64_t* const string_at = r.string_at.get();
    const uint64_t base = r.window_base;
    uint32_t fill = r.window_fill;
    CodeSpace c = r.codes;
    int previous = r.previous, previous_length = r.previous_length;
    uint64_t previous_at = r.previous_at;
    while (fill - r.window_read < want &&
           fill + kLongestString + kCopySlack <= kWindowBytes) {
        int code = 0;
        if (!ReadCode(r, c.width, code)) break;
        if (code == kClearCode) {
            c = CodeSpace{};
            previous = -1;
            continue;
        }
        if (code == kEndCode) {
            Fail(r, StreamStatus::kEnded);
            break;
        }
        uint8_t* const to = window + fill;
        int length;
        if (code <= 0xFF) {
            length = 1;
            *to = static_cast<uint8_t>(code);
        } else if (previous < 0) {  // right after a clear only a literal can stand
            Fail(r, StreamStatus::kBadCode);
            break;
        } else if (code < c.next) {
            length = EntryLength(LoadEntry(dictionary, code));
            if (string_at[code] >= base)
                CopyString(to, window + (string_at[code] - base), length);
            else
                Expand(dictionary, code, length, to);
        } else if (code == c.next && c.next < kDictionaryCodes) {
            // The entry this code completes: the last string and its own first byte.
            length = previous_length + 1;
            CopyString(to, window + (previous_at - base), previous_length);
            to[previous_length] = to[0];
        } else {
            Fail(r, StreamStatus::kBadCode);
            break;
        }
        if (previous >= 0 && c.next < kDictionaryCodes) {
            // The last string and this one's first byte lie side by side in the output.
            StoreEntry(dictionary, c.next, PackEntry(previous, to[0], previous_length + 1));
            string_at[c.next] = previous_at;
            // One entry behind the encoder: widen on reaching the limit, not on passing it.
            if (++c.next >= c.limit && c.width < kLastWidth) c.Widen();
        }
        previous = code;
        previous_length = length;
        previous_at = base + fill;
        fill += static_cast<uint32_t>(length);
    }
    r.window_fill = fill;
    r.codes = c;
    r.previous = previous;
    r.previous_length = previous_length;
    r.previous_at = previous_at;
}

}  // namespace

StreamStatus ReadStream(StreamReader& r, void* destination, uint32_t count, uint32_t& done) {
    done = 0;
    if (r.status != StreamStatus::kOk) return r.status;
    if (r.page < 0) return StreamStatus::kEnded;  // never started
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t left = count;
    for (;;) {
        if (const uint32_t n = std::min(left, r.window_fill - r.window_read); n > 0) {
            std::memcpy(out, r.window.get() + r.window_read, n);
            r.window_read += n;
            out += n;
            left -= n;
        }
        if (left == 0 || r.status != StreamStatus::kOk) break;
        Decode(r, left);
    }
    done = count - left;
    return left == 0 ? StreamStatus::kOk : r.status;
}

StreamStatus ReadStream(StreamReader& reader, void* destination, uint32_t count) {
    uint32_t done = 0;
    return ReadStream(reader, destination, count, done);
}

uint64_t StreamBytesUsed(const StreamReader& reader) {
    return reader.base + (reader.bit + 63) / 64 * kGroupBytes;
}

StreamStatus StopDecoding(StreamReader& reader) {
    ReleaseDictionary(reader);
    StreamStatus result = StreamStatus::kOk;
    if (reader.source == StreamSource::kFile) {
        const uint64_t used = StreamBytesUsed(reader);
        if (reader.file_read > used) {
            uint32_t position = 0;
            const pc::DosError e =
                pc::DosSeek(reader.file, -static_cast<int32_t>(reader.file_read - used),
                            pc::DosSeekFrom::Current, position);
            if (e != pc::DosError::None) {
                reader.error = e;
                result = StreamStatus::kSeekError;
            }
        }
        reader.file_read = used;
    }
    reader.source = StreamSource::kNone;
    if (reader.status == StreamStatus::kOk) reader.status = StreamStatus::kEnded;
    return result;
}

// ---- The encoder -------------------------------------------------------------------------

namespace {

void Flush(StreamWriter& w) {
    if (w.out_fill == 0) return;
    if (w.status == StreamStatus::kOk) {
        if (w.sink == StreamSource::kMemory) {
            w.memory->insert(w.memory->end(), w.out.get(), w.out.get() + w.out_fill);
        } else {
            uint32_t done = 0;
            pc::DosError e = pc::DosWrite(w.file, w.out.get(), w.out_fill, done);
            if (e == pc::DosError::None && done < w.out_fill) e = pc::DosError::HandleDiskFull;
            if (e != pc::DosError::None) {
                w.status = StreamStatus::kWriteError;
                w.error = e;
            }
        }
    }
    w.flushed += w.out_fill;
    w.out_fill = 0;
}

void PutByte(StreamWriter& w, uint8_t b) {
    if (w.out_fill == kWriteBufferBytes) Flush(w);
    w.out[w.out_fill++] = b;
}

inline void PutCode(StreamWriter& w, int code, int width) {
    w.bits = w.bits << width | static_cast<uint32_t>(code);
    w.bit_count += width;
    if (w.bit_count >= 32) {
        w.bit_count -= 32;
        if (w.out_fill + 4 > kWriteBufferBytes) Flush(w);
        StoreBigEndian32(w.out.get() + w.out_fill, static_cast<uint32_t>(w.bits >> w.bit_count));
        w.out_fill += 4;
    }
}

void ClearTable(StreamWriter& w) {
    uint16_t* const child = w.child.get();
    const uint32_t* const slot_of = w.slot_of.get();
    for (int code = kFirstEntry; code < w.codes.next; ++code) child[slot_of[code]] = 0;
    w.codes = CodeSpace{};
}

void Begin(StreamWriter& w) {
    if (w.child == nullptr) {
        w.child = std::make_unique<uint16_t[]>(kChildSlots);  // zeroed
        w.slot_of = std::make_unique<uint32_t[]>(kDictionaryCodes);
        w.codes = CodeSpace{};
    }
    if (w.out == nullptr) w.out = std::make_unique<uint8_t[]>(kWriteBufferBytes);
    w.status = StreamStatus::kOk;
    w.error = pc::DosError::None;
    w.prefix = -1;
    w.bits = 0;
    w.bit_count = 0;
    w.out_fill = 0;
    w.flushed = 0;
    ClearTable(w);
    PutCode(w, kClearCode, kFirstWidth);
}

}  // namespace

void StartEncoding(StreamWriter& writer, pc::DosHandle file) {
    writer.sink = StreamSource::kFile;
    writer.file = file;
    writer.memory = nullptr;
    Begin(writer);
}

void StartEncoding(StreamWriter& writer, std::vector<uint8_t>& memory) {
    writer.sink = StreamSource::kMemory;
    writer.file = -1;
    writer.memory = &memory;
    Begin(writer);
}

namespace {

// Encodes [p, end) into the output buffer, which has room for it: one byte gives at most two
// codes (the prefix and a clear), three bytes of output.
const uint8_t* EncodeChunk(StreamWriter& w, const uint8_t* p, const uint8_t* const end) {
    // The loop works on copies: the output buffer's bytes could alias anything.
    uint16_t* const child = w.child.get();
    uint32_t* const slot_of = w.slot_of.get();
    uint8_t* const out = w.out.get();
    int prefix = w.prefix;
    uint64_t bits = w.bits;
    int bit_count = w.bit_count;
    uint32_t fill = w.out_fill;
    CodeSpace c = w.codes;
    const auto put = [&](int code) {
        bits = bits << c.width | static_cast<uint32_t>(code);
        bit_count += c.width;
        if (bit_count >= 32) {
            bit_count -= 32;
            StoreBigEndian32(out + fill, static_cast<uint32_t>(bits >> bit_count));
            fill += 4;
        }
    };
    for (; p < end; ++p) {
        const uint32_t slot = static_cast<uint32_t>(*p) << 12 | static_cast<uint32_t>(prefix);
        if (const int code = child[slot]; code != 0) {
            prefix = code;
            continue;
        }
        put(prefix);
        if (c.next == kDictionaryCodes) {
            put(kClearCode);
            for (int code = kFirstEntry; code < c.next; ++code) child[slot_of[code]] = 0;
            c = CodeSpace{};
        } else {
            child[slot] = static_cast<uint16_t>(c.next);
            slot_of[c.next] = slot;
            if (++c.next > c.limit && c.width < kLastWidth) c.Widen();
        }
        prefix = *p;
    }
    w.prefix = prefix;
    w.bits = bits;
    w.bit_count = bit_count;
    w.out_fill = fill;
    w.codes = c;
    return p;
}

}  // namespace

StreamStatus WriteStream(StreamWriter& w, const void* data, uint32_t count) {
    if (count == 0 || w.sink == StreamSource::kNone) return w.status;
    const auto* p = static_cast<const uint8_t*>(data);
    const uint8_t* const end = p + count;
    if (w.prefix < 0) w.prefix = *p++;
    while (p < end) {
        constexpr uint32_t kReserve = 8;  // the bits still in the accumulator
        if (w.out_fill + kReserve + 3 > kWriteBufferBytes) Flush(w);
        const uint32_t room = (kWriteBufferBytes - w.out_fill - kReserve) / 3;
        p = EncodeChunk(w, p, p + std::min<size_t>(room, static_cast<size_t>(end - p)));
    }
    return w.status;
}

StreamStatus FinishEncoding(StreamWriter& w, StreamEnd end) {
    if (w.sink == StreamSource::kNone) return w.status;
    if (w.prefix >= 0) PutCode(w, w.prefix, w.codes.width);
    if (end == StreamEnd::kEndCode) PutCode(w, kEndCode, w.codes.width);
    while (w.bit_count >= 8) {
        w.bit_count -= 8;
        PutByte(w, static_cast<uint8_t>(w.bits >> w.bit_count));
    }
    if (w.bit_count > 0) PutByte(w, static_cast<uint8_t>(w.bits << (8 - w.bit_count)));
    w.bit_count = 0;
    if (const uint64_t in_group = StreamBytesWritten(w) % kGroupBytes; in_group != 0) {
        for (uint64_t i = in_group; i < kGroupBytes - 1; ++i) PutByte(w, 0x55);
        PutByte(w, 0xFF);
    }
    Flush(w);
    w.prefix = -1;
    w.sink = StreamSource::kNone;
    return w.status;
}

uint64_t StreamBytesWritten(const StreamWriter& writer) {
    return writer.flushed + writer.out_fill;
}

}  // namespace files
