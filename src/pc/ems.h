// Emulated LIM expanded-memory manager (the services of interrupt 67h).
//
// Logical pages of 16 KB live in host memory; mapping a logical page into one of the four
// physical pages of the page frame makes the frame segment of that physical page point at
// it. The frame's segments lie outside the DOS arena and resolve through SegmentPointer.
// Every service returns the manager's status byte: 0 for success, 80h-8Fh for errors.
#pragma once

#include <cstdint>

#include "pc/dos_memory.h"

namespace pc {

constexpr uint32_t kEmsPageBytes = 16384;
constexpr int kEmsPhysicalPages = 4;
// Page frame segment: physical page i is at kEmsFrameSegment + i * 0x400.
constexpr Segment kEmsFrameSegment = 0x40000000u;

// Status bytes of the manager.
enum EmsStatus : uint8_t {
    kEmsOk = 0x00,
    kEmsSoftwareFailure = 0x80,
    kEmsHardwareFailure = 0x81,
    kEmsInvalidHandle = 0x83,
    kEmsUndefinedFunction = 0x84,
    kEmsNoHandles = 0x85,
    kEmsNotEnoughTotalPages = 0x87,   // more pages asked than the manager has at all
    kEmsNotEnoughFreePages = 0x88,    // more pages asked than are unallocated
    kEmsZeroPages = 0x89,
    kEmsLogicalOutOfRange = 0x8A,
    kEmsPhysicalOutOfRange = 0x8B,
};

// Resets the manager: `pages` unallocated 16 KB pages, 0 means no manager is installed.
// `grant_limit` caps how many pages the manager really gives in all, to emulate a manager
// that reports more free pages than it can deliver (-1: no cap).
void ResetEms(int pages, int grant_limit = -1);

// The device header the driver check reads: bytes 10-17 hold "EMMXXXX0" when a manager is
// installed (the name at offset 10 of interrupt 67h's segment), zeros otherwise.
const uint8_t* EmsDeviceHeader();

uint8_t EmsGetStatus();                                      // 40h
uint8_t EmsGetPageFrame(Segment& frame);                     // 41h
uint8_t EmsGetPageCounts(uint16_t& unallocated, uint16_t& total);  // 42h
uint8_t EmsAllocate(uint16_t pages, uint16_t& handle);       // 43h
uint8_t EmsMapPage(uint16_t handle, uint16_t logical, uint8_t physical);  // 44h
uint8_t EmsRelease(uint16_t handle);                         // 45h
uint8_t EmsGetVersion(uint8_t& version);                     // 46h: BCD, 0x40 for 4.0

// Address of a page-frame segment (kEmsFrameSegment + i * 0x400), or null when the segment
// is not one of the four physical pages. An unmapped physical page reads as a scratch page.
uint8_t* EmsFramePointer(Segment segment);

// For tests: how many manager services were called since the reset, and pages in use.
int EmsCallCount();
int EmsPagesAllocated();

}  // namespace pc
