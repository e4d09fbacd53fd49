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
