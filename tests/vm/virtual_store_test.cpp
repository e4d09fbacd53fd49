#include "vm/virtual_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "pc/dos_faults.h"
#include "pc/dos_file.h"
#include "pc/dos_memory.h"
#include "pc/ems.h"
#include "vm/init.h"
#include "vm/store_fixture.h"

namespace vm_test {
namespace {

bool ZeroedCellPage(int page) {
    const uint8_t* p = vm::PageForReading(page);
    return std::all_of(p, p + 16380, [](uint8_t b) { return b == 0; });
}

// ---- Where pages go ------------------------------------------------------------------------

TEST_F(StoreTest, LowPagesSpillFromConventionalMemoryToEmsToTheSwapFile) {
    Start({.paragraphs = 5 * kPage + 30, .ems_pages = 3});
    std::string media;
    for (int i = 0; i < 10; ++i) {
        const int page = vm::AllocateLowPage();
        ASSERT_EQ(page, i);
        media += Medium(page);
        EXPECT_TRUE(ZeroedCellPage(page)) << "page " << page;
    }
    EXPECT_EQ(media, "RRRRREEESS");

    const vm::StoreStatistics s = vm::Statistics();
    EXPECT_TRUE(s.conventional_exhausted);
    EXPECT_EQ(s.largest_free_at_start, 5 * kPage + 30);
    EXPECT_EQ(vm::Leftover().paragraphs, 30u);
    EXPECT_NE(vm::Leftover().segment, 0u);
    // The five resident pages became the swap buffers.
    EXPECT_EQ(s.swap_buffers, 5);
    for (int p = 0; p < 5; ++p) EXPECT_EQ(Medium(p), 'S') << "page " << p;
    EXPECT_EQ(s.swap_slots_used, 7);
    ASSERT_TRUE(s.swap_open);
    EXPECT_EQ(s.swap_file.rfind("T:\\BSC", 0), 0u) << s.swap_file;

    // Every page keeps what was written to it, whichever way the pages are visited.
    for (int p = 0; p < 10; ++p) Fill(p, static_cast<uint8_t>(p + 1));
    for (int p = 9; p >= 0; --p) EXPECT_TRUE(Holds(p, static_cast<uint8_t>(p + 1))) << "page " << p;
    for (int p = 0; p < 10; p += 3)
        EXPECT_TRUE(Holds(p, static_cast<uint8_t>(p + 1))) << "page " << p;
    EXPECT_GT(vm::Statistics().swap_writes, 0u);

    // Write-backs stay inside the slots reserved for them: the file never grows by itself.
    const auto entries = FolderEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(folder_ / entries[0]),
              uint64_t{vm::kPageBytes} * vm::Statistics().swap_slots_in_file);
    EXPECT_EQ(vm::Statistics().swap_slots_in_file, vm::Statistics().swap_slots_used);
}

struct MediaCase {
    const char* name;
    MachineSetup setup;
    const char* requests;  // L low page, H high page
    const char* media;     // where each page went when it was allocated
    int ems_limit;
};

void PrintTo(const MediaCase& c, std::ostream* os) {
    *os << c.name;
}

const MediaCase kMediaCases[] = {
    // Cell pages are touched by every lookup: conventional memory first.
    {"LowPagesPreferConventional", {.paragraphs = 8 * kPage, .ems_pages = 4}, "LLHH", "RREE", 4},
    // Text and code pages leave conventional memory to the cell pages.
    {"HighPagesPreferEms", {.paragraphs = 8 * kPage, .ems_pages = 2}, "HHHL", "EERR", 2},
    {"WithoutEmsHighPagesAreResident", {.paragraphs = 8 * kPage}, "HHL", "RRR", 0},
    {"NoemsLeavesTheManagerAlone",
     {.paragraphs = 8 * kPage, .ems_pages = 8, .noems = true},
     "HHL",
     "RRR",
     0},
    // The manager says 10 but gives 3: the limit drops to 3 and the eighth page goes to disk.
    {"ShortGrantLowersTheLimit",
     {.paragraphs = 4 * kPage, .ems_pages = 10, .grant_limit = 3},
     "HHHHHHHH",
     "EEERRRRS",
     3},
};

class MediaTest : public StoreTest, public ::testing::WithParamInterface<MediaCase> {};

TEST_P(MediaTest, PagesGoWhereTheirKindPrefers) {
    const MediaCase& c = GetParam();
    Start(c.setup);
    std::string media;
    for (const char* r = c.requests; *r != '\0'; ++r)
        media += Medium(*r == 'L' ? vm::AllocateLowPage() : vm::AllocateHighPage());
    EXPECT_EQ(media, c.media);
    EXPECT_EQ(vm::Statistics().ems_limit, c.ems_limit);
    EXPECT_EQ(pc::EmsPagesAllocated(), vm::Statistics().ems_allocated);
}

INSTANTIATE_TEST_SUITE_P(Store, MediaTest, ::testing::ValuesIn(kMediaCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, EmsPoolGrowsByHalvesAboveEightPages) {
    struct Case {
        int manager_pages;
        int first_grant;
    };
    for (const Case c : {Case{3, 3}, Case{8, 8}, Case{9, 4}, Case{40, 20}}) {
        Start({.ems_pages = c.manager_pages});
        vm::AllocateHighPage();
        EXPECT_EQ(vm::Statistics().ems_allocated, c.first_grant) << c.manager_pages << " pages";
        EXPECT_EQ(vm::Statistics().ems_limit, c.manager_pages);
        vm::ReleaseAll();
    }
}

TEST_F(StoreTest, NoemsMakesNoEmsCallAndEnoughMemoryNoSwapFile) {
    for (const bool noems : {true, false}) {
        Start({.paragraphs = 16 * kPage, .ems_pages = 8, .noems = noems});
        std::string media;
        for (int i = 0; i < 4; ++i) {
            media += Medium(vm::AllocateLowPage());
            media += Medium(vm::AllocateHighPage());
        }
        if (noems) {
            EXPECT_EQ(pc::EmsCallCount(), 0);
            EXPECT_EQ(media, "RRRRRRRR");
        } else {
            EXPECT_GT(pc::EmsCallCount(), 0);
            EXPECT_EQ(media, "RERERERE");
        }
        EXPECT_FALSE(vm::Statistics().swap_open);
        EXPECT_TRUE(FolderEntries().empty());
        vm::ReleaseAll();
    }
}

TEST_F(StoreTest, EveryPageKeepsItsContentsAcrossAllThreeMedia) {
    Start({.paragraphs = 5 * kPage, .ems_pages = 6});
    std::vector<int> pages;
    for (int i = 0; i < 8; ++i) {
        pages.push_back(vm::AllocateLowPage());
        pages.push_back(vm::AllocateHighPage());
    }
    std::set<char> media;
    for (int p : pages) media.insert(Medium(p));
    EXPECT_EQ(media, (std::set<char>{'E', 'S'}));

    for (size_t i = 0; i < pages.size(); ++i) Fill(pages[i], static_cast<uint8_t>(i + 40));
    for (size_t i = pages.size(); i-- > 0;)
        EXPECT_TRUE(Holds(pages[i], static_cast<uint8_t>(i + 40))) << "page " << pages[i];
    // Rewrite every other page, then read them all in a stride that defeats both the
    // round-robin and the least-recently-used order.
    for (size_t i = 0; i < pages.size(); i += 2) Fill(pages[i], static_cast<uint8_t>(i + 90));
    for (size_t k = 0; k < pages.size(); ++k) {
        const size_t i = (k * 5) % pages.size();
        const uint8_t seed = static_cast<uint8_t>(i % 2 == 0 ? i + 90 : i + 40);
        EXPECT_TRUE(Holds(pages[i], seed)) << "page " << pages[i];
    }
}

TEST_F(StoreTest, NewCellPageIsZeroedEvenWhereDataLayBefore) {
    Start({.paragraphs = 8 * kPage});
    const int first = vm::AllocateLowPage();
    const pc::Segment segment = vm::g_pages.location[first];
    Fill(first, 9);
    vm::ReleaseAll();
    vm::Init();  // the arena keeps its bytes: the same block comes back with them
    const int again = vm::AllocateLowPage();
    ASSERT_EQ(vm::g_pages.location[again], segment);
    EXPECT_TRUE(ZeroedCellPage(again));
}

// ---- The leftover block --------------------------------------------------------------------

TEST_F(StoreTest, LeftoverBlockIsKeptAndBecomesOneReducedPage) {
    struct Case {
        uint32_t extra;  // paragraphs free after four pages
        bool page;       // whether it can become a page
    };
    for (const Case c : {Case{0, false}, Case{19, false}, Case{20, true}, Case{300, true}}) {
        SCOPED_TRACE(c.extra);
        Start({.paragraphs = 4 * kPage + c.extra, .ems_pages = 1});
        for (int i = 0; i < 5; ++i) vm::AllocateLowPage();  // the fifth goes to EMS
        EXPECT_EQ(vm::Leftover().paragraphs, c.extra);
        EXPECT_EQ(vm::Leftover().segment != 0, c.extra > 0);

        const int page = vm::TakeLeftoverPage();
        if (!c.page) {
            EXPECT_EQ(page, -1);
            vm::ReleaseAll();
            continue;
        }
        ASSERT_EQ(page, vm::kLastPage);
        EXPECT_EQ(Medium(page), 'R');
        EXPECT_EQ(vm::PageSize(page), c.extra * 16);
        EXPECT_EQ(vm::PageForReading(page), pc::SegmentPointer(vm::Leftover().segment));
        EXPECT_EQ(vm::TakeLeftoverPage(), -1);
        uint8_t* bytes = vm::PageForWriting(page);
        for (uint32_t i = 0; i < vm::PageSize(page); ++i) bytes[i] = PatternByte(77, i);

        // The swap file takes its buffers from the full pages only.
        vm::AllocateLowPage();
        EXPECT_EQ(vm::Statistics().swap_buffers, 4);
        EXPECT_EQ(Medium(page), 'R');
        for (int p = 0; p < 6; ++p) Fill(p, static_cast<uint8_t>(p));
        const uint8_t* after = vm::PageForReading(page);
        for (uint32_t i = 0; i < vm::PageSize(page); ++i)
            ASSERT_EQ(after[i], PatternByte(77, i)) << "byte " << i;

        // It is never handed out again as a full page.
        vm::ReleasePage(page);
        EXPECT_EQ(vm::Statistics().recycled, 0);
        EXPECT_EQ(vm::CheckStore(), "");
        vm::ReleaseAll();
    }
}

// ---- Expanded memory -----------------------------------------------------------------------

struct EmsLockCase {
    const char* name;
    int locked;   // of the four mapped pages, the first `locked` are locked
    bool cursor;  // the cursor designates the fourth
    bool fails;
};

void PrintTo(const EmsLockCase& c, std::ostream* os) {
    *os << c.name;
}

const EmsLockCase kEmsLockCases[] = {
    {"FourLocked", 4, false, true},
    {"ThreeLockedAndTheCursorsPage", 3, true, true},
    {"ThreeLocked", 3, false, false},
    {"OnlyTheCursorsPage", 0, true, false},
};

class EmsLockTest : public StoreTest, public ::testing::WithParamInterface<EmsLockCase> {};

TEST_P(EmsLockTest, LockedAndCursorPagesStayMapped) {
    const EmsLockCase& c = GetParam();
    Start({.ems_pages = 8});
    std::vector<int> pages;
    for (int i = 0; i < 5; ++i) {
        pages.push_back(vm::AllocateHighPage());
        ASSERT_EQ(Medium(pages.back()), 'E');
        Fill(pages.back(), static_cast<uint8_t>(i));
    }
    // The fifth evicted the first; mapping the first four again fills all physical pages.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Holds(pages[i], static_cast<uint8_t>(i)));
    for (int i = 0; i < c.locked; ++i) vm::Lock(pages[i]);
    if (c.cursor) vm::g_pages.cursor_page = pages[3];

    if (c.fails) {
        EXPECT_EQ(EndingMessage([&] { vm::GetForReading(pages[4]); }),
                  "All EMS buffers are locked");
        return;
    }
    EXPECT_TRUE(Holds(pages[4], 4));
    // The protected pages were not unmapped: reaching them needs no manager call.
    const int calls = pc::EmsCallCount();
    for (int i = 0; i < 4; ++i) {
        if (i < c.locked || (c.cursor && i == 3)) {
            EXPECT_TRUE(Holds(pages[i], static_cast<uint8_t>(i)));
        }
    }
    EXPECT_EQ(pc::EmsCallCount(), calls);
}

INSTANTIATE_TEST_SUITE_P(Store, EmsLockTest, ::testing::ValuesIn(kEmsLockCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, ManagerRefusingAMappingEndsWithUnexpectedEmmError) {
    Start({.ems_pages = 8});
    int pages[5];
    for (int& p : pages) p = vm::AllocateHighPage();
    for (int p : pages) vm::GetForWriting(p);  // the first page is unmapped again
    // The manager forgets the store's handles.
    for (uint16_t handle = 1; handle < 16; ++handle) pc::EmsRelease(handle);
    EXPECT_EQ(EndingMessage([&] { vm::GetForReading(pages[0]); }), "Unexpected EMM error");
}

// ---- The swap file -------------------------------------------------------------------------

// Four resident pages become the swap buffers; pages 4 to 8 live on disk. Afterwards the
// buffers hold pages 0 to 3, clean, page 0 the least recently used.
class SwapTest : public StoreTest {
  protected:
    void StartWithSwap() {
        Start({.paragraphs = 4 * kPage});
        for (int i = 0; i < 9; ++i) ASSERT_EQ(vm::AllocateLowPage(), i);
        ASSERT_EQ(vm::Statistics().swap_buffers, 4);
        for (int p = 0; p < 4; ++p) vm::GetForReading(p);
    }
    static uint32_t Reads() { return vm::Statistics().swap_reads; }
    static uint32_t Writes() { return vm::Statistics().swap_writes; }
    // Whether reaching `page` needs a read from the file (it then is held).
    static bool NeedsRead(int page) {
        const uint32_t before = Reads();
        vm::GetForReading(page);
        return Reads() != before;
    }
};

TEST_F(SwapTest, LockedAndCursorPagesAreNotEvicted) {
    struct Case {
        const char* name;
        bool lock;
        bool cursor;
    };
    for (const Case c : {Case{"unprotected", false, false}, Case{"locked", true, false},
                         Case{"cursor", false, true}}) {
        SCOPED_TRACE(c.name);
        StartWithSwap();
        if (c.lock) vm::Lock(0);
        if (c.cursor) vm::g_pages.cursor_page = 0;
        ASSERT_TRUE(NeedsRead(4));  // the least recently used buffer is page 0's
        EXPECT_EQ(NeedsRead(0), !c.lock && !c.cursor);
        vm::ReleaseAll();
    }
}

TEST_F(SwapTest, AllBuffersProtectedEndsTheProgram) {
    for (const bool cursor : {false, true}) {
        SCOPED_TRACE(cursor ? "three locked and the cursor's page" : "four locked");
        StartWithSwap();
        for (int p = cursor ? 1 : 0; p < 4; ++p) vm::Lock(p);
        if (cursor) vm::g_pages.cursor_page = 0;
        EXPECT_EQ(EndingMessage([] { vm::GetForWriting(4); }), "All VM buffers are locked");
        EXPECT_TRUE(FolderEntries().empty()) << "the exit handler deletes the swap file";
    }
}

struct WriteBackCase {
    const char* name;
    const char* accesses;  // R read, W write, w asked for writing under the read-only counter
    uint32_t writes;       // write-backs when the page is evicted afterwards
};

void PrintTo(const WriteBackCase& c, std::ostream* os) {
    *os << c.name;
}

const WriteBackCase kWriteBackCases[] = {
    {"Read", "R", 0},
    {"Written", "W", 1},
    {"ReadThenWritten", "RW", 1},
    {"WrittenThenRead", "WR", 1},
    {"WrittenTwice", "WW", 1},
    {"AskedForWritingWhileReadOnly", "w", 0},
};

class WriteBackTest : public SwapTest, public ::testing::WithParamInterface<WriteBackCase> {};

TEST_P(WriteBackTest, OnlyModifiedPagesAreWrittenBack) {
    const WriteBackCase& c = GetParam();
    StartWithSwap();
    const uint32_t before = Writes();
    bool written = false;
    for (const char* a = c.accesses; *a != '\0'; ++a) {
        if (*a == 'R') vm::GetForReading(4);
        if (*a == 'W') {
            Fill(4, 55);
            written = true;
        }
        if (*a == 'w') {
            vm::g_pages.read_only_counter += 4;
            vm::GetForWriting(4);
            vm::g_pages.read_only_counter -= 4;
        }
    }
    // Three other pages, then a fourth: page 4 is the least recently used and goes.
    for (int p : {5, 6, 7, 8}) vm::GetForReading(p);
    EXPECT_EQ(Writes() - before, c.writes);
    ASSERT_TRUE(NeedsRead(4));
    if (written)
        EXPECT_TRUE(Holds(4, 55));
    else
        EXPECT_TRUE(ZeroedCellPage(4));
}

INSTANTIATE_TEST_SUITE_P(Store, WriteBackTest, ::testing::ValuesIn(kWriteBackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwapTest, WrittenBackPageReloadedForReadingIsNotWrittenAgain) {
    StartWithSwap();
    Fill(4, 66);
    for (int p : {5, 6, 7, 8}) vm::GetForReading(p);
    ASSERT_TRUE(NeedsRead(4));
    const uint32_t before = Writes();
    for (int p : {0, 1, 2, 3}) vm::GetForReading(p);  // evicts 6, 7, 8, then 4
    EXPECT_EQ(Writes(), before);
    EXPECT_TRUE(Holds(4, 66));
}

TEST_F(SwapTest, StampWrapKeepsLeastRecentlyUsedOrder) {
    StartWithSwap();
    while (vm::Statistics().stamp_counter != 0xFFFD) vm::GetForReading(0);
    vm::GetForReading(1);
    vm::GetForReading(2);  // the counter reaches 0xFFFF: stamps are renumbered
    EXPECT_LT(vm::Statistics().stamp_counter, 0xFFFD);
    vm::GetForReading(3);
    // Order of use is 0, 1, 2, 3: the next load takes page 0's buffer, and only that one.
    ASSERT_TRUE(NeedsRead(4));
    EXPECT_FALSE(NeedsRead(1));
    EXPECT_FALSE(NeedsRead(2));
    EXPECT_FALSE(NeedsRead(3));
    EXPECT_TRUE(NeedsRead(0));
    // Replacement goes on: every page still holds its zeros and the counter counts on.
    for (int round = 0; round < 3; ++round)
        for (int p = 0; p < 9; ++p) EXPECT_TRUE(ZeroedCellPage(p));
    EXPECT_LT(vm::Statistics().stamp_counter, 0xFFFD);
    EXPECT_GT(vm::Statistics().stamp_counter, 20);
}

TEST_F(StoreTest, FewerThanFourSwapBuffersEndsTheProgram) {
    Start({.paragraphs = 3 * kPage + 10});
    for (int i = 0; i < 3; ++i) vm::AllocateLowPage();
    EXPECT_EQ(EndingMessage([] { vm::AllocateLowPage(); }),
              "Not enough conventional memory for virtual buffers");
    EXPECT_TRUE(FolderEntries().empty()) << "the exit handler deletes the swap file";
}

TEST_F(StoreTest, SwapFileTakesAnotherNameWhenItsNameWasTakenMeanwhile) {
    Start({.paragraphs = 4 * kPage});
    ASSERT_EQ(vm::g_startup_settings.swap_file, "T:\\BSC1");
    {
        std::ofstream other(folder_ / "BSC1");
        other << "another program's file";
    }
    for (int i = 0; i < 5; ++i) vm::AllocateLowPage();
    EXPECT_EQ(vm::Statistics().swap_file, "T:\\BSC2");
    vm::ReleaseAll();
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"BSC1"});
    std::ifstream other(folder_ / "BSC1");
    std::string text;
    std::getline(other, text);
    EXPECT_EQ(text, "another program's file");
}

enum class DiskFault {
    FolderGone,       // the swap folder disappeared before the first disk page
    WriteProtected,   // the drive refuses to create the file
    FullWhileMade,    // the reserved slots do not fit
    FullWhenGrowing,  // the file cannot grow by one more slot
    FullOnWriteBack,  // a modified page cannot be written back
};

struct DiskFaultCase {
    const char* name;
    DiskFault fault;
};

void PrintTo(const DiskFaultCase& c, std::ostream* os) {
    *os << c.name;
}

const DiskFaultCase kDiskFaultCases[] = {
    {"FolderGone", DiskFault::FolderGone},
    {"WriteProtected", DiskFault::WriteProtected},
    {"FullWhileMade", DiskFault::FullWhileMade},
    {"FullWhenGrowing", DiskFault::FullWhenGrowing},
    {"FullOnWriteBack", DiskFault::FullOnWriteBack},
};

class DiskFaultTest : public StoreTest, public ::testing::WithParamInterface<DiskFaultCase> {
  protected:
    static inline int released_ = 0;
};

TEST_P(DiskFaultTest, SwapFileFailureReportsOutOfMemory) {
    const DiskFault fault = GetParam().fault;
    Start({.paragraphs = 4 * kPage});
    std::filesystem::create_directory(folder_ / "swap");
    pc::SetEnvironment("TMP", "T:\\SWAP");
    vm::ReadEnvironment();
    released_ = 0;
    vm::SetErrorHooks({.release_code_page = [] { ++released_; }});
    for (int i = 0; i < 4; ++i) vm::AllocateLowPage();

    std::function<void()> failing = [] { vm::AllocateLowPage(); };
    switch (fault) {
        case DiskFault::FolderGone:
            std::filesystem::remove(folder_ / "swap");
            break;
        case DiskFault::WriteProtected:
            pc::SetDriveWriteProtected(kDriveNumber, true);
            break;
        case DiskFault::FullWhileMade:
            pc::FailWritesAfter(2 * vm::kPageBytes);
            break;
        case DiskFault::FullWhenGrowing:
            vm::AllocateLowPage();
            pc::FailWritesAfter(0);
            break;
        case DiskFault::FullOnWriteBack:
            vm::AllocateLowPage();  // page 4 took one buffer; pages 0 to 2 are held unwritten
            pc::FailWritesAfter(0);
            failing = [] { vm::GetForReading(3); };
            break;
    }
    EXPECT_EQ(EndingMessage(failing), "Out of memory. Press [Enter] and save your data");
    EXPECT_EQ(released_, 1);
    EXPECT_EQ(vm::LastStoreError(), 0);
}

INSTANTIATE_TEST_SUITE_P(Store, DiskFaultTest, ::testing::ValuesIn(kDiskFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The failing write swept across every write of a workload that makes the swap file, grows
// it and writes pages back, as a full disk and as a write fault, at the start of a write
// and in its middle: wherever the disk fails, the store keeps its invariants and every page
// holds what was last written to it (nothing is lost before the user saves).
TEST_F(StoreTest, NoPageIsLostWhereverTheDiskFails) {
    constexpr int kPages = 8;
    constexpr uint32_t kZeroedBytes = 16380;  // a new cell page starts with these zeroed
    constexpr uint8_t kUnfilled = 0;          // seeds are 1 and up
    std::vector<uint8_t> seeds;               // by page: the pattern last written
    const auto workload = [&] {
        for (int i = 0; i < kPages; ++i) {
            const int page = vm::AllocateLowPage();
            seeds.push_back(kUnfilled);
            Fill(page, static_cast<uint8_t>(1 + page));
            seeds[page] = static_cast<uint8_t>(1 + page);
        }
        for (int round = 1; round <= 2; ++round) {
            for (int page = 0; page < kPages; ++page) {
                const auto seed = static_cast<uint8_t>(1 + page + round * kPages);
                Fill(page, seed);
                seeds[page] = seed;
            }
        }
    };
    const auto start = [&] {
        Start({.paragraphs = 4 * kPage});
        core::ResetProgramEnd();  // the end keeps the store and its swap file for the checks
        seeds.clear();
    };

    start();
    workload();
    const int writes = static_cast<int>(vm::Statistics().swap_writes);
    ASSERT_GT(writes, kPages) << "the workload writes pages back";
    vm::ReleaseAll();

    for (const auto kind : {pc::WriteFaultKind::DiskFull, pc::WriteFaultKind::WriteFault}) {
        for (int write = 0; write <= writes; ++write) {
            for (const uint32_t into : {0u, vm::kPageBytes / 2}) {
                if (write == writes && into > 0) continue;
                SCOPED_TRACE(testing::Message() << (kind == pc::WriteFaultKind::DiskFull ? "full" : "fault")
                                                << " at write " << write << " + " << into);
                start();
                pc::FailWritesAfter(uint64_t{vm::kPageBytes} * write + into, kind, kDriveNumber);
                bool ended = false;
                try {
                    workload();
                } catch (const core::ProgramEnd&) {
                    ended = true;
                }
                EXPECT_EQ(ended, write < writes);
                if (ended) {
                    EXPECT_EQ(Row0(), "Out of memory. Press [Enter] and save your data");
                }
                pc::ResetDosFaults();
                EXPECT_EQ(vm::CheckStore(), "");
                for (int page = 0; page < static_cast<int>(seeds.size()); ++page) {
                    SCOPED_TRACE(page);
                    if (seeds[page] != kUnfilled) {
                        EXPECT_TRUE(Holds(page, seeds[page]));
                        continue;
                    }
                    const uint8_t* p = vm::PageForReading(page);
                    EXPECT_TRUE(std::all_of(p, p + kZeroedBytes, [](uint8_t b) { return b == 0; }));
                }
                vm::ReleaseAll();
            }
        }
    }
}

TEST_F(StoreTest, ReleaseAllGivesEverythingBack) {
    Start({.paragraphs = 5 * kPage, .ems_pages = 2});
    for (int i = 0; i < 8; ++i) vm::AllocateLowPage();
    ASSERT_EQ(FolderEntries().size(), 1u);
    ASSERT_GT(pc::EmsPagesAllocated(), 0);
    vm::ReleaseAll();
    EXPECT_TRUE(FolderEntries().empty());
    EXPECT_EQ(pc::EmsPagesAllocated(), 0);
    EXPECT_EQ(pc::DosBlocksInUse(), 0);
    EXPECT_EQ(pc::DosOpenFileCount(), 0);
    for (int p = 0; p < 8; ++p) EXPECT_EQ(Medium(p), '-');
    EXPECT_EQ(vm::GetForReading(0), nullptr);
}

// ---- Page numbers --------------------------------------------------------------------------

TEST_F(StoreTest, LowAndHighNumbersMeetingEndsWithSegmentTableFull) {
    for (const bool low_last : {true, false}) {
        SCOPED_TRACE(low_last ? "low page asked last" : "high page asked last");
        Start({.paragraphs = 0, .noems = true});  // the full-size arena
        std::set<int> low, high;
        for (int i = 0; i < vm::kPageCount; ++i)
            (i % 2 == 0 ? low : high)
                .insert(i % 2 == 0 ? vm::AllocateLowPage() : vm::AllocateHighPage());
        ASSERT_EQ(low.size() + high.size(), size_t{vm::kPageCount});
        EXPECT_EQ(*low.begin(), 0);
        EXPECT_EQ(*low.rbegin(), static_cast<int>(low.size()) - 1);
        EXPECT_EQ(*high.rbegin(), vm::kLastPage);
        EXPECT_EQ(*high.begin(), *low.rbegin() + 1);

        // A recycled number is still served when none is left.
        vm::ReleasePage(vm::kLastPage);
        EXPECT_EQ(vm::AllocateHighPage(), vm::kLastPage);
        EXPECT_EQ(EndingMessage([&] {
                      if (low_last)
                          vm::AllocateLowPage();
                      else
                          vm::AllocateHighPage();
                  }),
                  "Segment Table full");
    }
}

TEST_F(StoreTest, RecycledNumbersComeBackWithTheirStorage) {
    Start({.paragraphs = 64 * kPage});
    std::vector<int> high;
    for (int i = 0; i < 12; ++i) high.push_back(vm::AllocateHighPage());
    const int low = vm::AllocateLowPage();
    vm::Lock(high[0]);
    for (int i = 0; i < 11; ++i) vm::ReleasePage(high[i]);
    EXPECT_EQ(vm::Statistics().recycled, 10);  // the eleventh is dropped

    const int blocks = pc::DosBlocksInUse();
    std::set<int> again;
    for (int i = 0; i < 10; ++i) again.insert(vm::AllocateHighPage());
    EXPECT_EQ(again, std::set<int>(high.begin(), high.begin() + 10));
    EXPECT_EQ(pc::DosBlocksInUse(), blocks);
    EXPECT_EQ(vm::g_pages.state[high[0]] & vm::kLocked, 0) << "a recycled page comes back unlocked";
    EXPECT_EQ(vm::AllocateHighPage(), high[11] - 1);

    // Numbers that must not be taken back.
    vm::ReleasePage(high[11]);
    for (const int page : {high[11], low, 1000, -1, vm::kPageCount}) vm::ReleasePage(page);
    EXPECT_EQ(vm::Statistics().recycled, 1);
}

// ---- The error path ------------------------------------------------------------------------

TEST_F(StoreTest, ErrorsShowTheirMessageAndEndTheProgram) {
    struct Case {
        int n;
        const char* text;
    };
    const Case cases[] = {
        {1, "All VM buffers are locked"},
        {2, "All EMS buffers are locked"},
        {4, "Unexpected EMM error"},
        {6, "Segment Table full"},
        {7, "Name Table corrupt"},
        {9, "Attribute Table overflow"},
        {14, "DGROUP memory full"},
        {21, "Not enough conventional memory for virtual buffers"},
    };
    for (const Case& c : cases) {
        Start({});
        EXPECT_EQ(EndingMessage([&] { vm::StoreError(c.n); }), c.text) << c.n;
        EXPECT_EQ(vm::LastStoreError(), c.n);
    }
}

TEST_F(StoreTest, OutOfMemoryReleasesTheCodePageFirst) {
    static std::string shown_at_release;
    Start({});
    vm::SetErrorHooks({.release_code_page = [] { shown_at_release = Row0(); }});
    shown_at_release = "not called";
    EXPECT_EQ(EndingMessage([] { vm::StoreError(vm::kOutOfMemory); }),
              "Out of memory. Press [Enter] and save your data");
    EXPECT_EQ(shown_at_release, "") << "the code page goes before the message is shown";
    EXPECT_EQ(vm::LastStoreError(), 0);
}

TEST_F(StoreTest, InvalidCoordinateIsAppendedAndReturns) {
    static int appended = 0;
    Start({});
    vm::SetErrorHooks({.append_message = [](int message) { appended = message; }});
    vm::StoreError(vm::kInvalidCoordinate);  // returns: no ProgramEnd
    EXPECT_EQ(appended, 359);
    EXPECT_EQ(Row0(), "");

    vm::SetErrorHooks({});
    vm::StoreError(vm::kInvalidCoordinate);
    EXPECT_EQ(Row0(), " -- Invalid Coordinate");
    EXPECT_EQ(vm::LastStoreError(), vm::kInvalidCoordinate);
}

}  // namespace
}  // namespace vm_test
