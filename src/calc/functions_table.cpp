#include "calc/functions_table.h"

#include <algorithm>

#include "calc/evaluator_run.h"

namespace calc {

int StackArguments(int number) {
    if (number < 0 || number >= kOperationCount) return 0;
    const uint8_t takes = kOperations[number].takes;
    return takes == kOperandArguments ? 0 : takes;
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

namespace exec {

Flow Function(Exec&, const uint8_t*, uint16_t word) {
    const OperationRow& row = RowOf(word);
    return row.function ? row.function() : FunctionNotYetAvailable(Number(row.op));
}

// 298, 303, 319: the function with its two arguments in reverse order.
Flow Exchanged(Exec&, const uint8_t*, uint16_t word) {
    if (sheet::StackDepth() >= 2) (void)sheet::Exchange();
    return CallFunction(DetailOf(word));
}

// @APP: the values its operand counts (one more when "@APP" itself was written).
Flow App(Exec&, const uint8_t* operand, uint16_t) {
    return FunctionNotYetAvailable(Number(Op::kFnApp),
                                   operand[0] + (operand[1] == Number(Op::kFnApp)));
}

// Criteria code: its operations come with the database functions.
Flow NotAvailable(Exec&, const uint8_t*, uint16_t word) {
    return FunctionNotYetAvailable(OperationOfWord(word));
}

}  // namespace exec
}  // namespace calc
