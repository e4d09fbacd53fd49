// The compressed-stream codec against the system's `compress -b12` on the same 10 MB
// inputs in the same run: worksheet-like records (cell records column by column, as data
// files hold them) and prose-like text.
//
// Both sides work file to file where the program does: our encoder reads the input from
// memory and writes a DOS file, compress reads the input file and writes its output file;
// our decoder reads the DOS file into memory, compress -d reads its file and writes to
// /dev/null. Ours and compress's runs are taken in turn; throughputs are medians, and the
// last line for each input gives the median over the runs of our throughput divided by
// compress's in the same turn (so that a busy machine slows both sides of a ratio alike).
//
// compress keeps its dictionary until the ratio drops and then clears; our format clears
// whenever 3276 codes are in use, so its compression is bounded by that dictionary.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/compressed_stream.h"
#include "pc/dos_file.h"
#include "startup/fresh_worksheet.h"

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kInputBytes = 10 * 1024 * 1024;
constexpr int kRuns = 9;

// ---- Inputs ------------------------------------------------------------------------------

struct Random {
    uint64_t state;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

void PutWord(Bytes& b, int v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// A ledger of six columns written column by column: row numbers, dates, account names,
// amounts in cents, small quantities and computed totals, as integer, number and label
// records (16-bit type, 16-bit length, format byte, column, row, value).
Bytes Records() {
    static const char* const kNames[] = {"Rent",    "Salaries", "Travel",    "Office supplies",
                                         "Repairs", "Utilities", "Insurance", "Advertising",
                                         "Freight", "Interest",  "Licences",  "Telephone"};
    Random rnd{42};
    Bytes out;
    const int rows = 30000;
    for (int block = 0; out.size() < kInputBytes; ++block) {
        for (int column = 0; column < 6 && out.size() < kInputBytes; ++column) {
            for (int row = 0; row < rows && out.size() < kInputBytes; ++row) {
                auto header = [&](int type, int length) {
                    PutWord(out, type);
                    PutWord(out, length);
                    out.push_back(0x7F);
                    PutWord(out, column + block * 6);
                    PutWord(out, row);
                };
                auto number = [&](double v) {
                    header(14, 13);
                    uint8_t raw[8];
                    std::memcpy(raw, &v, 8);
                    out.insert(out.end(), raw, raw + 8);
                };
                switch (column) {
                    case 0: header(13, 7); PutWord(out, row + 1); break;
                    case 1: header(13, 7); PutWord(out, 33000 + row / 40); break;
                    case 2: {
                        const char* name = kNames[rnd.Below(12)];
                        const int n = static_cast<int>(std::strlen(name));
                        header(15, n + 7);
                        out.push_back('\'');
                        out.insert(out.end(), name, name + n);
                        out.push_back(0);
                        break;
                    }
                    case 3: number(static_cast<double>(rnd.Below(500000)) / 100.0); break;
                    case 4: header(13, 7); PutWord(out, static_cast<int>(rnd.Below(20)) + 1); break;
                    default: number(std::round(rnd.Below(1000000) * 1.15) / 100.0); break;
                }
            }
        }
    }
    out.resize(kInputBytes);
    return out;
}

// Sentences of words drawn with Zipf frequencies from a vocabulary of made-up words.
Bytes Text() {
    static const char* const kSyllables[] = {"ta", "re", "mon", "li", "ver", "sa", "co", "den",
                                             "pri", "al", "ust", "en", "io", "ra", "ble", "th",
                                             "ing", "or", "qu", "an", "es", "ti", "ma", "lo"};
    Random rnd{7};
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        const int n = 1 + static_cast<int>(rnd.Below(3)) + (i > 200 ? 1 : 0);
        for (int s = 0; s < n; ++s) w += kSyllables[rnd.Below(24)];
        words.push_back(w);
    }
    for (const char* w : {"the", "of", "and", "a", "to", "in", "is", "it", "that", "was"})
        words.insert(words.begin(), w);
    std::vector<double> cumulative;
    double sum = 0;
    for (size_t i = 0; i < words.size(); ++i)
        cumulative.push_back(sum += 1.0 / static_cast<double>(i + 1));
    Bytes out;
    int in_sentence = 0;
    while (out.size() < kInputBytes) {
        const double x = rnd.Next() / 4294967296.0 * sum;
        const size_t k = static_cast<size_t>(
            std::lower_bound(cumulative.begin(), cumulative.end(), x) - cumulative.begin());
        std::string w = words[std::min(k, words.size() - 1)];
        if (in_sentence == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
        out.insert(out.end(), w.begin(), w.end());
        if (++in_sentence > 6 && rnd.Below(8) == 0) {
            out.push_back('.');
            out.push_back(rnd.Below(5) == 0 ? '\n' : ' ');
            in_sentence = 0;
        } else {
            out.push_back(rnd.Below(15) == 0 ? ',' : ' ');
            if (out.back() == ',') out.push_back(' ');
        }
    }
    out.resize(kInputBytes);
    return out;
}

// ---- Running both sides ------------------------------------------------------------------

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void WriteHostFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs compress with stdin and stdout redirected; returns the wall time, or -1 on failure.
double RunCompress(const std::vector<std::string>& args, const std::string& in,
                   const std::string& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    const double t = Seconds(std::chrono::steady_clock::now() - start);
    // compress exits with 2 when the output is larger than the input; it is still written.
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 2)) return -1;
    return t;
}

double OurEncode(const Bytes& input) {
    const auto start = std::chrono::steady_clock::now();
    pc::DosHandle h = -1;
    if (pc::DosCreate("OURS.LZW", 0, h) != pc::DosError::None) return -1;
    files::StreamWriter w;
    files::StartEncoding(w, h);
    (void)files::WriteStream(w, input.data(), static_cast<uint32_t>(input.size()));
    const files::StreamStatus s = files::FinishEncoding(w, files::StreamEnd::kEndCode);
    pc::DosClose(h);
    const double t = Seconds(std::chrono::steady_clock::now() - start);
    return s == files::StreamStatus::kOk ? t : -1;
}

double OurDecode(Bytes& output) {
    const auto start = std::chrono::steady_clock::now();
    pc::DosHandle h = -1;
    if (pc::DosOpen("OURS.LZW", pc::DosAccess::Read, pc::DosShare::DenyWrite, h) !=
        pc::DosError::None)
        return -1;
    files::StreamReader r;
    files::StreamStatus s = files::StartDecoding(r, h);
    if (s == files::StreamStatus::kOk)
        s = files::ReadStream(r, output.data(), static_cast<uint32_t>(output.size()));
    const files::StreamStatus stop = files::StopDecoding(r);
    pc::DosClose(h);
    const double t = Seconds(std::chrono::steady_clock::now() - start);
    return s == files::StreamStatus::kOk && stop == files::StreamStatus::kOk ? t : -1;
}

bool Compare(const char* name, const std::string& folder, const Bytes& input) {
    const std::string in = folder + "/input.bin", z = folder + "/input.Z",
                      back = folder + "/back.bin";
    WriteHostFile(in, input);
    Bytes decoded(input.size());
    std::vector<double> ours_encode, ours_decode, theirs_encode, theirs_decode;
    for (int run = 0; run < kRuns; ++run) {
        ours_encode.push_back(OurEncode(input));
        theirs_encode.push_back(RunCompress({"compress", "-b12", "-c"}, in, z));
        std::fill(decoded.begin(), decoded.end(), 0);
        ours_decode.push_back(OurDecode(decoded));
        theirs_decode.push_back(RunCompress({"compress", "-d", "-c"}, z, "/dev/null"));
        if (decoded != input) {
            std::fprintf(stderr, "bench_lzw: %s: our decoder did not give the input back\n", name);
            return false;
        }
    }
    for (const auto* v : {&ours_encode, &ours_decode, &theirs_encode, &theirs_decode})
        if (std::any_of(v->begin(), v->end(), [](double t) { return t < 0; })) {
            std::fprintf(stderr, "bench_lzw: %s: a run failed (is ncompress installed?)\n", name);
            return false;
        }
    if (RunCompress({"compress", "-d", "-c"}, z, back) < 0 || ReadHostFile(back) != input) {
        std::fprintf(stderr, "bench_lzw: %s: compress did not give the input back\n", name);
        return false;
    }
    const double ours_size = static_cast<double>(std::filesystem::file_size(folder + "/OURS.LZW"));
    const double theirs_size = static_cast<double>(std::filesystem::file_size(z));
    const double mb = static_cast<double>(input.size()) / 1e6;
    const double oe = Median(ours_encode), od = Median(ours_decode);
    const double te = Median(theirs_encode), td = Median(theirs_decode);
    std::vector<double> encode_ratios, decode_ratios;
    for (int run = 0; run < kRuns; ++run) {
        encode_ratios.push_back(theirs_encode[run] / ours_encode[run]);
        decode_ratios.push_back(theirs_decode[run] / ours_decode[run]);
    }
    std::printf(
        "lzw input=%s bytes=%zu compressed_ours=%.0f compressed_compress=%.0f "
        "size_ours=%.3f size_compress=%.3f\n",
        name, input.size(), ours_size, theirs_size, ours_size / static_cast<double>(input.size()),
        theirs_size / static_cast<double>(input.size()));
    std::printf(
        "lzw input=%s encode_mb_s ours=%.1f compress=%.1f decode_mb_s ours=%.1f compress=%.1f\n",
        name, mb / oe, mb / te, mb / od, mb / td);
    std::printf("lzw input=%s ratio_encode=%.2f ratio_decode=%.2f\n", name, Median(encode_ratios),
                Median(decode_ratios));
    return true;
}

}  // namespace

int main() {
    startup::StartFreshWorksheet();
    std::string folder =
        (std::filesystem::temp_directory_path() / "sheetrun-bench-lzw-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) return 1;
    bool ok = pc::DosMapDrive('D', folder) == pc::DosError::None &&
              pc::DosSetCurrentDrive(3) == pc::DosError::None;
    ok = ok && Compare("records", folder, Records());
    ok = ok && Compare("text", folder, Text());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return ok ? 0 : 1;
}
