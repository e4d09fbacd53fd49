// Messages that name a file. "File not found: " or "Found Improper Version of " and a DOS
// name of up to 66 characters can be longer than the message line, which would cut the
// name's end off, and with it the file's own name. Such a message gives up the middle of
// the name's directory part instead.
#pragma once

#include <string>
#include <string_view>

namespace core {

// `text` followed by `name`, at most `width` characters. When the whole does not fit, the
// directory part of the name keeps its first and last characters around "..." and the
// file's own name (with the backslash before it) stays whole; when even that does not fit,
// "..." and the end of the name. `text` itself is cut only when it fills the line alone.
std::string FitNameToLine(std::string_view text, std::string_view name, int width);


}  // namespace core
