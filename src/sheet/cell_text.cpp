// The cell store's texts: text pages of 16-byte slots in a ring, the texts of records (inline,
// chained in slots, or contiguous in the code area), and storing texts into cells.
//
//   text page, slot 0: bytes 0-1 free count, 2-3 next page (0: back to the first page),
//   4-5 slot count, 10-11 first free slot; a free slot links to the next free one in its
//   bytes 10-11, as the slots of a chained text link to each other.
#include <algorithm>
#include <string>

#include "sheet/cell_store.h"
#include "sheet/cell_store_detail.h"
#include "sheet/value_stack.h"

namespace sheet {
namespace detail {

// Only slot 0 is cleared; the other slots get their link bytes and keep whatever data they had.
// With 3 slots the links run 16, 32, 48 and slot 3 holds 0, which ends the free list. The
// next-page field stays 0 until LinkTextPage sets it.
void InitTextPage(int page, int slots) {
    uint8_t* p = vm::PageForWriting(page);
    std::memset(p, 0, kSlotBytes);
    Put16(p, kFreeCount, static_cast<uint16_t>(slots));
    Put16(p, kSlotCount, static_cast<uint16_t>(slots));
    Put16(p, kFirstFree, slots ? kSlotBytes : 0);
    for (int i = 1; i <= slots; ++i)
        Put16(p, i * kSlotBytes + kLinkOffset, i < slots ? (i + 1) * kSlotBytes : 0);
}

// The last page stores 0 and not the first page's number, so a 0 link has to be translated here
// before it is used as a page.
int NextTextPage(int page) {
    const int next = Get16(vm::PageForReading(page), kNextPage);
    return next ? next : g_cell_store.first_text_page;
}

namespace {

// Puts a new text page into the ring after the rover.
void LinkTextPage(int page) {
    // The rover's old link is read before it is overwritten. If the rover was the last page, its 0
    // passes to the new page, which becomes the last one in turn.
    const uint16_t after = Get16(vm::PageForReading(g_cell_store.text_rover), kNextPage);
    Put16(vm::PageForWriting(page), kNextPage, after);
    Put16(vm::PageForWriting(g_cell_store.text_rover), kNextPage, static_cast<uint16_t>(page));
}

}  // namespace

// Takes k slots from one text page; false when k cannot fit any page.
bool AllocateSlots(int k, int& page, int& first) {
    if (k < 1 || k > kTextPageSlots) return false;
    int p = g_cell_store.text_rover;
    int found = -1;
    // First fit, starting at the rover and going round the ring once. The guard bounds the loop
    // should the links not lead back to the rover.
    for (int guard = 0; guard < vm::kPageCount; ++guard) {
        // The free count alone decides, because a chain may use free slots anywhere in the page;
        // they need not be adjacent.
        if (Get16(vm::PageForReading(p), kFreeCount) >= k) {
            found = p;
            break;
        }
        p = NextTextPage(p);
        if (p == g_cell_store.text_rover) break;
    }
    if (found < 0) {
        // The leftover conventional block, once, as a text page of reduced size; then full
        // pages.
        const int leftover = vm::Leftover().page < 0 ? vm::TakeLeftoverPage() : -1;
        if (leftover >= 0) {
            // One slot is taken off for the page header: 1024 bytes would give 1024 / 16 - 1 = 63
            // slots, before the cap of a full page.
            const int slots =
                std::min<int>(vm::PageSize(leftover) / kSlotBytes - 1, kTextPageSlots);
            InitTextPage(leftover, std::max(slots, 0));
            LinkTextPage(leftover);
            // A leftover page too small for k still stays in the ring, where shorter texts can use
            // it later; this request goes on to a full page.
            if (slots >= k) found = leftover;
        }
    }
    if (found < 0) {
        // A fresh page has kTextPageSlots free slots, and the check at the top has limited k to
        // that, so it can hold the request.
        found = vm::AllocateHighPage();
        InitTextPage(found, kTextPageSlots);
        LinkTextPage(found);
    }
    uint8_t* w = vm::PageForWriting(found);
    // The chain is cut from the front of the free list. On a fresh page with k = 3, first is 16,
    // last is 48 and the new head is 64. The last slot's link is not cleared, so whoever follows
    // the chain must count slots and not look for a 0.
    first = Get16(w, kFirstFree);
    int last = first;
    for (int i = 1; i < k; ++i) last = Get16(w, last + kLinkOffset);
    Put16(w, kFirstFree, Get16(w, last + kLinkOffset));
    Put16(w, kFreeCount, static_cast<uint16_t>(Get16(w, kFreeCount) - k));
    page = found;
    // The next search starts at the page that just had room.
    g_cell_store.text_rover = found;
    return true;
}

// Puts the whole chain back at the head of the free list. If the chain is 16, 48 and the head is
// 80, slot 48 gets the link 80 and the head becomes 16. k must be the number of slots allocated:
// the last slot's link bytes may hold text, so they are overwritten and not followed.
void ReleaseSlots(int page, int first, int k) {
    if (k < 1 || page <= 0 || page > vm::kLastPage) return;
    uint8_t* w = vm::PageForWriting(page);
    int last = first;
    for (int i = 1; i < k; ++i) last = Get16(w, last + kLinkOffset);
    Put16(w, last + kLinkOffset, Get16(w, kFirstFree));
    Put16(w, kFirstFree, static_cast<uint16_t>(first));
    Put16(w, kFreeCount, static_cast<uint16_t>(Get16(w, kFreeCount) + k));
}

// Releases what the record's descriptor owns (code-area space is abandoned).
void ReleaseText(int column, const CellRecord& rec) {
    if (!HasDescriptor(column, rec) || InCodeArea(column, rec.row, rec.flags)) return;
    // A short text lies in the record itself and owns no slots. The slot count is not stored but
    // worked out from rec.length, so the length must still be the one the chain was built with.
    if (rec.length > kInlineText)
        ReleaseSlots(rec.chain_page, rec.chain_offset, SlotsForLength(rec.length));
}

// Copies at most `capacity` bytes of the record's text; returns its full length.
int ReadTextOf(int column, const CellRecord& rec, char* out, int capacity) {
    const bool run = rec.IsRun();
    const int total = TextBytesOf(rec);
    if (total <= 0) return 0;
    const int want = std::min(total, std::max(capacity, 0));
    // With a capacity of 0 the call only asks for the length, and `out` is not touched.
    if (want == 0) return total;
    if (InCodeArea(column, rec.row, rec.flags)) {
        // A text that would reach past the filled part of its page counts as empty.
        if (rec.chain_offset + total > kPageFill) return 0;
        std::memcpy(out, vm::PageForReading(rec.chain_page) + rec.chain_offset, want);
        return total;
    }
    // The test uses rec.length, which includes a run's 2 count bytes. Inline text starts at byte
    // 6, or at byte 8 in a run, where the count comes first.
    if (rec.length <= kInlineText) {
        std::memcpy(out, rec.Bytes() + 6 + (run ? 2 : 0), want);
        return total;
    }
    int done = 0;
    // A plain chained text keeps its first 2 bytes in the record. A run has its count there, so
    // its whole text is in the slots.
    if (!run) {
        done = std::min(2, want);
        std::memcpy(out, rec.Bytes() + 6, done);
    }
    const uint8_t* page = vm::PageForReading(rec.chain_page);
    const int k = SlotsForLength(rec.length);
    int slot = rec.chain_offset;
    for (int i = 0; i < k && done < want; ++i) {
        if (slot < kSlotBytes || slot > kLastRecordOffset) break;  // a broken chain ends the text
        // Every slot but the last gives up room for its link; the last one is filled to all 16
        // bytes. The link fetched after the last slot may therefore be text, but the loop ends
        // before using it.
        const int n = std::min(i < k - 1 ? kSlotData : kSlotBytes, want - done);
        std::memcpy(out + done, page + slot, n);
        done += n;
        slot = Get16(page, slot + kLinkOffset);
    }
    return total;
}

// The string is sized and zeroed first, so bytes that ReadTextOf does not deliver stay '\0'.
std::string TextOf(int column, const CellRecord& rec) {
    std::string s(std::max(TextBytesOf(rec), 0), '\0');
    ReadTextOf(column, rec, s.data(), static_cast<int>(s.size()));
    return s;
}

// Writes the record at `ordinal` anew: flags (the run bit follows the span), row and text,
// releasing the storage of the record that was there.
StoreStatus WriteTextRecord(int32_t ordinal, int column, uint16_t flags, int16_t row, int span,
                            std::string_view text) {
    // Only a compact label can be a run. Its run bit is set or cleared from `span`, so callers can
    // pass on the flags of the old record; for other kinds the span has no effect.
    const bool label = (flags & CellFlags::kKindMask) == CellFlags::kCompactLabel;
    const bool run = label && span > 1;
    if (label) flags = run ? (flags | LabelBits::kRun) : (flags & ~LabelBits::kRun);
    const int t = static_cast<int>(text.size());
    // A run's length covers its count as well: 5 characters over 4 rows are stored with length 7.
    const int length = t + (run ? 2 : 0);
    const bool code = InCodeArea(column, row, flags);
    // Checked before the old record is touched, so a text refused here leaves the cell as it was.
    if (t > kMaxTextLength || (code && t > kPageFill)) return StoreStatus::kTooLong;

    // The old storage is given up before the new text is copied, so `text` must not be a view into
    // this record's own slots.
    const CellRecord old = ReadRecord(ordinal);
    CellPosition reuse{-1, -1};
    if (HasDescriptor(column, old)) {
        if (InCodeArea(column, old.row, old.flags)) {
            // Code space is reused only if the new text is no longer than the old: 30 bytes go in
            // place of 40, while 50 bytes get new space. After that the record counts 30 bytes, so
            // a later text of 40 moves as well.
            if (code && old.length > 0 && t <= TextBytesOf(old))
                reuse = {static_cast<int16_t>(old.chain_page),
                         static_cast<int16_t>(old.chain_offset)};
        } else {
            ReleaseText(column, old);
        }
    }

    // Starts from zeros, so inline bytes past the text and fields that the chosen layout does not
    // set are 0.
    CellRecord rec{};
    rec.flags = flags;
    rec.row = row;
    rec.length = static_cast<uint16_t>(length);
    if (run) rec.head = static_cast<uint16_t>(span);
    if (code) {
        if (t > 0) {
            // AllocateCodeSpace refuses only lengths outside 0 to kPageFill, and those have been
            // ruled out above.
            const CellPosition at = reuse.page >= 0 ? reuse : AllocateCodeSpace(t);
            std::memcpy(vm::PageForWriting(at.page) + at.offset, text.data(), t);
            rec.chain_offset = static_cast<uint16_t>(at.offset);
            rec.chain_page = static_cast<uint16_t>(at.page);
        }
    } else if (length <= kInlineText) {
        std::memcpy(rec.Bytes() + 6 + (run ? 2 : 0), text.data(), t);
    } else {
        // One formula serves both layouts, because the slots hold length - 2 bytes either way. A
        // plain text of 20 leaves 18 after the 2 in the record; a run of 20 characters has length
        // 22 and puts all 20 in slots.
        const int k = SlotsForLength(length);
        int page = 0, first = 0;
        if (!AllocateSlots(k, page, first)) return StoreStatus::kTooLong;
        size_t done = 0;
        if (!run) {
            std::memcpy(rec.Bytes() + 6, text.data(), 2);
            done = 2;
        }
        uint8_t* w = vm::PageForWriting(page);
        int slot = first;
        for (int i = 0; i < k; ++i) {
            // Stopping at kSlotData leaves the link from the free list intact, and that link is
            // what chains this text. Only the last slot is written over its link.
            const size_t n =
                std::min<size_t>(i < k - 1 ? kSlotData : kSlotBytes, text.size() - done);
            std::memcpy(w + slot, text.data() + done, n);
            done += n;
            if (i < k - 1) slot = Get16(w, slot + kLinkOffset);
        }
        rec.chain_offset = static_cast<uint16_t>(first);
        rec.chain_page = static_cast<uint16_t>(page);
    }
    // The record is written last, when the text it points to is in place.
    WriteRecord(ordinal, rec);
    return StoreStatus::kOk;
}

// Stores a text the record already held in another layout (a span change): it fitted
// before and a run adds only its 2-byte count, which kMaxTextLength leaves room for.
void Rewrite(int32_t ordinal, int column, uint16_t flags, int16_t row, int span,
             std::string_view text) {
    const StoreStatus st = WriteTextRecord(ordinal, column, flags, row, span, text);
    (void)st;
}

}  // namespace detail

using namespace detail;

void ReleaseCursorText() {
    if (!CursorFound()) return;
    const CellRecord rec = *RecordForReading(CursorPosition());
    if (!HasDescriptor(g_cursor.column, rec)) return;
    ReleaseText(g_cursor.column, rec);
    CellRecord* w = CursorRecordForWriting();
    // The record must stop pointing at slots that are now free, or the next write to it would
    // release them a second time. Inline and code-area texts own no slots and are left alone.
    if (!InCodeArea(g_cursor.column, rec.row, rec.flags) && rec.length > kInlineText) {
        w->length = 0;
        w->head = w->chain_offset = w->chain_page = 0;
    }
}

StoreStatus StoreText(Prefix prefix) {
    if (!TopIs(ValueType::kString)) return StoreStatus::kNotString;
    if (!CursorFound()) return StoreStatus::kNoCell;
    // Comes before the record is read, since the write below replaces the record with one of span
    // 1.
    IsolateCursorRow();
    std::string_view text = TopText();
    int alignment = -1;
    if (prefix == Prefix::kInterpret && !text.empty()) {
        alignment = AlignmentOfPrefix(text.front());
        if (alignment >= 0) text.remove_prefix(1);
    }
    const CellRecord rec = *RecordForReading(CursorPosition());
    const int column = g_cursor.column;
    uint16_t flags;
    if (rec.IsCompactLabel()) {
        // A compact label carries its alignment in its own flags, so only those bits change.
        flags = rec.flags & ~CellFlags::kStateMask;
        if (alignment >= 0) flags = static_cast<uint16_t>((flags & ~Alignment::kMask) | alignment);
    } else {
        uint16_t index = rec.flags & CellFlags::kAttributeMask;
        if (alignment >= 0) {
            // Other cells refer to their alignment through an attribute index. The change is made
            // on a copy of the triple, which is then looked up or added, so cells sharing the old
            // index keep their look.
            AttributeTriple t = AttributesAt(index);
            t.word1 = static_cast<uint16_t>((t.word1 & ~Alignment::kMask) | alignment);
            const int i = FindOrAddAttributes(t);
            if (i < 0) return StoreStatus::kAttributes;
            index = static_cast<uint16_t>(i);
        }
        flags =
            static_cast<uint16_t>((rec.flags & ~(CellFlags::kAttributeMask | CellFlags::kKindMask |
                                                 CellFlags::kStateMask)) |
                                  CellFlags::kText | index);
    }
    const StoreStatus st =
        WriteTextRecord(Ordinal(CursorPosition()), column, flags, rec.row, 1, text);
    // `text` views the string on the stack, so it is popped only after being copied. On failure it
    // stays there, and the caller has to drop it.
    if (st != StoreStatus::kOk) return st;
    Pop();
    RefreshCursor();
    return StoreStatus::kOk;
}

StoreStatus StoreCode(std::string_view code) {
    if (!CursorFound()) return StoreStatus::kNoCell;
    const CellRecord rec = *RecordForReading(CursorPosition());
    if (!IsCodeCell(g_cursor.column, rec.row)) return StoreStatus::kNoCell;
    const StoreStatus st =
        WriteTextRecord(Ordinal(CursorPosition()), g_cursor.column, rec.flags, rec.row, 1, code);
    if (st == StoreStatus::kOk) RefreshCursor();
    return st;
}

StoreStatus StoreCompactLabel(int column, int row, uint8_t label_byte) {
    if (!TopIs(ValueType::kString)) return StoreStatus::kNotString;
    if (!ValidColumn(column) || row < 1 || row > kRowLimit) return StoreStatus::kNoCell;
    std::string text(TopText());
    // The caller's run bit is ignored; WriteTextRecord sets it from the span.
    label_byte &= static_cast<uint8_t>(~LabelBits::kRun);
    if (!text.empty()) {
        const int alignment = AlignmentOfPrefix(text.front());
        if (alignment >= 0) {
            text.erase(0, 1);
            label_byte = static_cast<uint8_t>((label_byte & ~Alignment::kMask) | alignment);
        }
    }
    if (Find(column, row)) {
        const CellRecord rec = *RecordForReading(CursorPosition());
        if (rec.IsRun() && rec.Span() > 1) {
            const uint16_t wanted = static_cast<uint16_t>(
                (rec.flags & (CellFlags::kProtected | CellFlags::kTransient)) |
                CellFlags::kCompactLabel | label_byte);
            // If the run already has this text and these flags, there is nothing to store.
            // Otherwise the row is split off, so that the run's other rows keep their text.
            if ((rec.flags & ~LabelBits::kRun) == wanted && TextOf(column, rec) == text) {
                Pop();
                return StoreStatus::kOk;
            }
            SplitRuns(column, row, row);
        }
    } else {
        EnsureCells({static_cast<int16_t>(column), static_cast<int16_t>(row),
                     static_cast<int16_t>(column), static_cast<int16_t>(row)},
                    static_cast<uint16_t>(CellFlags::kCompactLabel | label_byte));
    }
    // Looked up again, because splitting or creating cells can change where the record is.
    Find(column, row);
    const CellRecord rec = *RecordForReading(CursorPosition());
    // Only the protected and transient bits survive from the old record; kind and label bits are
    // new.
    const uint16_t flags =
        static_cast<uint16_t>((rec.flags & (CellFlags::kProtected | CellFlags::kTransient)) |
                              CellFlags::kCompactLabel | label_byte);
    const StoreStatus st = WriteTextRecord(Ordinal(CursorPosition()), column, flags,
                                           static_cast<int16_t>(row), 1, text);
    if (st != StoreStatus::kOk) return st;
    Pop();
    // Labels in the code area are not merged. Merging can move the record, hence the second Find,
    // which leaves the cursor on the stored row.
    if (!(label_byte & LabelBits::kCodeArea)) MergeWithNeighbours(column, row);
    Find(column, row);
    return StoreStatus::kOk;
}

StoreStatus StoreLabelAt(CellPosition p, std::string_view text, int repeat_count) {
    const int column = ColumnOfPosition(p);
    if (column < 0) return StoreStatus::kNoCell;
    const CellRecord rec = *RecordForReading(p);
    if (!rec.IsCompactLabel()) return StoreStatus::kNoCell;
    // The count matters only for a record that is already a run. A count of 1 or less makes it a
    // single cell, as a span of 1 clears the run bit.
    const int span = rec.IsRun() ? std::max(repeat_count, 1) : 1;
    return WriteTextRecord(Ordinal(p), column, rec.flags, rec.row, span, text);
}

CellPosition AllocateCodeSpace(int length) {
    if (length < 0 || length > kPageFill) return {-1, -1};
    // Space is handed out in rising order and a text is not split over two pages. With 10 bytes
    // left, a request for 10 still fits; one for 11 opens a new page and gives up the rest of the
    // old one.
    if (g_cell_store.code_fill + length > kPageFill) {
        g_cell_store.code_page = vm::AllocateHighPage();
        g_cell_store.code_fill = 0;
    }
    const CellPosition at{static_cast<int16_t>(g_cell_store.code_page),
                          static_cast<int16_t>(g_cell_store.code_fill)};
    g_cell_store.code_fill += length;
    return at;
}

// Goes round the ring once from the first page, with the same guard as AllocateSlots.
int FreeTextSlots() {
    int total = 0, page = g_cell_store.first_text_page;
    for (int guard = 0; guard < vm::kPageCount; ++guard) {
        total += Get16(vm::PageForReading(page), kFreeCount);
        page = NextTextPage(page);
        if (page == g_cell_store.first_text_page) break;
    }
    return total;
}

// The page is counted before the end test, so a ring of one page gives 1.
int TextPageCount() {
    int count = 0, page = g_cell_store.first_text_page;
    for (int guard = 0; guard < vm::kPageCount; ++guard) {
        ++count;
        page = NextTextPage(page);
        if (page == g_cell_store.first_text_page) break;
    }
    return count;
}

}  // namespace sheet
