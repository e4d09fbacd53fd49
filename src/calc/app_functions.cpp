#include "calc/app_functions.h"

#include "core/ascii.h"

namespace calc {

AppFunctionTable g_app_functions;

void ClearAppFunctions() {
    for (auto& e : g_app_functions.entries) e = AppFunction{};
}

bool RegisterAppFunction(int code, std::string_view name, int16_t argument_word,
                         AppFunctionHandler handler) {
    if (code < kAppFunctionCodeBase || code >= kAppFunctionCodeBase + kAppFunctionEntries)
        return false;
    if (!name.empty() && name.back() == '(') name.remove_suffix(1);
    if (name.empty() || name.size() > kMaxAppFunctionName) return false;
    AppFunction& e = g_app_functions.entries[code - kAppFunctionCodeBase];
    e.name.assign(name);
    for (char& c : e.name) c = core::AsciiUpper(c);
    e.argument_word = argument_word;
    e.handler = handler;
    return true;
}

int FindAppFunction(std::string_view name) {
    for (int i = 0; i < kAppFunctionEntries; ++i) {
        const std::string& n = g_app_functions.entries[i].name;
        if (n.empty() || n.size() != name.size()) continue;
        bool equal = true;
        for (size_t k = 0; k < n.size() && equal; ++k) equal = core::AsciiUpper(name[k]) == n[k];
        if (equal) return i;
    }
    return -1;
}

}  // namespace calc
