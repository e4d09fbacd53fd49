// Conventional memory blocks and the expanded-memory manager.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pc/dos_memory.h"
#include "pc/ems.h"
#include "pc/machine.h"

namespace pc_test {
namespace {

using pc::DosError;
using pc::Segment;

// Leaves every other setting at its default, so EMS stays absent in the tests that use this.
pc::MachineConfig WithArena(uint32_t paragraphs) {
    pc::MachineConfig c;
    c.conventional_paragraphs = paragraphs;
    return c;
}

TEST(DosMemory, TheDefaultArenaHoldsEveryStorePage) {
    pc::ResetMachine(pc::MachineConfig{});
    // The figure is 2561 blocks of 1024 paragraphs, or 16 KB each. It has to be free in one piece,
    // since this call reports the largest gap and not the sum of them.
    EXPECT_GE(pc::DosLargestFree(), 2561u * 1024u);
}

TEST(DosMemory, ArenaRunsOutAndReportsTheLargestBlock) {
    pc::ResetMachine(WithArena(3000));
    Segment a = 0, b = 0, c = 0;
    uint32_t largest = 0;
    ASSERT_EQ(pc::DosAllocate(1024, a, largest), DosError::None);
    ASSERT_EQ(pc::DosAllocate(1024, b, largest), DosError::None);
    // Only 3000 - 2 * 1024 = 952 paragraphs are left. The failed call leaves the segment at 0 and
    // reports the 952 in largest, with nothing taken off for bookkeeping.
    EXPECT_EQ(pc::DosAllocate(1024, c, largest), DosError::InsufficientMemory);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(largest, 3000u - 2048u);
    // The rest can still be taken whole.
    ASSERT_EQ(pc::DosAllocate(largest, c, largest), DosError::None);
    EXPECT_EQ(pc::DosLargestFree(), 0u);
    EXPECT_EQ(pc::DosBlocksInUse(), 3);

    // A freed block is found again, and gaps do not merge with used blocks.
    ASSERT_EQ(pc::DosFree(a), DosError::None);
    // The arena was full, so the first block's 1024 paragraphs are now the only gap.
    EXPECT_EQ(pc::DosLargestFree(), 1024u);
    Segment again = 0;
    ASSERT_EQ(pc::DosAllocate(1000, again, largest), DosError::None);
    // The new block starts at the beginning of the gap, and the 1024 - 1000 = 24 paragraphs behind
    // it stay free.
    EXPECT_EQ(again, a);
    EXPECT_EQ(pc::DosLargestFree(), 24u);
}

TEST(DosMemory, BlocksAreSeparateWritableMemory) {
    pc::ResetMachine(WithArena(4096));
    std::vector<Segment> blocks;
    for (int i = 0; i < 4; ++i) {
        Segment s = 0;
        uint32_t largest = 0;
        ASSERT_EQ(pc::DosAllocate(1024, s, largest), DosError::None);
        // Fills the whole block with its own letter. The checks wait until all four are filled, so
        // a block that overlapped an earlier one would show up as a wrong letter.
        std::memset(pc::SegmentPointer(s), 'a' + i, 1024 * pc::kParagraph);
        blocks.push_back(s);
    }
    for (int i = 0; i < 4; ++i) {
        const uint8_t* p = pc::SegmentPointer(blocks[i]);
        EXPECT_EQ(p[0], 'a' + i);
        // The last byte matters as much as the first: it would be lost if the next block began too
        // early.
        EXPECT_EQ(p[1024 * pc::kParagraph - 1], 'a' + i);
    }
}

TEST(DosMemory, FreeingSomethingNotAllocatedFails) {
    pc::ResetMachine(WithArena(4096));
    Segment s = 0;
    uint32_t largest = 0;
    ASSERT_EQ(pc::DosAllocate(16, s, largest), DosError::None);
    // This segment lies inside the block, but only the segment that DosAllocate returned
    // identifies it. The failed call must leave the block allocated, as the next line shows.
    EXPECT_EQ(pc::DosFree(s + 1), DosError::InvalidMemoryBlock);
    EXPECT_EQ(pc::DosFree(s), DosError::None);
    EXPECT_EQ(pc::DosFree(s), DosError::InvalidMemoryBlock);
    // Segment 0 has no memory behind it, so a variable still holding its initial 0 cannot pass for
    // a block.
    EXPECT_EQ(pc::SegmentPointer(0), nullptr);
}

TEST(DosMemory, AnEmptyArenaStaysEmpty) {
    pc::ResetMachine(pc::MachineConfig{});
    pc::ResetDosMemory(0);
    Segment s = 0;
    // Starts at a value other than 0 so that the check below proves the failed call wrote to it.
    uint32_t largest = 99;
    EXPECT_EQ(pc::DosAllocate(1, s, largest), DosError::InsufficientMemory);
    EXPECT_EQ(largest, 0u);
    EXPECT_EQ(pc::DosArenaParagraphs(), 0u);
}

pc::MachineConfig WithEms(int pages) {
    pc::MachineConfig c;
    c.ems_pages = pages;
    return c;
}

TEST(Ems, AbsentManager) {
    pc::ResetMachine(WithEms(0));
    // A DOS device driver header holds its name in the 8 bytes from offset 10, and programs look
    // there to detect a manager. The header must be readable even with no manager; only the name
    // differs.
    EXPECT_NE(std::memcmp(pc::EmsDeviceHeader() + 10, "EMMXXXX0", 8), 0);
    uint8_t version = 0;
    uint16_t handle = 0, free_pages = 0, total = 0;
    Segment frame = 0;
    EXPECT_EQ(pc::EmsGetVersion(version), pc::kEmsSoftwareFailure);
    EXPECT_EQ(pc::EmsGetStatus(), pc::kEmsSoftwareFailure);
    EXPECT_EQ(pc::EmsGetPageFrame(frame), pc::kEmsSoftwareFailure);
    EXPECT_EQ(pc::EmsGetPageCounts(free_pages, total), pc::kEmsSoftwareFailure);
    EXPECT_EQ(pc::EmsAllocate(1, handle), pc::kEmsSoftwareFailure);
}

TEST(Ems, PresentManagerIdentifiesItself) {
    pc::ResetMachine(WithEms(12));
    EXPECT_EQ(std::memcmp(pc::EmsDeviceHeader() + 10, "EMMXXXX0", 8), 0);
    uint8_t version = 0;
    EXPECT_EQ(pc::EmsGetVersion(version), pc::kEmsOk);
    // The version is in BCD, so 0x30 is 3.0.
    EXPECT_GE(version, 0x30);
    EXPECT_EQ(pc::EmsGetStatus(), pc::kEmsOk);
    Segment frame = 0;
    EXPECT_EQ(pc::EmsGetPageFrame(frame), pc::kEmsOk);
    EXPECT_EQ(frame, pc::kEmsFrameSegment);
    uint16_t free_pages = 0, total = 0;
    EXPECT_EQ(pc::EmsGetPageCounts(free_pages, total), pc::kEmsOk);
    EXPECT_EQ(free_pages, 12);
    EXPECT_EQ(total, 12);
    // The four calls since the reset are version, status, page frame and page counts. Reading the
    // device header does not count as one.
    EXPECT_EQ(pc::EmsCallCount(), 4);
}

TEST(Ems, AllocationShortOfPages) {
    pc::ResetMachine(WithEms(10));
    uint16_t h1 = 0, h2 = 0, h3 = 0, free_pages = 0, total = 0;
    // The two shortages have different codes: 11 exceeds the 10 pages that exist, while the later
    // request for 6 exceeds only the 4 that are still free.
    EXPECT_EQ(pc::EmsAllocate(11, h1), pc::kEmsNotEnoughTotalPages);   // more than it has at all
    EXPECT_EQ(pc::EmsAllocate(0, h1), pc::kEmsZeroPages);
    ASSERT_EQ(pc::EmsAllocate(6, h1), pc::kEmsOk);
    EXPECT_EQ(pc::EmsAllocate(6, h2), pc::kEmsNotEnoughFreePages);     // more than is left
    ASSERT_EQ(pc::EmsAllocate(4, h2), pc::kEmsOk);
    EXPECT_NE(h1, h2);
    ASSERT_EQ(pc::EmsGetPageCounts(free_pages, total), pc::kEmsOk);
    EXPECT_EQ(free_pages, 0);
    ASSERT_EQ(pc::EmsRelease(h1), pc::kEmsOk);
    EXPECT_EQ(pc::EmsRelease(h1), pc::kEmsInvalidHandle);
    ASSERT_EQ(pc::EmsGetPageCounts(free_pages, total), pc::kEmsOk);
    // The 6 pages of h1 came back once; the second release failed and added nothing. The other 4
    // still belong to h2.
    EXPECT_EQ(free_pages, 6);
    EXPECT_EQ(pc::EmsAllocate(6, h3), pc::kEmsOk);
}

TEST(Ems, AManagerThatReportsMoreThanItGrants) {
    pc::ResetMachine(pc::MachineConfig{});
    pc::ResetEms(10, 5);
    uint16_t h = 0, free_pages = 0, total = 0;
    // The manager claims 10 pages but can grant 5. A request for 8 passes the check against the
    // total and fails against what is really there.
    EXPECT_EQ(pc::EmsAllocate(8, h), pc::kEmsNotEnoughFreePages);
    ASSERT_EQ(pc::EmsGetPageCounts(free_pages, total), pc::kEmsOk);
    EXPECT_EQ(free_pages, 5);  // what it really has is now its count
    EXPECT_EQ(pc::EmsAllocate(5, h), pc::kEmsOk);
    EXPECT_EQ(pc::EmsPagesAllocated(), 5);
}

TEST(Ems, MoreLogicalPagesThanTheFrameHoldsKeepTheirData) {
    pc::ResetMachine(WithEms(8));
    uint16_t h = 0;
    ASSERT_EQ(pc::EmsAllocate(6, h), pc::kEmsOk);
    // Physical pages are 0x400 paragraphs, or 16 KB, apart. The pointer is looked up on each call
    // because mapping can change which memory stands behind a segment.
    auto frame_page = [](int physical) {
        return pc::SegmentPointer(pc::kEmsFrameSegment + static_cast<Segment>(physical) * 0x400);
    };
    for (uint16_t logical = 0; logical < 6; ++logical) {
        // Logical pages 4 and 5 land on physical 0 and 1 and displace logical 0 and 1, whose bytes
        // must survive while unmapped.
        const uint8_t physical = logical % 4;
        ASSERT_EQ(pc::EmsMapPage(h, logical, physical), pc::kEmsOk);
        std::memset(frame_page(physical), 'A' + logical, pc::kEmsPageBytes);
    }
    // Map them back in another arrangement: each logical page kept its own bytes.
    for (uint16_t logical = 0; logical < 6; ++logical) {
        // Reverses the order, so logical 0 goes from physical 0 to 3 and logical 5 from 1 to 2. No
        // page returns to where it was written, so stale frame contents cannot pass the test.
        const uint8_t physical = 3 - logical % 4;
        ASSERT_EQ(pc::EmsMapPage(h, logical, physical), pc::kEmsOk);
        EXPECT_EQ(frame_page(physical)[0], 'A' + logical);
        EXPECT_EQ(frame_page(physical)[pc::kEmsPageBytes - 1], 'A' + logical);
    }
    // The same logical page in two physical pages is the same memory.
    ASSERT_EQ(pc::EmsMapPage(h, 2, 0), pc::kEmsOk);
    ASSERT_EQ(pc::EmsMapPage(h, 2, 1), pc::kEmsOk);
    frame_page(0)[5] = 'z';
    EXPECT_EQ(frame_page(1)[5], 'z');

    // The handle owns logical pages 0 to 5 and the frame has physical pages 0 to 3, so 6 and 4 are
    // the first values out of range.
    EXPECT_EQ(pc::EmsMapPage(h, 6, 0), pc::kEmsLogicalOutOfRange);
    EXPECT_EQ(pc::EmsMapPage(h, 0, 4), pc::kEmsPhysicalOutOfRange);
    EXPECT_EQ(pc::EmsMapPage(99, 0, 0), pc::kEmsInvalidHandle);
    EXPECT_EQ(pc::EmsMapPage(0, 0, 0), pc::kEmsInvalidHandle);  // the system's handle
    EXPECT_EQ(pc::SegmentPointer(pc::kEmsFrameSegment + 4 * 0x400), nullptr);
    // This segment is within physical page 0, but an address in the frame resolves only at the
    // start of a page.
    EXPECT_EQ(pc::SegmentPointer(pc::kEmsFrameSegment + 0x10), nullptr);
}

TEST(Ems, ReleasedHandlesAreGivenOutAgain) {
    pc::ResetMachine(WithEms(4));
    // 600 rounds are more than the number of handles, so the loop would fail partway if released
    // ones were not reused.
    for (int i = 0; i < 600; ++i) {
        uint16_t h = 0;
        ASSERT_EQ(pc::EmsAllocate(1, h), pc::kEmsOk) << i;
        ASSERT_EQ(pc::EmsRelease(h), pc::kEmsOk) << i;
    }
    // With every handle in use the manager says so.
    pc::ResetEms(300);
    // With 300 pages and one page per handle, the handles run out before the pages do, which is
    // what brings out kEmsNoHandles.
    int taken = 0;
    uint16_t h = 0;
    uint8_t status = pc::kEmsOk;
    while ((status = pc::EmsAllocate(1, h)) == pc::kEmsOk) ++taken;
    EXPECT_EQ(status, pc::kEmsNoHandles);
    EXPECT_EQ(taken, 254);  // 255 handles, one of them the system's
}

TEST(Ems, ReleasingAHandleUnmapsItsPages) {
    pc::ResetMachine(WithEms(4));
    uint16_t h = 0;
    ASSERT_EQ(pc::EmsAllocate(1, h), pc::kEmsOk);
    ASSERT_EQ(pc::EmsMapPage(h, 0, 0), pc::kEmsOk);
    // Kept only to compare addresses after the release; it is not read through.
    uint8_t* mapped = pc::SegmentPointer(pc::kEmsFrameSegment);
    ASSERT_EQ(pc::EmsRelease(h), pc::kEmsOk);
    // The physical page now reads as scratch memory, not the released page.
    EXPECT_NE(pc::SegmentPointer(pc::kEmsFrameSegment), mapped);
    EXPECT_EQ(pc::EmsMapPage(h, 0, 0), pc::kEmsInvalidHandle);
}

}  // namespace
}  // namespace pc_test
