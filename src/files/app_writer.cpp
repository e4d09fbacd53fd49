/*
 * Turns the live worksheet, settings and formula chain, plus records handed in by the caller, into
 * the bytes of an application file. Sections are appended one after another to a byte vector, and
 * BuildApplicationImage takes the vector's size before a section as that section's offset. The
 * header goes in last, over zero bytes reserved at the front, because the offsets are known only
 * then. Compressed sections pass through the local Stream class, which must be finished before
 * anything else is appended. Building works in memory; WriteApplicationFiles alone touches the
 * disk.
 */
#include "files/app_writer.h"

#include <cstring>

#include "calc/app_functions.h"
#include "calc/code_loader.h"
#include "files/compressed_stream.h"
#include "sheet/cell_store.h"
#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"
#include "ui/menu_tree.h"

namespace files {
namespace {

using sheet::CellPosition;

constexpr uint16_t kMaxNameRecord = 65;  // a separate file name has fewer than 66 characters
constexpr uint16_t kEndMarker = 0xFFFF;  // -1: the end of the cell texts and the code

// Low byte first. Bits above the lowest 16 are dropped without notice, so the range is the
// caller's concern.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Overwrites bytes that exist already: at + 4 must not pass the vector's size.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A compressed stream appended to a byte vector.
class Stream {
  public:
    // The writer keeps a pointer to the vector and buffers its output, so the vector must outlive
    // the stream, and bytes appended directly before Finish could land ahead of buffered ones.
    explicit Stream(std::vector<uint8_t>& out) { StartEncoding(writer_, out); }
    // The status can be dropped: with a vector as the sink, flushing sets no write error.
    void Bytes(const void* data, size_t count) {
        (void)WriteStream(writer_, data, static_cast<uint32_t>(count));
    }
    void Word(uint16_t v) {
        const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        Bytes(b, 2);
    }
    // Must be called, since there is no destructor to do it: the last codes and the buffered bytes
    // reach the vector only here. Padding fills the last group, so the next stream can follow
    // directly at a group boundary.
    void Finish() { (void)FinishEncoding(writer_, StreamEnd::kPadded); }

  private:
    StreamWriter writer_;
};

bool InScratchColumns(int column) {
    return column == sheet::kHelpColumn || column == sheet::kHintColumn;
}

// Code columns are left out because their contents go into the compiled-code section.
bool WritesLabel(int column) {
    return !InScratchColumns(column) && !sheet::IsCodeColumn(column) &&
           column != sheet::kLastCodeColumn + 1;
}

constexpr int kScratchRow = 99;  // (536, 99): a formula compiled outside the sheet

// The file keeps the texts of fixed labels only. The tables of the internal columns (range
// names, named graphs, pick lists, the link list) are text cells in the store; they are
// written as fixed labels (no attribute index, left-aligned), so that the application keeps
// them. Text cells of the worksheet hold values, which the data file brings.
bool WritesAsLabel(int column, const sheet::CellRecord& rec) {
    if (rec.IsCompactLabel()) return true;
    const bool internal = column == 0 || column > sheet::kLastSheetColumn;
    return internal && rec.Kind() == sheet::CellFlags::kText && WritesLabel(column) &&
           !(column == sheet::kScratchColumn && rec.row == kScratchRow);
}

// The directory's flags and the text stream both depend on WritesAsLabel. If the two used
// different tests, the loader would expect a text where none is written, or the reverse.
uint16_t SavedFlags(int column, const sheet::CellRecord& rec) {
    uint16_t flags = rec.flags & static_cast<uint16_t>(~sheet::CellFlags::kTransient);
    if (!rec.IsCompactLabel() && WritesAsLabel(column, rec))
        flags = static_cast<uint16_t>(
            (flags & ~(sheet::CellFlags::kKindMask | sheet::CellFlags::kAttributeMask)) |
            sheet::CellFlags::kCompactLabel);
    return flags;
}

// The block's sections after the header and the add-in table up to the settings.
WriteStatus AppendAddIns(std::vector<uint8_t>& out, const std::vector<AddInRecord>& functions) {
    // With no functions the section is these 2 bytes, so the code offset lies 2 past the function
    // offset and the loader, which wants more than 12, skips the table. One record makes the
    // distance 258.
    Put16(out, static_cast<uint32_t>(functions.size()));
    for (const AddInRecord& f : functions) {
        // Byte 0 holds the code and the name starts at byte 1, so 254 characters end at byte 254
        // and leave byte 255 as the terminating NUL, which the zero fill below supplies. A NUL
        // inside the name would cut it short on loading.
        if (f.code < calc::kAppFunctionCodeBase || f.code > 255 ||
            f.name.size() >= kAddInRecordBytes - 1 || f.name.find('\0') != std::string::npos)
            return WriteStatus::kBadFunction;
        const size_t at = out.size();
        out.resize(at + kAddInRecordBytes, 0);
        out[at] = static_cast<uint8_t>(f.code);
        std::memcpy(out.data() + at + 1, f.name.data(), f.name.size());
    }
    // The count above has been cut to 16 bits by now; the error makes the caller drop the whole
    // block.
    if (functions.size() > UINT16_MAX) return WriteStatus::kBadFunction;
    return WriteStatus::kOk;
}

WriteStatus AppendTitle(std::vector<uint8_t>& out,
                        const std::array<std::string, kTitleLines>& title) {
    // All lengths are checked before the stream starts, so a refused title adds nothing to the
    // output.
    for (const std::string& line : title)
        if (line.size() > UINT16_MAX) return WriteStatus::kBadTitle;
    Stream s(out);
    for (const std::string& line : title) {
        s.Word(static_cast<uint16_t>(line.size()));
        s.Bytes(line.data(), line.size());
    }
    s.Finish();
    return WriteStatus::kOk;
}

WriteStatus MenuStatus(ui::SectionBuild b) {
    return b == ui::SectionBuild::kOk ? WriteStatus::kOk : WriteStatus::kBadMenu;
}

// The count is a 16-bit word, so callers cap the list at 65535 entries first.
void AppendAccessBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& states) {
    Stream s(out);
    s.Word(static_cast<uint16_t>(states.size()));
    s.Bytes(states.data(), states.size());
    s.Finish();
}

}  // namespace

void AppendWorksheetSections(std::vector<uint8_t>& out) {
    // The state with columns 257 and 258 taken out of the directory.
    sheet::WorksheetState state = sheet::g_state;
    const int32_t first_scratch = sheet::Ordinal(sheet::ColumnStart(sheet::kHelpColumn));
    const int32_t after_scratch = sheet::Ordinal(sheet::ColumnStart(sheet::kHintColumn + 1));
    const int32_t removed = after_scratch - first_scratch;
    // Both scratch columns become empty and later columns move down by the slots removed. If the
    // first starts at ordinal 1000, the second at 1010 and the next column at 1025, 25 slots go:
    // the second start becomes 1000 (1010 - 25 would fall inside an earlier column) and the next
    // one 1025 - 25 = 1000.
    for (int c = sheet::kHintColumn; c < sheet::kDirectoryEntries; ++c) {
        const int32_t at = sheet::Ordinal(sheet::ColumnStart(c));
        const CellPosition p =
            sheet::PositionOf(c == sheet::kHintColumn ? first_scratch : at - removed);
        state.directory.pages[c] = p.page;
        state.directory.offsets[c] = p.offset;
    }
    {
        Stream s(out);
        s.Bytes(&state, sizeof state);
        for (int n = 1; n <= sheet::kSettingsStrings; ++n) {
            const std::string& text = sheet::SettingsString(n);
            // A longer string is cut rather than refused, as this function has no status to
            // return.
            const size_t length = std::min<size_t>(text.size(), UINT16_MAX);
            s.Word(static_cast<uint16_t>(length));
            s.Bytes(text.data(), length);
        }
        s.Finish();
    }
    {
        Stream s(out);
        for (int c = 0; c <= sheet::kLastColumn; ++c) {
            // A slot's position is not written but follows from the order, so the columns skipped
            // here must be exactly those taken out of the directory above.
            if (InScratchColumns(c)) continue;
            for (int32_t i = sheet::Ordinal(sheet::ColumnStart(c));
                 i < sheet::Ordinal(sheet::ColumnStart(c + 1)); ++i) {
                const sheet::CellRecord rec = *sheet::RecordForReading(sheet::PositionOf(i));
                s.Word(SavedFlags(c, rec));
                s.Word(static_cast<uint16_t>(rec.row));
            }
        }
        s.Finish();
    }
    {
        Stream s(out);
        std::string text;
        for (int c = 0; c <= sheet::kLastColumn; ++c) {
            if (!WritesLabel(c)) continue;
            for (int32_t i = sheet::Ordinal(sheet::ColumnStart(c));
                 i < sheet::Ordinal(sheet::ColumnStart(c + 1)); ++i) {
                const CellPosition p = sheet::PositionOf(i);
                const sheet::CellRecord rec = *sheet::RecordForReading(p);
                if (!WritesAsLabel(c, rec)) continue;
                {
                    // Find selects the cell that TextLength and ReadText then work on, so the
                    // three calls belong together in this order.
                    sheet::ReadOnlyLookups read_only;
                    if (!sheet::Find(c, rec.row)) continue;
                    text.resize(static_cast<size_t>(std::max(sheet::TextLength(), 0)));
                    sheet::ReadText(text.data(), static_cast<int>(text.size()));
                }
                // The loader knows only the reduced numbering. With 25 slots removed, ordinal 1030
                // is saved as 1005; slots ahead of the scratch columns keep their place, and those
                // inside them never get here.
                const CellPosition saved = sheet::PositionOf(i >= after_scratch ? i - removed : i);
                s.Word(static_cast<uint16_t>(saved.page));
                s.Word(static_cast<uint16_t>(saved.offset));
                // A five-character label takes 2 + 2 + 2 + 5 = 11 bytes before compression, and a
                // run of the same length 13.
                if (rec.IsRun()) s.Word(rec.head);
                s.Word(static_cast<uint16_t>(text.size()));
                s.Bytes(text.data(), text.size());
            }
        }
        // The two words stand where page and offset would; the negative offset is what ends the
        // loader's reading.
        s.Word(kEndMarker);
        s.Word(kEndMarker);
        s.Finish();
    }
}

void AppendSettingsBlock(std::vector<uint8_t>& out, int16_t application_saving) {
    // A copy is changed, so the running program keeps its own display fields. The struct's bytes
    // are written as they lie in memory, which ties its layout to the file format.
    sheet::SettingsBlock block = sheet::g_settings;
    block.length = sheet::kSettingsBlockBytes;
    block.vga = block.ega = block.direct_write = block.mono = block.hercules = 0;
    block.application_saving = application_saving;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
    out.insert(out.end(), bytes, bytes + sizeof block);
}

void AppendMenuAccess(std::vector<uint8_t>& out, const std::vector<ui::MenuNode>& records) {
    // The walk hands out nodes that can be modified, hence the copy. Without records one default
    // node stands in, so that the walk still has a node to start from.
    std::vector<ui::MenuNode> nodes = records;
    if (nodes.empty()) nodes.push_back(ui::MenuNode{});
    std::vector<uint8_t> states;
    (void)ui::WalkMenuNodes(
        0, [&](uint32_t i) { return i < nodes.size() ? &nodes[i] : nullptr; },
        [&](ui::MenuNode& n) { states.push_back(n.access); });
    if (states.size() > UINT16_MAX) states.resize(UINT16_MAX);
    AppendAccessBytes(out, states);
}

void AppendLoadedMenuAccess(std::vector<uint8_t>& out) {
    std::vector<uint8_t> states;
    (void)ui::WalkMenuAccess([&](ui::MenuNode& n) {
        if (n.type != ui::kMacroItem) states.push_back(n.access);
    });
    if (states.size() > UINT16_MAX) states.resize(UINT16_MAX);
    AppendAccessBytes(out, states);
}

WriteStatus AppendCompiledCode(std::vector<uint8_t>& out) {
    Stream s(out);
    std::vector<uint8_t> code;
    for (const sheet::CellAddress& cell : calc::ChainFormulaCells()) {
        // The file names the cell that holds the code, not the sheet cell the formula belongs to;
        // the row is the same for both.
        const int code_column = cell.column + sheet::kCodeColumnBase;
        if (!calc::ReadStoredCode(code_column, cell.row, code) || code.size() > UINT16_MAX) {
            // The formulas written so far stay in the output, so on this status the caller has to
            // discard it.
            s.Finish();
            return WriteStatus::kBadCode;
        }
        s.Word(static_cast<uint16_t>(code_column));
        s.Word(static_cast<uint16_t>(cell.row));
        s.Word(static_cast<uint16_t>(code.size()));
        s.Bytes(code.data(), code.size());
    }
    s.Word(kEndMarker);
    s.Word(kEndMarker);
    s.Finish();
    return WriteStatus::kOk;
}

// Offsets count from the start of the block, so the length of the program image does not affect
// them. The result is filled in at the very end: after an error, image is as it was.
WriteStatus BuildApplicationImage(const ApplicationContents& c, const WriteOptions& options,
                                  ApplicationImage& image) {
    const bool separate = !options.separate_name.empty();
    if (options.separate_name.size() > kMaxNameRecord) return WriteStatus::kBadName;
    const int16_t saving =
        options.application_saving.value_or(sheet::g_settings.application_saving);

    std::vector<uint8_t> block(kAppFileHeaderBytes, 0);
    AppFileHeader h{};
    h.function_offset = static_cast<uint32_t>(block.size());
    if (WriteStatus s = AppendAddIns(block, c.functions); s != WriteStatus::kOk) return s;
    h.code_offset = static_cast<uint32_t>(block.size());
    if (WriteStatus s = AppendCompiledCode(block); s != WriteStatus::kOk) return s;
    h.title_offset = static_cast<uint32_t>(block.size());
    if (WriteStatus s = AppendTitle(block, c.title); s != WriteStatus::kOk) return s;
    h.state_offset = static_cast<uint32_t>(block.size());
    AppendWorksheetSections(block);

    // Settings, menu section and menu access: in the block, or in the separate file.
    std::vector<uint8_t> resources;
    // Offsets in the separate file count from its own start, so the settings there begin at 12,
    // behind the three reserved fields.
    if (separate) resources.resize(kSeparateHeaderBytes, 0);
    const uint32_t settings_offset = static_cast<uint32_t>((separate ? resources : block).size());
    AppendSettingsBlock(separate ? resources : block, saving);
    const uint32_t menu_offset = static_cast<uint32_t>((separate ? resources : block).size());
    if (WriteStatus s = MenuStatus(ui::EncodeMenuSection(c.menu, separate ? resources : block));
        s != WriteStatus::kOk)
        return s;
    const uint32_t access_offset = static_cast<uint32_t>((separate ? resources : block).size());
    AppendMenuAccess(separate ? resources : block, c.menu.nodes);

    if (separate) {
        // A zero settings offset is how the loader recognises the separate form; the menu offset
        // then leads to the name record appended here.
        h.settings_offset = 0;
        h.menu_offset = static_cast<uint32_t>(block.size());
        h.menu_access_offset = 0;
        Put16(block, static_cast<uint32_t>(options.separate_name.size()));
        block.insert(block.end(), options.separate_name.begin(), options.separate_name.end());
        Set32(resources, 0, settings_offset);
        Set32(resources, 4, menu_offset);
        Set32(resources, 8, access_offset);
        resources.insert(resources.end(), kSeparateEndBytes, kSeparateFileEnd);
    } else {
        h.settings_offset = settings_offset;
        h.menu_offset = menu_offset;
        h.menu_access_offset = access_offset;
    }
    if (block.size() >= UINT32_MAX - 8 || options.program_image.size() + block.size() >= INT32_MAX)
        return WriteStatus::kTooLarge;
    std::memcpy(block.data(), &h, sizeof h);

    image.main = options.program_image;
    image.main.insert(image.main.end(), block.begin(), block.end());
    // For a block of 5000 bytes the trailer says 5001, and the block starts 5008 bytes before the
    // end of the file.
    Put32(image.main, static_cast<uint32_t>(block.size()) + 1);
    Put32(image.main, kTrailerSignature);
    // Still empty in the combined form, which tells WriteApplicationFiles to write one file only.
    image.separate = std::move(resources);
    return WriteStatus::kOk;
}

WriteStatus WriteApplicationFiles(const ApplicationImage& image, std::string_view path,
                                  std::string_view separate_path, pc::DosError& error) {
    // The handle is closed even after a failed write, and the earliest error is the one kept. DOS
    // reports a full disk as a short count without an error, so that case is turned into one here.
    const auto write = [&error](std::string_view name, const std::vector<uint8_t>& bytes) {
        pc::DosHandle h = -1;
        error = pc::DosCreate(name, 0, h);
        if (error != pc::DosError::None) return false;
        uint32_t done = 0;
        error = pc::DosWrite(h, bytes.data(), static_cast<uint32_t>(bytes.size()), done);
        const pc::DosError closed = pc::DosClose(h);
        if (error == pc::DosError::None && done != bytes.size())
            error = pc::DosError::HandleDiskFull;
        if (error == pc::DosError::None) error = closed;
        return error == pc::DosError::None;
    };
    error = pc::DosError::None;
    // The main file goes first; if the separate one then fails, the main file is already on disk.
    if (!write(path, image.main)) return WriteStatus::kWriteError;
    if (!image.separate.empty() && !write(separate_path, image.separate))
        return WriteStatus::kWriteError;
    return WriteStatus::kOk;
}

}  // namespace files
