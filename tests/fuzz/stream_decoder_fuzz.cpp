// The compressed-stream decoder on any bytes: it must refuse what it cannot decode with a
// status, never read past the input, and what it decodes must survive our encoder.
//
// Input: one byte that says how to read, then the stream. Bits 0-3 pick the size of each
// read (1 to 16 bytes, or whole kilobytes from 8 on); bit 4 reads through a DOS file with a
// 16-byte read-ahead instead of from memory.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <vector>

#include "core/program_end.h"
#include "files/compressed_stream.h"
#include "fuzz_host.h"
#include "pc/dos_file.h"
#include "startup/fresh_worksheet.h"

namespace {

constexpr size_t kMostOutput = 1 << 20;

using fuzz::Check;

void Start() {
    startup::StartFreshWorksheet();
    pc::DosMapDrive('F', fuzz::HostFolder());
}

pc::DosHandle FileWith(std::span<const uint8_t> bytes) {
    pc::DosHandle h = -1;
    if (pc::DosCreate("F:\\STREAM.BIN", 0, h) != pc::DosError::None) return -1;
    uint32_t done = 0;
    pc::DosWrite(h, bytes.data(), static_cast<uint32_t>(bytes.size()), done);
    uint32_t position = 0;
    pc::DosSeek(h, 0, pc::DosSeekFrom::Start, position);
    return h;
}

// Decodes up to kMostOutput bytes; the status that stopped it.
files::StreamStatus DecodeAll(files::StreamReader& r, uint32_t piece, std::vector<uint8_t>& out) {
    files::StreamStatus s = files::StreamStatus::kOk;
    while (s == files::StreamStatus::kOk && out.size() < kMostOutput) {
        const size_t at = out.size();
        out.resize(at + piece);
        uint32_t done = 0;
        s = files::ReadStream(r, out.data() + at, piece, done);
        Check(done <= piece && (s == files::StreamStatus::kOk) == (done == piece));
        out.resize(at + done);
    }
    return s;
}

// Kept from run to run: their tables are large and made once.
files::StreamWriter g_writer;
files::StreamReader g_reader;

void RoundTrip(const std::vector<uint8_t>& bytes) {
    for (const files::StreamEnd end : {files::StreamEnd::kPadded, files::StreamEnd::kEndCode}) {
        std::vector<uint8_t> stream;
        files::StreamWriter& w = g_writer;
        files::StartEncoding(w, stream);
        Check(files::WriteStream(w, bytes.data(), static_cast<uint32_t>(bytes.size())) ==
              files::StreamStatus::kOk);
        Check(files::FinishEncoding(w, end) == files::StreamStatus::kOk);
        Check(stream.size() % files::kGroupBytes == 0);
        files::StreamReader& r = g_reader;
        std::vector<uint8_t> back(bytes.size());
        Check(files::StartDecoding(r, stream) == files::StreamStatus::kOk);
        Check(files::ReadStream(r, back.data(), static_cast<uint32_t>(back.size())) ==
              files::StreamStatus::kOk);
        Check(back == bytes);
        Check(end == files::StreamEnd::kEndCode || files::StreamBytesUsed(r) == stream.size());
        Check(files::StopDecoding(r) == files::StreamStatus::kOk);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (Start(), true);
    (void)started;
    if (size == 0) return 0;
    const uint8_t how = data[0];
    const std::span<const uint8_t> stream(data + 1, size - 1);
    const uint32_t piece = (how & 15) < 8 ? 1u + (how & 15) * 2u : 1024u * ((how & 15) - 7u);
    try {
        std::vector<uint8_t> out;
        files::StreamReader& r = g_reader;
        pc::DosHandle h = -1;
        files::StreamStatus s;
        if (how & 0x10) {
            h = FileWith(stream);
            if (h < 0) return 0;
            s = files::StartDecoding(r, h, 16);
        } else {
            s = files::StartDecoding(r, stream);
        }
        if (s == files::StreamStatus::kOk) s = DecodeAll(r, piece, out);
        Check(files::StreamBytesUsed(r) <= stream.size() / files::kGroupBytes * files::kGroupBytes);
        if (h >= 0) {
            const uint64_t used = files::StreamBytesUsed(r);
            Check(files::StopDecoding(r) == files::StreamStatus::kOk);
            uint32_t position = 0;
            pc::DosSeek(h, 0, pc::DosSeekFrom::Current, position);
            Check(position == used);
            pc::DosClose(h);
        } else {
            Check(files::StopDecoding(r) == files::StreamStatus::kOk);
        }
        RoundTrip(out);
    } catch (const core::ProgramEnd&) {
        g_reader.page = -1;  // the store it came from is gone
        Start();
    }
    return 0;
}
