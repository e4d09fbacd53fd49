// The message table: numbered messages of the application, resident in memory or read from
// the string pool of the application file on demand and kept in a cache of 40 slots.
//
//   block:  | index: (R + P) entries of 6 bytes | R resident slots | 40 cache slots |
//                                                 ^ text area: 80 bytes a slot
//
// An index entry's slot field says where its text is: -1 resident (the offset field is its
// slot's byte offset in the text area), 0 not in memory (the offset field is its text's
// byte offset in the string pool), anything else the byte offset of its cache slot in the
// text area (at least R * 80). The nineteen built-in texts (core/messages.h) always answer
// for their numbers; entries numbered 0 are never found.
//
// Fetching a pooled message costs one seek and one 80-byte read the first time; the slot
// it then fills starts with a use count of 1 and counts every later fetch (up to 32,767). A
// new text takes the first unused slot, else the least used one (the first on ties), whose
// former entry goes back to "not in memory".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/dos_file.h"
#include "pc/dos_memory.h"

namespace ui {

constexpr int kMessageSlotBytes = 80;  // texts are at most 79 characters and a NUL
constexpr int kCacheSlots = 40;
constexpr int16_t kMaxUseCount = 32767;
constexpr int16_t kResidentSlot = -1;
constexpr int16_t kNotInMemory = 0;
// Cache slot offsets are signed 16-bit, so the resident slots and the cache end below 32768.
constexpr int kMaxResidentMessages = 32767 / kMessageSlotBytes - kCacheSlots;

struct MessageIndexEntry {
    int16_t number;   // 0: not reachable by number
    int16_t slot;     // kResidentSlot, kNotInMemory, or a cache slot's offset
    uint16_t offset;  // resident: slot offset in the text area; else text offset in the pool
};
static_assert(sizeof(MessageIndexEntry) == 6);
static_assert(offsetof(MessageIndexEntry, slot) == 2);
static_assert(offsetof(MessageIndexEntry, offset) == 4);

struct MessageTable {
    int resident_count = 0;  // R
    int entry_count = 0;     // R + P
    pc::Segment block = 0;   // 0: no table
    int16_t uses[kCacheSlots] = {};
    uint32_t pool_position = 0;  // file position of the string pool
};
extern MessageTable g_message_table;

// Where message texts are read from. Start-up keeps it current: the separate application
// file when the application lives in one; otherwise the program file, whose handle is -1
// while it is closed (it is then opened by name for each fetch and closed again).
struct MessageFile {
    bool separate = false;
    pc::DosHandle handle = -1;
    std::string program_path;
};
extern MessageFile g_message_file;

// Sets the counts and allocates the block (its bytes zero). False when R + P is 0, R is more
// than kMaxResidentMessages, or memory is short.
bool AllocateMessageTable(int resident, int pooled);

// Why a table did not load.
enum class TableLoad : uint8_t {
    kOk,
    kEmpty,     // R + P is 0
    kBadIndex,  // a resident entry whose slot is not a resident slot, or a slot field that
                // is neither -1 nor 0
    kSeekError,
};

// With the file standing right after the menu section's compressed stream: reads the index
// and the resident texts, stopping early at the end of the file or after `available` bytes
// (what is missing stays zero), clears the use counters and records the pool position.
// Every entry is checked: a resident entry must name one of the R slots, a pooled one must
// not be in memory.
TableLoad LoadMessageTable(pc::DosHandle stream, uint32_t available);

// Frees the block and sets the counts to 0.
void FreeMessageTable();

// The text of message n, at most 79 characters, into `out` (80 bytes): 1 when the number
// was found (possibly with an empty text), 0 when not (out unchanged). Pooled texts are
// read from `stream`.
int FetchMessage(int n, pc::DosHandle stream, char out[kMessageSlotBytes]);

// FetchMessage through the file of g_message_file, opening the program file for the fetch
// when it is closed (0 when it cannot be opened).
int MessageText(int n, char out[kMessageSlotBytes]);

// Makes MessageText the answer of core's message lookup (core/messages.h); Uninstall puts
// the built-in texts alone back.
void InstallMessageTable();
void UninstallMessageTable();

// The index entry of message n (tests and listings), or null.
const MessageIndexEntry* FindMessageEntry(int n);

// --- Messages on the string stack ---------------------------------------------------------

// A new string holding message n (empty when n has no text). False when the stack is full.
bool PushMessage(int n);
// Appends message n to the top string; nothing for an unknown number.
bool AppendMessage(int n);
// Appends message 349 + k: the store's, the files' and the file commands' error k.
bool AppendErrorMessage(int k);
// Pushes message n and shows it with the acknowledgement display; the string is popped again.
void ShowMessage(int n);

}  // namespace ui
