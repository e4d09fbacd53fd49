// sheetbuild eval: builds a small sheet in memory, recalculates it and prints the value of
// an expression, one line: "int16 61", "int32 32768", "double 0.5", "string "cde"", "NA",
// "ERR" (a range value: "range A1..B2").
//
// --cell ADDRESS=TEXT is read as a constant cell entry: a text starting with a label prefix
// (' " ^ \ |) is a label with that alignment, a number is a number (an integer cell when it
// is whole), anything else is a label. --formula ADDRESS=EXPR is compiled, wrapped in a
// formula start and loaded into the recalculation chain, in the order given. --dump prints
// every given cell's value after the recalculation, before the expression's line.
// --setting sets an international setting first (the date and time settings, the decimal
// point and the thousands separator).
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
#include "core/program_end.h"
#include "pc/cp437.h"
#include "sheet/address.h"
#include "sheet/cell_store.h"
#include "sheet/international.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "sheetbuild/commands.h"

namespace sheetbuild {
namespace {

using sheet::ValueType;

constexpr Option kEvalOptions[] = {
    {"--cell", "ADDRESS=TEXT", true, "a number, or else a label (a label prefix sets its alignment; expressions go in --formula)"},
    {"--formula", "ADDRESS=EXPR", true, "a formula, recalculated in the order given"},
    {"--dump", nullptr, false, "print every given cell's value first"},
    {"--seed", "N", false, "seed @RAND (otherwise the clock)"},
    {"--setting", "NAME=VALUE", true,
     "an international setting: date=0..4, time=0..4, decimal=C, thousands=C"},
};

// --setting NAME=VALUE: the international settings the functions read.
bool ApplySetting(std::string_view definition) {
    const size_t eq = definition.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view name = definition.substr(0, eq);
    const std::string_view value = definition.substr(eq + 1);
    if (name == "date" || name == "time") {
        if (value.size() != 1 || value[0] < '0' || value[0] > '4') return false;
        (name == "date" ? sheet::g_settings.date_setting : sheet::g_settings.time_setting) =
            static_cast<int16_t>(value[0] - '0');
        return true;
    }
    if ((name == "decimal" || name == "thousands") && value.size() == 1) {
        sheet::International& i = sheet::g_international;
        sheet::SetInternational(name == "thousands" ? value[0] : i.thousands,
                                name == "decimal" ? value[0] : i.decimal, i.argument,
                                i.Currency());
        return true;
    }
    return false;
}

struct Entry {
    int16_t column, row;
    std::string typed;  // as given (UTF-8)
    std::string text;   // in the code page, as typed text is stored and compiled
    bool formula;
};

bool ParseEntry(std::string_view definition, bool formula, Entry& out) {
    const size_t eq = definition.find('=');
    if (eq == std::string_view::npos) return false;
    if (!sheet::ParseAddress(definition.substr(0, eq), out.column, out.row)) return false;
    out.typed = std::string(definition.substr(eq + 1));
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
    ParsedArguments parsed;
    if (const int code = ParseExitCode(ParseArguments(kEvalSpec, args, parsed)); code >= 0)
        return code;
    std::vector<std::pair<std::string_view, bool>> definitions;  // text, formula
    std::vector<std::string_view> settings;
    bool dump = false;
    bool seeded = false;
    uint32_t seed = 0;
    for (const GivenOption& o : parsed.options) {
        const std::string_view name = o.name;
        if (name == "--cell" || name == "--formula") {
            definitions.emplace_back(o.value, name == "--formula");
        } else if (name == "--setting") {
            settings.push_back(o.value);
        } else if (name == "--dump") {
            dump = true;
        } else if (name == "--seed") {
            const auto [end, ec] = std::from_chars(o.value.data(), o.value.data() + o.value.size(), seed);
            if (ec != std::errc{} || end != o.value.data() + o.value.size())
                return CommandLineError(kEvalSpec, "--seed needs a whole number from 0 to 4294967295, not \"" +
                                                       std::string(o.value) + "\"");
            seeded = true;
        }
    }
    PrepareWorksheet();
    // The cells made below carry attribute index 0: let it be the default triple, as an
    // application's table has it, before a label prefix interns another one.
    (void)sheet::FindOrAddAttributes(sheet::kDefaultAttributes);
    for (const std::string_view setting : settings)
        if (!ApplySetting(setting))
            return CommandLineError(kEvalSpec, "bad setting \"" + std::string(setting) + "\"");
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
        if (!ParseEntry(text, formula, e))
            return CommandLineError(kEvalSpec, "bad cell definition \"" + std::string(text) + "\"");
        if (!ToProgramText("eval", e.typed, e.text)) return 1;
        entries.push_back(e);
    }
    // Every cell first, so that loading finds the formulas' own cells; then the chain in
    // the order given.
    for (const Entry& e : entries) {
        if (e.formula) {
            Create(e, sheet::CellFlags::kNumber);
            (void)sheet::SetFlags(sheet::g_cursor.flags | sheet::CellFlags::kFormula);
        } else if (!PutCell(e)) {
            std::fprintf(stderr, "sheetbuild eval: cannot store \"%s\"\n", e.typed.c_str());
            return 1;
        }
    }
    for (const Entry& e : entries) {
        if (!e.formula) continue;
        const calc::FormulaLoad r = calc::LoadFormula(e.column, e.row, e.text);
        if (!r.compile.Ok()) {
            ReportCompileFailure("eval", e.typed, e.text, r.compile);
            return 1;
        }
        if (r.load != calc::LoadStatus::kOk) {
            std::fprintf(stderr, "sheetbuild eval: cannot load the formula \"%s\"\n",
                         e.typed.c_str());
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
                        pc::Cp437TextToUtf8(calc::ValueText(sheet::Top())).c_str());
            sheet::Pop();
        }
    }

    const std::string_view typed = parsed.expression;
    std::string text;
    if (!ToProgramText("eval", typed, text)) return 1;
    const calc::CompileResult r = calc::CompileText(text);
    if (!r.Ok()) {
        ReportCompileFailure("eval", typed, text, r);
        return 1;
    }
    if (calc::RunCompiled(calc::g_compile.start) != calc::RunStatus::kOk) {
        std::fprintf(stderr, "sheetbuild eval: the expression could not run\n");
        return 1;
    }
    std::printf("%s\n", pc::Cp437TextToUtf8(calc::ValueText(sheet::Top())).c_str());
    sheet::Pop();
    return 0;
}

}  // namespace

const CommandSpec kEvalSpec = {"eval", "build a small sheet, recalculate it and print the expression's value",
                               kEvalOptions};

int EvalCommand(Arguments args) {
    try {
        return Run(args);
    } catch (const core::ProgramEnd&) {
        std::fprintf(stderr, "sheetbuild eval: the worksheet store stopped\n");
        return 1;
    }
}

}  // namespace sheetbuild
