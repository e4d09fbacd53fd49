/*
 * Builds message texts and passes them to an installed set of function pointers, any of which may
 * be null. The display calls come together in ShowText, which waits for the user only if the text
 * was put up. The Report functions show their text first and then call EndProgram, which throws,
 * so control does not come back to their caller.
 */
#include "core/notices.h"

#include "core/message_line.h"
#include "core/messages.h"
#include "core/program_end.h"

namespace core {
namespace {

NoticePort g_port;

constexpr char kUnexpectedError[] = "Unexpected error";

// Message 381, which the message table may not hold yet.
std::string UnexpectedError() {
    std::string text = Message(kMessageUnexpected);
    return text.empty() ? std::string(kUnexpectedError) : text;
}

}  // namespace

void InstallNoticePort(const NoticePort& port) { g_port = port; }

std::string ComposeMessage(int n, std::initializer_list<std::string_view> details) {
    std::string text = Message(n);
    for (std::string_view d : details) {
        // The separator goes before each detail, so details A and B give "text: A: B".
        text += ": ";
        text += d;
    }
    return text;
}

bool PostText(std::string_view text) { return g_port.show != nullptr && g_port.show(text); }

void AwaitAcknowledgement() {
    if (g_port.acknowledge != nullptr) g_port.acknowledge();
}

void ShowText(std::string_view text) {
    if (PostText(text)) AwaitAcknowledgement();
}

void ShowMessage(int n, std::initializer_list<std::string_view> details) { ShowText(ComposeMessage(n, details)); }

void ShowNamed(std::string_view text, std::string_view name) {
    const int width = g_port.line_width != nullptr ? g_port.line_width() : 80;
    ShowText(FitNameToLine(text, name, width));
}

void ReportFatal(int n, std::string_view name) {
    // The ": " belongs to the fixed part, so the fitting shortens the name before it touches the
    // separator.
    ShowNamed(Message(n) + ": ", name);
    EndProgram();
}

void ReportInternalError(std::string_view module, int line) {
    std::string text = UnexpectedError();
    text += ": ";
    text += module;
    text += ", line ";
    text += std::to_string(line);
    ShowText(text);
    EndProgram();
}

void ReportNotBuilt(std::string_view call) {
    std::string text = "Not built: ";
    text += call;
    ShowText(text);
    EndProgram();
}

void ReportFailedCheck(std::string_view module, std::string_view condition) {
    std::string text = UnexpectedError();
    text += ": ";
    text += module;
    text += ": ";
    text += condition;
    ShowText(text);
    EndProgram();
}

}  // namespace core
