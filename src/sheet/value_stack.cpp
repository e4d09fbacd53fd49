/*
 * Edits the values on the global stack g_stack, working on the top level or the top two. Strings
 * lie in one shared text buffer and each level keeps a start and a length into it; the top string
 * comes last, so it can grow or shrink in place through its length alone. The editing and joining
 * functions make their checks before the first write, so when they return an error the stack is as
 * it was.
 */
#include "sheet/value_stack.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "core/messages.h"
#include "sheet/address.h"

namespace sheet {

ValueStack g_stack;

// Level 0 is a base entry and not a value: the functions below treat level 0 as an empty stack.
// The text buffer is left uncleared, since lengths decide what is in use.
void ResetValueStack() {
    g_stack.level = 0;
    StackLevel& base = g_stack.levels[0];
    base.type = ValueType::kInt16;
    base.length = 0;
    base.start = 0;
    base.slot.number = 0;
}

namespace {

bool IsBlank(char c) {
    return c == ' ';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsLetter(char c) {
    return IsUpper(c) || IsLower(c);
}
char ToUpper(char c) {
    return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
char ToLower(char c) {
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

// `length` counts text bytes only for strings; other types must add nothing when text is moved.
int TextBytes(const StackLevel& l) {
    return l.type == ValueType::kString ? l.length : 0;
}

// The top level when it is a string, else null.
StackLevel* TopString() {
    return TopIs(ValueType::kString) ? &Top() : nullptr;
}

}  // namespace

// Strings go through PushString because a copied level would share the original's text. Other
// values are copied out first, then type, length and slot go into the new level, which keeps its
// own start.
StackStatus Duplicate() {
    if (g_stack.level == 0) return StackStatus::kEmpty;
    if (Top().type == ValueType::kString) return PushString(TopText());
    const StackLevel copy = Top();
    StackLevel* l = detail::NewLevel(copy.type);
    if (!l) return StackStatus::kLevelsFull;
    l->length = copy.length;
    l->slot = copy.slot;
    return StackStatus::kOk;
}

// Both texts are neighbours in the buffer, so they have to trade places along with the levels.
// With "ab" at 10 and "xyz" at 12, the rotation gives "xyzab" and the starts become 10 and 13. A
// number counts as zero bytes, so a number and a string swap without moving text.
StackStatus Exchange() {
    if (g_stack.level < 2) return StackStatus::kEmpty;
    StackLevel& lower = Below(1);
    StackLevel& upper = Top();
    const int lower_bytes = TextBytes(lower);
    const int upper_bytes = TextBytes(upper);
    char* begin = g_stack.text + lower.start;
    std::rotate(begin, begin + lower_bytes, begin + lower_bytes + upper_bytes);
    const uint16_t base = lower.start;
    std::swap(lower, upper);
    lower.start = base;
    upper.start = static_cast<uint16_t>(base + upper_bytes);
    return StackStatus::kOk;
}

// A count of zero or less succeeds and changes nothing, but only after the top has proved to be a
// string. A fill that does not fit is refused whole.
StackStatus AppendFill(char c, int count) {
    StackLevel* top = TopString();
    if (!top) return StackStatus::kNotString;
    if (count <= 0) return StackStatus::kOk;
    if (count > TextRoom()) return StackStatus::kTextFull;
    std::memset(TextData(*top) + top->length, static_cast<unsigned char>(c), count);
    top->length = static_cast<int16_t>(top->length + count);
    return StackStatus::kOk;
}

StackStatus AppendChar(char c) {
    return AppendFill(c, 1);
}

StackStatus AppendText(std::string_view s) {
    StackLevel* top = TopString();
    if (!top) return StackStatus::kNotString;
    const int n = static_cast<int>(s.size());
    if (n > TextRoom()) return StackStatus::kTextFull;
    // memmove allows `s` to lie in the stack's own buffer.
    if (n) std::memmove(TextData(*top) + top->length, s.data(), n);
    top->length = static_cast<int16_t>(top->length + n);
    return StackStatus::kOk;
}

StackStatus AppendInt32(int32_t v) {
    char digits[12];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
    (void)ec;  // 12 bytes hold every 32-bit value
    // to_chars writes no terminating NUL, so the length comes from `end`.
    return AppendText(std::string_view(digits, end - digits));
}

StackStatus AppendInt16(int16_t v) {
    return AppendInt32(v);
}

StackStatus AppendAddress(int column, int row) {
    return AppendText(AddressText(column, row));
}

StackStatus AppendRange(const RangeValue& r) {
    return AppendText(RangeText(r));
}

StackStatus AppendMessage(int number) {
    if (!TopString()) return StackStatus::kNotString;
    return AppendText(core::Message(number));
}

// Only shortens: a negative length, or one not below the current length, is ignored and still
// returns kOk.
StackStatus TruncateTop(int length) {
    StackLevel* top = TopString();
    if (!top) return StackStatus::kNotString;
    if (length >= 0 && length < top->length) top->length = static_cast<int16_t>(length);
    return StackStatus::kOk;
}

StackStatus TrimLeadingBlanks() {
    StackLevel* top = TopString();
    if (!top) return StackStatus::kNotString;
    char* p = TextData(*top);
    int skip = 0;
    while (skip < top->length && IsBlank(p[skip])) ++skip;
    if (skip) {
        // The text moves down so that the level's start can stay where it is. A text of blanks
        // only moves zero bytes and ends empty.
        std::memmove(p, p + skip, top->length - skip);
        top->length = static_cast<int16_t>(top->length - skip);
    }
    return StackStatus::kOk;
}

StackStatus TrimTrailingBlanks() {
    StackLevel* top = TopString();
    if (!top) return StackStatus::kNotString;
    const char* p = TextData(*top);
    while (top->length > 0 && IsBlank(p[top->length - 1])) --top->length;
    return StackStatus::kOk;
}

StackStatus Substring(int start, int count) {
    StackLevel* top = TopString();
    if (!top) return StackStatus::kNotString;
    const int length = top->length;
    // `start` counts from 0 and must be clamped first, because the limit for `count` depends on
    // it. For "abcdef", start 4 and count 5 give "ef"; start 9 becomes 6 and leaves an empty
    // string.
    start = std::clamp(start, 0, length);
    count = std::clamp(count, 0, length - start);
    char* p = TextData(*top);
    if (start) std::memmove(p, p + start, count);
    top->length = static_cast<int16_t>(count);
    return StackStatus::kOk;
}

StackStatus ConvertCase(CaseConversion how) {
    StackLevel* top = TopString();
    if (!top) return StackStatus::kNotString;
    char* p = TextData(*top);
    bool after_letter = false;
    for (int i = 0; i < top->length; ++i) {
        const char c = p[i];
        switch (how) {
            case CaseConversion::kUpper:
                p[i] = ToUpper(c);
                break;
            case CaseConversion::kLower:
                p[i] = ToLower(c);
                break;
            case CaseConversion::kProper:
                p[i] = after_letter ? ToLower(c) : ToUpper(c);
                break;
        }
        // Any character that is not an ASCII letter starts a new word for kProper: "o'neil 2nd"
        // becomes "O'Neil 2Nd".
        after_letter = IsLetter(c);
    }
    return StackStatus::kOk;
}

StackStatus RemoveControlCharacters() {
    StackLevel* top = TopString();
    if (!top) return StackStatus::kNotString;
    char* p = TextData(*top);
    int kept = 0;
    // Compacts in place; `kept` never passes `i`, so no unread byte is overwritten. The unsigned
    // cast keeps characters from 128 up, which could otherwise compare as negative.
    for (int i = 0; i < top->length; ++i)
        if (static_cast<unsigned char>(p[i]) >= 32) p[kept++] = p[i];
    top->length = static_cast<int16_t>(kept);
    return StackStatus::kOk;
}

StackStatus Concatenate() {
    if (g_stack.level < 2) return StackStatus::kEmpty;
    StackLevel& lower = Below(1);
    const StackLevel& upper = Top();
    if (lower.type != ValueType::kString || upper.type != ValueType::kString)
        return StackStatus::kNotString;
    // The upper text already follows the lower one in the buffer.
    const int joined = std::min(lower.length + upper.length, kMaxJoinedLength);
    // `joined` is computed before this because `upper` refers to the level being dropped. Text
    // beyond kMaxJoinedLength is cut from the end without an error.
    Pop();
    lower.length = static_cast<int16_t>(joined);
    return StackStatus::kOk;
}

}  // namespace sheet
