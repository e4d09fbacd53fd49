// Constants, tests, @IF, @RAND and @NOW.
#include <ctime>
#include <numbers>

#include "calc/functions_table.h"

namespace calc {

RandomGenerator g_random;

namespace {

using sheet::StackLevel;
using sheet::ValueType;

inline Flow Pushed(sheet::StackStatus s) {
    return s == sheet::StackStatus::kOk ? Flow::kNext : Flow::kAbandon;
}

// A computed number: it lives on the coprocessor.
Flow PushComputed(double v) {
    if (sheet::PushDouble(v) != sheet::StackStatus::kOk) return Flow::kAbandon;
    sheet::Top().type = ValueType::kCoprocessor;
    return Flow::kNext;
}

// Replaces the top with the int16 1 or 0.
Flow Truth(bool yes) {
    StackLevel& t = sheet::Top();
    t.type = ValueType::kInt16;
    t.length = yes ? 1 : 0;
    return Flow::kNext;
}

// Days before each month in a year that is not a leap year.
constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

void SeedRandom(uint32_t seed) {
    g_random.state = seed;
}

void SeedRandomFromClock() {
    SeedRandom(static_cast<uint32_t>(std::time(nullptr)));
}

int NextRandom() {
    g_random.state = g_random.state * 214013u + 2531011u;
    return static_cast<int>((g_random.state >> 16) & 0x7FFF);
}

int32_t DateSerial(int year, int month, int day) {
    if (year < 0 || year > 199 || month < 1 || month > 12 || day < 1) return -1;
    const bool leap = year % 4 == 0;  // 1900 counts as a leap year
    const int length = kMonthLength[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > length) return -1;
    return day + kDaysBefore[month - 1] + (month > 2 && leap ? 1 : 0) + (year % 4) * 365 +
           (year % 4 != 0 ? 1 : 0) + (year / 4) * 1461;
}

double DateTimeSerial(const pc::DosDateTime& t) {
    const int32_t date = DateSerial(t.year - 1900, t.month, t.day);
    if (date < 0) return -1;
    return date + ((t.hour * 60 + t.minute) * 60 + t.second) / 86400.0;
}

Flow FnNa() {
    return Pushed(sheet::PushNa());
}
Flow FnErr() {
    return Pushed(sheet::PushErr());
}
Flow FnPi() {
    return PushComputed(std::numbers::pi);
}
Flow FnTrue() {
    return Pushed(sheet::PushInt16(1));
}
Flow FnFalse() {
    return Pushed(sheet::PushInt16(0));
}

// The generator's 15 bits divided by 32767: 0 to 1, both included.
Flow FnRand() {
    return PushComputed(NextRandom() / 32767.0);
}

Flow FnNow() {
    const double now = DateTimeSerial(pc::GetDosDateTime());
    if (now < 0) return Pushed(sheet::PushErr());
    return PushComputed(now);
}

Flow FnIsNa() {
    return Truth(sheet::Top().type == ValueType::kNa);
}
Flow FnIsErr() {
    return Truth(sheet::Top().type == ValueType::kErr);
}
// Numbers, and NA and ERR too.
Flow FnIsNumber() {
    const ValueType t = sheet::Top().type;
    return Truth(IsNumber(t) || t == ValueType::kNa || t == ValueType::kErr);
}
Flow FnIsString() {
    return Truth(sheet::Top().type == ValueType::kString);
}

// @IF(c, a, b) with all three values on the stack (the compiler's jumps evaluate only the
// branch taken; this form keeps both): c as a logical value selects; NA or ERR is the result.
Flow FnIf() {
    const StackLevel& c = sheet::Below(2);
    ValueType kept;
    bool which_a = false;
    switch (c.type) {
        case ValueType::kNa:
        case ValueType::kErr:
            kept = c.type;
            break;
        case ValueType::kRange:
            kept = ValueType::kErr;
            break;
        default:
            kept = ValueType::kInt16;
            which_a = NumberOf(c) != 0 && c.type != ValueType::kString;
            break;
    }
    if (kept != ValueType::kInt16) {
        sheet::PopTo(sheet::StackDepth() - 2);
        sheet::Top().type = kept;
        return Flow::kNext;
    }
    // Moves the chosen value (strings keep their text) down to c's level.
    if (!which_a) (void)sheet::Exchange();
    sheet::Pop();
    (void)sheet::Exchange();
    sheet::Pop();
    return Flow::kNext;
}

}  // namespace calc
