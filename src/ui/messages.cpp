#include "ui/messages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ui {
namespace {

struct BuiltIn {
    int number;
    const char* text;
};

// Index order matters: text 0 is the program's marker, kept in front of the signature.
constexpr std::array<BuiltIn, 19> kBuiltIn{{
    {0, "RAZUZA"},
    {34, "Correct Syntax is"},
    {35, "ProgramName"},
    {161, "[DataFileName]"},
    {364, "File not found"},
    {123, " Loading. Please Wait... "},
    {43, "Invalid Password"},
    {354, "Out of memory"},
    {104, "Can't open "},
    {105, "Found Improper Version of "},
    {261, "Out of memory. Press [Enter] and save your data"},
    {375, "Not a valid input file"},
    {370, "Not enough conventional memory for virtual buffers"},
    {350, "All VM buffers are locked"},
    {351, "All EMS buffers are locked"},
    {353, "Unexpected EMM error"},
    {382, "Can't open file"},
    {383, "File seek error"},
    {410, "Not enough disk space"},
}};

constexpr StandardMessage kStandard[] = {
#include "ui/standard_messages.inc"
};

MessageSource g_source;

}  // namespace

const char* BuiltInText(int n) {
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
    std::string text;
    if (!g_source(n, text)) return false;
    out = std::move(text);
    return true;
}

std::string Message(int n) {
    std::string s;
    MessageText(n, s);
    return s;
}

void SetMessageSource(MessageSource source) { g_source = std::move(source); }

std::span<const StandardMessage> StandardMessages() { return kStandard; }

void UseStandardMessages() {
    SetMessageSource([](int n, std::string& out) {
        auto it = std::find_if(std::begin(kStandard), std::end(kStandard),
                               [n](const StandardMessage& m) { return m.number == n; });
        if (it == std::end(kStandard)) return false;
        out = it->text;
        return true;
    });
}

}  // namespace ui
