// The value stack: 51 typed levels (0 to 50, level 0 the empty base) shared by the cell
// store, the evaluator, the @functions and all text assembly, with one 8192-byte text
// buffer for its strings.
//
// Invariants:
//  1. Strings are contiguous in stack order: a level's text starts where the text of the
//     level below it ends (`start` is kept on every level, strings or not), so popping a
//     level frees its text and the top string can always grow in place.
//  2. A push beyond level 50, or text beyond the 8192th byte, is refused with a status and
//     changes nothing: the stack never overruns. Callers must handle the status.
//  3. Only the top level changes type or length; the string helpers act on the top level
//     and refuse (kNotString) when it is not a string.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace sheet {

enum class ValueType : uint8_t {
    kInt16 = 0,        // value in the level's length word
    kInt32 = 2,        // slot.integer
    kString = 4,       // start and length in the text buffer
    kDouble = 6,       // slot.number
    kCoprocessor = 8,  // a double the evaluator holds outside the stack (spilled into slot.number)
    kNa = 10,
    kErr = 12,
    kRange = 14,  // slot.range: four 16-bit words
};

constexpr int kTopLevel = 50;  // highest usable level
constexpr int kStackLevels = kTopLevel + 1;
constexpr int kTextBufferBytes = 8192;
constexpr int kMaxJoinedLength = 240;  // concatenation cuts its result here

struct RangeValue {
    int16_t first_column;
    int16_t first_row;
    int16_t last_column;
    int16_t last_row;
};

struct StackLevel {
    ValueType type;
    int16_t length;  // string: its length in bytes; kInt16: the value
    uint16_t start;  // where this level's text begins in the buffer (kept for every type)
    union {
        double number;
        int32_t integer;
        RangeValue range;
        uint8_t bytes[8];
    } slot;
};

struct ValueStack {
    int16_t level;  // current level, 0 when empty
    StackLevel levels[kStackLevels];
    char text[kTextBufferBytes];
};

extern ValueStack g_stack;

// Empties the stack (tests, start-up).
void ResetValueStack();

enum class [[nodiscard]] StackStatus : uint8_t {
    kOk,
    kLevelsFull,  // a push would pass level 50
    kTextFull,    // the text buffer cannot hold the text
    kNotString,   // the level(s) the helper works on are not strings
    kEmpty,       // there is no level to work on
};

// --- Access -------------------------------------------------------------------------------

inline int StackDepth() {
    return g_stack.level;
}
inline StackLevel& Top() {
    return g_stack.levels[g_stack.level];
}
// k levels below the top: Below(0) is the top. k must not exceed the depth.
inline StackLevel& Below(int k) {
    return g_stack.levels[g_stack.level - k];
}
inline bool TopIs(ValueType t) {
    return g_stack.level > 0 && Top().type == t;
}

// First byte past the top level's text: where a new string would start.
inline int TextEnd() {
    const StackLevel& t = Top();
    return t.type == ValueType::kString ? t.start + t.length : t.start;
}
inline int TextRoom() {
    return kTextBufferBytes - TextEnd();
}

inline char* TextData(const StackLevel& l) {
    return g_stack.text + l.start;
}
inline std::string_view Text(const StackLevel& l) {
    return l.type == ValueType::kString ? std::string_view(g_stack.text + l.start, l.length)
                                        : std::string_view();
}
inline std::string_view TopText() {
    return Text(Top());
}

// --- Push and pop -------------------------------------------------------------------------

namespace detail {
inline StackLevel* NewLevel(ValueType t) {
    if (g_stack.level >= kTopLevel) return nullptr;
    const int end = TextEnd();
    StackLevel& l = g_stack.levels[++g_stack.level];
    l.type = t;
    l.length = 0;
    l.start = static_cast<uint16_t>(end);
    return &l;
}
}  // namespace detail

inline StackStatus PushInt16(int16_t v) {
    StackLevel* l = detail::NewLevel(ValueType::kInt16);
    if (!l) return StackStatus::kLevelsFull;
    l->length = v;
    return StackStatus::kOk;
}
inline StackStatus PushInt32(int32_t v) {
    StackLevel* l = detail::NewLevel(ValueType::kInt32);
    if (!l) return StackStatus::kLevelsFull;
    l->slot.integer = v;
    return StackStatus::kOk;
}
inline StackStatus PushDouble(double v) {
    StackLevel* l = detail::NewLevel(ValueType::kDouble);
    if (!l) return StackStatus::kLevelsFull;
    l->slot.number = v;
    return StackStatus::kOk;
}
inline StackStatus PushNa() {
    return detail::NewLevel(ValueType::kNa) ? StackStatus::kOk : StackStatus::kLevelsFull;
}
inline StackStatus PushErr() {
    return detail::NewLevel(ValueType::kErr) ? StackStatus::kOk : StackStatus::kLevelsFull;
}
inline StackStatus PushRange(const RangeValue& r) {
    StackLevel* l = detail::NewLevel(ValueType::kRange);
    if (!l) return StackStatus::kLevelsFull;
    l->slot.range = r;
    return StackStatus::kOk;
}
// A string level of `length` bytes whose contents the caller then writes at TextData(Top()).
inline StackStatus PushStringOfLength(int length) {
    if (length < 0 || length > TextRoom()) return StackStatus::kTextFull;
    StackLevel* l = detail::NewLevel(ValueType::kString);
    if (!l) return StackStatus::kLevelsFull;
    l->length = static_cast<int16_t>(length);
    return StackStatus::kOk;
}
// The text may lie in the buffer itself (above the top's text is fine: it is moved).
inline StackStatus PushString(std::string_view s) {
    const char* src = s.data();
    const int n = static_cast<int>(s.size());
    if (n > TextRoom()) return StackStatus::kTextFull;
    StackStatus st = PushStringOfLength(n);
    if (st != StackStatus::kOk) return st;
    if (n) std::memmove(TextData(Top()), src, n);
    return StackStatus::kOk;
}
inline StackStatus PushEmptyString() {
    return PushStringOfLength(0);
}

// Pop never goes below the base level.
inline void Pop() {
    if (g_stack.level > 0) --g_stack.level;
}
inline void PopTo(int level) {
    if (level >= 0 && level < g_stack.level) g_stack.level = static_cast<int16_t>(level);
}

// Replacing the top keeps its place in the text buffer; a replaced string frees its text.
inline void ReplaceTopInt16(int16_t v) {
    Top().type = ValueType::kInt16;
    Top().length = v;
}
inline void ReplaceTopInt32(int32_t v) {
    Top().type = ValueType::kInt32;
    Top().slot.integer = v;
}
inline void ReplaceTopDouble(double v) {
    Top().type = ValueType::kDouble;
    Top().slot.number = v;
}
inline void ReplaceTopNa() {
    Top().type = ValueType::kNa;
}
inline void ReplaceTopErr() {
    Top().type = ValueType::kErr;
}

// Another copy of the top level.
StackStatus Duplicate();
// Exchanges the top two levels (their texts too).
StackStatus Exchange();

// --- Composing the top string -------------------------------------------------------------
// All refuse with kNotString unless the top is a string, and with kTextFull (leaving the
// string unchanged) when the buffer cannot take the addition.

StackStatus AppendChar(char c);
StackStatus AppendFill(char c, int count);
StackStatus AppendText(std::string_view s);
StackStatus AppendInt16(int16_t v);  // decimal, "-" for negatives
StackStatus AppendInt32(int32_t v);
StackStatus AppendAddress(int column, int row);  // "B7"
StackStatus AppendRange(const RangeValue& r);    // "A1..B5", nothing when a corner is < 1
StackStatus AppendMessage(int number);           // the message text (core::Message)

// Shortens the top string to `length` bytes (no-op when it is shorter).
StackStatus TruncateTop(int length);
StackStatus TrimLeadingBlanks();
StackStatus TrimTrailingBlanks();
// Keeps `count` bytes from `start` (0-based); both are clipped to the text.
StackStatus Substring(int start, int count);

enum class CaseConversion : uint8_t {
    kUpper,   // a to z become A to Z
    kLower,   // A to Z become a to z
    kProper,  // a letter that follows a letter becomes small, every other letter capital
};
StackStatus ConvertCase(CaseConversion how);
// Removes every byte below 32.
StackStatus RemoveControlCharacters();
// Joins the top two strings into one level, cut at 240 characters.
StackStatus Concatenate();

}  // namespace sheet
