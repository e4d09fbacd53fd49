/*
 * Turns a worksheet range into the bytes of a data file and writes them to disk.
 * BuildDataFileImage normalises the range, then sends an opening record, the range, its names, the
 * cells and an end record through one RecordWriter, which appends to a single byte vector and
 * masks each record as it closes. Compression, when asked for, runs over the finished records, so
 * it takes in bytes that are already masked. The cell walk uses the sheet module's shared cursor,
 * so nothing else may move that cursor until the walk ends.
 */
#include "files/data_writer.h"

#include <cmath>
#include <cstring>
#include <string>

#include "files/compressed_stream.h"
#include "files/data_file.h"
#include "pc/dos_file.h"
#include "sheet/cell_store.h"
#include "sheet/range_names.h"
#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"

namespace files {

using sheet::CellFlags;

namespace {

// Records appended to a byte vector, every one after the first masked.
class RecordWriter {
  public:
    RecordWriter(std::vector<uint8_t>& out, bool masked, uint8_t mask) : out_(out), masked_(masked), mask_(mask) {}

    // `length` counts the bytes after this four-byte header; the caller must append exactly that
    // many before End.
    void Begin(uint16_t type, uint16_t length) {
        start_ = out_.size();
        Word(type);
        Word(length);
    }
    void Word(uint16_t v) {
        // Low byte first, whatever the host's own order: 0x0102 goes out as 02 01.
        out_.push_back(static_cast<uint8_t>(v & 0xFF));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + n);
    }
    void Byte(uint8_t b) { out_.push_back(b); }
    void End() {
        // The XOR starts at the record's header, so type and length are masked too. The opening
        // record stays plain because it tells a reader that the rest is masked.
        if (masked_ && !first_)
            for (size_t i = start_; i < out_.size(); ++i) out_[i] ^= mask_;
        first_ = false;
    }

    // A cell record's prefix: the format byte, column and row from 0.
    void Cell(uint16_t type, uint16_t length, int column, int row) {
        Begin(type, length);
        Byte(kFormatByte);
        Word(static_cast<uint16_t>(column));
        Word(static_cast<uint16_t>(row));
    }
    void Double(uint64_t bits) {
        for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(bits >> (8 * i)));
    }

  private:
    std::vector<uint8_t>& out_;
    bool masked_;
    uint8_t mask_;
    // An index rather than a pointer, because appending can reallocate the vector.
    size_t start_ = 0;
    bool first_ = true;
};

void WriteLabel(RecordWriter& w, int column, int row, std::string_view text) {
    // The prefix character counts towards the limit. The cut comes before the length is worked
    // out: a prefix and three letters give 4 + 6 = 10, the 6 being the five bytes of cell prefix
    // and the NUL.
    if (text.size() > static_cast<size_t>(kLongestRecordText)) text = text.substr(0, kLongestRecordText);
    w.Cell(kRecordLabel, static_cast<uint16_t>(text.size() + 6), column, row);
    w.Bytes(text.data(), text.size());
    w.Byte(0);
    w.End();
}

void WriteNumber(RecordWriter& w, int column, int row, double v) {
    // Whole numbers strictly between -32768 and 32768 take the two-byte form, so 5 does, while 2.5
    // and -32768 take eight bytes. A NaN fails the comparison and also goes out as eight bytes.
    if (std::fabs(v) < 32768 && v == std::floor(v)) {
        w.Cell(kRecordInteger, 7, column, row);
        w.Word(static_cast<uint16_t>(static_cast<int16_t>(v)));
    } else {
        w.Cell(kRecordNumber, 13, column, row);
        w.Double(std::bit_cast<uint64_t>(v));
    }
    w.End();
}

// The text of the designated record with the prefix of its alignment.
std::string PrefixedText(const sheet::CellRecord& rec) {
    uint16_t alignment = 0;
    // A compact label carries its alignment in its own flags; for other records it is loaded into
    // the cursor first. The text comes by way of the cursor as well, so `rec` must be the record
    // the cursor stands on.
    if (rec.IsCompactLabel()) {
        alignment = rec.flags & sheet::LabelBits::kAlignmentMask;
    } else {
        sheet::LoadAttributes();
        alignment = sheet::g_cursor.attributes.word1 & sheet::Alignment::kMask;
    }
    const int length = sheet::TextLength();
    std::string text(1, sheet::LabelPrefix(alignment));
    // A length of zero or less leaves the prefix alone.
    text.resize(1 + static_cast<size_t>(std::max(length, 0)));
    if (length > 0) (void)sheet::ReadText(text.data() + 1, length);
    return text;
}

void WriteCells(RecordWriter& w, const DataFileOptions& o) {
    const sheet::CellRange& r = o.range;
    sheet::ReadOnlyLookups read_only;
    sheet::StartRangeWalk(r);
    while (sheet::NextInRange()) {
        const sheet::CellRecord rec = *sheet::g_cursor.record;
        const int column = sheet::g_cursor.walk_column - r.first_column;
        const int row = rec.row - r.first_row;
        if (rec.IsCompactLabel()) {
            if (o.save_mode != -1) continue;
            const std::string text = PrefixedText(rec);
            // A run may begin above the range or end below it, so it is clipped: rows 3 to 10
            // against a range of rows 5 to 8 give labels at rows 0 to 3.
            const int first = std::max<int>(rec.row, r.first_row), last = std::min<int>(rec.LastRow(), r.last_row);
            for (int at = first; at <= last; ++at) WriteLabel(w, column, at - r.first_row, text);
            continue;
        }
        if (rec.flags & CellFlags::kFormula) {
            // The override record only announces the value. Control goes on to the switches below,
            // so the value's own record follows directly, in save mode 0 too.
            if (rec.flags & CellFlags::kSkip) {
                w.Cell(kRecordOverride, 5, column, row);
                w.End();
            } else if (o.save_mode == 0) {
                continue;
            }
        }
        // State is tested before kind, so blank, ERR and NA cells never reach the value readers.
        // Each `continue` moves the walk to its next cell rather than just leaving the switch.
        switch (rec.State()) {
            case CellFlags::kBlank:
                w.Cell(kRecordBlank, 5, column, row);
                w.End();
                continue;
            case CellFlags::kErr:
            case CellFlags::kNa:
                w.Cell(kRecordNumber, 13, column, row);
                w.Double(rec.State() == CellFlags::kErr ? kErrPattern : kNaPattern);
                w.End();
                continue;
            default: break;
        }
        switch (rec.Kind()) {
            case CellFlags::kText: WriteLabel(w, column, row, PrefixedText(rec)); break;
            case CellFlags::kInteger: WriteNumber(w, column, row, rec.Integer()); break;
            default: WriteNumber(w, column, row, rec.Number()); break;
        }
    }
}

bool Inside(const sheet::CellRange& inner, const sheet::CellRange& outer) {
    // Shared edges count as inside; a name that only partly overlaps the range is left out.
    return inner.first_column >= outer.first_column && inner.last_column <= outer.last_column &&
           inner.first_row >= outer.first_row && inner.last_row <= outer.last_row;
}

void WriteRangeNames(RecordWriter& w, const sheet::CellRange& range) {
    for (int row = 1; row <= sheet::g_state.range_name_count; ++row) {
        sheet::CellRange r{};
        if (!sheet::NameRange(row, r) || !Inside(r, range)) continue;
        const std::string name = sheet::NameAt(row);
        // Zero-filled, so a short name is padded; a name that fills the field has no closing NUL.
        char field[kRangeNameBytes] = {};
        std::memcpy(field, name.data(), std::min<size_t>(name.size(), kRangeNameBytes));
        w.Begin(kRecordRangeName, kRangeNameBytes + 8);
        w.Bytes(field, kRangeNameBytes);
        w.Word(static_cast<uint16_t>(r.first_column - 1));
        w.Word(static_cast<uint16_t>(r.first_row - 1));
        w.Word(static_cast<uint16_t>(r.last_column - 1));
        w.Word(static_cast<uint16_t>(r.last_row - 1));
        w.End();
    }
}

}  // namespace

DataFileOptions CurrentDataFileOptions() {
    DataFileOptions o;
    o.range = {1, 1, sheet::g_state.last_column, sheet::g_state.last_row};
    o.save_mode = sheet::g_state.save_mode;
    o.flags = sheet::g_settings.data_file_flags;
    o.mask = DeriveMaskByte();
    return o;
}

std::vector<uint8_t> BuildDataFileImage(const DataFileOptions& options) {
    sheet::CellRange range = options.range;
    sheet::NormaliseRange(range);
    DataFileOptions o = options;
    // The normalised copy replaces the caller's range, so the range record, the name test and the
    // cell offsets all work from the same corners.
    o.range = range;
    const bool masked = (o.flags & kMaskDataFiles) != 0;

    std::vector<uint8_t> records;
    RecordWriter w(records, masked, o.mask);
    if (masked) {
        w.Begin(kRecordMaskMarker, kMaskMarkerLength);
        w.Word(kMaskMarkerWord);
    } else {
        w.Begin(kRecordBeginning, 2);
        w.Word(kFileVersion);
    }
    w.End();
    w.Begin(kRecordRange, 8);
    w.Word(static_cast<uint16_t>(range.first_column - 1));
    w.Word(static_cast<uint16_t>(range.first_row - 1));
    w.Word(static_cast<uint16_t>(range.last_column - 1));
    w.Word(static_cast<uint16_t>(range.last_row - 1));
    w.End();
    WriteRangeNames(w, range);
    WriteCells(w, o);
    w.Begin(kRecordEnd, 0);
    w.End();

    if (!(o.flags & kCompressDataFiles)) return records;
    // The signature stays uncompressed in front of the encoded stream.
    std::vector<uint8_t> out(std::begin(kSignature), std::end(kSignature));
    StreamWriter writer;
    StartEncoding(writer, out);
    (void)WriteStream(writer, records.data(), static_cast<uint32_t>(records.size()));
    (void)FinishEncoding(writer, StreamEnd::kEndCode);
    return out;
}

DataWriteStatus WriteDataFile(std::string_view name, const DataFileOptions& options, pc::DosError& error) {
    // Built before the file is created, so an existing file is not truncated until its new
    // contents are ready.
    const std::vector<uint8_t> image = BuildDataFileImage(options);
    pc::DosHandle h = -1;
    error = pc::DosCreate(name, 0, h);
    if (error != pc::DosError::None) return DataWriteStatus::kCantOpen;
    uint32_t done = 0;
    error = pc::DosWrite(h, image.data(), static_cast<uint32_t>(image.size()), done);
    // A short write without an error counts as a full disk; otherwise a cut-off file would be
    // reported as saved.
    if (error == pc::DosError::None && done != image.size()) error = pc::DosError::HandleDiskFull;
    const pc::DosError closed = pc::DosClose(h);
    // The handle is closed even after a failed write, but the earlier error is the one reported.
    if (error == pc::DosError::None) error = closed;
    return error == pc::DosError::None ? DataWriteStatus::kOk : DataWriteStatus::kWriteError;
}

}  // namespace files
