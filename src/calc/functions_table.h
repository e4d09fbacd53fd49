// Calling the @functions, and the aggregate operations (454 to 471) with their
// accumulators.
//
// A function takes its arguments from the value stack (the first deepest) and leaves one
// value. Its handler is named in its row of the operation table (calc/opcodes.h); a
// function whose handler is not written yet runs FunctionNotYetAvailable: it removes the
// function's stack arguments and leaves ERR, so a formula using one computes on with ERR.
#pragma once

#include <array>
#include <cstdint>

#include "calc/evaluator.h"
#include "calc/opcodes.h"
#include "pc/machine.h"

namespace calc {

namespace detail {
constexpr std::array<FunctionHandler, 256> MakeFunctionHandlers() {
    std::array<FunctionHandler, 256> t{};
    for (int n = 0; n < 256; ++n) t[n] = kOperations[n].function;
    return t;
}
}  // namespace detail

// Handlers by operation number, from the operation table; null for the functions that are
// not available yet.
inline constexpr std::array<FunctionHandler, 256> kFunctionHandlers =
    detail::MakeFunctionHandlers();

// Runs function `number` (31 to 121, or the exchanged forms 298, 303, 319 after their
// exchange): its handler, or FunctionNotYetAvailable.
Flow CallFunction(int number);

// The functions that have no handler yet: removes their stack arguments (`app_arguments`:
// the values an @APP call pushed) and leaves ERR.
Flow FunctionNotYetAvailable(int number, int app_arguments = 0);

// Values a function takes from the stack (ranges come as range operands, not values; an
// aggregate's finishing operation takes its accumulator; @APP's come with its operand).
int StackArguments(int number);

// --- @RAND --------------------------------------------------------------------------------

// The generator: state * 214013 + 2531011, giving bits 16 to 30 of the new state.
struct RandomGenerator {
    uint32_t state;
};
extern RandomGenerator g_random;

// Start-up: seeds the generator with the clock's time in seconds.
void SeedRandomFromClock();
void SeedRandom(uint32_t seed);
// The next 15-bit number, 0 to 32767.
int NextRandom();

// --- Dates --------------------------------------------------------------------------------

// The serial number of a date (year - 1900 from 0 to 199, month, day): 1 is 1 January 1900
// and every year divisible by 4 is a leap year, 1900 included. -1 when the date is invalid.
int32_t DateSerial(int year, int month, int day);
// The serial of a date and time of day as @NOW gives it (-1 outside 1900 to 2099).
double DateTimeSerial(const pc::DosDateTime& t);

// --- Aggregates ---------------------------------------------------------------------------

// The accumulator of an aggregate, kept for the value-stack level its start put there.
struct Accumulator {
    bool open;  // the level holds an aggregate in progress
    AggregateKind kind;
    uint8_t error;     // 0, or the worst error met: NA or ERR (ValueType)
    bool has_double;   // something was added to the double sum
    bool has_extreme;  // @MIN, @MAX: a value was met
    int32_t integer_sum;
    int32_t count;
    double double_sum;
    double squares;
    sheet::StackLevel extreme;  // the extreme value met (never a string)
};

struct Aggregates {
    Accumulator at[sheet::kStackLevels];
    // Where the last range walk of `finger_column` started (a hint, checked before use).
    int16_t finger_column;
    sheet::CellPosition finger;
};
extern Aggregates g_aggregates;

void ResetAggregates();

// The operations 454-471 are the handlers StartAggregate, AccumulateCell, AccumulateRange
// and AccumulateValue (calc/handlers.h).

}  // namespace calc
