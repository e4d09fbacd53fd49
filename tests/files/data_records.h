// Data files by hand: record sequences built byte by byte, masked and compressed as the
// loader expects them, and a fixture with drive D: on a temporary folder, the messages shown
// recorded and a scripted answer to the read-only question.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "calc/code_loader.h"
#include "calc/recalc.h"
#include "core/key_state.h"
#include "core/notices.h"
#include "core/program_end.h"
#include "files/compressed_stream.h"
#include "files/data_file.h"
#include "files/data_writer.h"
#include "pc/dos_file.h"
#include "pc/machine.h"
#include "sheet/cell_store.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "startup/fresh_worksheet.h"

namespace files::testing::data_files {

using Bytes = std::vector<uint8_t>;

// A record sequence.
class Records {
  public:
    // The declared length is written as given and isn't checked against the body, so a test can
    // build a record whose length disagrees with its content. Each builder returns the same
    // object, so calls chain in file order.
    Records& Raw(uint16_t type, uint16_t length, const Bytes& body) {
        Word(type);
        Word(length);
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        return *this;
    }
    // Four header bytes and two body bytes make 6, the default number of bytes that Masked leaves
    // alone.
    Records& Begin() { return Raw(kRecordBeginning, 2, {0x04, 0x04}); }
    Records& Marker() { return Raw(kRecordMaskMarker, kMaskMarkerLength, {0x6B, 0x02}); }
    Records& End() { return Raw(kRecordEnd, 0, {}); }
    Records& Range(int c1, int r1, int c2, int r2) { return Raw(kRecordRange, 8, Words({c1, r1, c2, r2})); }
    Records& Name(std::string_view name, int c1, int r1, int c2, int r2) {
        // The name field has a fixed width: a name shorter than kRangeNameBytes is followed by
        // zeros, and the four corner words come right after the field.
        Bytes body(kRangeNameBytes, 0);
        std::copy(name.begin(), name.end(), body.begin());
        const Bytes w = Words({c1, r1, c2, r2});
        body.insert(body.end(), w.begin(), w.end());
        return Raw(kRecordRangeName, static_cast<uint16_t>(body.size()), body);
    }
    // Cell records; column and row from 0.
    Records& Integer(int c, int r, int16_t v) {
        Bytes b = Prefix(c, r);
        Append(b, Words({v}));
        // The length 7 is the 5-byte prefix plus one 16-bit value.
        return Raw(kRecordInteger, 7, b);
    }
    Records& Number(int c, int r, double v) { return Double(kRecordNumber, c, r, std::bit_cast<uint64_t>(v)); }
    // Takes the raw bit pattern instead of a double, so a test can write exact encodings,
    // including ones that aren't ordinary numbers. Without a formula the body is 5 + 8 = 13 bytes;
    // formula bytes are appended after the value and counted in the length.
    Records& Double(uint16_t type, int c, int r, uint64_t bits, const Bytes& formula = {}) {
        Bytes b = Prefix(c, r);
        // Low byte first: 1.0 is 0x3FF0000000000000 and comes out as six zero bytes, then F0, then
        // 3F.
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        Append(b, formula);
        return Raw(type, static_cast<uint16_t>(b.size()), b);
    }
    Records& Text(uint16_t type, int c, int r, std::string_view text) {
        Bytes b = Prefix(c, r);
        b.insert(b.end(), text.begin(), text.end());
        // The closing zero counts towards the record length, so "abc" gives 5 + 3 + 1 = 9.
        b.push_back(0);
        return Raw(type, static_cast<uint16_t>(b.size()), b);
    }
    Records& Label(int c, int r, std::string_view text) { return Text(kRecordLabel, c, r, text); }
    Records& Blank(int c, int r) { return Raw(kRecordBlank, 5, Prefix(c, r)); }
    Records& Override(int c, int r) { return Raw(kRecordOverride, 5, Prefix(c, r)); }

    const Bytes& bytes() const { return bytes_; }

    // Each value becomes two bytes, low byte first: 258 gives 02 01 and -1 gives FF FF. Bits above
    // the low 16 are dropped.
    static Bytes Words(std::initializer_list<int> words) {
        Bytes b;
        for (int w : words) {
            b.push_back(static_cast<uint8_t>(w & 0xFF));
            b.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
        }
        return b;
    }

  private:
    // The common start of a cell record: one format byte, then column and row as words, 5 bytes in
    // all.
    static Bytes Prefix(int c, int r) {
        Bytes b{kFormatByte};
        Append(b, Words({c, r}));
        return b;
    }
    static void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
    void Word(uint16_t v) {
        bytes_.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
    }
    Bytes bytes_;
};

// Every byte after the first record (`first` bytes) combined with the mask.
inline Bytes Masked(Bytes bytes, uint8_t mask, size_t first = 6) {
    // XOR is its own inverse, so a second call with the same mask and start restores the input.
    // The parameter is a copy, which leaves the caller's bytes unmasked.
    for (size_t i = first; i < bytes.size(); ++i) bytes[i] ^= mask;
    return bytes;
}

// The signature and the bytes as one compressed stream with its end code.
inline Bytes CompressedRecords(const Bytes& records) {
    // The signature goes in before encoding starts, so it stays outside the compressed stream.
    Bytes out(std::begin(kSignature), std::end(kSignature));
    StreamWriter w;
    StartEncoding(w, out);
    // EXPECT is used because the ASSERT macros return without a value and can't be used in a
    // function that returns Bytes.
    EXPECT_EQ(WriteStream(w, records.data(), static_cast<uint32_t>(records.size())), StreamStatus::kOk);
    EXPECT_EQ(FinishEncoding(w, StreamEnd::kEndCode), StreamStatus::kOk);
    return out;
}

// These are globals because the ports take plain functions, which have no object to keep state in.
// SetUp resets them for each test.
inline std::vector<std::string> g_shown;
inline bool g_load_without_reservation = false;
inline int g_questions = 0;

inline bool RecordShown(std::string_view text) {
    g_shown.emplace_back(text);
    return true;
}
inline void NoWait() {}
inline bool ScriptedAnswer() {
    // Counted before answering, so a test can tell a question answered with no from one that was
    // never asked.
    ++g_questions;
    return g_load_without_reservation;
}

class DataFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        startup::StartFreshWorksheet();
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char name[] = "/tmp/sheetrun-data-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder_ = name;
        ASSERT_EQ(pc::DosMapDrive('D', folder_), pc::DosError::None);
        // Drives count from A as 0, so 3 is D.
        ASSERT_EQ(pc::DosSetCurrentDrive(3), pc::DosError::None);
        g_shown.clear();
        g_questions = 0;
        g_load_without_reservation = false;
        core::InstallNoticePort({RecordShown, NoWait, nullptr});
        // Starts from the ports already installed and replaces a single entry, so the others keep
        // working as they were.
        DataFilePorts ports = InstalledDataFilePorts();
        ports.load_without_reservation = ScriptedAnswer;
        InstallDataFilePorts(ports);
        sheet::g_state.pointer_column = 1;
        sheet::g_state.pointer_row = 1;
    }
    void TearDown() override {
        // A test must leave the value stack empty and the cell store consistent; both are checked
        // before the machine is reset.
        EXPECT_EQ(sheet::StackDepth(), 0);
        EXPECT_EQ(sheet::CheckCellStore(), "");
        // Released before the open files are counted, so that a reservation still held by a test
        // isn't reported as a leaked handle.
        ReleaseReservation();
        EXPECT_EQ(pc::DosOpenFileCount(), 0);
        core::InstallNoticePort({});
        pc::ResetMachine(startup::HeadlessConfig());
        core::ResetExitHandlers();
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::filesystem::remove_all(folder_, ignored);
    }

    // A failed ASSERT here leaves only this helper; the calling test goes on unless it checks for
    // fatal failures itself.
    static void WriteFile(const std::string& name, const Bytes& bytes) {
        pc::DosHandle h = -1;
        ASSERT_EQ(pc::DosCreate(name, 0, h), pc::DosError::None);
        uint32_t done = 0;
        ASSERT_EQ(pc::DosWrite(h, bytes.data(), static_cast<uint32_t>(bytes.size()), done), pc::DosError::None);
        ASSERT_EQ(pc::DosClose(h), pc::DosError::None);
    }

    // Cells of the application.
    static void PutNumber(int c, int r, double v) {
        // The range is a single cell, with both corners the same. Find then moves the shared
        // cursor to it, and SetNumber, which takes no position, relies on that.
        sheet::EnsureCells({static_cast<int16_t>(c), static_cast<int16_t>(r), static_cast<int16_t>(c),
                            static_cast<int16_t>(r)},
                           sheet::CellFlags::kNumber);
        ASSERT_TRUE(sheet::Find(c, r));
        ASSERT_TRUE(sheet::SetNumber(v));
    }
    static void PutFormula(int c, int r, std::string_view text) {
        sheet::EnsureCells({static_cast<int16_t>(c), static_cast<int16_t>(r), static_cast<int16_t>(c),
                            static_cast<int16_t>(r)},
                           sheet::CellFlags::kNumber | sheet::CellFlags::kFormula);
        ASSERT_TRUE(calc::LoadFormula(c, r, text).Ok()) << text;
    }
    static void PutLabel(int c, int r, std::string_view text) {
        // The text reaches the store through the value stack, so the push has to come first.
        ASSERT_EQ(sheet::PushString(text), sheet::StackStatus::kOk);
        ASSERT_EQ(sheet::StoreCompactLabel(c, r, 0), sheet::StoreStatus::kOk);
    }

    // The value of a cell as text: "none", "ERR", "NA", "blank", a number, or "'text".
    static std::string ValueAt(int c, int r) {
        sheet::ReadOnlyLookups read_only;
        if (!sheet::Find(c, r)) return "none";
        // The state is tested before the kind, so a text or number cell marked ERR, NA or blank is
        // reported by its state and its content isn't read.
        switch (sheet::g_cursor.flags & sheet::CellFlags::kStateMask) {
            case sheet::CellFlags::kErr: return "ERR";
            case sheet::CellFlags::kNa: return "NA";
            case sheet::CellFlags::kBlank: return "blank";
            default: break;
        }
        const uint16_t kind = sheet::g_cursor.flags & sheet::CellFlags::kKindMask;
        if (kind == sheet::CellFlags::kText || kind == sheet::CellFlags::kCompactLabel) {
            std::string s(static_cast<size_t>(sheet::TextLength()), '\0');
            sheet::ReadText(s.data(), static_cast<int>(s.size()));
            // The apostrophe keeps a label apart from a number: the label 12 reads as '12, the
            // number as 12.
            return "'" + s;
        }
        char buffer[32];
        // Ten significant digits hide binary rounding: 0.1 + 0.2 reads as 0.3, and 1/3 as
        // 0.3333333333.
        std::snprintf(buffer, sizeof buffer, "%.10g", sheet::ReadNumber());
        return buffer;
    }
    static bool Overridden(int c, int r) {
        // The cursor flags are read only after Find succeeds; a cell that doesn't exist counts as
        // not overridden.
        return sheet::Find(c, r) && (sheet::g_cursor.flags & sheet::CellFlags::kSkip);
    }

    std::string folder_;
};

}  // namespace files::testing::data_files
