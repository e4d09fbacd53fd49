// Compressed streams: exact bytes worked out from the format's rules, round trips, the
// dictionary filling up, group boundaries between streams, and refusals of damaged input.
#include "files/compressed_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/dos_faults.h"
#include "stream_fixture.h"

namespace files::testing {
namespace {

// ---- Exact bytes -------------------------------------------------------------------------

struct Golden {
    const char* what;
    const char* input;
    StreamEnd end;
    Bytes stream;
};

// Worked out by hand: 9-bit codes, most significant bit first.
const Golden kGolden[] = {
    // clear 100000000, zero bits to the byte, 0x55 to the seventh byte, 0xFF.
    {"empty", "", StreamEnd::kPadded, {0x80, 0x00, 0x55, 0x55, 0x55, 0x55, 0x55, 0xFF}},
    // clear, end 100000001.
    {"empty with end code",
     "",
     StreamEnd::kEndCode,
     {0x80, 0x40, 0x40, 0x55, 0x55, 0x55, 0x55, 0xFF}},
    // clear, 'A' 001000001.
    {"one byte", "A", StreamEnd::kPadded, {0x80, 0x10, 0x40, 0x55, 0x55, 0x55, 0x55, 0xFF}},
    // clear, A, B, 258 (AB), 260 (ABA): the last code is the entry the decoder is still
    // building when it reads it.
    {"repeats", "ABABABA", StreamEnd::kPadded, {0x80, 0x10, 0x48, 0x50, 0x28, 0x20, 0x55, 0xFF}},
    // Seven codes are 63 bits: one zero bit fills the eighth byte and the group is full.
    {"full group", "ABCDEF", StreamEnd::kPadded, {0x80, 0x10, 0x48, 0x44, 0x32, 0x21, 0x14, 0x8C}},
    // Six codes fill seven bytes: no 0x55, only the 0xFF.
    {"seven bytes", "ABCDE", StreamEnd::kPadded, {0x80, 0x10, 0x48, 0x44, 0x32, 0x21, 0x14, 0xFF}},
};

TEST_F(StreamTest, EncoderWritesTheBytesTheRulesGive) {
    for (const Golden& g : kGolden) {
        const Bytes input = ToBytes(g.input);
        EXPECT_EQ(Encode(input, g.end), g.stream) << g.what;
        const Decoded d = Decode(g.stream, input.size());
        EXPECT_EQ(d.status, StreamStatus::kOk) << g.what;
        EXPECT_EQ(d.bytes, input) << g.what;
        EXPECT_EQ(d.used, 8u) << g.what;
    }
}

// Every byte of DistinctPairs is one literal code, so the position and width of each code
// follow from the rules alone. Code i after the leading clear adds entry 258 + i; the
// writer widens once its next free code passes 512, 1024 and 2048.
TEST_F(StreamTest, CodesWidenAtTheLimitsAndAFullDictionaryClears) {
    Bytes input = DistinctPairs(3020);
    const uint8_t x = input.back();
    input.insert(input.end(), 14, x);
    const Bytes stream = Encode(input, StreamEnd::kPadded);

    struct At {
        int code;  // index of the literal code after the leading clear
        uint64_t bit;
        int width;
    };
    const At kLiterals[] = {
        {0, 9, 9},          // the first byte
        {254, 2295, 9},     // written as entry 512 is added: next free 513 passes the limit
        {255, 2304, 10},
        {766, 7414, 10},    // 255 codes of 9 bits and 512 of 10 before 767
        {767, 7424, 11},
        {1790, 18677, 11},
        {1791, 18688, 12},
        {3018, 33412, 12},  // the 3019th byte: its entry would be 3276, so a clear follows
    };
    for (const At& a : kLiterals)
        EXPECT_EQ(BitsAt(stream, a.bit, a.width), input[static_cast<size_t>(a.code)]) << a.code;
    EXPECT_EQ(BitsAt(stream, 33424, 12), kClearCode);
    // After the clear: 9 bits, the current byte as the new prefix, entries from 258.
    EXPECT_EQ(BitsAt(stream, 33436, 9), x);
    EXPECT_EQ(BitsAt(stream, 33445, 9), 258);  // xx
    EXPECT_EQ(BitsAt(stream, 33454, 9), 259);  // xxx
    EXPECT_EQ(BitsAt(stream, 33463, 9), 260);  // xxxx

    const Decoded d = Decode(stream, input.size());
    EXPECT_EQ(d.status, StreamStatus::kOk);
    EXPECT_EQ(d.bytes, input);
    EXPECT_EQ(d.used, stream.size());
}

// The writer adds no entry for the last prefix, so it does not widen before the end code;
// the decoder, one entry behind, reaches the limit on that last code and reads one bit
// wider. Readers ask for exact counts, so the data always comes out whole.
TEST_F(StreamTest, EndCodeAfterTheLastCodeOfAWidthStandsAtTheOldWidth) {
    // Codes 0-254: the decoder's next free code ends at 512.
    const Bytes input = DistinctPairs(255);
    const Bytes stream = Encode(input, StreamEnd::kEndCode);
    EXPECT_EQ(BitsAt(stream, 9 + 255 * 9, 9), kEndCode);
    StreamReader r;
    ASSERT_EQ(StartDecoding(r, stream), StreamStatus::kOk);
    Bytes out(input.size());
    ASSERT_EQ(ReadStream(r, out.data(), static_cast<uint32_t>(out.size())), StreamStatus::kOk);
    EXPECT_EQ(out, input);
    uint8_t more = 0;
    EXPECT_EQ(ReadStream(r, &more, 1), StreamStatus::kBadCode);  // 514: beyond the next free 512
    EXPECT_EQ(StopDecoding(r), StreamStatus::kOk);
}

// ---- Round trips -------------------------------------------------------------------------

TEST_F(StreamTest, RoundTrips) {
    struct Case {
        const char* what;
        Bytes input;
    };
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {0xFF}},
        {"random", RandomBytes(100'000, 7)},
        {"one byte repeated", Bytes(200'000, 0)},
        {"two bytes repeated", [] {
             Bytes b;
             for (int i = 0; i < 50'000; ++i) b.insert(b.end(), {'a', 'b'});
             return b;
         }()},
        {"text", SampleText(1'000'000)},
        {"distinct pairs: a clear every 3019 bytes", DistinctPairs(32'768)},
        // Each repeat matches longer strings, of bytes that follow no pattern.
        {"a random block repeated", [] {
             const Bytes block = RandomBytes(1000, 5);
             Bytes b;
             for (int i = 0; i < 60; ++i) b.insert(b.end(), block.begin(), block.end());
             return b;
         }()},
        // The second text names entries made before 300 KB of zeros: strings that have left
        // the decoder's window of recent output are walked through its dictionary.
        {"text, zeros, the same text", [] {
             Bytes b = SampleText(3000);
             b.insert(b.end(), 300'000, 0);
             const Bytes again = SampleText(3000);
             b.insert(b.end(), again.begin(), again.end());
             return b;
         }()},
    };
    for (const Case& c : cases) {
        for (const StreamEnd end : {StreamEnd::kPadded, StreamEnd::kEndCode}) {
            const Bytes stream = Encode(c.input, end);
            EXPECT_EQ(stream.size() % 8, 0u) << c.what;
            for (const size_t chunk : {size_t{1}, size_t{4}, size_t{4093}, size_t{1} << 20}) {
                // Byte by byte only for the smaller inputs.
                if (chunk < 4093 && c.input.size() > 200'000) continue;
                const Decoded d = Decode(stream, c.input.size(), chunk);
                ASSERT_EQ(d.status, StreamStatus::kOk) << c.what << " chunk " << chunk;
                EXPECT_TRUE(d.bytes == c.input) << c.what << " chunk " << chunk;
                // The last code lies in the last group; only the end code may follow it.
                if (end == StreamEnd::kPadded) {
                    EXPECT_EQ(d.used, stream.size()) << c.what;
                }
            }
            if (end == StreamEnd::kEndCode) {
                Decoded d = Decode(stream, c.input.size() + 1);
                EXPECT_EQ(d.status, StreamStatus::kEnded) << c.what;
                EXPECT_TRUE(d.bytes == c.input) << c.what;
            }
        }
    }
}

TEST_F(StreamTest, WritingInPiecesGivesTheSameStream) {
    const Bytes input = SampleText(50'000);
    const Bytes whole = Encode(input, StreamEnd::kEndCode);
    for (const uint32_t piece : {1u, 3u, 8191u}) {
        Bytes out;
        StreamWriter w;
        StartEncoding(w, out);
        for (uint32_t at = 0; at < input.size(); at += piece)
            ASSERT_EQ(
                WriteStream(w, input.data() + at,
                            std::min<uint32_t>(piece, static_cast<uint32_t>(input.size()) - at)),
                StreamStatus::kOk);
        ASSERT_EQ(FinishEncoding(w, StreamEnd::kEndCode), StreamStatus::kOk);
        EXPECT_TRUE(out == whole) << piece;
    }
}

// ---- Streams in files --------------------------------------------------------------------

// Streams follow each other on group boundaries; a reader that read ahead puts the file back
// at the boundary after its stream, however small or large its buffer.
TEST_F(StreamTest, StreamsInAFileStartOnTheGroupAfterThePreviousOne) {
    const Bytes parts[] = {ToBytes("ABCDEF"), ToBytes("ABCDE"), SampleText(70'000), ToBytes("A"),
                           RandomBytes(5000, 3)};
    Bytes file;
    std::vector<uint32_t> ends;
    {
        pc::DosHandle h = -1;
        ASSERT_EQ(pc::DosCreate("SECTIONS.BIN", 0, h), pc::DosError::None);
        StreamWriter w;
        for (const Bytes& p : parts) {
            StartEncoding(w, h);
            ASSERT_EQ(WriteStream(w, p.data(), static_cast<uint32_t>(p.size())), StreamStatus::kOk);
            ASSERT_EQ(FinishEncoding(w, StreamEnd::kPadded), StreamStatus::kOk);
            ends.push_back(Position(h));
        }
        ASSERT_EQ(pc::DosClose(h), pc::DosError::None);
    }
    // The full first group has no padding: the second stream begins at byte 8.
    EXPECT_EQ(ends[0], 8u);
    EXPECT_EQ(ends[1], 16u);

    for (const uint32_t buffer : {16u, 24u, 4096u, kReadBufferBytes}) {
        pc::DosHandle h = -1;
        ASSERT_EQ(pc::DosOpen("SECTIONS.BIN", pc::DosAccess::Read, pc::DosShare::DenyNone, h),
                  pc::DosError::None);
        for (size_t i = 0; i < std::size(parts); ++i) {
            StreamReader r;
            ASSERT_EQ(StartDecoding(r, h, buffer), StreamStatus::kOk);
            Bytes out(parts[i].size());
            ASSERT_EQ(ReadStream(r, out.data(), static_cast<uint32_t>(out.size())),
                      StreamStatus::kOk)
                << "buffer " << buffer << " stream " << i;
            EXPECT_TRUE(out == parts[i]) << "buffer " << buffer << " stream " << i;
            ASSERT_EQ(StopDecoding(r), StreamStatus::kOk);
            EXPECT_EQ(Position(h), ends[i]) << "buffer " << buffer << " stream " << i;
        }
        ASSERT_EQ(pc::DosClose(h), pc::DosError::None);
    }
}

// ---- Damaged input -----------------------------------------------------------------------

TEST_F(StreamTest, AStreamCutAnywhereIsRefused) {
    const Bytes input = SampleText(3000);
    const Bytes stream = Encode(input, StreamEnd::kPadded);
    for (size_t cut = 0; cut < stream.size(); ++cut) {
        const Bytes part(stream.begin(), stream.begin() + static_cast<long>(cut));
        EXPECT_EQ(Decode(part, input.size()).status, StreamStatus::kTruncated) << cut;
    }
    // The same through a file, reading ahead in small pieces.
    for (const size_t cut :
         {size_t{0}, size_t{5}, size_t{8}, stream.size() / 2, stream.size() - 1}) {
        const pc::DosHandle h =
            FileWith(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
        StreamReader r;
        Bytes out(input.size());
        StreamStatus s = StartDecoding(r, h, 16);
        if (s == StreamStatus::kOk)
            s = ReadStream(r, out.data(), static_cast<uint32_t>(out.size()));
        EXPECT_EQ(s, StreamStatus::kTruncated) << cut;
        EXPECT_EQ(StopDecoding(r), StreamStatus::kOk);
        EXPECT_EQ(pc::DosClose(h), pc::DosError::None);
    }
}

// A reader that goes on past the data of a stream without end code meets the padding as
// codes: it fails, and it never reads past the input.
TEST_F(StreamTest, ReadingPastAStreamWithoutEndFails) {
    for (const Bytes& input : {ToBytes("A"), SampleText(20'000)}) {
        const Bytes stream = Encode(input, StreamEnd::kPadded);
        const Decoded d = Decode(stream, input.size() + 100'000);
        EXPECT_NE(d.status, StreamStatus::kOk);
        EXPECT_NE(d.status, StreamStatus::kEnded);
    }
}

TEST_F(StreamTest, CodesTheStreamCannotHoldAreRefused) {
    struct Case {
        const char* what;
        std::vector<Code> codes;
        size_t count;
        StreamStatus status;
        std::string delivered;  // on kOk and kEnded
    };
    const Case cases[] = {
        {"no clear first", {{'A', 9}, {'B', 9}}, 1, StreamStatus::kBadCode, ""},
        {"beyond the next free code",
         {{256, 9}, {'A', 9}, {'B', 9}, {260, 9}},
         5,
         StreamStatus::kBadCode,
         ""},
        {"an entry right after the clear", {{256, 9}, {258, 9}}, 2, StreamStatus::kBadCode, ""},
        {"an entry right after a later clear",
         {{256, 9}, {'A', 9}, {'B', 9}, {256, 9}, {258, 9}},
         4,
         StreamStatus::kBadCode,
         ""},
        {"the entry being built", {{256, 9}, {'A', 9}, {258, 9}}, 3, StreamStatus::kOk, "AAA"},
        {"clears in a row",
         {{256, 9}, {256, 9}, {'A', 9}, {256, 9}, {256, 9}, {'B', 9}},
         2,
         StreamStatus::kOk,
         "AB"},
        {"end code before the count",
         {{256, 9}, {'A', 9}, {'B', 9}, {257, 9}},
         3,
         StreamStatus::kEnded,
         "AB"},
        // A, then 258-273 each completing itself (AA ... 17 A), then 273 once more: a string
        // longer than the decoder copies in one piece, next to bytes never written.
        {"a 17-byte entry named again",
         [] {
             std::vector<Code> c = {{256, 9}, {'A', 9}};
             for (int code = 258; code <= 273; ++code) c.push_back({code, 9});
             c.push_back({273, 9});
             return c;
         }(),
         170, StreamStatus::kOk, std::string(170, 'A')},
    };
    for (const Case& c : cases) {
        const Decoded d = Decode(PackCodes(c.codes), c.count);
        EXPECT_EQ(d.status, c.status) << c.what;
        if (c.status == StreamStatus::kOk || c.status == StreamStatus::kEnded) {
            EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), c.delivered) << c.what;
        }
    }
}

// With all 3276 codes in use, a writer would have cleared. A code that refers to an existing
// entry still decodes (no entry is added); the code of the entry being built does not exist.
TEST_F(StreamTest, AFullDictionaryWithoutClearAddsNothing) {
    const Bytes literals = DistinctPairs(3019);
    std::vector<Code> codes = {{256, 9}};
    for (int i = 0; i < 3019; ++i) {
        // The widths of CodesWidenAtTheLimitsAndAFullDictionaryClears.
        const int width = i <= 254 ? 9 : i <= 766 ? 10 : i <= 1790 ? 11 : 12;
        codes.push_back({literals[static_cast<size_t>(i)], width});
    }
    std::vector<Code> more = codes;
    more.push_back({258, 12});   // the first entry: literals 0 and 1
    more.push_back({3276, 12});  // no such code
    const Decoded d = Decode(PackCodes(more), 3019 + 2 + 1);
    EXPECT_EQ(d.status, StreamStatus::kBadCode);
    ASSERT_EQ(d.bytes.size(), 3019u + 2u);
    EXPECT_TRUE(Bytes(d.bytes.begin(), d.bytes.begin() + 3019) == literals);
    EXPECT_EQ(d.bytes[3019], literals[0]);
    EXPECT_EQ(d.bytes[3020], literals[1]);
}

TEST_F(StreamTest, FileErrorsAreReportedWithTheDosError) {
    const Bytes input = RandomBytes(4000, 11);
    const Bytes stream = Encode(input, StreamEnd::kPadded);
    {  // reading fails part way
        const pc::DosHandle h = FileWith(stream);
        pc::FailReadsAfter(100);
        StreamReader r;
        Bytes out(input.size());
        ASSERT_EQ(StartDecoding(r, h, 64), StreamStatus::kOk);
        EXPECT_EQ(ReadStream(r, out.data(), static_cast<uint32_t>(out.size())),
                  StreamStatus::kReadError);
        EXPECT_EQ(r.error, pc::DosError::ReadFault);
        (void)StopDecoding(r);
        pc::ResetDosFaults();
        EXPECT_EQ(pc::DosClose(h), pc::DosError::None);
    }
    {  // the disk fills up while writing
        pc::DosHandle h = -1;
        ASSERT_EQ(pc::DosCreate("FULL.BIN", 0, h), pc::DosError::None);
        pc::FailWritesAfter(1000);
        StreamWriter w;
        StartEncoding(w, h);
        (void)WriteStream(w, input.data(), static_cast<uint32_t>(input.size()));
        EXPECT_EQ(FinishEncoding(w, StreamEnd::kPadded), StreamStatus::kWriteError);
        EXPECT_EQ(w.error, pc::DosError::HandleDiskFull);
        pc::ResetDosFaults();
        EXPECT_EQ(pc::DosClose(h), pc::DosError::None);
    }
    {  // a handle open for reading only
        const pc::DosHandle h = FileWith(stream);
        StreamWriter w;
        StartEncoding(w, h);
        EXPECT_EQ(FinishEncoding(w, StreamEnd::kPadded), StreamStatus::kWriteError);
        EXPECT_EQ(w.error, pc::DosError::AccessDenied);
        EXPECT_EQ(pc::DosClose(h), pc::DosError::None);
    }
}

// ---- The dictionary page -----------------------------------------------------------------

TEST_F(StreamTest, TheDictionaryIsALockedStorePageWhileDecoding) {
    const Bytes stream = Encode(SampleText(10'000), StreamEnd::kPadded);
    const int recycled = vm::Statistics().recycled;
    StreamReader r;
    ASSERT_EQ(StartDecoding(r, stream), StreamStatus::kOk);
    const int page = r.page;
    ASSERT_GE(page, 0);
    EXPECT_TRUE(vm::g_pages.state[page] & vm::kLocked);
    Bytes out(10'000);
    ASSERT_EQ(ReadStream(r, out.data(), 5000), StreamStatus::kOk);
    EXPECT_TRUE(vm::g_pages.state[page] & vm::kLocked);
    ASSERT_EQ(StopDecoding(r), StreamStatus::kOk);
    EXPECT_FALSE(vm::g_pages.state[page] & vm::kLocked);
    EXPECT_EQ(vm::Statistics().recycled, recycled + 1);  // given back for the next stream
    EXPECT_EQ(ReadStream(r, out.data(), 1), StreamStatus::kEnded);

    StreamReader again;
    ASSERT_EQ(StartDecoding(again, stream), StreamStatus::kOk);
    EXPECT_EQ(again.page, page);
    ASSERT_EQ(StopDecoding(again), StreamStatus::kOk);
}

}  // namespace
}  // namespace files::testing
