// The virtual store: pages of 16 KB named by number, kept in conventional memory, in
// expanded memory or in a swap file.
//
// Page numbers. Low pages (cell pages) are numbered upwards from 0 and must be consecutive;
// high pages (text, code and side storage) downwards from 2560, recycled numbers first.
// The numbers in [next_low, next_high] are free; when next_high < next_low none is left.
//
// Page states (g_pages.state) and the transitions between them:
//
//   free --TryConventional------------------------------> RESIDENT   (own DOS block)
//   free --TryEms---------------------------------------> IN EMS     (logical page)
//   free --GiveSlot-------------------------------------> IN SWAP    (slot of the file)
//   RESIDENT --ConvertToSwapBuffers (CreateSwapFile)----> IN SWAP, held in a buffer, dirty
//   IN EMS, unmapped --MapEms---------------------------> IN EMS, mapped in a physical page
//   IN EMS, mapped --MapEms (of another page)-----------> IN EMS, unmapped
//   IN SWAP, on disk --LoadIntoBuffer-------------------> held, clean (read) or dirty (write)
//   IN SWAP, held clean --SwapIn for writing------------> held, dirty
//   IN SWAP, held --LoadIntoBuffer (of another page)----> on disk (written back if dirty)
//   any --ReleaseAll------------------------------------> free
//
// Lock and Unlock only set and clear kLocked; ReleasePage only parks a number (with its
// storage) on the recycled stack. Storage is never given back before ReleaseAll.
//
// Invariants (CheckStore verifies them):
//  1. An allocated page has exactly one of kResident, kInEms, kInSwap; a free page has
//     state 0. kLocked and kClean appear only on allocated pages.
//  2. g_pages.address[p] is the host address of location[p] when p is resident and null
//     otherwise, so that PageForReading/PageForWriting need one test and one table read.
//  3. kClean is set only on a swap page that a buffer holds, and then the buffer equals
//     the page's slot on disk: a clean page is never written back.
//  4. Each physical EMS page maps at most one virtual page, an EMS page with its logical
//     number; no page is mapped twice. Logical numbers are 1 .. used, used <= allocated,
//     and the handle table's page counts add up to allocated.
//  5. Each swap buffer holds no page or one swap page; no page is held twice. Slot numbers
//     are 1 .. slots used, and slots used <= slots in file unless the disk has failed.
//  6. The leftover block is never a swap buffer and never storage for a 16 KB page.
//  7. A locked page and the page g_pages.cursor_page names are never chosen to be
//     unmapped or evicted (MapEms, ChooseVictim).
//  8. The recycled stack holds at most 10 distinct high pages, each allocated.
//  9. Buffer stamps keep the order of use: a smaller stamp was used less recently, also
//     across the renumbering at 0xFFFF.
//
// Slot s of the swap file lies at (s - 1) * 16384, so the slots reserved when the file
// is made or extended are exactly the slots handed out, and a write-back never needs
// space that was not reserved.
//
// Errors: the internal steps return a StoreErrorNumber; the public calls hand a failure
// to the error path (EndWithError), which shows the message and ends the program.
#include "vm/virtual_store.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "core/messages.h"
#include "core/notices.h"
#include "core/program_end.h"
#include "pc/dos_file.h"
#include "pc/ems.h"
#include "vm/init.h"

namespace vm {

// The store's errors are shown as message 349 + n; the four below are built-in texts, so
// that they can be shown with no message table (and no memory) left.
constexpr int ErrorMessage(int n) { return core::kMessageStoreErrorBase + n; }
static_assert(ErrorMessage(kVmBuffersLocked) == core::kMessageVmBuffersLocked);
static_assert(ErrorMessage(kEmsBuffersLocked) == core::kMessageEmsBuffersLocked);
static_assert(ErrorMessage(kEmmError) == core::kMessageEmmError);
static_assert(ErrorMessage(kOutOfMemory) == core::kMessageOutOfMemory);

PageTable g_pages;

namespace {

constexpr uint32_t kPageParagraphs = kPageBytes / pc::kParagraph;  // 1024
constexpr uint32_t kZeroedBytes = 16380;  // what a new cell page must start as
constexpr int kRecycledMax = 10;
constexpr int kMaxEmsHandles = 51;
constexpr int kMinSwapBuffers = 4;
constexpr int kMaxSwapBuffers = 12;
constexpr uint16_t kStampLimit = 0xFFFF;
constexpr uint8_t kWhere = kResident | kInEms | kInSwap;
constexpr uint8_t kEmmVersion3 = 0x30;
constexpr char kEmsDeviceName[8] = {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'};
constexpr int kEmsDeviceNameOffset = 10;

// What a reserved slot holds until a page is written to it.
constexpr std::array<uint8_t, kPageBytes> kZeroSlot{};

struct EmsHandle {
    uint16_t handle;
    uint16_t pages;
};

struct SwapBuffer {
    pc::Segment segment;  // the conventional block of a converted page
    int page;             // the swap page held, -1 for none
    uint16_t stamp;       // last use
};

// Everything the store keeps besides the page table.
struct Store {
    int next_low = 0;
    int next_high = kLastPage;
    std::array<int, kRecycledMax> recycled{};
    int recycled_count = 0;

    // Conventional memory.
    std::vector<pc::Segment> blocks;  // every DOS block obtained, for release at exit
    bool asked_largest = false;
    uint32_t largest_at_start = 0;
    bool exhausted = false;
    LeftoverBlock leftover;

    // Expanded memory.
    int ems_limit = 0;
    int ems_allocated = 0;
    int ems_used = 0;
    std::array<EmsHandle, kMaxEmsHandles> handles{};
    int handle_count = 0;
    pc::Segment frame = 0;
    std::array<int, pc::kEmsPhysicalPages> mapped{-1, -1, -1, -1};
    int last_physical = pc::kEmsPhysicalPages - 1;  // the next choice starts after it

    // Swap file.
    bool swap_open = false;
    bool swap_failed = false;
    pc::DosHandle swap_handle = 0;
    std::string swap_file;
    int slots_in_file = 0;
    int slots_used = 0;
    std::array<SwapBuffer, kMaxSwapBuffers> buffers{};
    int buffer_count = 0;
    uint16_t stamp_counter = 0;
    uint32_t reads = 0;
    uint32_t writes = 0;
};

Store g_store;

// The error path outlives the storage: the exit handler runs inside it.
struct ErrorPath {
    ErrorHooks hooks;
    int number = 0;  // the error being reported
};
ErrorPath g_error;

// ---- The error path --------------------------------------------------------------------

[[noreturn]] void EndWithError(int n) {
    g_error.number = n;
    if (n == kOutOfMemory) {
        if (g_error.hooks.release_code_page != nullptr) g_error.hooks.release_code_page();
        core::ShowMessage(core::kMessageOutOfMemorySave);
        g_error.number = 0;
    } else {
        core::ShowMessage(ErrorMessage(n));
    }
    core::EndProgram();
}

// ---- Page table helpers ----------------------------------------------------------------

bool Allocated(int page) {
    return page >= 0 && page <= kLastPage && (g_pages.state[page] & kWhere) != 0;
}

void SetResident(int page, pc::Segment segment) {
    g_pages.state[page] = static_cast<uint8_t>((g_pages.state[page] & kLocked) | kResident);
    g_pages.location[page] = segment;
    g_pages.address[page] = pc::SegmentPointer(segment);
}

void SetElsewhere(int page, uint8_t where, uint32_t location) {
    g_pages.state[page] = static_cast<uint8_t>((g_pages.state[page] & kLocked) | where);
    g_pages.location[page] = location;
    g_pages.address[page] = nullptr;
}

// ---- Conventional memory ---------------------------------------------------------------

// Gives `page` a 16 KB DOS block. The first failure takes the largest block still free
// as the leftover block and closes conventional memory for good.
bool TryConventional(int page) {
    if (g_store.exhausted) return false;
    if (!g_store.asked_largest) {
        // Asked directly: the emulated arena is larger than a 0x7FFF-paragraph probe.
        g_store.asked_largest = true;
        g_store.largest_at_start = pc::DosLargestFree();
    }
    pc::Segment segment = 0;
    uint32_t largest = 0;
    if (pc::DosAllocate(kPageParagraphs, segment, largest) == pc::DosError::None) {
        g_store.blocks.push_back(segment);
        SetResident(page, segment);
        return true;
    }
    g_store.exhausted = true;
    uint32_t unused = 0;
    if (largest > 0 && pc::DosAllocate(largest, segment, unused) == pc::DosError::None) {
        g_store.blocks.push_back(segment);
        g_store.leftover.segment = segment;
        g_store.leftover.paragraphs = largest;
    }
    return false;
}

// ---- Expanded memory -------------------------------------------------------------------

// Obtains more pages from the manager: half of what the limit still allows when that is
// more than 8, else all of it. A manager that gives less lowers the limit to what it gave.
void GrowEmsPool() {
    int want = g_store.ems_limit - g_store.ems_allocated;
    if (want > 8) want /= 2;
    int got = 0;
    if (g_store.handle_count < kMaxEmsHandles) {
        uint16_t handle = 0;
        int asked = want;
        uint8_t status = pc::EmsAllocate(static_cast<uint16_t>(asked), handle);
        if (status == pc::kEmsNotEnoughTotalPages || status == pc::kEmsNotEnoughFreePages) {
            uint16_t unallocated = 0, total = 0;
            status = pc::EmsGetPageCounts(unallocated, total);
            asked = std::min<int>(unallocated, want);
            if (status == pc::kEmsOk && asked > 0)
                status = pc::EmsAllocate(static_cast<uint16_t>(asked), handle);
            else
                status = pc::kEmsNotEnoughFreePages;
        }
        if (status == pc::kEmsOk) {
            g_store.handles[g_store.handle_count++] = {handle, static_cast<uint16_t>(asked)};
            got = asked;
        }
    }
    g_store.ems_allocated += got;
    if (got < want) g_store.ems_limit = g_store.ems_allocated;
}

bool TryEms(int page) {
    if (g_store.ems_used >= g_store.ems_limit) return false;
    if (g_store.ems_used == g_store.ems_allocated) GrowEmsPool();
    if (g_store.ems_used >= g_store.ems_allocated) return false;
    ++g_store.ems_used;
    SetElsewhere(page, kInEms, static_cast<uint32_t>(g_store.ems_used));
    return true;
}

pc::Segment PhysicalSegment(int physical) {
    return g_store.frame + static_cast<pc::Segment>(physical) * 0x400;
}

// A physical page may be given up unless it holds a locked page or the cursor's page.
bool Replaceable(int held) {
    return held < 0 || ((g_pages.state[held] & kLocked) == 0 && held != g_pages.cursor_page);
}

uint8_t* MapEms(int page) {
    for (int i = 0; i < pc::kEmsPhysicalPages; ++i)
        if (g_store.mapped[i] == page) return pc::SegmentPointer(PhysicalSegment(i));
    int chosen = -1;
    for (int k = 1; k <= pc::kEmsPhysicalPages && chosen < 0; ++k) {
        const int i = (g_store.last_physical + k) % pc::kEmsPhysicalPages;
        if (Replaceable(g_store.mapped[i])) chosen = i;
    }
    if (chosen < 0) EndWithError(kEmsBuffersLocked);

    // Logical numbers count across the handles in the order they were obtained.
    uint32_t index = g_pages.location[page] - 1;
    int h = 0;
    while (h < g_store.handle_count && index >= g_store.handles[h].pages)
        index -= g_store.handles[h++].pages;
    if (h == g_store.handle_count ||
        pc::EmsMapPage(g_store.handles[h].handle, static_cast<uint16_t>(index),
                       static_cast<uint8_t>(chosen)) != pc::kEmsOk)
        EndWithError(kEmmError);
    g_store.mapped[chosen] = page;
    g_store.last_physical = chosen;
    return pc::SegmentPointer(PhysicalSegment(chosen));
}

// ---- Swap file -------------------------------------------------------------------------

bool SeekSlot(int slot) {
    uint32_t position = 0;
    const int32_t offset = static_cast<int32_t>((slot - 1) * kPageBytes);
    return pc::DosSeek(g_store.swap_handle, offset, pc::DosSeekFrom::Start, position) ==
               pc::DosError::None &&
           position == static_cast<uint32_t>(offset);
}

// A transfer is done when all 16 KB moved; it is counted then.
bool Transferred(pc::DosError e, const uint32_t& done, uint32_t& counter) {
    if (e != pc::DosError::None || done != kPageBytes) return false;
    ++counter;
    return true;
}

bool WriteSlot(int slot, const uint8_t* data) {
    uint32_t done = 0;
    return SeekSlot(slot) && Transferred(pc::DosWrite(g_store.swap_handle, data, kPageBytes, done),
                                         done, g_store.writes);
}

bool ReadSlot(int slot, uint8_t* data) {
    uint32_t done = 0;
    return SeekSlot(slot) && Transferred(pc::DosRead(g_store.swap_handle, data, kPageBytes, done),
                                         done, g_store.reads);
}

// Reserves `count` more slots at the end of the file. A short or failed write marks the
// disk failed; only the slots written count.
void ExtendSwapFile(int count) {
    for (int i = 0; i < count; ++i) {
        if (!WriteSlot(g_store.slots_in_file + 1, kZeroSlot.data())) {
            g_store.swap_failed = true;
            return;
        }
        ++g_store.slots_in_file;
    }
}

// Makes a resident page a swap page held, dirty, in a buffer of its own block.
void ConvertToSwapBuffer(int page) {
    const pc::Segment segment = g_pages.location[page];
    SetElsewhere(page, kInSwap, static_cast<uint32_t>(++g_store.slots_used));
    g_store.buffers[g_store.buffer_count++] = {segment, page, 0};
}

// Creates the file under a name nobody holds. The name chosen at start may have been
// taken since (another program sharing the folder): then the next free name is used, and
// the other file is left alone.
bool CreateFileUniquely() {
    std::string name = g_startup_settings.swap_file;
    if (name.empty()) name = UniqueSwapName(g_startup_settings.swap_folder);
    for (int attempt = 0; attempt < 100 && !name.empty(); ++attempt) {
        const pc::DosError e = pc::DosCreateNew(name, 0, g_store.swap_handle);
        if (e == pc::DosError::None) {
            g_store.swap_file = name;
            g_store.swap_open = true;
            return true;
        }
        if (e != pc::DosError::FileExists) return false;
        name = UniqueSwapName(g_startup_settings.swap_folder);
    }
    return false;
}

bool ConvertibleToBuffer(int page) {
    return (g_pages.state[page] & kResident) != 0 && page != g_store.leftover.page;
}

StoreErrorNumber CreateSwapFile() {
    if (!CreateFileUniquely()) {
        g_store.swap_failed = true;
        return kOutOfMemory;
    }
    // The most recently allocated pages first: high pages upwards, then low pages downwards.
    for (int p = g_store.next_high + 1; p <= kLastPage && g_store.buffer_count < kMaxSwapBuffers;
         ++p)
        if (ConvertibleToBuffer(p)) ConvertToSwapBuffer(p);
    for (int p = g_store.next_low - 1; p >= 0 && g_store.buffer_count < kMaxSwapBuffers; --p)
        if (ConvertibleToBuffer(p)) ConvertToSwapBuffer(p);
    if (g_store.buffer_count < kMinSwapBuffers) return kNotEnoughBuffers;
    ExtendSwapFile(g_store.buffer_count);
    return kNoError;
}

StoreErrorNumber GiveSlot(int page) {
    if (g_store.swap_failed) return kOutOfMemory;
    if (!g_store.swap_open) {
        if (const StoreErrorNumber e = CreateSwapFile(); e != kNoError) return e;
    }
    if (g_store.slots_used >= g_store.slots_in_file) ExtendSwapFile(1);
    if (g_store.swap_failed || g_store.slots_used >= g_store.slots_in_file) return kOutOfMemory;
    SetElsewhere(page, kInSwap, static_cast<uint32_t>(++g_store.slots_used));
    return kNoError;
}

// The buffer used least recently among those that may be given up; -1 when none may.
int ChooseVictim() {
    int victim = -1;
    for (int i = 0; i < g_store.buffer_count; ++i) {
        const SwapBuffer& b = g_store.buffers[i];
        if (!Replaceable(b.page)) continue;
        if (b.page < 0) return i;
        if (victim < 0 || b.stamp < g_store.buffers[victim].stamp) victim = i;
    }
    return victim;
}

// Writes the buffer's page back unless it is clean, then reads `page` into the buffer.
StoreErrorNumber LoadIntoBuffer(int b, int page, bool writing) {
    SwapBuffer& buffer = g_store.buffers[b];
    uint8_t* data = pc::SegmentPointer(buffer.segment);
    if (buffer.page >= 0) {
        const int old = buffer.page;
        if ((g_pages.state[old] & kClean) == 0 &&
            !WriteSlot(static_cast<int>(g_pages.location[old]), data)) {
            // The page stays where it is: giving up the buffer would lose it.
            g_store.swap_failed = true;
            return kOutOfMemory;
        }
        g_pages.state[old] &= static_cast<uint8_t>(~kClean);
        buffer.page = -1;
    }
    if (!ReadSlot(static_cast<int>(g_pages.location[page]), data)) return kOutOfMemory;
    buffer.page = page;
    if (!writing) g_pages.state[page] |= kClean;
    return kNoError;
}

// Stamps a buffer as just used. At the counter's limit the stamps are renumbered
// 0 .. n - 1 in their order of use, so the least recently used buffer stays the first
// to go, and counting continues from n - 1.
void Touch(int b) {
    g_store.buffers[b].stamp = ++g_store.stamp_counter;
    if (g_store.stamp_counter != kStampLimit) return;
    std::array<int, kMaxSwapBuffers> order{};
    const int n = g_store.buffer_count;
    std::iota(order.begin(), order.begin() + n, 0);
    std::stable_sort(order.begin(), order.begin() + n, [](int x, int y) {
        return g_store.buffers[x].stamp < g_store.buffers[y].stamp;
    });
    for (int rank = 0; rank < n; ++rank)
        g_store.buffers[order[rank]].stamp = static_cast<uint16_t>(rank);
    g_store.stamp_counter = static_cast<uint16_t>(n - 1);
}

uint8_t* SwapIn(int page, bool writing) {
    int b = -1;
    for (int i = 0; i < g_store.buffer_count && b < 0; ++i)
        if (g_store.buffers[i].page == page) b = i;
    if (b < 0) {
        b = ChooseVictim();
        if (b < 0) EndWithError(kVmBuffersLocked);
        if (const StoreErrorNumber e = LoadIntoBuffer(b, page, writing); e != kNoError)
            EndWithError(e);
    }
    if (writing) g_pages.state[page] &= static_cast<uint8_t>(~kClean);
    Touch(b);
    return pc::SegmentPointer(g_store.buffers[b].segment);
}

uint8_t* Access(int page, bool writing) {
    if (!Allocated(page)) return nullptr;
    const uint8_t state = g_pages.state[page];
    if (state & kResident) return g_pages.address[page];
    if (state & kInEms) return MapEms(page);
    // While the read-only counter is raised every access counts as reading.
    return SwapIn(page, writing && g_pages.read_only_counter == 0);
}

bool OnRecycledStack(int page) {
    return std::find(g_store.recycled.begin(), g_store.recycled.begin() + g_store.recycled_count,
                     page) != g_store.recycled.begin() + g_store.recycled_count;
}

void ResetPageTable() {
    std::memset(g_pages.state, 0, sizeof g_pages.state);
    std::memset(g_pages.location, 0, sizeof g_pages.location);
    std::fill(std::begin(g_pages.address), std::end(g_pages.address), nullptr);
    g_pages.cursor_page = -1;
    g_pages.read_only_counter = 0;
}

}  // namespace

// ---- Start and end ---------------------------------------------------------------------

void ResetStore() {
    g_store = Store{};
    g_error.number = 0;
    ResetPageTable();
}

void Init() {
    ResetStore();
    if (g_startup_settings.ems_disabled) return;
    if (std::memcmp(pc::EmsDeviceHeader() + kEmsDeviceNameOffset, kEmsDeviceName,
                    sizeof kEmsDeviceName) != 0)
        return;
    uint8_t version = 0;
    pc::Segment frame = 0;
    uint16_t unallocated = 0, total = 0;
    if (pc::EmsGetVersion(version) != pc::kEmsOk || version < kEmmVersion3 ||
        pc::EmsGetStatus() != pc::kEmsOk || pc::EmsGetPageFrame(frame) != pc::kEmsOk ||
        pc::EmsGetPageCounts(unallocated, total) != pc::kEmsOk)
        return;
    g_store.frame = frame;
    // More than one page per page number can never be used.
    g_store.ems_limit = std::min<int>(unallocated, kPageCount);
}

void ReleaseAll() {
    if (g_store.swap_open) {
        pc::DosClose(g_store.swap_handle);
        pc::DosDelete(g_store.swap_file);
    }
    for (int h = 0; h < g_store.handle_count; ++h) pc::EmsRelease(g_store.handles[h].handle);
    for (const pc::Segment segment : g_store.blocks) pc::DosFree(segment);
    g_store = Store{};
    ResetPageTable();
}

// ---- Allocation ------------------------------------------------------------------------

int AllocateLowPage() {
    if (g_store.next_low > g_store.next_high) EndWithError(kSegmentTableFull);
    const int page = g_store.next_low;
    if (!TryConventional(page) && !TryEms(page)) {
        if (const StoreErrorNumber e = GiveSlot(page); e != kNoError) EndWithError(e);
    }
    ++g_store.next_low;
    std::memset(GetForWriting(page), 0, kZeroedBytes);
    return page;
}

int AllocateHighPage() {
    if (g_store.recycled_count > 0) return g_store.recycled[--g_store.recycled_count];
    if (g_store.next_high < g_store.next_low) EndWithError(kSegmentTableFull);
    const int page = g_store.next_high;
    if (!TryEms(page) && !TryConventional(page)) {
        if (const StoreErrorNumber e = GiveSlot(page); e != kNoError) EndWithError(e);
    }
    --g_store.next_high;
    return page;
}

void ReleasePage(int page) {
    // A number handed out twice would give two owners one page; a cell page reused as a
    // text page would break the cell sequence; the leftover page is smaller than the full
    // page AllocateHighPage promises.
    if (!Allocated(page) || page < g_store.next_low || page == g_store.leftover.page ||
        OnRecycledStack(page))
        return;
    if (g_store.recycled_count == kRecycledMax) return;
    g_pages.state[page] &= static_cast<uint8_t>(~kLocked);
    g_store.recycled[g_store.recycled_count++] = page;
}

const LeftoverBlock& Leftover() {
    return g_store.leftover;
}

int TakeLeftoverPage() {
    LeftoverBlock& leftover = g_store.leftover;
    if (leftover.segment == 0 || leftover.paragraphs < kMinLeftoverParagraphs ||
        leftover.page >= 0 || g_store.next_high < g_store.next_low)
        return -1;
    leftover.page = g_store.next_high--;
    SetResident(leftover.page, leftover.segment);
    return leftover.page;
}

uint32_t PageSize(int page) {
    if (!Allocated(page)) return 0;
    if (page == g_store.leftover.page) return g_store.leftover.paragraphs * pc::kParagraph;
    return kPageBytes;
}

// ---- Access ----------------------------------------------------------------------------

uint8_t* GetForWriting(int page) {
    return Access(page, true);
}
uint8_t* GetForReading(int page) {
    return Access(page, false);
}

void Lock(int page) {
    if (Allocated(page)) g_pages.state[page] |= kLocked;
}

void Unlock(int page) {
    if (Allocated(page)) g_pages.state[page] &= static_cast<uint8_t>(~kLocked);
}

// ---- Errors ----------------------------------------------------------------------------

void StoreError(int n) {
    if (n != kInvalidCoordinate) EndWithError(n);
    g_error.number = n;
    if (g_error.hooks.append_message != nullptr)
        g_error.hooks.append_message(ErrorMessage(n));
    else
        core::ShowMessage(ErrorMessage(n));
}

void SetErrorHooks(const ErrorHooks& hooks) {
    g_error.hooks = hooks;
}

int LastStoreError() {
    return g_error.number;
}

// ---- Statistics and checks -------------------------------------------------------------

StoreStatistics Statistics() {
    StoreStatistics s;
    s.next_low = g_store.next_low;
    s.next_high = g_store.next_high;
    s.recycled = g_store.recycled_count;
    s.largest_free_at_start = g_store.largest_at_start;
    s.conventional_exhausted = g_store.exhausted;
    s.dos_blocks = static_cast<int>(g_store.blocks.size());
    s.ems_limit = g_store.ems_limit;
    s.ems_allocated = g_store.ems_allocated;
    s.ems_used = g_store.ems_used;
    s.ems_handles = g_store.handle_count;
    s.swap_open = g_store.swap_open;
    s.swap_failed = g_store.swap_failed;
    s.swap_file = g_store.swap_file;
    s.swap_slots_in_file = g_store.slots_in_file;
    s.swap_slots_used = g_store.slots_used;
    s.swap_buffers = g_store.buffer_count;
    s.stamp_counter = g_store.stamp_counter;
    s.swap_reads = g_store.reads;
    s.swap_writes = g_store.writes;
    return s;
}

std::string CheckStore() {
    auto fail = [](std::string what, int page) {
        return what + (page >= 0 ? " (page " + std::to_string(page) + ")" : "");
    };
    std::vector<int> ems_owner(static_cast<size_t>(g_store.ems_used) + 1, -1);
    std::vector<int> slot_owner(static_cast<size_t>(g_store.slots_used) + 1, -1);
    for (int p = 0; p < kPageCount; ++p) {
        const uint8_t state = g_pages.state[p];
        const uint8_t where = state & kWhere;
        if (where == 0) {
            if (state != 0) return fail("a free page carries state bits", p);
            if (g_pages.address[p] != nullptr) return fail("a free page has an address", p);
            continue;
        }
        if (where != kResident && where != kInEms && where != kInSwap)
            return fail("a page is in more than one place", p);
        const uint32_t location = g_pages.location[p];
        if (where == kResident) {
            if (g_pages.address[p] == nullptr || g_pages.address[p] != pc::SegmentPointer(location))
                return fail("a resident page's address is not its block's", p);
        } else if (g_pages.address[p] != nullptr) {
            return fail("a page that is not resident has an address", p);
        }
        if ((state & kClean) && where != kInSwap) return fail("a clean mark off the swap file", p);
        if (where == kInEms) {
            if (location < 1 || location > static_cast<uint32_t>(g_store.ems_used))
                return fail("an EMS page's logical number is out of range", p);
            if (ems_owner[location] >= 0) return fail("two pages share a logical EMS page", p);
            ems_owner[location] = p;
        }
        if (where == kInSwap) {
            if (location < 1 || location > static_cast<uint32_t>(g_store.slots_used))
                return fail("a swap page's slot is out of range", p);
            if (slot_owner[location] >= 0) return fail("two pages share a swap slot", p);
            slot_owner[location] = p;
        }
        if (p >= g_store.next_low && p <= g_store.next_high)
            return fail("a page number not handed out is allocated", p);
    }
    int handle_pages = 0;
    for (int h = 0; h < g_store.handle_count; ++h) handle_pages += g_store.handles[h].pages;
    if (handle_pages != g_store.ems_allocated) return fail("EMS handles do not add up", -1);
    if (g_store.ems_used > g_store.ems_allocated)
        return fail("more EMS pages used than obtained", -1);
    for (int i = 0; i < pc::kEmsPhysicalPages; ++i) {
        const int held = g_store.mapped[i];
        if (held < 0) continue;
        if (!Allocated(held) || !(g_pages.state[held] & kInEms))
            return fail("a physical EMS page maps a page not in EMS", held);
        for (int j = 0; j < i; ++j)
            if (g_store.mapped[j] == held) return fail("a page is mapped twice", held);
    }
    if (!g_store.swap_failed && g_store.slots_used > g_store.slots_in_file)
        return fail("slots handed out beyond the file", -1);
    std::vector<bool> held_page(kPageCount, false);
    for (int i = 0; i < g_store.buffer_count; ++i) {
        const SwapBuffer& b = g_store.buffers[i];
        if (g_store.leftover.segment != 0 && b.segment == g_store.leftover.segment)
            return fail("the leftover block is a swap buffer", -1);
        if (b.page < 0) continue;
        if (!Allocated(b.page) || !(g_pages.state[b.page] & kInSwap))
            return fail("a swap buffer holds a page not in the swap file", b.page);
        if (held_page[b.page]) return fail("a page is held by two buffers", b.page);
        held_page[b.page] = true;
    }
    for (int p = 0; p < kPageCount; ++p)
        if ((g_pages.state[p] & kClean) && !held_page[p])
            return fail("a clean mark on a page no buffer holds", p);
    for (int i = 0; i < g_store.recycled_count; ++i) {
        const int p = g_store.recycled[i];
        if (!Allocated(p) || p <= g_store.next_high)
            return fail("a recycled number is not a used high page", p);
        for (int j = 0; j < i; ++j)
            if (g_store.recycled[j] == p) return fail("a number is recycled twice", p);
    }
    return {};
}

}  // namespace vm
