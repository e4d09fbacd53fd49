// How the program tells the user something: the notice port. Code on every floor shows its
// messages through here; start-up installs the real display (the message line of the
// screen and the key pipeline's acknowledgement), so that nothing below the user interface
// draws or reads keys itself. Until a port is installed nothing is shown and nothing waits.
//
//   core::ShowMessage(kMessageCantOpen, {name});        "Can't open file: NAME", acknowledged
//   core::ShowText(composed);                           a text composed elsewhere
//   core::ReportInternalError("CELLFUNC");              "Unexpected error: CELLFUNC, line N", ends
#pragma once

#include <initializer_list>
#include <source_location>
#include <string>
#include <string_view>

namespace core {

struct NoticePort {
    // Puts the text on the message line in the error colour. False when nothing was put up
    // (a running macro's error handling took the message): there is nothing to acknowledge.
    bool (*show)(std::string_view text) = nullptr;
    // Sounds the bell and waits until the user acknowledges with Enter or Esc (or a break),
    // then repairs the line; returns at once when no input will ever come.
    void (*acknowledge)() = nullptr;
    // The characters the message line holds (80 when not given).
    int (*line_width)() = nullptr;
};

// Installs the port (an empty record removes it).
void InstallNoticePort(const NoticePort& port);

// The text of message n followed by each detail after ": ".
std::string ComposeMessage(int n, std::initializer_list<std::string_view> details = {});

// The acknowledgement display: the text is shown and acknowledged.
void ShowText(std::string_view text);
// Message n with its details (ComposeMessage), shown and acknowledged.
void ShowMessage(int n, std::initializer_list<std::string_view> details = {});

// `text` and then `name` (a file name), fitted to the message line: when the whole is too
// long the middle of the name's directory part gives way, never the file's own name
// (FitNameToLine); shown and acknowledged.
void ShowNamed(std::string_view text, std::string_view name);

// The two halves of the display, for callers with work between them: PostText puts the
// text up (false: nothing shown, do not wait), AwaitAcknowledgement waits for the user.
bool PostText(std::string_view text);
void AwaitAcknowledgement();

// Message n, ": " and the name (fitted as ShowNamed fits it), acknowledged; then the program
// ends.
[[noreturn]] void ReportFatal(int n, std::string_view name);

// "Unexpected error" (message 381, the text itself before the message table is loaded),
// ": ", the module and ", line N"; acknowledged; then the program ends.
[[noreturn]] void ReportInternalError(std::string_view module,
                                      int line = static_cast<int>(std::source_location::current().line()));

// A failed internal check: "Unexpected error: MODULE: CONDITION", acknowledged; then the
// program ends.
[[noreturn]] void ReportFailedCheck(std::string_view module, std::string_view condition);

// A call whose subsystem is not built yet answered so: "Not built: CALL", acknowledged;
// then the program ends in order.
[[noreturn]] void ReportNotBuilt(std::string_view call);

}  // namespace core
