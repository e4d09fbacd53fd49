/*
 * Turns a DOS error code into a message by searching a fixed table, with one general text for
 * codes the table lacks.
 */
#include "files/error_text.h"

namespace files {
namespace {

struct ErrorText {
    pc::DosError error;
    const char* text;
};
// Several codes share a text, so a message cannot be traced back to a single code: both
// FileNotFound and PathNotFound read "No such file or directory".
constexpr ErrorText kErrorTexts[] = {
    {pc::DosError::InvalidFunction, "Invalid argument"},
    {pc::DosError::FileNotFound, "No such file or directory"},
    {pc::DosError::PathNotFound, "No such file or directory"},
    {pc::DosError::TooManyOpenFiles, "Too many open files"},
    {pc::DosError::AccessDenied, "Permission denied"},
    {pc::DosError::InvalidHandle, "Bad file number"},
    {pc::DosError::InsufficientMemory, "Not enough memory"},
    {pc::DosError::InvalidAccessCode, "Invalid argument"},
    {pc::DosError::InvalidDrive, "No such device"},
    {pc::DosError::NotSameDevice, "Cross-device link"},
    {pc::DosError::WriteProtected, "Read-only file system"},
    {pc::DosError::SeekError, "Invalid seek"},
    {pc::DosError::SharingViolation, "Permission denied"},
    {pc::DosError::LockViolation, "Permission denied"},
    {pc::DosError::HandleDiskFull, "No space left on device"},
    {pc::DosError::FileExists, "File exists"},
};

}  // namespace

// Call this only after a failure: None has no entry and would come back as the general error text.
// The result is a string literal, so the caller never frees it.
const char* DosErrorText(pc::DosError error) {
    for (const ErrorText& e : kErrorTexts)
        if (e.error == error) return e.text;
    return "Input/output error";  // drive not ready, read and write faults, general failure
}

}  // namespace files
