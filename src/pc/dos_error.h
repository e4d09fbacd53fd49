// DOS extended error codes, as the emulated services return them.
#pragma once

#include <cstdint>

namespace pc {

// Gives the file services and their callers one error type, with None for success. The values are
// DOS's own numbers, hence the gaps, so they must not be renumbered; an enum class keeps them from
// mixing silently with plain integers.
enum class DosError : uint16_t {
    None = 0,
    InvalidFunction = 1,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    ArenaTrashed = 7,
    InsufficientMemory = 8,
    InvalidMemoryBlock = 9,
    InvalidAccessCode = 12,
    InvalidDrive = 15,
    RemoveCurrentDirectory = 16,
    NotSameDevice = 17,
    NoMoreFiles = 18,
    WriteProtected = 19,
    DriveNotReady = 21,
    SeekError = 25,
    SectorNotFound = 27,
    WriteFault = 29,
    ReadFault = 30,
    GeneralFailure = 31,
    SharingViolation = 32,
    LockViolation = 33,
    HandleDiskFull = 39,
    FileExists = 80,
    CannotMake = 82,
    FailOnCriticalError = 83,
};

}  // namespace pc
