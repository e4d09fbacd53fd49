// A fresh machine and empty stores, as the builder, the benchmarks and unit tests start them
// without the program's start-up: a headless display, no EMS, the standard message texts,
// the default settings, an empty worksheet, and the parser, chain and evaluator reset.
#pragma once

#include "pc/machine.h"

namespace startup {

pc::MachineConfig HeadlessConfig();

void StartFreshWorksheet(const pc::MachineConfig& config = HeadlessConfig());

}  // namespace startup
