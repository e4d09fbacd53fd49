// The standard message list that applications carry in their message table. The texts the
// program itself looks up by number are core's (core/messages.h); this list is what the
// builder writes into an application and what tests install as the table in force.
#pragma once

#include <span>

namespace ui {

struct StandardMessage {
    int number;
    const char* text;
    bool resident;
};
std::span<const StandardMessage> StandardMessages();

// Installs the standard list as the message table (tests and tools without an application).
void UseStandardMessages();

}  // namespace ui
