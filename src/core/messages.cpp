/*
 * Answers a message number from a fixed table first and from an installed callback second, so the
 * callback can't replace a built-in text. The callback is the only state that changes here; until
 * one is set, numbers outside the table have no text.
 */
#include "core/messages.h"

#include <array>
#include <utility>

namespace core {
namespace {

struct BuiltIn {
    int number;
    const char* text;
};

// The order is the program's own: text 0 is its marker, the start-up texts follow.
constexpr std::array<BuiltIn, kBuiltInMessages> kBuiltIn{{
    {kMessageMarker, "RAZUZA"},
    {kMessageCorrectSyntax, "Correct Syntax is"},
    {kMessageProgramName, "ProgramName"},
    {kMessageDataFileName, "[DataFileName]"},
    {kMessageFileNotFound, "File not found"},
    {kMessageLoading, " Loading. Please Wait... "},
    {kMessageInvalidPassword, "Invalid Password"},
    {kMessageOutOfMemory, "Out of memory"},
    {kMessageCantOpenName, "Can't open "},
    {kMessageImproperVersion, "Found Improper Version of "},
    {kMessageOutOfMemorySave, "Out of memory. Press [Enter] and save your data"},
    {kMessageNotValid, "Not a valid input file"},
    {kMessageNoConventionalMemory, "Not enough conventional memory for virtual buffers"},
    {kMessageVmBuffersLocked, "All VM buffers are locked"},
    {kMessageEmsBuffersLocked, "All EMS buffers are locked"},
    {kMessageEmmError, "Unexpected EMM error"},
    {kMessageCantOpen, "Can't open file"},
    {kMessageSeekError, "File seek error"},
    {kMessageNoDiskSpace, "Not enough disk space"},
}};

MessageSource g_source;

}  // namespace

const char* BuiltInText(int n) {
    // The table isn't sorted by number, so every entry may have to be tried.
    for (const auto& b : kBuiltIn)
        if (b.number == n) return b.text;
    return nullptr;
}

bool MessageText(int n, std::string& out) {
    if (const char* t = BuiltInText(n)) {
        out = t;
        return true;
    }
    if (!g_source) return false;
    // The source fills a local string, so one that writes something and then fails still leaves
    // `out` unchanged.
    std::string text;
    if (!g_source(n, text)) return false;
    out = std::move(text);
    return true;
}

std::string Message(int n) {
    std::string s;
    // The result can be ignored because a failed lookup leaves the string empty.
    MessageText(n, s);
    return s;
}

void SetMessageSource(MessageSource source) { g_source = std::move(source); }

}  // namespace core
