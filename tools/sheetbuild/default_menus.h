// The standard named menus and the default set a source gets for those it leaves out.
#pragma once

#include <array>
#include <string_view>

namespace sheetbuild {

// "/" the main menu; "VQ" the Quit confirmation; "RO" the read-only choice of Get; "FER"
// the choice when a file to be written exists; "RSL" and "BB", which no command opens.
inline constexpr std::array<std::string_view, 6> kStandardMenus = {"/", "RSL", "FER", "VQ", "RO",
                                                                  "BB"};

// The default set, as source text with a [menus] table.
const char* DefaultMenusSource();

}  // namespace sheetbuild
