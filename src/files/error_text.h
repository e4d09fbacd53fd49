// The standard error texts of failed file operations: the C library's wording, as a DOS
// program reports a failed stream operation ("No space left on device").
#pragma once

#include "pc/dos_error.h"

namespace files {

// The text of a failed operation's DOS error.
const char* DosErrorText(pc::DosError error);
// A read that delivered fewer bytes than asked for without an error.
inline constexpr char kShortReadText[] = "Unexpected end of file";

}  // namespace files
