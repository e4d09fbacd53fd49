/*
 * Keeps the whole state of the memory manager in one object, where each handle owns its pages and
 * the page frame is a row of plain pointers into them. A caller resets the manager, allocates
 * pages under a handle, maps one of them to a physical page and then reaches its bytes through
 * EmsFramePointer. Services count themselves before any check, so refused calls are counted too.
 */
#include "pc/ems.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace pc {
namespace {

using Page = std::array<uint8_t, kEmsPageBytes>;

// Pages sit behind unique_ptr so that their addresses stay fixed when either vector grows; the
// frame mapping holds those addresses.
struct Handle {
    bool open = false;
    std::vector<std::unique_ptr<Page>> pages;
};

struct Manager {
    bool installed = false;
    int total = 0;         // pages the manager reports in all
    int unallocated = 0;   // pages it reports free
    int grant_limit = -1;  // pages it can really deliver (-1: as reported)
    // Pages held by open handles. It is not always total minus unallocated, since a refused
    // allocation can lower unallocated.
    int granted = 0;
    int calls = 0;
    std::vector<Handle> handles;  // handle 0 is the operating system's and stays empty
    std::array<Page*, kEmsPhysicalPages> mapped{};
    // One page shared by all unmapped physical pages, so bytes written through one of them show in
    // the others.
    Page scratch{};
    std::array<uint8_t, 18> header{};
};

Manager g_ems;

}  // namespace

void ResetEms(int pages, int grant_limit) {
    // Frees every page, so page pointers obtained before the reset are no longer valid.
    g_ems = Manager{};
    g_ems.installed = pages > 0;
    g_ems.total = pages;
    g_ems.unallocated = pages;
    g_ems.grant_limit = grant_limit;
    g_ems.handles.resize(1);
    g_ems.handles[0].open = true;
    if (g_ems.installed) std::memcpy(g_ems.header.data() + 10, "EMMXXXX0", 8);
}

const uint8_t* EmsDeviceHeader() { return g_ems.header.data(); }

uint8_t EmsGetStatus() {
    ++g_ems.calls;
    return g_ems.installed ? kEmsOk : kEmsSoftwareFailure;
}

uint8_t EmsGetPageFrame(Segment& frame) {
    ++g_ems.calls;
    if (!g_ems.installed) return kEmsSoftwareFailure;
    frame = kEmsFrameSegment;
    return kEmsOk;
}

uint8_t EmsGetPageCounts(uint16_t& unallocated, uint16_t& total) {
    ++g_ems.calls;
    if (!g_ems.installed) return kEmsSoftwareFailure;
    unallocated = static_cast<uint16_t>(g_ems.unallocated);
    total = static_cast<uint16_t>(g_ems.total);
    return kEmsOk;
}

uint8_t EmsAllocate(uint16_t pages, uint16_t& handle) {
    ++g_ems.calls;
    if (!g_ems.installed) return kEmsSoftwareFailure;
    if (pages == 0) return kEmsZeroPages;
    // This test goes first to tell the two shortages apart: with 10 pages in all and 4 free,
    // asking 12 gives 87h and asking 6 gives 88h.
    if (pages > g_ems.total) return kEmsNotEnoughTotalPages;
    if (pages > g_ems.unallocated) return kEmsNotEnoughFreePages;
    // With 10 pages reported, a limit of 6 and 4 granted, a request for 3 is refused and the free
    // count drops from 6 to 2; a request for 2 then succeeds.
    if (g_ems.grant_limit >= 0 && g_ems.granted + pages > g_ems.grant_limit) {
        // The manager finds it has fewer pages than it said: what is left becomes its count.
        g_ems.unallocated = g_ems.grant_limit - g_ems.granted;
        return kEmsNotEnoughFreePages;
    }
    // A released handle number is given out again, as the manager has only 255.
    size_t slot = 1;
    while (slot < g_ems.handles.size() && g_ems.handles[slot].open) ++slot;
    if (slot >= 255) return kEmsNoHandles;
    if (slot == g_ems.handles.size()) g_ems.handles.emplace_back();
    // Taken after emplace_back, which may move the handles and would leave an earlier reference
    // dangling.
    Handle& h = g_ems.handles[slot];
    h.open = true;
    // make_unique value-initialises the page, so a new page holds zeros.
    for (int i = 0; i < pages; ++i) h.pages.push_back(std::make_unique<Page>());
    g_ems.unallocated -= pages;
    g_ems.granted += pages;
    handle = static_cast<uint16_t>(slot);
    return kEmsOk;
}

uint8_t EmsMapPage(uint16_t handle, uint16_t logical, uint8_t physical) {
    ++g_ems.calls;
    if (!g_ems.installed) return kEmsSoftwareFailure;
    if (handle == 0 || handle >= g_ems.handles.size() || !g_ems.handles[handle].open)
        return kEmsInvalidHandle;
    if (physical >= kEmsPhysicalPages) return kEmsPhysicalOutOfRange;
    auto& pages = g_ems.handles[handle].pages;
    // Logical page FFFFh unmaps the physical page, but the handle must still be a valid one.
    if (logical == 0xFFFF) {
        g_ems.mapped[physical] = nullptr;
        return kEmsOk;
    }
    if (logical >= pages.size()) return kEmsLogicalOutOfRange;
    g_ems.mapped[physical] = pages[logical].get();
    return kEmsOk;
}

uint8_t EmsRelease(uint16_t handle) {
    ++g_ems.calls;
    if (!g_ems.installed) return kEmsSoftwareFailure;
    if (handle == 0 || handle >= g_ems.handles.size() || !g_ems.handles[handle].open)
        return kEmsInvalidHandle;
    Handle& h = g_ems.handles[handle];
    // Mappings go before the pages are freed, otherwise EmsFramePointer would return freed memory.
    for (auto& slot : g_ems.mapped)
        for (auto& page : h.pages)
            if (slot == page.get()) slot = nullptr;
    g_ems.unallocated += static_cast<int>(h.pages.size());
    g_ems.granted -= static_cast<int>(h.pages.size());
    h.pages.clear();
    h.open = false;
    return kEmsOk;
}

uint8_t EmsGetVersion(uint8_t& version) {
    ++g_ems.calls;
    if (!g_ems.installed) return kEmsSoftwareFailure;
    version = 0x40;
    return kEmsOk;
}

uint8_t* EmsFramePointer(Segment segment) {
    if (segment < kEmsFrameSegment) return nullptr;
    // Segment 40000800h gives a delta of 800h, physical page 2; 40000001h lies inside a page and
    // gives null.
    const Segment delta = segment - kEmsFrameSegment;
    if (delta % 0x400 != 0 || delta / 0x400 >= kEmsPhysicalPages) return nullptr;
    Page* page = g_ems.mapped[delta / 0x400];
    return page != nullptr ? page->data() : g_ems.scratch.data();
}

int EmsCallCount() { return g_ems.calls; }
int EmsPagesAllocated() { return g_ems.granted; }

}  // namespace pc
