#include "calc/functions_table.h"

#include <algorithm>

namespace calc {
namespace {

struct HandlerRow {
    Op function;
    FunctionHandler handler;
};

// The functions that have their handlers; every other function number is not available yet.
constexpr HandlerRow kHandlerRows[] = {
    {Op::kFnNa, FnNa},              // NA
    {Op::kFnErr, FnErr},            // ERR
    {Op::kFnPi, FnPi},              // pi on the coprocessor
    {Op::kFnTrue, FnTrue},          // int16 1
    {Op::kFnFalse, FnFalse},        // int16 0
    {Op::kFnRand, FnRand},          // 0 to 1 from the C library generator
    {Op::kFnNow, FnNow},            // the date and time serial of the clock
    {Op::kFnIsNa, FnIsNa},          // 1 for NA
    {Op::kFnIsErr, FnIsErr},        // 1 for ERR
    {Op::kFnIsNumber, FnIsNumber},  // 1 for numbers, NA and ERR
    {Op::kFnIsString, FnIsString},  // 1 for strings
    {Op::kFnIf, FnIf},              // @IF with its three values on the stack
    {Op::kFnSum, FnSum},            // the aggregates' finishing operations
    {Op::kFnAvg, FnAvg},
    {Op::kFnCount, FnCount},
    {Op::kFnMin, FnMin},
    {Op::kFnMax, FnMax},
};

constexpr std::array<FunctionHandler, 256> MakeHandlers() {
    std::array<FunctionHandler, 256> t{};
    for (const HandlerRow& r : kHandlerRows) t[Number(r.function)] = r.handler;
    return t;
}

}  // namespace

const std::array<FunctionHandler, 256> kFunctionHandlers = MakeHandlers();

int StackArguments(int number) {
    switch (static_cast<Op>(number)) {
        case Op::kFnCols:  // the range comes as the range operand
        case Op::kFnRows:
        case Op::kFnS:
        case Op::kFnN:
            return 0;
        case Op::kFnNpv:  // the rate or guess, and a range
        case Op::kFnIrr:
        case Op::kFnCellInfo:  // the attribute, and a range
        case Op::kFnDsum:      // the field offset, and the database ranges
        case Op::kFnDavg:
        case Op::kFnDcount:
        case Op::kFnDmin:
        case Op::kFnDmax:
        case Op::kFnDvar:
        case Op::kFnDstd:
        case Op::kFnSum:  // an aggregate's accumulator
        case Op::kFnAvg:
        case Op::kFnCount:
        case Op::kFnMin:
        case Op::kFnMax:
        case Op::kFnVar:
        case Op::kFnStd:
            return 1;
        case Op::kFnVlookup:  // the key and the offset, and a range
        case Op::kFnHlookup:
        case Op::kFnIndex:  // column and row, and a range
            return 2;
        default:
            break;
    }
    if (number < kFirstFunction || number > kLastFunction) return 0;
    const uint8_t count = kArgumentCount[number];
    return count == kAnyArguments ? 0 : count;
}

Flow FunctionNotYetAvailable(int number, int app_arguments) {
    const int take = StackArguments(number) + app_arguments;
    const int keep = std::max(sheet::StackDepth() - take, g_eval.base_level - 1);
    for (int l = keep + 1; l <= sheet::StackDepth(); ++l) g_aggregates.at[l].open = false;
    sheet::PopTo(std::max(keep, 0));
    return sheet::PushErr() == sheet::StackStatus::kOk ? Flow::kNext : Flow::kAbandon;
}

Flow CallFunction(int number) {
    const FunctionHandler h = number >= 0 && number < 256 ? kFunctionHandlers[number] : nullptr;
    return h ? h() : FunctionNotYetAvailable(number);
}

}  // namespace calc
