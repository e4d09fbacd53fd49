// Test-only fault switch of the emulated disks: makes a drive not ready or write-protected,
// or makes writes (or reads) fail after a number of bytes, so that tests can prove that a
// failing disk loses nothing. ResetMachine clears every fault.
//
// The faults act where the host would fail: at the DOS file services, which then behave
// exactly as for a real host error (critical-error handler, extended error, short write).
#pragma once

#include <cstdint>

namespace pc {

// What happens when the write budget runs out.
enum class WriteFaultKind : uint8_t {
    DiskFull,    // the write stops short (HandleDiskFull), as on a full disk; no critical error
    WriteFault,  // a disk error: the critical-error handler is asked (code 10, write fault)
};

// Drive numbers: 0 = A:, -1 = every drive.
void SetDriveNotReady(int drive, bool not_ready);          // critical error 2 on every access
void SetDriveWriteProtected(int drive, bool protect);     // critical error 0 on every change
// After `bytes` more bytes have been written through DosWrite (on `drive`, or any drive),
// every further byte fails as `kind` says.
void FailWritesAfter(uint64_t bytes, WriteFaultKind kind = WriteFaultKind::DiskFull, int drive = -1);
// After `bytes` more bytes have been read through DosRead, reads fail (critical error 11).
void FailReadsAfter(uint64_t bytes, int drive = -1);
void ResetDosFaults();

// ---- Used by the file services -------------------------------------------------------
bool FaultDriveNotReady(int drive);
bool FaultDriveWriteProtected(int drive);
// How many of `count` bytes may be written (read) on `drive` before the fault; the budget
// is consumed by what the caller then reports with ConsumeWriteBudget/ConsumeReadBudget.
uint64_t FaultWriteAllowance(int drive, uint64_t count, WriteFaultKind& kind);
uint64_t FaultReadAllowance(int drive, uint64_t count);
void ConsumeWriteBudget(int drive, uint64_t bytes);
void ConsumeReadBudget(int drive, uint64_t bytes);

}  // namespace pc
