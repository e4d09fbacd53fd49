// Emulated DOS memory blocks: an arena of 16-byte paragraphs with allocate, release and
// largest free block (the services of DOS functions 48h, 49h).
//
// Segments are paragraph numbers. They are 32-bit because the default arena is larger
// than the 1 MB a real-mode segment can reach: large enough to keep every page of the
// virtual store resident. Tests set a small arena to make conventional memory run out.
#pragma once

#include <cstdint>

#include "pc/dos_error.h"

namespace pc {

using Segment = uint32_t;

constexpr uint32_t kParagraph = 16;
// First segment of the arena: never 0, so a zero segment always means "none".
constexpr Segment kArenaBase = 0x1000;
// Default arena: 2561 pages of 1024 paragraphs, plus room for the program's own blocks.
constexpr uint32_t kDefaultArenaParagraphs = 2561u * 1024u + 0x10000u;

// Discards every block and makes an arena of the given size (paragraphs). The storage is
// zero-filled lazily by the host, so a large arena costs nothing until it is touched.
void ResetDosMemory(uint32_t paragraphs = kDefaultArenaParagraphs);

// Allocates a block of `paragraphs` (function 48h). On success `segment` is set and the
// result is None. On failure the result is InsufficientMemory and `largest` holds the
// size of the largest free block, as DOS returns it in BX.
DosError DosAllocate(uint32_t paragraphs, Segment& segment, uint32_t& largest);

// Releases a block obtained from DosAllocate (function 49h); InvalidMemoryBlock otherwise.
DosError DosFree(Segment segment);

// Size in paragraphs of the largest free block.
uint32_t DosLargestFree();

// Address of the first byte of a segment: an arena block, or a physical page of the
// EMS page frame (see ems.h). Null for a segment that is neither.
uint8_t* SegmentPointer(Segment segment);

// Statistics for tests: number of blocks in use and the arena's size.
int DosBlocksInUse();
uint32_t DosArenaParagraphs();

}  // namespace pc
