/*
 * Loads an application's sections from its program and resource blocks into the global state of
 * the sheet, calculation, menu and screen code. LoadApplicationSections runs the loaders in order:
 * settings come before the title screen, which takes its colours and message position from them,
 * and the cells exist before compiled code is loaded for them. A loader seeks to its section's
 * offset, reads plain bytes with ReadExactly or decoded ones through a SectionStream, and checks
 * values before other code indexes with them. The first failing LoadStatus ends the load; sections
 * already read stay in place, as nothing here rolls them back.
 */
#include "files/app_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "calc/app_functions.h"
#include "calc/code_loader.h"
#include "calc/evaluator.h"
#include "calc/recalc.h"
#include "core/messages.h"
#include "pc/video.h"
#include "screen/video.h"
#include "sheet/cell_store.h"
#include "sheet/international.h"
#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"
#include "ui/menu_tree.h"

namespace files {

LoadedApplication g_loaded_application;

void ResetLoadedApplication() {
    g_loaded_application = LoadedApplication{};
}

namespace {

using sheet::CellPosition;

constexpr int kMaxColumnWidth = 240;
constexpr int kLoadingColour = 18;  // colour entry of the loading message
constexpr int kTitleColour = 0;     // a title line without a colour selector

// Low byte first: the bytes 34 12 (hex) give 0x1234.
uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

LoadStatus NotValid(bool resource_file = false) {
    return LoadStatus{LoadFailure::kNotValid, pc::DosError::None, resource_file};
}

// Evaluates the expression once and returns its status from the calling function on failure. The
// do/while makes it a single statement, and the inner scope lets one function use it many times. A
// SectionStream left running by such a return is stopped by its destructor.
#define RETURN_IF_FAILED(expression)                           \
    do {                                                       \
        if (LoadStatus s_ = (expression); !s_.ok()) return s_; \
    } while (false)

// --- Add-in functions and settings --------------------------------------------------------

LoadStatus ReadAddInRecords(const BlockFile& in) {
    // A count word comes first, then fixed-size records: a code byte followed by the function's
    // name.
    uint8_t count_bytes[2];
    RETURN_IF_FAILED(ReadExactly(in, count_bytes, 2));
    const int count = Word(count_bytes);
    uint8_t record[kAddInRecordBytes];
    for (int i = 0; i < count; ++i) {
        RETURN_IF_FAILED(ReadExactly(in, record, kAddInRecordBytes));
        const int code = record[0];
        if (code < calc::kAppFunctionCodeBase) return NotValid();
        // Overwrites the last byte with a terminator, so building the string stops inside the
        // record even when the name fills it.
        record[kAddInRecordBytes - 1] = '\0';
        std::string name(reinterpret_cast<const char*>(record + 1));
        // Names are registered without their opening bracket: "RATE(" becomes "RATE".
        if (!name.empty() && name.back() == '(') name.pop_back();
        if (!calc::RegisterAppFunction(code, name)) return NotValid();
    }
    return {};
}

// --- Title screen ---------------------------------------------------------------------------

// The colour entry a line's "{n}" selects, and where its text starts; -1 without one.
int ColourSelector(const std::string& line, size_t& text_start) {
    // "{7}Sales" gives entry 7 and text starting at 3. When -1 is returned text_start stays 0, so
    // the line is shown whole, braces included.
    text_start = 0;
    if (line.size() < 3 || line[0] != '{') return -1;
    int n = 0;
    size_t i = 1;
    // Takes at most three digits: in "{1234}" the loop stops at the 4, which is no closing brace,
    // so the line has no selector.
    for (; i < line.size() && i <= 3 && line[i] >= '0' && line[i] <= '9'; ++i)
        n = n * 10 + (line[i] - '0');
    if (i == 1 || i >= line.size() || line[i] != '}' || n >= sheet::kColourEntries) return -1;
    text_start = i + 1;
    return n;
}

// Rows off the screen are dropped and text is cut at the right edge. Each cell holds the attribute
// in its high byte and the character in its low byte: attribute 0x1F with "A" gives 0x1F41.
void DrawText(int row, int column, std::string_view text, uint8_t attribute) {
    if (row < 0 || row >= pc::g_video.rows) return;
    for (size_t i = 0; i < text.size() && column + static_cast<int>(i) < pc::g_video.columns; ++i)
        pc::ScreenCell(row, column + static_cast<int>(i)) =
            static_cast<uint16_t>(attribute << 8 | static_cast<uint8_t>(text[i]));
}

void DrawTitleLine(int row, const std::string& line) {
    // An empty line leaves what is already on its row.
    if (line.empty()) return;
    size_t start = 0;
    const int entry = ColourSelector(line, start);
    DrawText(row, 0, std::string_view(line).substr(start),
             screen::Colour(entry >= 0 ? entry : kTitleColour));
}

// " Loading. Please Wait... " at the title message position when it lies on an 80 x 25
// screen.
void ShowLoadingMessage() {
    const int column = sheet::g_settings.title_message_column,
              row = sheet::g_settings.title_message_row;
    // The setting counts from 1 and DrawText from 0, so column 80, row 25 is drawn at 79, 24. A
    // position outside these limits shows no message.
    if (column < 1 || column > 80 || row < 1 || row > 25) return;
    DrawText(row - 1, column - 1, core::Message(core::kMessageLoading),
             screen::Colour(kLoadingColour));
}

// --- Worksheet state and cells ----------------------------------------------------------------

bool DirectoryFits() {
    // Checks the column starts before any cell is read: the first is slot 0, each lies on a record
    // boundary inside a page, and none comes before its predecessor. As ordinals, 0, 5, 5, 9
    // passes and 0, 5, 3 does not. The last start must agree with SequenceEnd, from which the cell
    // readers take their slot count.
    const sheet::ColumnDirectory& d = sheet::g_state.directory;
    if (d.pages[0] != 0 || d.offsets[0] != 0) return false;
    int32_t previous = 0;
    for (int c = 0; c < sheet::kDirectoryEntries; ++c) {
        const CellPosition p{d.pages[c], d.offsets[c]};
        if (p.page < 0 || p.page >= vm::kPageCount || p.offset < 0 ||
            p.offset > sheet::kLastRecordOffset || p.offset % sheet::kRecordBytes != 0)
            return false;
        if (sheet::Ordinal(p) < previous) return false;
        previous = sheet::Ordinal(p);
    }
    return sheet::ColumnStart(sheet::kEndColumn + 1) == sheet::SequenceEnd();
}

// The fields other parts index or divide by: the column directory, the attribute table's
// highest entry, the sheet's extent, the window number and the column widths.
bool StateFits() {
    // Runs on the live state, which the raw block has just overwritten, so it must pass before
    // anything uses those fields.
    const sheet::WorksheetState& st = sheet::g_state;
    if (!DirectoryFits()) return false;
    // -1 is accepted: no entry is in use then.
    if (st.attributes.highest < -1 || st.attributes.highest >= sheet::kAttributeEntries)
        return false;
    if (st.last_column < 1 || st.last_column > sheet::kLastSheetColumn) return false;
    if (st.last_row < 1 || st.last_row > sheet::kMaxRow) return false;
    if (st.current_window != 1 && st.current_window != 2) return false;
    if (st.range_name_count < 0 || st.pick_list_rows < 0 || st.graph_name_count < 0) return false;
    const auto width_fits = [](int16_t w) { return w >= 0 && w <= kMaxColumnWidth; };
    return std::all_of(std::begin(st.column_widths), std::end(st.column_widths), width_fits) &&
           std::all_of(std::begin(st.default_widths), std::end(st.default_widths), width_fits);
}

// The directory stream: flags and row of every slot, a page at a time, each cell page
// taken only when its slots arrive.
LoadStatus ReadCellDirectory(SectionStream& s) {
    // The count comes from the column directory, so the state block must have been read and
    // checked by StateFits before this.
    const int32_t slots = sheet::Ordinal(sheet::SequenceEnd());
    // Four bytes a slot: the flags word, then the row word.
    std::vector<uint8_t> words(static_cast<size_t>(sheet::kRecordsPerPage) * 4);
    for (int32_t first = 0; first < slots; first += sheet::kRecordsPerPage) {
        // The last piece may be shorter: with 100 records a page, 250 slots would come as 100, 100
        // and 50.
        const int32_t n = std::min<int32_t>(sheet::kRecordsPerPage, slots - first);
        RETURN_IF_FAILED(s.Read(words.data(), static_cast<uint32_t>(n) * 4));
        // The page must be reserved before PageForWriting hands it out.
        sheet::ReserveCellPages(sheet::PositionOf(first + n));
        const int page = first / sheet::kRecordsPerPage;
        uint8_t* records = vm::PageForWriting(page);
        for (int32_t i = 0; i < n; ++i) {
            uint8_t* rec = records + i * sheet::kRecordBytes;
            // The stream carries only flags and row; the rest of the record starts as zeros until
            // texts or code are loaded.
            std::memset(rec, 0, sheet::kRecordBytes);
            // Transient flags are masked out, so none saved in the file takes effect in this run.
            const uint16_t flags =
                Word(&words[i * 4]) & static_cast<uint16_t>(~sheet::CellFlags::kTransient);
            const uint16_t row = Word(&words[i * 4 + 2]);
            std::memcpy(rec, &flags, 2);
            std::memcpy(rec + 2, &row, 2);
        }
    }
    return {};
}

// The text stream: each fixed label's slot, a run's count, the text.
LoadStatus ReadCellTexts(SectionStream& s) {
    const int32_t slots = sheet::Ordinal(sheet::SequenceEnd());
    std::string text;
    for (int32_t entries = 0;; ++entries) {
        uint16_t page = 0, offset = 0;
        RETURN_IF_FAILED(s.Word16(page));
        RETURN_IF_FAILED(s.Word16(offset));
        // An offset with its top bit set, such as 0xFFFF, ends the stream; the page word before it
        // is read but ignored.
        if (static_cast<int16_t>(offset) < 0) return {};
        // There cannot be more labels than slots, so a stream without an end mark stops here.
        if (entries >= slots) return NotValid();
        const CellPosition p{static_cast<int16_t>(page), static_cast<int16_t>(offset)};
        // The position must name an existing slot before its record is looked at.
        if (p.page < 0 || p.offset % sheet::kRecordBytes != 0 ||
            p.offset > sheet::kLastRecordOffset || sheet::Ordinal(p) >= slots)
            return NotValid();
        const sheet::CellRecord rec = *sheet::RecordForReading(p);
        // The directory stream has already set the flags, so this catches a text meant for a slot
        // that is no label.
        if (!rec.IsCompactLabel()) return NotValid();
        uint16_t repeat = 1, length = 0;
        if (rec.IsRun()) {
            RETURN_IF_FAILED(s.Word16(repeat));
            // A run covers repeat rows from the record's own: row 10 with a count of 5 reaches row
            // 14, and the last one must not pass kMaxRow. A single label carries no count, so a
            // count below 2 is wrong.
            if (repeat < 2 || rec.row + repeat - 1 > sheet::kMaxRow) return NotValid();
        }
        RETURN_IF_FAILED(s.Word16(length));
        if (length > sheet::kMaxTextLength) return NotValid();
        text.resize(length);
        RETURN_IF_FAILED(s.Read(text.data(), length));
        if (sheet::StoreLabelAt(p, text, repeat) != sheet::StoreStatus::kOk) return NotValid();
    }
}

// The name tables the store searches by row: rows 1 to the count must all be there.
bool NameTablesHold() {
    // StateFits only rules out negative counts; this ties them to real cells. A count of 3 needs
    // rows 1, 2 and 3 in the column, and a count of 0 passes.
    sheet::ReadOnlyLookups read_only;
    const struct {
        int column;
        int count;
    } tables[] = {
        {sheet::kRangeNameColumn, sheet::g_state.range_name_count},
        {sheet::kGraphNameColumn, sheet::g_state.graph_name_count},
    };
    for (const auto& t : tables)
        for (int row = 1; row <= t.count; ++row)
            if (!sheet::Find(t.column, row)) return false;
    return true;
}

// Puts the per-run state of the floors below back to its start values: the recalculation
// record (its drawing hooks stay) and the evaluation registers.
void ClearPerRunState() {
    // Copied before the reset so that both hooks can be put back afterwards.
    const calc::Recalculation hooks = calc::g_recalc;
    calc::ResetRecalculation();
    calc::g_recalc.redraw_screen = hooks.redraw_screen;
    calc::g_recalc.redraw_status = hooks.redraw_status;
    calc::ResetEvaluator();
}

}  // namespace

// --- Reading helpers ----------------------------------------------------------------------------

LoadStatus SeekSection(const BlockFile& in, uint32_t base, uint32_t offset) {
    // Added in 64 bits: a base of 0xFFFFFFF0 plus an offset of 0x20 would wrap to 0x10 in 32. Sums
    // above INT32_MAX are refused because DosSeek takes a signed position.
    const uint64_t position = uint64_t{base} + offset;
    uint32_t at = 0;
    if (position > static_cast<uint64_t>(INT32_MAX) ||
        pc::DosSeek(in.file, static_cast<int32_t>(position), pc::DosSeekFrom::Start, at) !=
            pc::DosError::None ||
        at != position)
        return LoadStatus{LoadFailure::kSeekError, pc::DosError::None, in.resource_file};
    return {};
}

// An end of 0 means the block has no limit of its own, so the file's end is found by seeking there
// and then back to the old position. Gives 0 on a seek failure or when already at or past the end.
uint32_t BytesToEnd(const BlockFile& in) {
    uint32_t at = 0, end = 0;
    if (pc::DosSeek(in.file, 0, pc::DosSeekFrom::Current, at) != pc::DosError::None) return 0;
    if (in.end != 0) return in.end > at ? in.end - at : 0;
    if (pc::DosSeek(in.file, 0, pc::DosSeekFrom::End, end) != pc::DosError::None) return 0;
    uint32_t back = 0;
    (void)pc::DosSeek(in.file, static_cast<int32_t>(at), pc::DosSeekFrom::Start, back);
    return end > at ? end - at : 0;
}

LoadStatus ReadExactly(const BlockFile& in, void* to, uint32_t count) {
    // Tested before reading, so no bytes from behind the block are taken. Without a block end, a
    // short read shows up as done differing from count.
    if (in.end != 0 && BytesToEnd(in) < count)
        return LoadStatus{LoadFailure::kReadError, pc::DosError::None, in.resource_file};
    uint32_t done = 0;
    const pc::DosError e = pc::DosRead(in.file, to, count, done);
    if (e != pc::DosError::None || done != count)
        return LoadStatus{LoadFailure::kReadError, e, in.resource_file};
    return {};
}

SectionStream::~SectionStream() {
    // Ends a decoding that an early return left open; after Stop, running_ is false and nothing is
    // stopped twice.
    if (running_) (void)StopDecoding(reader_);
}

LoadStatus SectionStream::Start() {
    uint32_t at = 0;
    (void)pc::DosSeek(in_.file, 0, pc::DosSeekFrom::Current, at);
    // Decoding begins at the file's current position. It is kept because the end checks add the
    // bytes used to it.
    start_ = at;
    // Set before StartDecoding, so the destructor also cleans up after a start that failed.
    running_ = true;
    ended_ = false;
    return Check(StartDecoding(reader_, in_.file));
}

LoadStatus SectionStream::Read(void* to, uint32_t count) {
    return Check(ReadStream(reader_, to, count));
}

// For data that may end early: the end is reported through done and ended_, not as a failure, so
// callers must look at done. A truncated piece or one reaching past the block gives 0 bytes; a
// stream that ends inside the request gives those it delivered.
LoadStatus SectionStream::ReadAvailable(void* to, uint32_t count, uint32_t& done) {
    done = 0;
    uint32_t got = 0;
    const StreamStatus s = ReadStream(reader_, to, count, got);
    // With a start of 1000, 50 bytes used and a block end of 1040, the input has run over.
    const bool past_end = in_.end != 0 && uint64_t{start_} + StreamBytesUsed(reader_) > in_.end;
    if (past_end || s == StreamStatus::kTruncated) {
        ended_ = true;  // nothing of this piece counts
        return {};
    }
    if (s == StreamStatus::kEnded) {
        ended_ = true;
        done = got;
        return {};
    }
    if (s != StreamStatus::kOk) return StreamFailure(s, reader_.error, in_.resource_file);
    done = count;
    return {};
}

LoadStatus SectionStream::Word16(uint16_t& v) {
    uint8_t b[2];
    LoadStatus s = Read(b, 2);
    v = Word(b);
    return s;
}

LoadStatus SectionStream::Stop() {
    running_ = false;
    const StreamStatus s = StopDecoding(reader_);
    // ReadAvailable has already accepted the early end, so only a seek error still counts.
    if (ended_)
        return s == StreamStatus::kSeekError ? StreamFailure(s, reader_.error, in_.resource_file)
                                             : LoadStatus{};
    return Check(s);
}

// The block's end is tested before the decoder's status, so running over it is a read error even
// when the decoder reports kOk.
LoadStatus SectionStream::Check(StreamStatus s) {
    // Input from past the end of the block belongs to no section: the stream ended early.
    if (in_.end != 0 && uint64_t{start_} + StreamBytesUsed(reader_) > in_.end)
        return LoadStatus{LoadFailure::kReadError, pc::DosError::None, in_.resource_file};
    return StreamFailure(s, reader_.error, in_.resource_file);
}

// Decoded data that is wrong or too short becomes kNotValid, while input that breaks off becomes a
// read error. The DOS error is passed on only for the read, write and seek cases.
LoadStatus StreamFailure(StreamStatus status, pc::DosError error, bool resource_file) {
    switch (status) {
        case StreamStatus::kOk:
            return {};
        case StreamStatus::kEnded:
        case StreamStatus::kBadCode:
            return LoadStatus{LoadFailure::kNotValid, pc::DosError::None, resource_file};
        case StreamStatus::kTruncated:
            return LoadStatus{LoadFailure::kReadError, pc::DosError::None, resource_file};
        case StreamStatus::kReadError:
        case StreamStatus::kWriteError:
            return LoadStatus{LoadFailure::kReadError, error, resource_file};
        case StreamStatus::kSeekError:
            return LoadStatus{LoadFailure::kSeekError, error, resource_file};
    }
    return LoadStatus{LoadFailure::kNotValid, pc::DosError::None, resource_file};
}

// --- The sections --------------------------------------------------------------------------------

LoadStatus LoadAddInFunctions(const ApplicationSource& src) {
    // Cleared before the test below, so an application without functions does not keep the
    // previous one's.
    calc::ClearAppFunctions();
    // The section counts as absent unless the code starts more than 12 bytes after it: with
    // functions at 1000, code at 1012 means none and code at 1013 means they are read.
    if (uint64_t{src.header.code_offset} <= uint64_t{src.header.function_offset} + 12) return {};
    const BlockFile in = ProgramBlock(src);
    RETURN_IF_FAILED(SeekSection(in, src.block_start, src.header.function_offset));
    return ReadAddInRecords(in);
}

LoadStatus LoadSettingsSection(const ApplicationSource& src) {
    const BlockFile in = ResourceBlock(src);
    RETURN_IF_FAILED(SeekSection(in, src.resource_base, src.header.settings_offset));
    uint8_t block[sheet::kSettingsBlockBytes];
    RETURN_IF_FAILED(ReadExactly(in, block, sheet::kSettingsBlockBytes));
    // The block begins with its own length. Anything but the expected size is refused before the
    // current settings are touched.
    if (Word(block) != sheet::kSettingsBlockBytes) return NotValid(true);
    std::memcpy(sheet::SettingsBytes() + 2, block + 2, sheet::kSettingsBlockBytes - 2);
    sheet::g_settings.length = sheet::kSettingsBlockBytes;
    g_loaded_application.application_saving = sheet::g_settings.application_saving;
    // Must follow the copy, since it works from the new settings.
    sheet::UpdateInternationalFromSettings();
    return {};
}

LoadStatus LoadMenuAccess(const ApplicationSource& src) {
    // An offset of 0 means the application has no such section, and the menus stay as they are.
    if (src.header.menu_access_offset == 0) return {};
    const BlockFile in = ResourceBlock(src);
    RETURN_IF_FAILED(SeekSection(in, src.resource_base, src.header.menu_access_offset));
    SectionStream s(in);
    RETURN_IF_FAILED(s.Start());
    uint16_t length = 0;
    RETURN_IF_FAILED(s.Word16(length));
    std::vector<uint8_t> states(length);
    RETURN_IF_FAILED(s.Read(states.data(), length));
    RETURN_IF_FAILED(s.Stop());
    // Every state is checked before the first node changes, so a bad byte leaves the menu tree as
    // it was.
    if (std::any_of(states.begin(), states.end(), [](uint8_t b) { return b > ui::kNeverShown; }))
        return NotValid(true);
    size_t next = 0;
    const bool walked = ui::WalkMenuAccess([&](ui::MenuNode& node) {
        // States go to nodes in walking order. With 3 states and 5 nodes the last two keep their
        // access; states left over are ignored.
        if (next >= states.size()) return;
        const uint8_t state = states[next++];
        // A stored kRemoved is turned into kEnabled; other states are taken as they stand.
        node.access = state == ui::kRemoved ? static_cast<uint8_t>(ui::kEnabled) : state;
    });
    return walked ? LoadStatus{} : NotValid(true);
}

LoadStatus ShowTitleScreen(const ApplicationSource& src) {
    const BlockFile in = ProgramBlock(src);
    RETURN_IF_FAILED(SeekSection(in, src.block_start, src.header.title_offset));
    SectionStream s(in);
    RETURN_IF_FAILED(s.Start());
    std::string line;
    // Each line is a length word and its text, drawn as soon as it is read, so a failure part-way
    // leaves the upper lines on the screen.
    for (int row = 0; row < kTitleLines; ++row) {
        uint16_t length = 0;
        RETURN_IF_FAILED(s.Word16(length));
        line.resize(length);
        RETURN_IF_FAILED(s.Read(line.data(), length));
        DrawTitleLine(row, line);
    }
    RETURN_IF_FAILED(s.Stop());
    // Drawn after the title lines so that it lies on top of them.
    ShowLoadingMessage();
    // The title shows while the rest loads; a timed wait presents the screen.
    (void)pc::WaitForInput(0);
    return {};
}

LoadStatus LoadWorksheetSections(const ApplicationSource& src) {
    const BlockFile in = ProgramBlock(src);
    RETURN_IF_FAILED(SeekSection(in, src.block_start, src.header.state_offset));
    SectionStream s(in);
    RETURN_IF_FAILED(s.Start());
    // Three streams follow one another: state with its strings, cell directory, texts. Only the
    // first is sought; each later Start goes on from where the file stands after Stop.
    RETURN_IF_FAILED(s.Read(sheet::StateBytes(), sheet::kStateBlockBytes));
    if (!StateFits()) return NotValid();
    std::string text;
    for (int n = 1; n <= kStateStrings; ++n) {
        uint16_t length = 0;
        RETURN_IF_FAILED(s.Word16(length));
        text.resize(length);
        RETURN_IF_FAILED(s.Read(text.data(), length));
        sheet::SetSettingsString(n, text);
    }
    RETURN_IF_FAILED(s.Stop());

    RETURN_IF_FAILED(s.Start());
    RETURN_IF_FAILED(ReadCellDirectory(s));
    RETURN_IF_FAILED(s.Stop());

    RETURN_IF_FAILED(s.Start());
    RETURN_IF_FAILED(ReadCellTexts(s));
    RETURN_IF_FAILED(s.Stop());
    // The store is checked once flags, rows and texts are all in place. The name tables are
    // searched only if that check passes.
    if (!sheet::CheckCellStore().empty() || !NameTablesHold()) return NotValid();
    return {};
}

LoadStatus LoadCompiledCode(const ApplicationSource& src) {
    const BlockFile in = ProgramBlock(src);
    RETURN_IF_FAILED(SeekSection(in, src.block_start, src.header.code_offset));
    SectionStream s(in);
    RETURN_IF_FAILED(s.Start());
    std::vector<uint8_t> code;
    std::vector<bool> loaded;
    for (;;) {
        uint16_t column = 0, row = 0, length = 0;
        RETURN_IF_FAILED(s.Word16(column));
        RETURN_IF_FAILED(s.Word16(row));
        // A negative row marks the end, and no length follows it.
        if (static_cast<int16_t>(row) < 0) break;
        RETURN_IF_FAILED(s.Word16(length));
        code.resize(length);
        RETURN_IF_FAILED(s.Read(code.data(), length));
        // One formula a code-column cell: a second would run twice in every pass.
        if (!sheet::IsCodeColumn(column) || row < 1 || row > sheet::kMaxRow) return NotValid();
        // Numbers the cells column by column: row 1 of the first code column is 0, row 1 of the
        // next is kMaxRow. The range check above keeps the key inside the table.
        const size_t key =
            static_cast<size_t>(column - sheet::kFirstCodeColumn) * sheet::kMaxRow + (row - 1);
        // Allocated at the first formula, so an application without code needs no table.
        if (loaded.empty())
            loaded.resize(
                static_cast<size_t>(sheet::kLastCodeColumn - sheet::kFirstCodeColumn + 1) *
                sheet::kMaxRow);
        if (loaded[key]) return NotValid();
        loaded[key] = true;
        if (calc::LoadStoredCode(column, row, code) != calc::LoadStatus::kOk) return NotValid();
    }
    RETURN_IF_FAILED(s.Stop());
    // Checked a second time because loading code works on cells after the first check.
    if (!sheet::CheckCellStore().empty()) return NotValid();
    return {};
}

LoadStatus LoadApplicationSections(const ApplicationSource& src) {
    RETURN_IF_FAILED(LoadAddInFunctions(src));
    RETURN_IF_FAILED(LoadSettingsSection(src));
    RETURN_IF_FAILED(LoadMenuAccess(src));
    // Runs between the settings and the title, so the display is adjusted before anything is drawn
    // on it.
    screen::AdjustDisplay();
    RETURN_IF_FAILED(ShowTitleScreen(src));
    RETURN_IF_FAILED(LoadWorksheetSections(src));
    RETURN_IF_FAILED(LoadCompiledCode(src));
    // Comes last so that nothing the loading left in the recalculation record or the evaluator
    // carries over into the run.
    ClearPerRunState();
    return {};
}

}  // namespace files
