// sheetbuild eval: builds a small sheet in memory, recalculates it and prints the value of
// an expression, one line: "int16 61", "int32 32768", "double 0.5", "string "cde"", "NA",
// "ERR" (a range value: "range A1..B2").
//
// --cell ADDRESS=TEXT is typed as cell entry reads it: a text starting with a label prefix
// (' " ^ \ |) is a label with that alignment, a number is a number (an integer cell when it
// is whole), anything else is a label. --formula ADDRESS=EXPR is compiled, wrapped in a
// formula start and loaded into the recalculation chain, in the order given. --dump prints
// every given cell's value after the recalculation, before the expression's line.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "calc/code_loader.h"
#include "calc/evaluator.h"
#include "calc/functions_table.h"
#include "calc/number_text.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "calc/recalc.h"
#include "calc/value_text.h"
#include "sheet/address.h"
#include "sheet/cell_store.h"
#include "sheet/value_stack.h"
#include "sheetbuild/commands.h"
#include "startup/exit.h"

namespace sheetbuild {
namespace {

using sheet::ValueType;

int EvalUsage() {
    std::fprintf(stderr,
                 "usage: sheetbuild eval [--cell ADDRESS=TEXT ...] [--formula ADDRESS=EXPR ...] "
                 "[--dump] [--seed N] EXPRESSION\n");
    return 2;
}

struct Entry {
    int16_t column, row;
    std::string text;
    bool formula;
};

bool ParseEntry(std::string_view definition, bool formula, Entry& out) {
    const size_t eq = definition.find('=');
    if (eq == std::string_view::npos) return false;
    if (!sheet::ParseAddress(definition.substr(0, eq), out.column, out.row)) return false;
    out.text = std::string(definition.substr(eq + 1));
    out.formula = formula;
    return true;
}

void Create(const Entry& e, uint16_t flags) {
    sheet::EnsureCells({e.column, e.row, e.column, e.row}, flags);
    sheet::Find(e.column, e.row);
}

// A value or label as cell entry will type it.
bool PutCell(const Entry& e) {
    const std::string_view text = e.text;
    const bool prefixed = !text.empty() && sheet::AlignmentOfPrefix(text.front()) >= 0;
    const calc::NumberValue v = prefixed ? calc::NumberValue{} : calc::TextToNumber(text);
    if (v.IsNumber()) {
        Create(e, sheet::CellFlags::kNumber);
        if (v.type == ValueType::kDouble) return sheet::SetNumber(v.real);
        return sheet::SetInteger(v.type == ValueType::kInt16 ? v.int16 : v.int32);
    }
    Create(e, sheet::CellFlags::kText);
    if (sheet::PushString(text) != sheet::StackStatus::kOk) return false;
    return sheet::StoreText(sheet::Prefix::kInterpret) == sheet::StoreStatus::kOk;
}

int Run(Arguments args) {
    std::vector<std::pair<std::string_view, bool>> definitions;  // text, formula
    const char* expression = nullptr;
    bool dump = false;
    bool seeded = false;
    uint32_t seed = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if ((a == "--cell" || a == "--formula") && i + 1 < args.size()) {
            definitions.emplace_back(args[++i], a == "--formula");
        } else if (a == "--dump") {
            dump = true;
        } else if (a == "--seed" && i + 1 < args.size()) {
            const std::string_view n = args[++i];
            if (std::from_chars(n.data(), n.data() + n.size(), seed).ec != std::errc{})
                return EvalUsage();
            seeded = true;
        } else if (a == "--" && i + 1 < args.size() && !expression) {
            expression = args[++i];
        } else if (!expression && (a.empty() || a.substr(0, 2) != "--")) {
            expression = args[i];
        } else {
            return EvalUsage();
        }
    }
    if (!expression) return EvalUsage();

    PrepareWorksheet();
    calc::ResetEvaluator();
    calc::ResetRecalculation();
    calc::ResetAggregates();
    if (seeded)
        calc::SeedRandom(seed);
    else
        calc::SeedRandomFromClock();

    std::vector<Entry> entries;
    for (const auto& [text, formula] : definitions) {
        Entry e;
        if (!ParseEntry(text, formula, e)) {
            std::fprintf(stderr, "sheetbuild eval: bad cell definition \"%.*s\"\n",
                         static_cast<int>(text.size()), text.data());
            return 2;
        }
        entries.push_back(e);
    }
    // Every cell first, so that loading finds the formulas' own cells; then the chain in
    // the order given.
    for (const Entry& e : entries) {
        if (e.formula) {
            Create(e, sheet::CellFlags::kNumber);
            (void)sheet::SetFlags(sheet::g_cursor.flags | sheet::CellFlags::kFormula);
        } else if (!PutCell(e)) {
            std::fprintf(stderr, "sheetbuild eval: cannot store \"%s\"\n", e.text.c_str());
            return 1;
        }
    }
    for (const Entry& e : entries) {
        if (!e.formula) continue;
        const calc::FormulaLoad r = calc::LoadFormula(e.column, e.row, e.text);
        if (!r.compile.Ok()) {
            ReportCompileFailure("eval", e.text, r.compile);
            return 1;
        }
        if (r.load != calc::LoadStatus::kOk) {
            std::fprintf(stderr, "sheetbuild eval: cannot load the formula \"%s\"\n",
                         e.text.c_str());
            return 1;
        }
    }
    calc::MarkAllChanged();
    calc::Recalculate();

    if (dump) {
        for (const Entry& e : entries) {
            {
                sheet::ReadOnlyLookups read_only;
                sheet::Find(e.column, e.row);
                if (sheet::PushValue() != sheet::StackStatus::kOk) return 1;
            }
            std::printf("%s %s\n", sheet::AddressText(e.column, e.row).c_str(),
                        calc::ValueText(sheet::Top()).c_str());
            sheet::Pop();
        }
    }

    const std::string_view text = expression;
    const calc::CompileResult r = calc::CompileText(text);
    if (!r.Ok()) {
        ReportCompileFailure("eval", text, r);
        return 1;
    }
    if (calc::RunCompiled(calc::g_compile.start) != calc::RunStatus::kOk) {
        std::fprintf(stderr, "sheetbuild eval: the expression could not run\n");
        return 1;
    }
    std::printf("%s\n", calc::ValueText(sheet::Top()).c_str());
    sheet::Pop();
    return 0;
}

}  // namespace

int EvalCommand(Arguments args) {
    try {
        return Run(args);
    } catch (const startup::ProgramEnd&) {
        std::fprintf(stderr, "sheetbuild eval: the worksheet store stopped\n");
        return 1;
    }
}

}  // namespace sheetbuild
