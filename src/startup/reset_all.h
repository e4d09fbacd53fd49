// One reset of the whole program above the emulated machine.
#pragma once

namespace startup {

// Every record of every floor above the machine as a freshly loaded program has them,
// reset floor by floor from the bottom (core, vm, sheet, calc, screen/ui/files, the
// subsystems, start-up); then the shutdown steps are put into their slots by their owners
// and core's ports get the real notice display and key pipeline. Start-up begins with it;
// tests, the builder and the benchmarks call it for a fresh program.
//
// The machine is not touched: its owner resets it first (pc::ResetMachine), since main and
// the test harness set it up with a front end of their own. Neither is the application
// record, which a builder patches and tests set before starting the program.
void ResetAll();

// The ports start-up installs (part of ResetAll): the message line and its
// acknowledgement as the notice port, ReadKeyUnlessInputEnded as the key reader, and the
// hooks by which the evaluator reaches the data files (external references, the current
// data file's name for @CELL("FILENAME")).
void InstallPorts();

}  // namespace startup
