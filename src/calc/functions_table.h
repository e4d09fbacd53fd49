// Calling the @functions, and the aggregate operations (454 to 471) with their
// accumulators.
//
// A function takes its arguments from the value stack (the first deepest) and leaves one
// value. Its handler is named in its row of the operation table (calc/opcodes.h): a row
// cannot be written without one.
//
//   functions_basic.cpp      constants and tests, @IF, @RAND, @NOW
//   functions_math.cpp       @ABS ... @ROUND
//   functions_dates.cpp      @DATE ... @TIMEVALUE
//   functions_financial.cpp  @PMT ... @DDB, @NPV, @IRR
//   functions_aggregate.cpp  454-471, @SUM @AVG @COUNT @MIN @MAX @VAR @STD
//   functions_lookup.cpp     @VLOOKUP @HLOOKUP @INDEX @COLS @ROWS @@ @S @N @CELL @CELLPOINTER
//   functions_strings.cpp    @LENGTH ... @STRING
//   functions_database.cpp   @DSUM ... @DSTD over calc/criteria.h
//   functions_table.cpp      calling them, @APP
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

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

// Handlers by operation number, from the operation table; null for numbers that are no
// function.
inline constexpr std::array<FunctionHandler, 256> kFunctionHandlers =
    detail::MakeFunctionHandlers();


// Runs function `number` (31 to 121, or the exchanged forms 298, 303, 319 after their
// exchange). A number that is no function leaves ERR.
Flow CallFunction(int number);

// Values a function takes from the stack (ranges come as range operands, not values; an
// aggregate's finishing operation takes its accumulator; @APP's come with its operand).
int StackArguments(int number);

// --- @CELL("FILENAME") ------------------------------------------------------------------

// The current worksheet file's name comes from the layer that loads and saves data files,
// which installs the hook; without it the name is empty.
struct InformationHooks {
    std::string_view (*worksheet_file)();
};
extern InformationHooks g_information_hooks;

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

// The serial of a date and time of day as @NOW gives it (-1 outside 1900 to 2099); the
// calendar is calc/dates.h.
double DateTimeSerial(const pc::DosDateTime& t);

// --- Aggregates ---------------------------------------------------------------------------

// The accumulator of an aggregate, kept for the value-stack level its start put there.
struct Accumulator {
    bool open;  // the level holds an aggregate in progress
    AggregateKind kind;
    uint8_t error;     // 0, or the worst error met: NA or ERR (ValueType)
    bool has_double;   // something was added to the double sum
    bool has_extreme;  // @MIN, @MAX: a value was met
    // Integers and doubles alternate: the range walk keeps these four in registers, and
    // two of a kind side by side would let the compiler pack them into vector registers
    // and unpack them at every record.
    int32_t integer_sum;
    double double_sum;
    int32_t count;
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

// The top level becomes an empty accumulator of `kind` (the database functions start so).
void OpenAccumulator(AggregateKind kind);
// Adds every existing, non-blank cell of the range to the accumulator at the top.
Flow AccumulateInto(Accumulate what, const sheet::CellRange& r);

// @SUM (or with `average` @AVG) of the one range r, pushed: what SUMSTART RANGE SUMRANGE
// @SUM computes, with the accumulator kept off the stack.
Flow SumOfRange(const sheet::CellRange& r, bool average);

}  // namespace calc
