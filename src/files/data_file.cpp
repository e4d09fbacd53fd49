/*
 * Brings data files into the sheet record by record, for Retrieve, Combine and link loads.
 * LoadDataFile opens the file and saves the state it disturbs, RecordInput delivers plain or
 * decoded bytes, ReadRecords unmasks and dispatches the records, and CellRecord turns one into a
 * value for its cell. Record bodies and values travel on the sheet's value stack, which is cut
 * back to its starting depth at the end. A link load takes its work from g_link, which must be
 * filled before the call. The link list functions near the end group stored entries by file and
 * run such loads.
 */
#include "files/data_file.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "calc/evaluator.h"
#include "calc/recalc.h"
#include "core/ascii.h"
#include "core/key_state.h"
#include "core/messages.h"
#include "core/notices.h"
#include "files/compressed_stream.h"
#include "files/error_text.h"
#include "screen/status_line.h"
#include "screen/video.h"
#include "sheet/cell_store.h"
#include "sheet/scrambled_text.h"
#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"

namespace files {

using sheet::CellFlags;
using sheet::ValueType;

// `file` is an open handle while the reservation is held and negative otherwise. `name` stays when
// the handle is released, and after a failed Retrieve it decides whether the sheet counts as
// read-only.
Reservation g_reservation;

namespace {

constexpr int kMessageRangeNotFound = 245;
constexpr int kMessageFileMissing = 384;
constexpr uint32_t kInputBufferBytes = 64 * 1024;
// The link list: column 536 from row 100 on.
constexpr int kLinkColumn = sheet::kScratchColumn;
constexpr int kFirstLinkRow = 100;
// The words in front of the names in a stored entry: source column, source row, target column,
// target row.
constexpr int kLinkWords = 4;
// What a named-range Combine accepts as a range address: the sheet's own extent.
constexpr int kAddressColumns = sheet::kLastSheetColumn;
constexpr int kAddressRows = sheet::kMaxRow;

// A port may be unset, so its use is tested first: without store_value the value is popped again,
// without load_without_reservation the answer counts as no.
DataFilePorts g_ports;

// Low byte first: 0x2C 0x01 gives 300. The result is unsigned, so signed fields need a cast to
// int16_t at the call.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Used for range names and for file names. File names are compared as written, not as full paths,
// so two spellings of one path count as different files.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (core::AsciiUpper(a[i]) != core::AsciiUpper(b[i])) return false;
    return true;
}

// --- Values ---------------------------------------------------------------------------------

// A decoded record value. A text points into the record body on the value stack.
struct Value {
    // A fresh Value is the integer 0. ResolveLinkGroup relies on this for entries whose cell the
    // file does not hold.
    enum Kind : uint8_t { kInteger, kNumber, kErr, kNa, kText } kind = kInteger;
    int32_t integer = 0;
    double number = 0;
    std::string_view text;
    bool label = false;  // from a label record: the text begins with its label prefix
};

Value Special(Value::Kind kind) {
    Value v;
    v.kind = kind;
    return v;
}

// False when the stack refuses the value; the store helpers then return without touching the cell.
bool PushValue(const Value& v) {
    sheet::StackStatus s = sheet::StackStatus::kOk;
    switch (v.kind) {
        case Value::kInteger: s = sheet::PushInt32(v.integer); break;
        case Value::kNumber: s = sheet::PushDouble(v.number); break;
        case Value::kErr: s = sheet::PushErr(); break;
        case Value::kNa: s = sheet::PushNa(); break;
        case Value::kText: s = sheet::PushString(v.text); break;
    }
    return s == sheet::StackStatus::kOk;
}

bool IsPrefixCharacter(char c) { return sheet::AlignmentOfPrefix(c) >= 0; }

// A label record's text without its prefix.
std::string_view WithoutPrefix(const Value& v) {
    // The label flag matters: a formula's text may begin with a prefix character of its own, and
    // there it belongs to the text.
    if (v.label && !v.text.empty() && IsPrefixCharacter(v.text.front())) return v.text.substr(1);
    return v.text;
}

// The double of a number or formula record: NA and ERR by their last two bytes; any other
// bit pattern that is no number counts as ERR too.
Value DecodeDouble(const uint8_t* p) {
    Value v;
    // These two are the top bytes of a little-endian double. 0xFFF0 with six zero bytes below is
    // negative infinity, so NA must be tested before isfinite, which would turn it into ERR.
    if (p[6] == 0xF0 && p[7] == 0xFF) {
        v.kind = Value::kNa;
        return v;
    }
    if (p[6] == 0xF0 && p[7] == 0x7F) {
        v.kind = Value::kErr;
        return v;
    }
    std::memcpy(&v.number, p, 8);
    v.kind = std::isfinite(v.number) ? Value::kNumber : Value::kErr;
    return v;
}

// --- Input ----------------------------------------------------------------------------------

enum class ReadResult : uint8_t { kOk, kShort, kError, kBadStream };

// The record bytes of an open data file: plain through a large buffer, or decoded from the
// compressed stream after the signature.
class RecordInput {
  public:
    explicit RecordInput(pc::DosHandle file) : file_(file) {}
    // Stopping the decoder seeks in the file and gives its dictionary page back, so this object
    // must go out of scope before the handle is closed.
    ~RecordInput() { Stop(); }
    RecordInput(const RecordInput&) = delete;
    RecordInput& operator=(const RecordInput&) = delete;

    // A plain file needs no check here, since ReadRecords judges its first record. In a compressed
    // file the four signature bytes are consumed first, because the codes begin right behind them.
    ReadResult Start(bool compressed) {
        if (!compressed) {
            buffer_ = std::make_unique<uint8_t[]>(kInputBufferBytes);
            return ReadResult::kOk;
        }
        uint8_t signature[4];
        uint32_t done = 0;
        if (const pc::DosError e = pc::DosRead(file_, signature, 4, done); e != pc::DosError::None) {
            error_ = e;
            return ReadResult::kError;
        }
        if (done != 4) return ReadResult::kShort;
        compressed_ = true;
        return Check(StartDecoding(reader_, file_));
    }

    // Delivers exactly `count` bytes or a failure. After kShort part of the destination may
    // already be overwritten, so its contents must not be used.
    ReadResult Read(void* to, uint32_t count) {
        if (compressed_) {
            uint32_t done = 0;
            return Check(ReadStream(reader_, to, count, done));
        }
        auto* out = static_cast<uint8_t*>(to);
        while (count > 0) {
            if (at_ == fill_) {
                if (ended_) return ReadResult::kShort;
                uint32_t done = 0;
                if (const pc::DosError e = pc::DosRead(file_, buffer_.get(), kInputBufferBytes, done);
                    e != pc::DosError::None) {
                    error_ = e;
                    return ReadResult::kError;
                }
                at_ = 0;
                fill_ = done;
                // A short read marks the end and saves another call. A file of exactly 131072
                // bytes fills the buffer twice, so its end shows only when a third read returns 0.
                ended_ = done < kInputBufferBytes;
                if (done == 0) return ReadResult::kShort;
            }
            const uint32_t n = std::min(count, fill_ - at_);
            std::memcpy(out, buffer_.get() + at_, n);
            out += n;
            at_ += n;
            count -= n;
        }
        return ReadResult::kOk;
    }

    // Clearing the flag makes a second call harmless, so the destructor may follow an explicit
    // Stop.
    void Stop() {
        if (compressed_) (void)StopDecoding(reader_);
        compressed_ = false;
    }

    pc::DosError error() const { return error_; }

  private:
    // An early end code and exhausted input both mean that bytes are lacking, so they become
    // kShort like the end of a plain file. In the default case the DOS error is copied from the
    // reader for the message.
    ReadResult Check(StreamStatus s) {
        switch (s) {
            case StreamStatus::kOk: return ReadResult::kOk;
            case StreamStatus::kEnded:
            case StreamStatus::kTruncated: return ReadResult::kShort;
            case StreamStatus::kBadCode: return ReadResult::kBadStream;
            default:
                error_ = reader_.error;
                return ReadResult::kError;
        }
    }

    pc::DosHandle file_;
    bool compressed_ = false;
    StreamReader reader_;
    std::unique_ptr<uint8_t[]> buffer_;
    uint32_t at_ = 0, fill_ = 0;
    bool ended_ = false;
    pc::DosError error_ = pc::DosError::None;
};

// --- The link state -------------------------------------------------------------------------

// The result of a Link load whose entry takes no cell, kept until the load has put the value
// stack back.
struct HeldValue {
    // ERR is the default, so a HeldValue that never took anything pushes ERR.
    // LoadExternalReference uses that when a load leaves no result.
    Value::Kind kind = Value::kErr;
    int32_t integer = 0;
    double number = 0;
    std::string text;

    // The text is copied because v.text may point into a record body that is popped before the
    // value is pushed. The label flag is not kept: LinkCell has removed the prefix by then.
    void Take(const Value& v) {
        kind = v.kind;
        integer = v.integer;
        number = v.number;
        text = std::string(v.text);
    }
    bool Push() const {
        Value v;
        v.kind = kind;
        v.integer = integer;
        v.number = number;
        v.text = text;
        return PushValue(v);
    }
};

// The group of link entries the current Link load serves.
struct LinkGroup {
    // Owned by the caller of the load; null means that no group is set and a link load serves
    // nothing.
    std::vector<LinkEntry>* entries = nullptr;
    int served = 0;
    bool has_result = false;  // a value for an entry without a target cell is held
    HeldValue result;
};
// LoadDataFile has no parameter for the group, so it is passed here. Whoever sets it saves the old
// contents first and puts them back afterwards, which keeps an outer group intact.
LinkGroup g_link;

// Writes a value into an existing cell that does not carry the skip mark (the link targets).
void WriteLinkTarget(int column, int row, const Value& v) {
    // A missing target is not created, and one that carries kSkip keeps the value it has.
    if (!sheet::Find(column, row) || (sheet::g_cursor.flags & CellFlags::kSkip)) return;
    const sheet::CellPosition at = sheet::CursorPosition();
    Value plain = v;
    plain.text = WithoutPrefix(v);
    if (!PushValue(plain)) return;
    const bool text = sheet::Top().type == ValueType::kString;
    calc::StoreValueInto(at, &sheet::Top());
    if (!text) sheet::Pop();
}

// --- Loading --------------------------------------------------------------------------------

enum class Outcome : uint8_t { kDone, kFailed, kStop };

// What one LoadDataFile call is asked for and learns on the way. The default offsets fit a
// Retrieve: the file counts from 0 and the sheet from 1, so file column 0 lands in column 1.
struct Load {
    std::string name;
    int mode = kRetrieve;
    bool link = false, combine = false;
    int16_t submode = kCombineCopy;
    std::string requested;  // a range name still to be found (Combine)
    // Target = file coordinate (from 0) + offset.
    int column_offset = 1, row_offset = 1;
    // The source window, 1-based in file coordinates relative to the origin.
    bool window = false;
    int first_column = 0, first_row = 0, last_column = 0, last_row = 0;
    int origin_column = 0, origin_row = 0;
    bool masking = false;
    uint8_t mask = 0;
    int group_at_zero = 0;  // link entries still waiting for their range name
};

void ShowNotValid(const Load& l) {
    core::ShowNamed(core::Message(core::kMessageNotValid) + ": ", l.name);
}

// A source window and the offsets that put its first cell on the cell pointer.
void PlaceWindow(Load& l, int first_column, int first_row, int last_column, int last_row) {
    l.window = true;
    l.first_column = first_column;
    l.first_row = first_row;
    // An end of zero or less stands for a single column or row, the first one.
    l.last_column = last_column <= 0 ? first_column : last_column;
    l.last_row = last_row <= 0 ? first_row : last_row;
    // The + 1 makes up for first_column counting from 1 while the file counts from 0. With the
    // pointer in column 3 and first_column 5 the offset is -1, and file column 4, the window's
    // first, lands in column 3.
    l.column_offset = sheet::g_state.pointer_column - first_column + 1;
    l.row_offset = sheet::g_state.pointer_row - first_row + 1;
}

// The requested name taken as a range address in file coordinates: no range names, the
// sheet's full extent.
bool PlaceRequestedAddress(Load& l) {
    // On failure `requested` stays as it is, because CellRecord shows it in its message.
    sheet::CellRange r{};
    if (!sheet::ParseRange(l.requested, r, sheet::Bounds::kAnywhere) || r.last_column > kAddressColumns ||
        r.last_row > kAddressRows)
        return false;
    PlaceWindow(l, r.first_column, r.first_row, r.last_column, r.last_row);
    l.requested.clear();
    return true;
}

void RangeNameRecord(Load& l, const uint8_t* body, int length) {
    // A record too short for the name and four words is passed over; it does not fail the load.
    if (length < kRangeNameBytes + 8) return;
    const char* raw = reinterpret_cast<const char*>(body);
    // A name that fills its field has no NUL, so the search for one is bounded by the field.
    const std::string_view name(raw, strnlen(raw, kRangeNameBytes));
    const int c1 = Word(body + 16), r1 = Word(body + 18), c2 = Word(body + 20), r2 = Word(body + 22);
    if (l.link) {
        // A position the entry's 16-bit words cannot hold would read as served or unknown.
        if (l.group_at_zero == 0 || !g_link.entries) return;
        // Example: 32767 + 1 would wrap to -32768 in the entry, and a negative source column means
        // served.
        if (c1 + 1 > INT16_MAX || r1 + 1 > INT16_MAX) return;
        // The loop goes on after a match because several entries may ask for the same range. Just
        // the range's first cell is taken as the source.
        for (LinkEntry& e : *g_link.entries) {
            if (e.source_column != 0 || e.range_name.empty() || !SameName(e.range_name, name)) continue;
            e.source_column = static_cast<int16_t>(c1 + 1);
            e.source_row = static_cast<int16_t>(r1 + 1);
            --l.group_at_zero;
        }
        return;
    }
    if (l.requested.empty() || !SameName(l.requested, name)) return;
    PlaceWindow(l, c1 - l.origin_column + 1, r1 - l.origin_row + 1, c2 - l.origin_column + 1,
                r2 - l.origin_row + 1);
    l.requested.clear();
}

// A Link load's cell record: the entries that name its position take its value.
Outcome LinkCell(int column, int row, const Value& v) {
    if (!g_link.entries) return Outcome::kStop;  // a Link load with no group serves nothing
    std::vector<LinkEntry>& entries = *g_link.entries;
    // Several entries can name one cell, so a hit does not end the loop. An entry without a target
    // cell is different: its value is the load's result, and reading stops there.
    for (LinkEntry& e : entries) {
        if (e.source_column <= 0 || e.source_column != column || e.source_row != row) continue;
        if (e.target_column == 0) {
            Value plain = v;
            plain.text = WithoutPrefix(v);
            g_link.result.Take(plain);
            g_link.has_result = true;
            // The sign marks the entry as served without losing the position: 5 becomes -5, which
            // later records no longer match and ResetEntry can turn back.
            e.source_column = static_cast<int16_t>(-e.source_column);
            ++g_link.served;
            return Outcome::kStop;
        }
        WriteLinkTarget(e.target_column, e.target_row, v);
        e.source_column = static_cast<int16_t>(-e.source_column);
        ++g_link.served;
    }
    // Once the whole group is served, the rest of the file need not be read.
    return g_link.served >= static_cast<int>(entries.size()) ? Outcome::kStop : Outcome::kDone;
}

// The cell's current number for Combine Add and Subtract, with its kind; false when there
// is no cell.
bool CurrentNumber(int column, int row, Value& v) {
    sheet::ReadOnlyLookups read_only;
    if (!sheet::Find(column, row)) return false;
    switch (sheet::g_cursor.flags & CellFlags::kStateMask) {
        case CellFlags::kErr: v.kind = Value::kErr; return true;
        case CellFlags::kNa: v.kind = Value::kNa; return true;
        default: break;
    }
    const uint16_t kind = sheet::g_cursor.flags & CellFlags::kKindMask;
    // A plain integer stays an integer, so that Combined can add it without going through a
    // double.
    if (kind == CellFlags::kInteger && (sheet::g_cursor.flags & CellFlags::kStateMask) == 0) {
        v.integer = sheet::g_cursor.record->Integer();
    } else {
        v.kind = Value::kNumber;
        v.number = sheet::ReadNumber();
    }
    return true;
}

// ERR wins over NA, and either one wins over a number, whichever side it stands on.
Value Combined(const Value& current, const Value& v, bool subtract) {
    if (current.kind == Value::kErr || v.kind == Value::kErr) return Special(Value::kErr);
    if (current.kind == Value::kNa || v.kind == Value::kNa) return Special(Value::kNa);
    Value out;
    if (current.kind == Value::kInteger && v.kind == Value::kInteger) {
        // Summed in 64 bits, since the 32-bit sum could overflow. 2147483640 + 100 does not fit an
        // int32_t, so it falls through to the double path and becomes the number 2147483740.
        const int64_t sum = subtract ? int64_t{current.integer} - v.integer : int64_t{current.integer} + v.integer;
        if (sum >= INT32_MIN && sum <= INT32_MAX) {
            out.integer = static_cast<int32_t>(sum);
            return out;
        }
    }
    const double a = current.kind == Value::kInteger ? current.integer : current.number;
    const double b = v.kind == Value::kInteger ? v.integer : v.number;
    out.kind = Value::kNumber;
    out.number = subtract ? a - b : a + b;
    // Two finite doubles can overflow to infinity, which is stored as ERR.
    if (!std::isfinite(out.number)) out.kind = Value::kErr;
    return out;
}

// A value into its target cell: a formula cell takes it as its current value (Combine marks
// it overridden); any other position goes through the common store path.
void StoreValue(const Load& l, int column, int row, const Value& v) {
    if (sheet::Find(column, row) && (sheet::g_cursor.flags & CellFlags::kFormula)) {
        const sheet::CellPosition at = sheet::CursorPosition();
        Value plain = v;
        plain.text = WithoutPrefix(v);
        if (!PushValue(plain)) return;
        const bool text = sheet::Top().type == ValueType::kString;
        calc::StoreValueInto(at, &sheet::Top());
        if (!text) sheet::Pop();
        // The cell is looked up again before its flags are changed, because the store in between
        // may have left the cursor elsewhere.
        if (l.combine && sheet::Find(column, row))
            (void)sheet::SetFlags(sheet::g_cursor.flags | CellFlags::kSkip);
        return;
    }
    if (!PushValue(v)) return;
    if (g_ports.store_value)
        (void)g_ports.store_value(column, row);
    else
        sheet::Pop();
}

// ReadRecords reads and drops records of types it does not handle, so an unknown type does not
// stop a load.
bool CellType(uint16_t type) {
    switch (type) {
        case kRecordInteger:
        case kRecordNumber:
        case kRecordLabel:
        case kRecordFormula:
        case kRecordFormulaText:
        case kRecordOverride: return true;
        default: return false;
    }
}

// Text of a label or formula-text record: up to its NUL.
std::string_view RecordText(const uint8_t* body, int length) {
    const char* text = reinterpret_cast<const char*>(body + kCellPrefixBytes);
    // The length must be checked before this call: a body shorter than the prefix would make the
    // room wrap to a huge size.
    const size_t room = static_cast<size_t>(length - kCellPrefixBytes);
    return std::string_view(text, strnlen(text, room));
}

Outcome CellRecord(Load& l, uint16_t type, const uint8_t* body, int length) {
    const bool arithmetic = l.combine && l.submode != kCombineCopy;
    // Add and Subtract work on numbers alone. Labels, formula texts and overrides are passed over,
    // and the target cell keeps what it has.
    if (arithmetic && type != kRecordInteger && type != kRecordNumber && type != kRecordFormula)
        return Outcome::kDone;
    if (l.link && type == kRecordOverride) return Outcome::kDone;
    // One byte and the two position words make 5; an integer adds 2 bytes and a double 8. Without
    // this check the reads below would run past the body.
    const int needed = type == kRecordInteger ? 7 : (type == kRecordNumber || type == kRecordFormula) ? 13 : 5;
    if (length < needed) {
        ShowNotValid(l);
        return Outcome::kFailed;
    }
    const int file_column = Word(body + 1), file_row = Word(body + 3);

    Value v;
    switch (type) {
        // The cast restores the sign: the bytes 0xFE 0xFF read as 65534 and become -2.
        case kRecordInteger: v.integer = static_cast<int16_t>(Word(body + 5)); break;
        case kRecordNumber: v = DecodeDouble(body + 5); break;
        case kRecordFormula: {
            const uint8_t* p = body + 5;
            if (p[6] == 0xF0 && p[7] == 0x7F) {
                // A formula value of ERR counts when its six low bytes are zero and the load is no
                // Add or Subtract. In the other cases the record is skipped and the cell stays as
                // it is, where a number record would bring ERR in.
                const bool stray = p[0] | p[1] | p[2] | p[3] | p[4] | p[5];
                if (stray || arithmetic) return Outcome::kDone;
            }
            v = DecodeDouble(p);
            break;
        }
        case kRecordLabel:
        case kRecordFormulaText:
            v.kind = Value::kText;
            v.text = RecordText(body, length);
            v.label = type == kRecordLabel;
            break;
        default: break;
    }

    if (l.link) return LinkCell(file_column + 1, file_row + 1, v);

    // A name still pending when a cell must be placed was in none of the range records so far, so
    // it is tried as an address. This settles the matter: a name record further on comes too late.
    if (!l.requested.empty()) {
        if (!PlaceRequestedAddress(l)) {
            core::ShowNamed(core::Message(kMessageRangeNotFound) + ": ", l.requested);
            return Outcome::kFailed;
        }
    }
    if (l.window && (file_column + 1 < l.first_column || file_column + 1 > l.last_column ||
                     file_row + 1 < l.first_row || file_row + 1 > l.last_row))
        return Outcome::kDone;
    const int column = file_column + l.column_offset, row = file_row + l.row_offset;
    // Cells that would land outside the sheet are dropped without a message, as when a Combine
    // starts near its edge.
    if (column < 1 || row < 1 || column > sheet::g_state.last_column || row > sheet::g_state.last_row)
        return Outcome::kDone;

    if (type == kRecordOverride) {
        // An override record brings no value. It marks a formula cell already in place and clears
        // its state bits, so it has an effect just when the formula came before it.
        if (sheet::Find(column, row) && (sheet::g_cursor.flags & CellFlags::kFormula))
            (void)sheet::SetFlags(static_cast<uint16_t>((sheet::g_cursor.flags | CellFlags::kSkip) &
                                                        ~CellFlags::kStateMask));
        return Outcome::kDone;
    }
    if (Value current; arithmetic && CurrentNumber(column, row, current))
        v = Combined(current, v, l.submode == kCombineSubtract);
    StoreValue(l, column, row, v);
    return Outcome::kDone;
}

// The result is false in every case, so a caller can report and fail in one statement.
bool ShowReadFailure(const Load& l, ReadResult r, pc::DosError error) {
    if (r == ReadResult::kBadStream) {
        ShowNotValid(l);
    } else {
        core::ShowText(r == ReadResult::kError ? DosErrorText(error) : kShortReadText);
    }
    return false;
}

// Step 8: the records until the end record. False after a reported failure.
bool ReadRecords(Load& l, RecordInput& in) {
    // The first record's header and body are read unmasked, since that record tells whether the
    // rest is masked.
    bool first = true;
    for (;;) {
        uint8_t header[4];
        if (const ReadResult r = in.Read(header, 4); r != ReadResult::kOk)
            return ShowReadFailure(l, r, in.error());
        if (!first && l.masking)
            for (uint8_t& b : header) b ^= l.mask;
        const uint16_t type = Word(header);
        uint16_t length = Word(header + 2);
        // This comes after the unmasking, because type and length mean nothing before it. It also
        // bounds the body that is pushed and read next.
        if (type > 255 || length > kLongestBody) {
            ShowNotValid(l);
            return false;
        }
        if (first) {
            if (l.masking && type == kRecordMaskMarker) {
                // The marker's body is taken as two bytes, whatever length its header gives.
                length = 2;
            } else {
                // Masking is a setting, not a property of the file. Without the marker the file is
                // plain, so the mask is dropped and the record must be an ordinary beginning.
                l.masking = false;
                if (type != kRecordBeginning || length != 2) {
                    ShowNotValid(l);
                    return false;
                }
            }
        }
        // The body as a value-stack string.
        if (sheet::PushStringOfLength(length) != sheet::StackStatus::kOk) {
            core::ShowMessage(core::kMessageStackLevel);
            return false;
        }
        // The pointer holds while this string stays on the stack. The failure returns below leave
        // it there, and LoadDataFile's PopTo removes it.
        auto* body = reinterpret_cast<uint8_t*>(sheet::TextData(sheet::Top()));
        if (const ReadResult r = in.Read(body, length); r != ReadResult::kOk)
            return ShowReadFailure(l, r, in.error());
        if (!first && l.masking)
            for (int i = 0; i < length; ++i) body[i] ^= l.mask;
        first = false;

        Outcome outcome = Outcome::kDone;
        if (type == kRecordEnd) {
            outcome = Outcome::kStop;
        } else if (type == kRecordRange) {
            if (length >= 4) {
                l.origin_column = Word(body);
                l.origin_row = Word(body + 2);
            }
        } else if (type == kRecordRangeName || type == kRecordRangeName2) {
            RangeNameRecord(l, body, length);
        } else if (CellType(type)) {
            outcome = CellRecord(l, type, body, length);
        }
        // Must follow the record's handling, because a text value points into this body.
        // CellRecord has to leave the stack as it found it, or this would pop something else.
        sheet::Pop();
        if (outcome == Outcome::kFailed) return false;
        if (outcome == Outcome::kStop) return true;
    }
}

bool FileExists(std::string_view name) {
    uint8_t attributes = 0;
    return pc::DosGetAttributes(name, attributes) == pc::DosError::None &&
           !(attributes & (pc::kAttrDirectory | pc::kAttrVolume));
}

std::string FullName(std::string_view name) {
    std::string full;
    // If DOS cannot expand the name, it is used as given.
    if (pc::DosFullPath(name, full) != pc::DosError::None) return std::string(name);
    return full;
}

// Link load, resolution: every entry not served gets the pending value (ERR while its
// position is unknown); an entry without a target cell makes that value the result.
bool ResolveLinkGroup(bool file_read) {
    if (!g_link.entries) return true;
    // Integer 0 when the file was read, for positions it holds no cell for; ERR when it could not
    // be read.
    Value pending;
    if (!file_read) pending.kind = Value::kErr;
    for (LinkEntry& e : *g_link.entries) {
        // A negative source column means that LinkCell has served the entry.
        if (e.source_column < 0) continue;
        const Value v = e.source_column == 0 ? Special(Value::kErr) : pending;
        if (e.target_column == 0) {
            g_link.result.Take(v);
            g_link.has_result = true;
            // False makes LoadDataFile report a failure, though the held value can still be used.
            // Entries after this one are not resolved.
            return false;
        }
        WriteLinkTarget(e.target_column, e.target_row, v);
    }
    return true;
}

}  // namespace

// --- Reservation and ports ------------------------------------------------------------------

void ReleaseReservation() {
    if (g_reservation.file >= 0) (void)pc::DosClose(g_reservation.file);
    // The negative handle marks the reservation as gone and keeps a second call from closing the
    // handle again.
    g_reservation.file = -1;
}

bool ReservationHeld() { return g_reservation.file >= 0; }

bool DataFileReadOnly() { return g_reservation.read_only; }

void InstallDataFilePorts(const DataFilePorts& ports) { g_ports = ports; }
const DataFilePorts& InstalledDataFilePorts() { return g_ports; }

void ResetDataFiles() {
    g_reservation = Reservation{};
    g_link = LinkGroup{};
}

uint8_t MaskByteOf(std::string_view key) {
    unsigned sum = 0;
    // The last byte of the key is left out: "abc" gives 97 + 98 = 195. The sum is cut to a byte,
    // so 300 becomes 44. Written as i + 1 < size, the bound cannot wrap for an empty key.
    for (size_t i = 0; i + 1 < key.size(); ++i) sum += static_cast<unsigned char>(key[i]);
    return static_cast<uint8_t>(sum);
}

uint8_t DeriveMaskByte() { return MaskByteOf(sheet::UnscrambleSecret(sheet::g_settings.encryption_key)); }

// Uses a handle of its own, so the caller's later open starts at the first byte. A file that
// cannot be opened or is shorter than four bytes counts as not compressed.
bool IsCompressedDataFile(std::string_view name) {
    pc::DosHandle h = -1;
    if (pc::DosOpen(name, pc::DosAccess::Read, pc::DosShare::Compatibility, h) != pc::DosError::None) return false;
    uint8_t head[4] = {};
    uint32_t done = 0;
    const bool read = pc::DosRead(h, head, 4, done) == pc::DosError::None && done == 4;
    (void)pc::DosClose(h);
    return read && std::memcmp(head, kSignature, 4) == 0;
}

// --- LoadDataFile ---------------------------------------------------------------------------

int LoadDataFile(std::string_view name, int mode, std::string_view range_name) {
    Load l;
    l.name = std::string(name);
    l.mode = mode;
    l.link = mode == kLinkLoad;
    l.combine = mode != kRetrieve && !l.link;
    // Copy outside Combine keeps CellRecord's arithmetic path off.
    l.submode = l.combine ? sheet::g_state.combine_mode : int16_t{kCombineCopy};
    if (l.combine) l.requested = std::string(range_name);
    l.masking = (sheet::g_settings.data_file_flags & kMaskDataFiles) != 0;
    l.mask = DeriveMaskByte();
    if (l.link && g_link.entries) {
        // RangeNameRecord counts this down and skips its search at zero.
        for (const LinkEntry& e : *g_link.entries)
            if (e.source_column == 0 && !e.range_name.empty()) ++l.group_at_zero;
        g_link.served = 0;
        g_link.has_result = false;
    }

    // 1: what the load puts back.
    const int level = sheet::StackDepth();
    const int16_t automatic = sheet::g_state.automatic_recalculation;
    const bool recalc_needed = calc::g_recalc.needed;
    const int16_t saved_mode = core::g_keys.mode;
    screen::SetMode(core::kModeWait);
    // Recalculation stays off while cells arrive one at a time; the saved setting returns after
    // the load.
    sheet::g_state.automatic_recalculation = 0;

    bool ok = false;
    bool file_read = false;
    bool reserved = false;
    pc::DosHandle file = -1;
    const bool exists = FileExists(name);
    if (!exists) {
        // 2
        if (!l.link) core::ShowMessage(kMessageFileMissing);
    } else {
        const bool compressed = IsCompressedDataFile(name);  // 3
        pc::DosError e = pc::DosError::None;
        if (!l.link && !l.combine) {
            // 4: Retrieve, with the reservation when the file lets us have it.
            ReleaseReservation();
            e = pc::DosOpen(name, pc::DosAccess::ReadWrite, pc::DosShare::DenyWrite, file);
            if (e == pc::DosError::None) {
                // Remembers that the exclusive open succeeded, since the reservation itself is
                // taken by a second open after the load.
                reserved = true;
            } else if (e == pc::DosError::AccessDenied) {
                // When the file is in use, the setting or the user's answer allows a read-only
                // load. Otherwise `e` keeps the error, and nothing is read.
                bool load = sheet::g_settings.read_only_when_in_use != 0;
                if (!load) {
                    screen::Bell();
                    load = g_ports.load_without_reservation && g_ports.load_without_reservation();
                }
                if (load) e = pc::DosOpen(name, pc::DosAccess::Read, pc::DosShare::Compatibility, file);
            }
        } else {
            // 5
            e = pc::DosOpen(name, pc::DosAccess::ReadWrite, pc::DosShare::DenyWrite, file);
            // Combine and link loads take no reservation, so plain read access is enough as a
            // fallback.
            if (e != pc::DosError::None) e = pc::DosOpen(name, pc::DosAccess::Read, pc::DosShare::Compatibility, file);
            if (e != pc::DosError::None && l.combine)
                core::ShowNamed(core::Message(core::kMessageCantOpen) + ": ", name);
        }
        if (e != pc::DosError::None) file = -1;
        if (file >= 0) {
            // 6, 7, 8
            RecordInput in(file);
            if (l.combine) {
                // Puts the file's first cell on the cell pointer: with the pointer in column 3,
                // file column 0 lands in 3. PlaceWindow replaces these offsets when a range is
                // asked for.
                l.column_offset = sheet::g_state.pointer_column;
                l.row_offset = sheet::g_state.pointer_row;
            }
            if (const ReadResult r = in.Start(compressed); r != ReadResult::kOk) {
                // A compressed file that ends before its first code is used up is reported as not
                // valid, not as a short read.
                ShowReadFailure(l, r == ReadResult::kShort ? ReadResult::kBadStream : r, in.error());
            } else {
                file_read = true;
                ok = ReadRecords(l, in);
            }
        }
    }

    // 11: put back what the load changed.
    if (l.link) {
        // Runs for a missing or unreadable file too, so that its targets become ERR and do not
        // keep old values.
        const bool resolved = ResolveLinkGroup(file_read);
        if (!resolved) ok = false;
    }
    // Drops record bodies left by a failed read. A link result survives this because g_link holds
    // a copy.
    sheet::PopTo(level);
    sheet::g_state.automatic_recalculation = automatic;
    calc::g_recalc.needed = recalc_needed;
    screen::SetMode(saved_mode);
    if (!l.link) calc::MarkAllChanged();

    // 12
    if (file >= 0) (void)pc::DosClose(file);
    if (!l.link && !l.combine) {
        if (ok) {
            g_reservation.name = FullName(name);
            // The load's own handle is closed by now, so the file is opened again for the
            // reservation. If that fails, the sheet is loaded but read-only.
            if (reserved &&
                pc::DosOpen(name, pc::DosAccess::ReadWrite, pc::DosShare::DenyWrite, g_reservation.file) !=
                    pc::DosError::None)
                g_reservation.file = -1;
            g_reservation.read_only = !ReservationHeld();
        } else if (exists) {
            // A missing file is refused before the reservation is given up: it stays held.
            ReleaseReservation();
            // The old reservation was given up before the load, so a sheet that still has a file
            // name can no longer claim that file.
            g_reservation.read_only = !g_reservation.name.empty();
        }
    }
    if (l.combine) {
        screen::RedrawAll();
        calc::g_recalc.needed = true;
        if (calc::g_recalc.redraw_status) calc::g_recalc.redraw_status();
        // A Combine gives this result even when all records were read, so callers cannot tell
        // success from it.
        return kDataFileFailed;
    }
    return ok ? kDataFileLoaded : kDataFileFailed;
}

// --- The link list --------------------------------------------------------------------------

std::string EncodeLinkEntry(const LinkEntry& e) {
    // Layout: four words, range name, file name, length of the file name. Just the second length
    // is stored, at the very end. A 3-byte range name and a 5-byte file name make 8 + 3 + 5 + 2 =
    // 18 bytes.
    std::string s;
    auto word = [&s](int16_t v) {
        s += static_cast<char>(static_cast<uint16_t>(v) & 0xFF);
        s += static_cast<char>(static_cast<uint16_t>(v) >> 8);
    };
    word(e.source_column);
    word(e.source_row);
    word(e.target_column);
    word(e.target_row);
    s += e.range_name;
    s += e.file;
    word(static_cast<int16_t>(e.file.size()));
    return s;
}

bool DecodeLinkEntry(std::string_view text, LinkEntry& e) {
    constexpr size_t kFixed = kLinkWords * 2 + 2;
    if (text.size() < kFixed) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const size_t file_length = Word(p + text.size() - 2);
    // The size test above keeps this subtraction from wrapping. What the file name leaves over is
    // the range name: of 18 bytes with a file length of 5, 18 - 10 - 5 = 3.
    if (file_length == 0 || file_length > text.size() - kFixed) return false;
    e.source_column = static_cast<int16_t>(Word(p));
    e.source_row = static_cast<int16_t>(Word(p + 2));
    e.target_column = static_cast<int16_t>(Word(p + 4));
    e.target_row = static_cast<int16_t>(Word(p + 6));
    const size_t name_length = text.size() - kFixed - file_length;
    e.range_name = std::string(text.substr(kLinkWords * 2, name_length));
    e.file = std::string(text.substr(kLinkWords * 2 + name_length, file_length));
    return true;
}

namespace {

struct ListedEntry {
    int row;
    LinkEntry entry;
    int16_t stored_column;  // the source column as the cell holds it
};

// Reads the list's rows that hold an entry.
std::vector<ListedEntry> ReadLinkList(int last_row) {
    std::vector<ListedEntry> list;
    std::string text;
    for (int row = kFirstLinkRow; row <= last_row; ++row) {
        if (!sheet::Find(kLinkColumn, row)) continue;
        const int length = sheet::TextLength();
        if (length <= 0) continue;
        text.resize(static_cast<size_t>(length));
        (void)sheet::ReadText(text.data(), length);
        ListedEntry l{row, {}, 0};
        // Rows that do not decode are left out, and the gap in row numbers then ends a group in
        // ProcessLinkList.
        if (!DecodeLinkEntry(text, l.entry)) continue;
        l.stored_column = l.entry.source_column;
        list.push_back(std::move(l));
    }
    return list;
}

// After a load: names are looked up again next time, positions stay known.
void ResetEntry(LinkEntry& e) {
    if (!e.range_name.empty())
        e.source_column = 0;
    else if (e.source_column < 0)
        e.source_column = static_cast<int16_t>(-e.source_column);
}

void LoadLinkGroup(std::vector<LinkEntry>& entries, const std::string& file) {
    // The old group is put back at the end, so `entries` is not referred to after this call. The
    // load's own return value is ignored: unserved targets have received their values by then.
    const LinkGroup saved = g_link;
    g_link = LinkGroup{};
    g_link.entries = &entries;
    (void)LoadDataFile(FullName(file), kLinkLoad, "");
    for (LinkEntry& e : entries) ResetEntry(e);
    g_link = saved;
}

}  // namespace

void ProcessLinkList() {
    const int last_row = sheet::g_state.link_list_end;
    if (last_row < kFirstLinkRow) return;
    std::vector<ListedEntry> list = ReadLinkList(last_row);
    for (size_t first = 0; first < list.size();) {
        // A group is a run of consecutive rows with the same file name, so one load serves them
        // together. The same file further down, after a gap or another file, is loaded again.
        size_t end = first + 1;
        while (end < list.size() && list[end].row == list[end - 1].row + 1 &&
               SameName(list[end].entry.file, list[first].entry.file))
            ++end;
        std::vector<LinkEntry> group;
        for (size_t i = first; i < end; ++i) group.push_back(list[i].entry);
        LoadLinkGroup(group, list[first].entry.file);
        for (size_t i = first; i < end; ++i) {
            ListedEntry& l = list[i];
            // Most cells need no rewrite: a position entry stored as 5 goes to -5 and back to 5. A
            // row is stored anew when its source column ends up different, as for a named entry
            // that held a nonzero one.
            if (group[i - first].source_column == l.stored_column) continue;
            l.entry.source_column = group[i - first].source_column;
            if (sheet::PushString(EncodeLinkEntry(l.entry)) != sheet::StackStatus::kOk) continue;
            // The encoded text is popped here when it could not be stored.
            if (!sheet::Find(kLinkColumn, l.row) || sheet::StoreText(sheet::Prefix::kLiteral) != sheet::StoreStatus::kOk)
                sheet::Pop();
        }
        first = end;
    }
    calc::MarkAllChanged();
    calc::AfterEntry();
    screen::RedrawAll();
}

bool LoadExternalReference(std::string_view text) {
    std::string_view t = text;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.substr(0, 2) != "<<") return false;
    t.remove_prefix(2);
    const size_t close = t.find(">>");
    if (close == std::string_view::npos || close == 0) return false;
    LinkEntry e;
    e.file = std::string(t.substr(0, close));
    const std::string_view reference = t.substr(close + 2);
    if (reference.empty()) return false;
    int16_t column = 0, row = 0;
    // An address wins over a range name: text that parses as a cell is never looked up as a name.
    if (sheet::ParseAddress(reference, column, row, sheet::Bounds::kAnywhere)) {
        e.source_column = column;
        e.source_row = row;
    } else {
        e.range_name = std::string(reference);
    }
    std::vector<LinkEntry> group{e};
    const LinkGroup saved = g_link;
    g_link = LinkGroup{};
    g_link.entries = &group;
    (void)LoadDataFile(FullName(e.file), kLinkLoad, "");
    // Copied out before g_link is restored, which would overwrite it.
    const HeldValue result = g_link.has_result ? g_link.result : HeldValue{};
    g_link = saved;
    // If the value itself cannot be pushed, ERR is tried in its place.
    if (!result.Push()) return sheet::PushErr() == sheet::StackStatus::kOk;
    return true;
}

}  // namespace files
