// The resource block on any bytes: a menu section at the start of a file. Loading must refuse
// what it cannot use with a status; what loads must hold as a tree (every ring walked ends),
// answer message fetches without reading past its slots, and give every block of memory
// back when released.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>

#include "core/program_end.h"
#include "files/app_file.h"
#include "fuzz_host.h"
#include "pc/dos_file.h"
#include "pc/dos_memory.h"
#include "startup/fresh_worksheet.h"
#include "ui/formatted_message.h"
#include "ui/menu_tree.h"
#include "ui/message_table.h"
#include "ui/resources.h"
#include "vm/virtual_store.h"

namespace {

constexpr size_t kLargestInput = 1 << 20;

using fuzz::Check;

void Run(std::span<const uint8_t> bytes) {
    startup::StartFreshWorksheet();
    pc::DosMapDrive('F', fuzz::HostFolder());
    pc::DosHandle h = -1;
    if (pc::DosCreate("F:\\MENU.BIN", 0, h) != pc::DosError::None) return;
    uint32_t done = 0, at = 0;
    pc::DosWrite(h, bytes.data(), static_cast<uint32_t>(bytes.size()), done);
    pc::DosSeek(h, 0, pc::DosSeekFrom::Start, at);
    // Blocks of memory outside the store's pages (the decoder's dictionary page stays the
    // store's).
    const auto blocks = [] { return pc::DosBlocksInUse() - vm::Statistics().dos_blocks; };
    const int before = blocks();

    files::ApplicationSource source{h, 0, h, 0, {}};
    source.block_end = source.resource_end = static_cast<uint32_t>(bytes.size());
    ui::g_message_file = ui::MessageFile{false, h, ""};
    if (ui::LoadResources(source).ok()) {
        int visits = 0;
        Check(ui::WalkMenuAccess([&](ui::MenuNode& n) {
            ++visits;
            (void)ui::HeapText(n.text);
            (void)ui::HeapText(n.description);
        }));
        // Every entry's number, and a few that are not there.
        char out[ui::kMessageSlotBytes];
        for (int i = 0; i < ui::g_message_table.entry_count && i < 200; ++i) {
            const int n = reinterpret_cast<const ui::MessageIndexEntry*>(
                              pc::SegmentPointer(ui::g_message_table.block))[i]
                              .number;
            if (ui::FetchMessage(n, h, out) == 1) Check(std::memchr(out, 0, sizeof out) != nullptr);
        }
        for (int n : {0, 1, 2, 354, 32767}) (void)ui::FetchMessage(n, h, out);
        ui::FormattedPlace place;
        place.boxed = true;
        (void)ui::ShowFormatted(1, place, {"text", 7});
    }
    ui::ReleaseResources();
    Check(blocks() == before);
    pc::DosClose(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kLargestInput) return 0;
    try {
        Run(std::span<const uint8_t>(data, size));
    } catch (const core::ProgramEnd&) {
        // An orderly end (the store out of pages) is not a crash.
    }
    return 0;
}
