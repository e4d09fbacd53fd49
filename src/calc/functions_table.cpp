#include "calc/functions_table.h"

#include <algorithm>

#include "calc/app_functions.h"
#include "calc/evaluator_run.h"

namespace calc {

int StackArguments(int number) {
    if (number < 0 || number >= kOperationCount) return 0;
    const uint8_t takes = kOperations[number].takes;
    return takes == kOperandArguments ? 0 : takes;
}

Flow CallFunction(int number) {
    const FunctionHandler h = number >= 0 && number < 256 ? kFunctionHandlers[number] : nullptr;
    if (h) return h();
    // Not a function: its values are not taken, ERR stands in for its result.
    return Pushed(Ok(sheet::PushErr()));
}

namespace exec {

Flow Function(Exec&, const uint8_t*, uint16_t word) { return RowOf(word).function(); }

// 298, 303, 319: the function with its two arguments in reverse order.
Flow Exchanged(Exec&, const uint8_t*, uint16_t word) {
    if (sheet::StackDepth() >= 2) (void)sheet::Exchange();
    return CallFunction(DetailOf(word));
}

// @APP: its operand counts the values (one more when "@APP" itself was written, whose
// first value names an add-in slot) and gives the code: 114 for "@APP", else the
// application function's entry + 156. Whatever is called must leave exactly one value in
// place of the arguments, else the result is ERR.
Flow App(Exec&, const uint8_t* operand, uint16_t) {
    const int code = operand[1];
    const bool written = code == Number(Op::kFnApp);
    const int values = operand[0] + (written ? 1 : 0);
    const int begin = std::max(sheet::StackDepth() - values, g_eval.base_level - 1);
    auto result = [begin](bool pushed_na) {
        if (pushed_na || sheet::StackDepth() != begin + 1) {
            sheet::PopTo(begin);
            return Pushed(Ok(pushed_na ? sheet::PushNa() : sheet::PushErr()));
        }
        return Flow::kNext;
    };
    if (!written) {
        const int entry = code - kAppFunctionCodeBase;
        const AppFunction* f =
            entry >= 0 && entry < kAppFunctionEntries ? &g_app_functions.entries[entry] : nullptr;
        if (!f || f->name.empty()) return result(false);
        if (!f->handler) return result(true);
        f->handler(3, f->argument_word);
        return result(false);
    }
    if (values == 0) return result(false);
    const sheet::StackLevel& first = sheet::g_stack.levels[begin + 1];
    if (first.type == sheet::ValueType::kString) {
        const int slot = FindAddInSlot(sheet::Text(first));
        if (slot < 0) {
            sheet::PopTo(begin);
            return Pushed(Ok(sheet::PushErr()));
        }
        CallAddInSlot(slot, 0, 0);
    }
    return result(false);
}

}  // namespace exec
}  // namespace calc
