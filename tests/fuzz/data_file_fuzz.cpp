// The data-file loader on any bytes. The first byte chooses how the file is loaded (bits 0-1:
// Retrieve, Combine whole, Combine of the named range "PART", an external reference; bits
// 2-3: the Combine submode; bit 4: masking on, with the key "KEY"); the rest is the file.
// Loading must refuse what it cannot use with a message, leave the value stack as it found
// it and the store sound, close the file, and what it loaded must write as a data file that
// loads again.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "core/notices.h"
#include "files/data_file.h"
#include "files/data_writer.h"
#include "fuzz_host.h"
#include "fuzz_sheet.h"
#include "pc/dos_file.h"
#include "sheet/scrambled_text.h"
#include "sheet/settings_block.h"

namespace {

constexpr size_t kLargestInput = 1 << 20;

using fuzz::Check;

bool WriteDos(const char* name, std::span<const uint8_t> bytes) {
    pc::DosHandle h = -1;
    if (pc::DosCreate(name, 0, h) != pc::DosError::None) return false;
    uint32_t done = 0;
    const bool ok = pc::DosWrite(h, bytes.data(), static_cast<uint32_t>(bytes.size()), done) == pc::DosError::None;
    return pc::DosClose(h) == pc::DosError::None && ok;
}

void Run(uint8_t how, std::span<const uint8_t> file) {
    fuzz::FreshSheet();
    pc::DosMapDrive('F', fuzz::HostFolder());
    pc::DosSetCurrentDrive(5);
    if (!WriteDos("F:\\DATA.WK1", file)) return;
    const sheet::SecretField key = sheet::ScrambleSecret("KEY");
    std::copy(key.begin(), key.end(), sheet::g_settings.encryption_key);
    sheet::g_settings.data_file_flags = (how & 0x10) ? files::kMaskDataFiles : 0;
    sheet::g_state.combine_mode = static_cast<int16_t>((how >> 2) & 3);
    sheet::g_state.pointer_column = 3;
    sheet::g_state.pointer_row = 2;

    const int depth = sheet::StackDepth();
    switch (how & 3) {
        case 0: (void)files::LoadDataFile("F:\\DATA.WK1", files::kRetrieve, ""); break;
        case 1: (void)files::LoadDataFile("F:\\DATA.WK1", 1042, ""); break;
        case 2: (void)files::LoadDataFile("F:\\DATA.WK1", 1043, "PART"); break;
        default:
            Check(files::LoadExternalReference("<<F:\\DATA.WK1>>B2"));
            Check(sheet::StackDepth() == depth + 1);
            sheet::Pop();
            break;
    }
    Check(sheet::StackDepth() == depth);
    Check(sheet::CheckCellStore().empty());
    files::ReleaseReservation();
    Check(pc::DosOpenFileCount() == 0);

    // What loaded writes as a file that loads again, in every container.
    for (int16_t flags = 0; flags < 4; ++flags) {
        files::DataFileOptions o = files::CurrentDataFileOptions();
        o.save_mode = -1;
        o.flags = flags;
        o.mask = files::DeriveMaskByte();
        const std::vector<uint8_t> image = files::BuildDataFileImage(o);
        Check(WriteDos("F:\\AGAIN.WK1", image));
        sheet::g_settings.data_file_flags = flags;
        Check(files::LoadDataFile("F:\\AGAIN.WK1", files::kRetrieve, "") == files::kDataFileLoaded);
        files::ReleaseReservation();
        Check(sheet::CheckCellStore().empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kLargestInput) return 0;
    Run(data[0], std::span<const uint8_t>(data + 1, size - 1));
    return 0;
}
