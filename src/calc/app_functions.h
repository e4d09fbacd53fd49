// The application functions: up to 100 further @functions an application registers. The
// table is emptied and filled again from the application file's add-in function table
// each time an application is loaded. A registered name compiles to @APP (114) with the
// code entry + 156.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace calc {

constexpr int kAppFunctionEntries = 100;
constexpr int kAppFunctionCodeBase = 156;  // entry 0 has code 156, entry 99 code 255
constexpr int kMaxAppFunctionName = 255;

// Called with a reason (3: compute the function) and the entry's argument word; leaves the
// result on the ValueStack.
using AppFunctionHandler = void (*)(int reason, int16_t argument_word);

struct AppFunction {
    std::string name;  // upper case, with its "@"; empty: entry free
    int16_t argument_word = 0;
    AppFunctionHandler handler = nullptr;  // none: the function gives NA
};

struct AppFunctionTable {
    std::array<AppFunction, kAppFunctionEntries> entries;
};

extern AppFunctionTable g_app_functions;

void ClearAppFunctions();

// Stores `name` (converted to upper case, a final "(" removed) in entry code - 156.
// False for a code outside 156-255 or a name that is empty or longer than 255 characters.
bool RegisterAppFunction(int code, std::string_view name, int16_t argument_word = 0,
                         AppFunctionHandler handler = nullptr);

// The entry whose name matches (ignoring case, exactly the same length), or -1.
int FindAppFunction(std::string_view name);

}  // namespace calc
