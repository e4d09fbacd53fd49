// A fresh machine and store (the decoder takes its dictionary page from the store) with
// drive D: mapped to a new temporary folder, and helpers to encode, decode and build bit
// strings by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/compressed_stream.h"
#include "pc/dos_file.h"
#include "pc/machine.h"
#include "core/program_end.h"
#include "startup/fresh_worksheet.h"
#include "vm/virtual_store.h"

namespace files::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// One code of a hand-made bit string and the width it is written in.
struct Code {
    int value;
    int width;
};

// Codes packed most significant bit first, zero bits to the byte, then the group padding:
// 0x55 up to the seventh byte of a partial group and 0xFF as its eighth.
inline Bytes PackCodes(const std::vector<Code>& codes) {
    Bytes out;
    uint32_t acc = 0;
    int n = 0;
    for (const Code& c : codes) {
        for (int b = c.width - 1; b >= 0; --b) {
            acc = acc << 1 | ((c.value >> b) & 1);
            if (++n == 8) {
                out.push_back(static_cast<uint8_t>(acc));
                acc = 0;
                n = 0;
            }
        }
    }
    if (n > 0) out.push_back(static_cast<uint8_t>(acc << (8 - n)));
    if (out.size() % 8 != 0) {
        while (out.size() % 8 != 7) out.push_back(0x55);
        out.push_back(0xFF);
    }
    return out;
}

// `width` bits of `bytes` from bit `bit` on, most significant first.
inline int BitsAt(const Bytes& bytes, uint64_t bit, int width) {
    int v = 0;
    for (int i = 0; i < width; ++i, ++bit)
        v = v << 1 | ((bytes.at(bit / 8) >> (7 - bit % 8)) & 1);
    return v;
}

// Bytes in which no two neighbours repeat a pair seen before: walks through all residues
// with odd steps. Each walk of 256 leaves out exactly the pair that closes it, which is the
// pair into the next walk. Every byte then misses the dictionary and becomes one literal.
inline Bytes DistinctPairs(size_t n) {
    Bytes out;
    for (int step = 1; out.size() < n; step += 2)
        for (int j = 0; j < 256 && out.size() < n; ++j)
            out.push_back(static_cast<uint8_t>(j * step));
    return out;
}

// Words in a repeating but irregular order: text that compresses like prose.
inline Bytes SampleText(size_t n) {
    static const char* const kWords[] = {"the",    "value", "of",      "cell", "formula", "range",
                                         "total",  "and",   "column",  "row",  "is",      "sum",
                                         "report", "a",     "quarter", "net",  "price",   "to"};
    Bytes out;
    uint32_t x = 12345;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        const char* w = kWords[(x >> 16) % (sizeof kWords / sizeof *kWords)];
        for (; *w != '\0' && out.size() < n; ++w) out.push_back(static_cast<uint8_t>(*w));
        if (out.size() < n) out.push_back((x >> 8) % 11 == 0 ? '\n' : ' ');
    }
    return out;
}

inline Bytes RandomBytes(size_t n, uint32_t seed) {
    Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

inline Bytes Encode(const Bytes& input, StreamEnd end) {
    Bytes out;
    StreamWriter w;
    StartEncoding(w, out);
    EXPECT_EQ(WriteStream(w, input.data(), static_cast<uint32_t>(input.size())), StreamStatus::kOk);
    EXPECT_EQ(FinishEncoding(w, end), StreamStatus::kOk);
    return out;
}

struct Decoded {
    StreamStatus status = StreamStatus::kOk;
    Bytes bytes;
    uint64_t used = 0;  // StreamBytesUsed at the end
};

// Reads `count` bytes in pieces of `chunk`, stopping at the first failure.
inline Decoded Decode(std::span<const uint8_t> stream, size_t count, size_t chunk = 1 << 20) {
    Decoded d;
    StreamReader r;
    d.status = StartDecoding(r, stream);
    while (d.status == StreamStatus::kOk && d.bytes.size() < count) {
        const size_t at = d.bytes.size();
        const size_t n = std::min(chunk, count - at);
        d.bytes.resize(at + n);
        uint32_t done = 0;
        d.status = ReadStream(r, d.bytes.data() + at, static_cast<uint32_t>(n), done);
        d.bytes.resize(at + done);
    }
    d.used = StreamBytesUsed(r);
    EXPECT_EQ(StopDecoding(r), StreamStatus::kOk);
    return d;
}

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        startup::StartFreshWorksheet();
        char name[] = "/tmp/sheetrun-stream-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder_ = name;
        ASSERT_EQ(pc::DosMapDrive('D', folder_), pc::DosError::None);
        ASSERT_EQ(pc::DosSetCurrentDrive(3), pc::DosError::None);
    }
    void TearDown() override {
        EXPECT_EQ(pc::DosOpenFileCount(), 0);
        EXPECT_EQ(vm::CheckStore(), "");
        pc::ResetMachine(startup::HeadlessConfig());
        core::ResetExitHandlers();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Writes `bytes` as a DOS file and opens it for reading.
    static pc::DosHandle FileWith(const Bytes& bytes, const char* name = "STREAM.BIN") {
        pc::DosHandle h = -1;
        EXPECT_EQ(pc::DosCreate(name, 0, h), pc::DosError::None);
        uint32_t done = 0;
        EXPECT_EQ(pc::DosWrite(h, bytes.data(), static_cast<uint32_t>(bytes.size()), done),
                  pc::DosError::None);
        EXPECT_EQ(pc::DosClose(h), pc::DosError::None);
        EXPECT_EQ(pc::DosOpen(name, pc::DosAccess::Read, pc::DosShare::DenyNone, h),
                  pc::DosError::None);
        return h;
    }

    static uint32_t Position(pc::DosHandle h) {
        uint32_t p = 0;
        EXPECT_EQ(pc::DosSeek(h, 0, pc::DosSeekFrom::Current, p), pc::DosError::None);
        return p;
    }

    std::string folder_;
};

}  // namespace files::testing
