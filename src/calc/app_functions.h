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

// --- Add-in slots ---------------------------------------------------------------------------
//
// Ten slots, each an eight-character name and a routine taking a reason (1 start-up, 0 a
// call by name from @APP or the macro CALL) and an argument. This program links no add-ins:
// every slot holds the placeholder "AAADUMMY" ... "JJJDUMMY", which does nothing at
// start-up and otherwise shows "Invalid PDF: AAADUMMY" (message 333).

constexpr int kAddInSlots = 10;
constexpr int kAddInSlotName = 8;

using AddInRoutine = void (*)(int reason, int16_t argument);

struct AddInSlot {
    char name[kAddInSlotName + 1];
    AddInRoutine routine;  // none: the placeholder
};

extern std::array<AddInSlot, kAddInSlots> g_add_in_slots;

// The ten placeholders.
void ResetAddInSlots();

// The slot a name calls: turned to capitals and cut or padded with blanks to 8
// characters, it must equal the slot's name. -1 for none.
int FindAddInSlot(std::string_view name);

// Calls slot `slot` (0 to 9) with the reason and the argument.
void CallAddInSlot(int slot, int reason, int16_t argument);

}  // namespace calc
