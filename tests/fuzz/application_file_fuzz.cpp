// A whole application file on any bytes, opened as start-up opens it (trailer, header, the
// separate file it names) and loaded: the resource block, then every section. What loads
// must leave a sound cell store that recalculates (a formula loop is stopped as a user
// would stop it: Ctrl+Break is always pending), whose formulas read back and whose sections
// can be written again; what does not load is refused with a status or ends in order.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <vector>

#include "calc/code_loader.h"
#include "calc/evaluator.h"
#include "calc/recalc.h"
#include "core/program_end.h"
#include "files/app_file.h"
#include "files/app_writer.h"
#include "fuzz_host.h"
#include "pc/dos_file.h"
#include "sheet/cell_store.h"
#include "startup/fresh_worksheet.h"
#include "startup/program_file.h"
#include "ui/resources.h"
#include "vm/virtual_store.h"

namespace {

constexpr size_t kLargestInput = 1 << 20;

using fuzz::Check;

void Run(std::span<const uint8_t> bytes) {
    startup::StartFreshWorksheet();
    pc::DosMapDrive('F', fuzz::HostFolder());
    pc::DosSetCurrentDrive(5);
    pc::DosHandle h = -1;
    if (pc::DosCreate("F:\\APP.OVR", 0, h) != pc::DosError::None) return;
    uint32_t done = 0;
    pc::DosWrite(h, bytes.data(), static_cast<uint32_t>(bytes.size()), done);
    pc::DosClose(h);

    startup::g_program_file.path = "F:\\APP.OVR";
    if (startup::OpenProgramFile(false) != startup::OpenStatus::kOk) return;
    const files::ApplicationSource source = startup::ApplicationSourceOf();
    if (ui::LoadResources(source).ok() && files::LoadApplicationSections(source).ok()) {
        Check(sheet::CheckCellStore().empty());
        Check(vm::CheckStore().empty());
        calc::g_break_hook.pending = [] { return true; };
        calc::MarkAllChanged();
        calc::Recalculate();
        Check(sheet::CheckCellStore().empty());
        std::vector<uint8_t> code;
        for (const sheet::CellAddress& cell : calc::ChainFormulaCells())
            Check(calc::ReadStoredCode(cell.column + sheet::kCodeColumnBase, cell.row, code));
        std::vector<uint8_t> written;
        Check(files::AppendCompiledCode(written) == files::WriteStatus::kOk);
        files::AppendWorksheetSections(written);
        files::AppendLoadedMenuAccess(written);
    }
    ui::ReleaseResources();
    startup::CloseProgramFiles();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kLargestInput) return 0;
    try {
        Run(std::span<const uint8_t>(data, size));
    } catch (const core::ProgramEnd&) {
        // An orderly end (a refusal shown, the store out of pages) is not a crash.
        startup::CloseProgramFiles();
    }
    return 0;
}
