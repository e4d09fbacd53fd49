/*
 * Keeps two global tables that map names to handlers. Application functions are registered by code
 * and found by a case-insensitive name search that yields an entry index. Add-in slots are found
 * by a fixed-width, blank-padded name and called by slot number, with a notice shown when a slot
 * has no routine.
 */
#include "calc/app_functions.h"

#include <algorithm>

#include "core/ascii.h"
#include "core/messages.h"
#include "core/notices.h"

namespace calc {

AppFunctionTable g_app_functions;

void ClearAppFunctions() {
    for (auto& e : g_app_functions.entries) e = AppFunction{};
}

bool RegisterAppFunction(int code, std::string_view name, int16_t argument_word,
                         AppFunctionHandler handler) {
    if (code < kAppFunctionCodeBase || code >= kAppFunctionCodeBase + kAppFunctionEntries)
        return false;
    // The length is checked after the parenthesis is removed, so "(" alone is rejected as empty,
    // while 255 characters plus "(" are accepted.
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
        // Stored names are already in capitals, so only the argument is converted. If two entries
        // share a name, the lower one is found.
        for (size_t k = 0; k < n.size() && equal; ++k) equal = core::AsciiUpper(name[k]) == n[k];
        if (equal) return i;
    }
    return -1;
}

namespace {

// "AAADUMMY" to "JJJDUMMY", without routines.
std::array<AddInSlot, kAddInSlots> Placeholders() {
    std::array<AddInSlot, kAddInSlots> slots{};
    for (int i = 0; i < kAddInSlots; ++i) {
        const std::string name = std::string(3, static_cast<char>('A' + i)) + "DUMMY";
        // Eight characters are copied; the value-initialized array supplies the terminating zero
        // and the null routine.
        std::copy(name.begin(), name.end(), slots[i].name);
    }
    return slots;
}

}  // namespace

std::array<AddInSlot, kAddInSlots> g_add_in_slots = Placeholders();

void ResetAddInSlots() { g_add_in_slots = Placeholders(); }

int FindAddInSlot(std::string_view name) {
    char key[kAddInSlotName];
    // "ab" becomes "AB" and six blanks, while "aaadummyx" is cut to "AAADUMMY" and so matches the
    // first placeholder.
    for (int i = 0; i < kAddInSlotName; ++i)
        key[i] = i < static_cast<int>(name.size()) ? core::AsciiUpper(name[i]) : ' ';
    for (int i = 0; i < kAddInSlots; ++i)
        if (std::string_view(g_add_in_slots[i].name, kAddInSlotName) ==
            std::string_view(key, kAddInSlotName))
            return i;
    return -1;
}

void CallAddInSlot(int slot, int reason, int16_t argument) {
    if (slot < 0 || slot >= kAddInSlots) return;
    const AddInSlot& s = g_add_in_slots[slot];
    if (s.routine) {
        s.routine(reason, argument);
        return;
    }
    if (reason == 1) return;  // the placeholder has nothing to start
    // The name is passed with its fixed width, so padding blanks would be part of the message.
    core::ShowMessage(core::kMessageInvalidPdf, {std::string_view(s.name, kAddInSlotName)});
}

}  // namespace calc
