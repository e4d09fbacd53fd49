// The resource block of the application file: the menu tree, its text pool and the message
// table, loaded at start-up (and again after a restart) and released at the end. The
// section's layout is in ui/resource_block.h.
//
// Loading takes, from conventional memory: a 16,000-byte screen-save block, the menu heap
// ((N + 200) * 24 + T bytes) holding the node array, the text pool and the two button
// texts, a 512-byte block with the setting-edit buffer, and the message table's block. In
// memory every link and text is a heap offset (ui/menu_tree.h).
#pragma once

#include <cstdint>

#include "files/app_file.h"
#include "pc/dos_memory.h"

namespace ui {

constexpr uint32_t kScreenSaveBytes = 16000;
constexpr uint32_t kEditBufferBytes = 512;
constexpr uint32_t kButtonTextBytes = 10;
constexpr char kOkButton[] = "   OK   ";
constexpr char kCancelButton[] = " CANCEL ";

// The blocks that live exactly as long as the menu heap.
struct ResourceBlocks {
    pc::Segment screen_save = 0;
    pc::Segment edit_buffer = 0;
    bool loaded = false;
};
extern ResourceBlocks g_resource_blocks;

// Loads the menu section at the resource file's base + menu offset of `source`: the counts,
// the node records and the text pool from its stream, the message index and the resident
// texts; converts the links to heap offsets, numbers the submenus and command items, and
// installs the message table as core's message source.
//
// Refused (kNotValid): a node whose link is not a node index, whose text or description
// lies outside the text pool, or whose access state or ring position has no meaning; a tree
// whose roots' ring does not come back to node 0, or in which a ring does not end or the
// child lists nest deeper than 32 (a list leading back to its parent); a heap
// larger than 16-bit offsets reach; a message index entry that names no resident slot; more
// resident messages than the cache offsets allow. No messages at all, and any allocation
// that fails, is kOutOfMemory. A text pool cut short stops filling where the file ends.
// After a failure the caller ends the program; ReleaseResources frees what was taken.
files::LoadStatus LoadResources(const files::ApplicationSource& source);

// Releases the menu tree, the text pool, the message table and the two blocks, and puts the
// built-in texts alone back as the message source. Safe when nothing is loaded.
void ReleaseResources();

// Tests and start-up: nothing loaded, nothing held (the blocks are forgotten, not freed: a
// machine reset takes the memory), no formatted box open.
void ResetResources();

// Puts ReleaseResources into its shutdown slot (core/program_end.h).
void RegisterShutdownSteps();

}  // namespace ui
