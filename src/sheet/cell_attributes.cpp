// The attribute table: the triples (flags, display format, options) that cells name by
// index, shared by equal triples, compacted when it is full.
#include <algorithm>

#include "sheet/cell_store.h"
#include "sheet/cell_store_detail.h"
#include "sheet/worksheet_state.h"
#include "vm/virtual_store.h"

namespace sheet {
namespace detail {

// Converts a compact label byte to the triple the cell would have as an indexed cell.
AttributeTriple LabelTriple(uint8_t byte) {
    // The alignment bits keep their place; the input and open bits move to their positions in an
    // indexed cell's first word. A label byte has no format or options, so those are the defaults.
    uint16_t word1 = byte & Alignment::kMask;
    if (byte & LabelBits::kInput) word1 |= 0x0100;
    if (byte & LabelBits::kOpen) word1 |= 0x2200;
    return {word1, kDefaultAttributes.word2, kDefaultAttributes.word3};
}

}  // namespace detail

using namespace detail;

AttributeTriple AttributesAt(int index) {
    const AttributeTable& t = g_state.attributes;
    if (index < 0 || index >= kAttributeEntries) return {};
    return {t.word1[index], t.word2[index], t.word3[index]};
}

// Returns the index of an equal triple or appends a new one; -1 after reporting an overflow. An
// empty table has highest at -1, so the first triple gets index 0. A full table is compacted here,
// which renumbers the cells: an index read before this call may be stale after it.
int FindOrAddAttributes(const AttributeTriple& triple) {
    AttributeTable& t = g_state.attributes;
    for (int i = 0; i <= t.highest; ++i)
        if (t.word1[i] == triple.word1 && t.word2[i] == triple.word2 && t.word3[i] == triple.word3)
            return i;
    if (t.highest >= kAttributeEntries - 1 && !CompactAttributes()) {
        vm::StoreError(kAttributeOverflow);
        return -1;
    }
    const int i = ++t.highest;
    t.word1[i] = triple.word1;
    t.word2[i] = triple.word2;
    t.word3[i] = triple.word3;
    return i;
}

bool CompactAttributes() {
    AttributeTable& t = g_state.attributes;
    bool used[kAttributeEntries] = {};
    const int32_t first = StartOrdinal(1), end = StartOrdinal(kLastSheetColumn + 1);
    auto for_each_indexed = [&](auto&& visit) {
        for (int32_t at = first; at < end;) {
            const CellPosition p = PositionOf(at);
            uint8_t* page = vm::PageForWriting(p.page);
            const int32_t n = std::min<int32_t>(end - at, kRecordsPerPage - at % kRecordsPerPage);
            for (int32_t i = 0; i < n; ++i) {
                auto* rec = reinterpret_cast<CellRecord*>(page + p.offset + i * kRecordBytes);
                // Compact labels hold a label byte where other records hold an index, so reading
                // or renumbering it would corrupt them.
                if (!rec->IsCompactLabel()) visit(*rec);
            }
            at += n;
        }
    };
    for_each_indexed([&](CellRecord& rec) { used[rec.flags & CellFlags::kAttributeMask] = true; });
    uint8_t renumbered[kAttributeEntries] = {};
    int next = 0;
    // Closes the gaps in place. next never passes i, so no entry is overwritten before it is
    // copied: with 0, 2 and 5 in use, they become 0, 1 and 2, and highest becomes 2.
    for (int i = 0; i <= t.highest && i < kAttributeEntries; ++i) {
        if (!used[i]) continue;
        renumbered[i] = static_cast<uint8_t>(next);
        t.word1[next] = t.word1[i];
        t.word2[next] = t.word2[i];
        t.word3[next] = t.word3[i];
        ++next;
    }
    t.highest = static_cast<int16_t>(next - 1);
    // A second walk, because the new numbers are known only once the first has seen all the
    // records.
    for_each_indexed([&](CellRecord& rec) {
        rec.flags = static_cast<uint16_t>((rec.flags & ~CellFlags::kAttributeMask) |
                                          renumbered[rec.flags & CellFlags::kAttributeMask]);
    });
    // The cursor keeps its own copy of the flags, which still has the old index.
    if (g_cursor.record) g_cursor.flags = RecordForReading(CursorPosition())->flags;
    // False when every entry is still in use, so the caller has no room to add one.
    return t.highest < kAttributeEntries - 1;
}

}  // namespace sheet
