/*
 * Keeps numbered texts in one DOS memory block and answers lookups by number. AllocateMessageTable
 * has to come before LoadMessageTable, which fills the index and the resident texts from a file
 * and notes where the string pool begins. FetchMessage needs that position to read a pooled text,
 * which it then keeps in a cache slot. MessageText picks the file handle for it, and both core's
 * lookup and the string stack functions go through MessageText.
 */
#include "ui/message_table.h"

#include <algorithm>
#include <cstring>

#include "core/messages.h"
#include "core/notices.h"
#include "sheet/value_stack.h"

namespace ui {

MessageTable g_message_table;
MessageFile g_message_file;

namespace {

constexpr uint32_t kReadPiece = 512;  // the index is read in pieces of this size

// Null while no table is allocated. Index and TextArea don't test for that, so their callers must.
uint8_t* Block() {
    return g_message_table.block != 0 ? pc::SegmentPointer(g_message_table.block) : nullptr;
}

MessageIndexEntry* Index() {
    return reinterpret_cast<MessageIndexEntry*>(Block());
}

uint32_t IndexBytes() {
    return static_cast<uint32_t>(g_message_table.entry_count) * sizeof(MessageIndexEntry);
}

// The start moves with entry_count: 10 entries of 6 bytes put the text area 60 bytes into the
// block.
char* TextArea() {
    return reinterpret_cast<char*>(Block() + IndexBytes());
}

// Reads up to `count` bytes; stops early at the end of the file or on an error.
void ReadAvailable(pc::DosHandle h, uint8_t* to, uint32_t count) {
    while (count > 0) {
        const uint32_t piece = std::min(count, kReadPiece);
        uint32_t done = 0;
        // Reading 0 bytes without an error means the end of the file; without this test the loop
        // would never finish.
        if (pc::DosRead(h, to, piece, done) != pc::DosError::None || done == 0) return;
        to += done;
        count -= done;
    }
}

// The cache slot a fetched text goes to: the first unused, else the least used (the first
// of equals).
int ChooseCacheSlot() {
    const int16_t* uses = g_message_table.uses;
    int best = 0;
    for (int j = 0; j < kCacheSlots; ++j) {
        // A count of 0 marks an unused slot, because FetchMessage sets the count to 1 as it fills
        // one.
        if (uses[j] == 0) return j;
        if (uses[j] < uses[best]) best = j;
    }
    return best;
}

// With 3 resident messages, cache slot 2 lies at (3 + 2) * 80 = 400.
int CacheSlotOffset(int j) {
    return (g_message_table.resident_count + j) * kMessageSlotBytes;
}

void CopySlot(const char* slot, char out[kMessageSlotBytes]) {
    std::memcpy(out, slot, kMessageSlotBytes);
    // Resident texts come straight from the file, so the terminator is forced here.
    out[kMessageSlotBytes - 1] = '\0';
}

}  // namespace

bool AllocateMessageTable(int resident, int pooled) {
    // The old table goes first, so a false return leaves no table at all.
    FreeMessageTable();
    if (resident < 0 || pooled < 0 || resident + pooled == 0 || resident > kMaxResidentMessages)
        return false;
    // For 2 resident and 3 pooled messages: 5 * 6 + 42 * 80 = 3390 bytes, rounded up to 212
    // paragraphs of 16 bytes.
    const uint32_t bytes = static_cast<uint32_t>(resident + pooled) * sizeof(MessageIndexEntry) +
                           static_cast<uint32_t>(resident + kCacheSlots) * kMessageSlotBytes;
    const uint32_t paragraphs = (bytes + pc::kParagraph - 1) / pc::kParagraph;
    pc::Segment segment = 0;
    uint32_t largest = 0;
    if (pc::DosAllocate(paragraphs, segment, largest) != pc::DosError::None) return false;
    // LoadMessageTable may stop early, and whatever it doesn't reach must read as number 0, not in
    // memory, with empty text.
    std::memset(pc::SegmentPointer(segment), 0, paragraphs * pc::kParagraph);
    g_message_table = MessageTable{};
    g_message_table.resident_count = resident;
    g_message_table.entry_count = resident + pooled;
    g_message_table.block = segment;
    return true;
}

TableLoad LoadMessageTable(pc::DosHandle stream, uint32_t available) {
    MessageTable& t = g_message_table;
    if (t.block == 0 || t.entry_count == 0) return TableLoad::kEmpty;
    // Capping the index at `available` also keeps the subtraction `available - index` below from
    // wrapping.
    const uint32_t index = std::min(IndexBytes(), available);
    ReadAvailable(stream, Block(), index);
    ReadAvailable(
        stream, reinterpret_cast<uint8_t*>(TextArea()),
        std::min(static_cast<uint32_t>(t.resident_count) * kMessageSlotBytes, available - index));
    const uint32_t resident_bytes = static_cast<uint32_t>(t.resident_count) * kMessageSlotBytes;
    for (int i = 0; i < t.entry_count; ++i) {
        const MessageIndexEntry& e = Index()[i];
        if (e.slot == kResidentSlot) {
            // Guarantees that an 80-byte copy stays inside the resident slots: with 3 of them,
            // offsets 0, 80 and 160 pass and 240 fails.
            if (e.offset % kMessageSlotBytes != 0 || e.offset >= resident_bytes)
                return TableLoad::kBadIndex;
        } else if (e.slot != kNotInMemory) {
            return TableLoad::kBadIndex;
        }
    }
    std::fill(std::begin(t.uses), std::end(t.uses), int16_t{0});
    // Both reads leave the file just after the resident texts, where the pool begins; a seek by 0
    // only reports that position.
    uint32_t position = 0;
    if (pc::DosSeek(stream, 0, pc::DosSeekFrom::Current, position) != pc::DosError::None)
        return TableLoad::kSeekError;
    t.pool_position = position;
    return TableLoad::kOk;
}

void FreeMessageTable() {
    if (g_message_table.block != 0) (void)pc::DosFree(g_message_table.block);
    g_message_table = MessageTable{};
}

// A linear search in which the first match wins. The pointer leads into the block and dies with
// FreeMessageTable.
const MessageIndexEntry* FindMessageEntry(int n) {
    if (n == 0 || Block() == nullptr) return nullptr;
    const MessageIndexEntry* index = Index();
    for (int i = 0; i < g_message_table.entry_count; ++i)
        if (index[i].number == n) return &index[i];
    return nullptr;
}

int FetchMessage(int n, pc::DosHandle stream, char out[kMessageSlotBytes]) {
    if (const char* builtin = core::BuiltInText(n)) {
        // strncpy writes no terminator when the text fills all 79 characters, hence the next line.
        std::strncpy(out, builtin, kMessageSlotBytes - 1);
        out[kMessageSlotBytes - 1] = '\0';
        return 1;
    }
    // The entry must be writable because caching its text changes its slot field.
    MessageIndexEntry* e = const_cast<MessageIndexEntry*>(FindMessageEntry(n));
    if (e == nullptr) return 0;
    MessageTable& t = g_message_table;
    if (e->slot == kResidentSlot) {
        CopySlot(TextArea() + e->offset, out);
        return 1;
    }
    if (e->slot != kNotInMemory) {
        // Reverses CacheSlotOffset: 400 / 80 - 3 = 2. The count stops at its maximum, since
        // wrapping to a negative value would make a busy slot look least used.
        const int j = e->slot / kMessageSlotBytes - t.resident_count;
        if (t.uses[j] < kMaxUseCount) ++t.uses[j];
        CopySlot(TextArea() + e->slot, out);
        return 1;
    }
    // From the string pool: a short read means an empty text.
    uint32_t at = 0, done = 0;
    const uint32_t position = t.pool_position + e->offset;
    // DosSeek takes a signed distance, so a larger position is refused before the cast.
    if (position > static_cast<uint32_t>(INT32_MAX) ||
        pc::DosSeek(stream, static_cast<int32_t>(position), pc::DosSeekFrom::Start, at) !=
            pc::DosError::None ||
        pc::DosRead(stream, out, kMessageSlotBytes, done) != pc::DosError::None ||
        done < kMessageSlotBytes) {
        // Nothing is cached after a failure, so the next fetch tries the file again.
        out[0] = '\0';
        return 1;
    }
    out[kMessageSlotBytes - 1] = '\0';
    const int j = ChooseCacheSlot();
    const int16_t slot = static_cast<int16_t>(CacheSlotOffset(j));
    MessageIndexEntry* index = Index();
    // A slot doesn't record its owner, so the whole index is searched for it. If the old entry
    // kept the slot, its number would return the new text.
    for (int i = 0; i < t.entry_count; ++i)
        if (index[i].slot == slot) index[i].slot = kNotInMemory;
    std::memcpy(TextArea() + slot, out, kMessageSlotBytes);
    t.uses[j] = 1;
    e->slot = slot;
    return 1;
}

int MessageText(int n, char out[kMessageSlotBytes]) {
    const MessageFile& f = g_message_file;
    // The program file is opened only when a table exists, the handle is closed and no built-in
    // text answers. Whether the entry is resident or cached isn't known yet, so those fetches open
    // it too.
    if (Block() == nullptr || f.handle >= 0 || f.separate || core::BuiltInText(n) != nullptr)
        return FetchMessage(n, f.handle, out);
    pc::DosHandle h = -1;
    if (pc::DosOpen(f.program_path, pc::DosAccess::Read, pc::DosShare::Compatibility, h) !=
        pc::DosError::None)
        return 0;
    const int found = FetchMessage(n, h, out);
    (void)pc::DosClose(h);
    return found;
}

void InstallMessageTable() {
    // The lookup reads the globals at call time, so it follows a reloaded table without being
    // installed again.
    core::SetMessageSource([](int n, std::string& out) {
        char text[kMessageSlotBytes];
        if (MessageText(n, text) == 0) return false;
        out = text;
        return true;
    });
}

void UninstallMessageTable() {
    core::SetMessageSource({});
}

bool PushMessage(int n) {
    if (sheet::PushEmptyString() != sheet::StackStatus::kOk) return false;
    return AppendMessage(n);
}

bool AppendMessage(int n) {
    if (!sheet::TopIs(sheet::ValueType::kString)) return false;
    char text[kMessageSlotBytes];
    // An unknown number counts as success; false means the top is no string or the append failed.
    if (MessageText(n, text) == 0) return true;
    return sheet::AppendText(text) == sheet::StackStatus::kOk;
}

bool AppendErrorMessage(int k) {
    return AppendMessage(core::kMessageStoreErrorBase + k);
}

void ShowMessage(int n) {
    // PushMessage can fail with nothing pushed or with an empty string left behind; returning to a
    // recorded depth covers both.
    const int level = sheet::StackDepth();
    if (!PushMessage(n)) {
        sheet::PopTo(level);
        return;
    }
    // Copied before the pop, so ShowText runs with the stack already back at its former depth.
    const std::string text(sheet::TopText());
    sheet::PopTo(level);
    core::ShowText(text);
}

}  // namespace ui
