// Writes the seed corpus of each fuzz target into <folder>/<target>/: valid inputs of every
// kind the target reads, made with the program's own encoder and parser so that they stay
// in step with the formats.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "calc/code_loader.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "files/compressed_stream.h"
#include "files/data_file.h"
#include "files/data_writer.h"
#include "sheet/range_names.h"
#include "sheet/scrambled_text.h"
#include "sheet/settings_block.h"
#include "app_seeds.h"
#include "fuzz_sheet.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Formulas over the seed sheet's cells (fuzz_sheet.h).
constexpr std::string_view kFormulas[] = {
    "1+2*3",
    "-2^2",
    "(1+2)-(3+4)",
    "A1+B2*C3",
    "$A$1",
    "@SUM(A1..D3)",
    "@AVG(A1..B3,7)",
    "@MAX(A1..D3)-@MIN(1,2,3)",
    "@COUNT(A1..D4)",
    "@IF(A1>5,\"big\",\"small\")",
    "\"ab\"&\"cd\"",
    "B4&\"x\"",
    "@ISERR(1/0)",
    "@ISNA(@NA)",
    "@ROUND(1.25,1)",
    "@ABS(-3)",
    "1#AND#0#OR#1",
    "#NOT#(A1=B1)",
    "1E308*10",
    "@CHOOSE(2,A1,B1,C1)",
    "@TRUE+@FALSE",
    "@PI*2",
    "@VLOOKUP(25,A1..D3,2)+@HLOOKUP(\"x\",A1..D3,1)",
    "@INDEX(A1..D3,@MOD(A1,4),1)*@COLS(A1..D3)",
    "@IRR(-0.5,A1..D3)+@NPV(0.1,A1..D3)",
    "@DSUM(A1..D3,1,A1..B2)+@DCOUNT(A1..D3,0,B4..B5)",
    "@MID(@REPEAT(B4,9),3,@LENGTH(B4))&@PROPER(@TRIM(\" a  b \"))",
    "@FIND(\"x\",@REPLACE(B4,1,2,\"xx\"),0)+@CODE(@CHAR(A1))",
    "@DATEVALUE(\"15-MAR-91\")+@TIMEVALUE(\"1:05 PM\")+@DATE(91,3,15)",
    "@STRING(A1/7,3)&@VALUE(\"1,234.5\")",
    "@CELL(\"address\",B2..C3)&@S(B4)&@N(A1)&@@(\"C2\")",
    "@STD(A1..D3)+@VAR(1,2,3)+@PMT(1000,0.1,10)+@DDB(1000,100,5,2)",
    "32767+1",
    "@IF(@ISERR(1/(0.5-0.5)),7,8)",
};

// Gives false when the file cannot be opened as well as when the write fails. The folder must
// exist already, since ofstream creates none.
bool Write(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Uses no random source, so a given length always gives the same bytes. They start with net, a
// newline, then row A1 A1 sum quarter and another newline.
Bytes Text(size_t n) {
    static const char* const kWords[] = {"net",     "total", "of", "the",
                                         "quarter", "sum",   "A1", "row"};
    Bytes b;
    for (size_t i = 0; b.size() < n; ++i) {
        for (const char* w = kWords[(i * 7 + i / 3) % 8]; *w != '\0'; ++w)
            b.push_back(static_cast<uint8_t>(*w));
        b.push_back(i % 5 != 0 ? ' ' : '\n');
    }
    b.resize(n);
    return b;
}

// Every neighbouring pair new: all literal codes, and a clear after 3019 of them.
Bytes DistinctPairs(size_t n) {
    Bytes b;
    // An odd step shares no factor with 256, so each full walk gives every byte value once: step 3
    // runs 0, 3, 6 up to 255 and then wraps to 2.
    for (int step = 1; b.size() < n; step += 2)
        for (int j = 0; j < 256 && b.size() < n; ++j) b.push_back(static_cast<uint8_t>(j * step));
    return b;
}

Bytes Encode(const Bytes& input, files::StreamEnd end) {
    Bytes out;
    files::StreamWriter w;
    files::StartEncoding(w, out);
    (void)files::WriteStream(w, input.data(), static_cast<uint32_t>(input.size()));
    (void)files::FinishEncoding(w, end);
    return out;
}

bool StreamSeeds(const std::filesystem::path& dir) {
    // The inputs cover nothing at all, a single byte, text, all literals and one long repeat. The
    // 3100 distinct pairs go past the 3019 codes before a clear, which leaves 81 bytes to encode
    // after it.
    const Bytes inputs[] = {{}, {'A'}, Text(2000), DistinctPairs(3100), Bytes(4000, 0), Text(300)};
    const uint8_t ways[] = {0x00, 0x07, 0x19};  // 1-byte reads; 15-byte reads; 2 KB from a file
    int n = 0;
    bool ok = true;
    for (const Bytes& input : inputs)
        for (const files::StreamEnd end : {files::StreamEnd::kPadded, files::StreamEnd::kEndCode}) {
            Bytes seed = Encode(input, end);
            // Six inputs with two endings make 12 seeds. As three ways rotate against two endings,
            // the first six seeds already pair each way with each ending. n is read here before
            // the next line advances it.
            seed.insert(seed.begin(), ways[n % 3]);
            ok = Write(dir / ("stream" + std::to_string(n++)), seed) && ok;
        }
    return ok;
}

bool FormulaSeeds(const std::filesystem::path& parser, const std::filesystem::path& loader) {
    bool ok = true;
    int n = 0;
    for (const std::string_view text : kFormulas) {
        const std::string name = "formula" + std::to_string(n++);
        ok = Write(parser / name, Bytes(text.begin(), text.end())) && ok;
        // Each formula compiles against the same cells that the targets set up for themselves,
        // with nothing left over from the one before.
        fuzz::FreshSheet();
        const calc::CompileResult r = calc::CompileText(text);
        // A formula that does not compile fails the run but does not stop it, so one run names
        // each such formula.
        if (!r.Ok()) {
            std::fprintf(stderr, "fuzz_seeds: \"%.*s\" does not compile\n",
                         static_cast<int>(text.size()), text.data());
            ok = false;
            continue;
        }
        Bytes code(calc::g_compile.bytes + calc::g_compile.start,
                   calc::g_compile.bytes + calc::g_compile.start + r.length);
        if (!calc::ConvertCode(code, calc::CodeForm::kExecutable, calc::CodeForm::kStored)) {
            ok = false;
            continue;
        }
        // The code is made for E1, the cell at which the loader target loads it; the seed shares
        // its name with the text in the parser folder.
        ok = Write(loader / name,
                   calc::MakeFormulaCode(fuzz::kFormulaColumn, fuzz::kFormulaRow, code)) &&
             ok;
    }
    return ok;
}

// Data files the writer makes from the seed sheet with a range name, an overridden formula
// value, ERR, NA and labels, in each container, each with each way of loading it (the first
// byte of a data-file input).
bool DataFileSeeds(const std::filesystem::path& dir) {
    fuzz::FreshSheet();
    // The key has to be in the settings before DeriveMaskByte is called below, and it is the text
    // the data-file target sets before loading.
    const sheet::SecretField key = sheet::ScrambleSecret("KEY");
    std::copy(key.begin(), key.end(), sheet::g_settings.encryption_key);
    // Ranges run column, row, column, row, so this is B2..C3, under the name that the third way of
    // loading asks for.
    if (sheet::CreateName("PART", {2, 2, 3, 3}) != sheet::NameStatus::kOk) return false;
    sheet::EnsureCells(fuzz::OneCell(1, 5), sheet::CellFlags::kNumber);
    // SetFlags works on the cell that Find has just made current, and or-ing keeps its number
    // flag.
    if (sheet::Find(1, 5)) (void)sheet::SetFlags(sheet::g_cursor.flags | sheet::CellFlags::kErr);
    sheet::EnsureCells(fuzz::OneCell(2, 5), sheet::CellFlags::kNumber);
    if (sheet::Find(2, 5)) (void)sheet::SetFlags(sheet::g_cursor.flags | sheet::CellFlags::kNa);
    if (sheet::Find(fuzz::kFormulaColumn, fuzz::kFormulaRow))
        (void)sheet::SetFlags(sheet::g_cursor.flags | sheet::CellFlags::kSkip);
    bool ok = true;
    int n = 0;
    for (int16_t flags = 0; flags < 4; ++flags) {
        files::DataFileOptions o;
        o.range = {1, 1, 6, 6};
        o.save_mode = -1;
        o.flags = flags;
        o.mask = files::DeriveMaskByte();
        const Bytes image = files::BuildDataFileImage(o);
        // The low two bits pick the way of loading and the next two the Combine submode: 0x05 is
        // Combine whole with submode 1, and 0x09 the same with submode 2.
        for (uint8_t how : {0x00, 0x01, 0x02, 0x03, 0x05, 0x09}) {
            // Bit 4 follows the image, so a masked file is loaded with masking on: 0x05 becomes
            // 0x15.
            Bytes seed{static_cast<uint8_t>(how | ((flags & files::kMaskDataFiles) ? 0x10 : 0))};
            seed.insert(seed.end(), image.begin(), image.end());
            ok = Write(dir / ("data" + std::to_string(n++)), seed) && ok;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path stream = root / "stream_decoder", parser = root / "formula_parser",
                                loader = root / "code_loader", application = root / "application_file",
                                resources = root / "resource_block", data = root / "data_file";
    for (const auto& dir : {stream, parser, loader, application, resources, data})
        std::filesystem::create_directories(dir);
    // The groups run in order, and a failed one keeps the later ones from running. The exit code
    // is then 1, as against 2 for a wrong call.
    const bool ok = StreamSeeds(stream) && FormulaSeeds(parser, loader) &&
                    fuzz::ApplicationSeeds(application, resources, Write) && DataFileSeeds(data);
    return ok ? 0 : 1;
}
