/*
 * Keeps the simulated disk faults in one shared record, which the setters change and the file
 * services query. For a transfer, a service first asks for the allowance, then reports the bytes
 * it moved to the matching Consume call; asking alone uses up nothing.
 */
#include "pc/dos_faults.h"

#include <algorithm>

namespace pc {
namespace {

struct Budget {
    bool armed = false;
    uint64_t left = 0;
    int drive = -1;
};

struct Faults {
    uint32_t not_ready = 0;        // bit n: drive n
    uint32_t write_protected = 0;
    Budget write;
    WriteFaultKind write_kind = WriteFaultKind::DiskFull;
    Budget read;
};

Faults g_faults;

// A negative drive selects all 26 bits, A: to Z:, and a number past 25 selects none, which also
// avoids an oversized shift.
uint32_t DriveBits(int drive) {
    if (drive < 0) return 0x03FFFFFFu;
    return drive < 26 ? 1u << drive : 0;
}

bool Applies(const Budget& b, int drive) { return b.armed && (b.drive < 0 || b.drive == drive); }

uint64_t Allowance(const Budget& b, int drive, uint64_t count) {
    // With 100 bytes left, a request for 512 is allowed 100; once those are consumed, the next is
    // allowed 0.
    return Applies(b, drive) ? std::min(count, b.left) : count;
}

void Consume(Budget& b, int drive, uint64_t bytes) {
    // Capped at what is left, so the unsigned count cannot wrap round to a huge budget.
    if (Applies(b, drive)) b.left -= std::min(bytes, b.left);
}

}  // namespace

void SetDriveNotReady(int drive, bool not_ready) {
    if (not_ready)
        g_faults.not_ready |= DriveBits(drive);
    else
        g_faults.not_ready &= ~DriveBits(drive);
}

void SetDriveWriteProtected(int drive, bool protect) {
    if (protect)
        g_faults.write_protected |= DriveBits(drive);
    else
        g_faults.write_protected &= ~DriveBits(drive);
}

void FailWritesAfter(uint64_t bytes, WriteFaultKind kind, int drive) {
    // Replaces any earlier write budget, its drive included.
    g_faults.write = Budget{true, bytes, drive};
    g_faults.write_kind = kind;
}

void FailReadsAfter(uint64_t bytes, int drive) { g_faults.read = Budget{true, bytes, drive}; }

void ResetDosFaults() { g_faults = Faults{}; }

bool FaultDriveNotReady(int drive) { return (g_faults.not_ready & DriveBits(drive)) != 0; }
bool FaultDriveWriteProtected(int drive) { return (g_faults.write_protected & DriveBits(drive)) != 0; }

uint64_t FaultWriteAllowance(int drive, uint64_t count, WriteFaultKind& kind) {
    kind = g_faults.write_kind;
    return Allowance(g_faults.write, drive, count);
}

uint64_t FaultReadAllowance(int drive, uint64_t count) { return Allowance(g_faults.read, drive, count); }

void ConsumeWriteBudget(int drive, uint64_t bytes) { Consume(g_faults.write, drive, bytes); }
void ConsumeReadBudget(int drive, uint64_t bytes) { Consume(g_faults.read, drive, bytes); }

}  // namespace pc
