// Message texts by number. Nineteen texts are built into the program and always answer for
// their numbers; every other number is answered by the application's message table.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace ui {

constexpr int kMaxMessageLength = 79;

// The built-in text for message n, or null when n is not one of the nineteen.
const char* BuiltInText(int n);

// Looks message n up: the built-in texts first, then the installed message table.
// Returns false (and leaves `out` unchanged) when the number has no text.
bool MessageText(int n, std::string& out);

// The text of message n, empty when it has none.
std::string Message(int n);

// The message table in force answers the numbers that are not built in. Until the
// application's table is loaded there is none.
using MessageSource = std::function<bool(int n, std::string& out)>;
void SetMessageSource(MessageSource source);

// The standard message list that applications carry (number, text, resident).
struct StandardMessage {
    int number;
    const char* text;
    bool resident;
};
std::span<const StandardMessage> StandardMessages();

// Installs the standard list as the message table (tests and tools without an application).
void UseStandardMessages();

}  // namespace ui
