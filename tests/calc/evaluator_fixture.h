// A fresh worksheet for evaluator, function and recalculation tests: expressions compiled
// and run in the compile buffer, cells put in directly, formulas loaded through the loading
// path into the chain in the order they are added.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "calc/code_loader.h"
#include "calc/evaluator.h"
#include "calc/functions_table.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "calc/recalc.h"
#include "calc/value_text.h"
#include "code_builder.h"
#include "sheet/cell_store.h"
#include "sheet/store_fixture.h"

namespace calc::testing {

// A value as the tests write it: "int16 61", "int32 32768", "double 0.5", "string "cde"",
// "NA", "ERR", "range A1..B2" (the form sheetbuild eval prints).
inline std::string Describe(const sheet::StackLevel& l) { return ValueText(l); }

// A string constant (STR): its length word and characters.
inline Bytes Text(std::string_view s) {
    Bytes b(4 + s.size());
    b[0] = static_cast<uint8_t>(Number(Op::kStr));
    b[1] = static_cast<uint8_t>(Number(Op::kStr) >> 8);
    b[2] = static_cast<uint8_t>(s.size());
    b[3] = static_cast<uint8_t>(s.size() >> 8);
    for (size_t i = 0; i < s.size(); ++i) b[4 + i] = static_cast<uint8_t>(s[i]);
    return b;
}

class EvalTest : public sheet::testing::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        SeedRandom(1);
    }
    void TearDown() override {
        EXPECT_EQ(g_traps.depth, 0);
        EXPECT_EQ(sheet::StackDepth(), 0);
        StoreTest::TearDown();
    }

    // Compiles and runs an expression; its value as Describe writes it.
    // The compile buffer's fill position is put back afterwards.
    static std::string Eval(std::string_view text) {
        const int fill = g_compile.fill;
        const CompileResult r = CompileText(text);
        if (!r.Ok()) return std::string("does not compile: ") + CompileStatusText(r.status);
        const std::string value = RunAt(g_compile.start);
        g_compile.fill = fill;
        return value;
    }
    // The type the expression's value has on the stack.
    static sheet::ValueType EvalType(std::string_view text) {
        const int fill = g_compile.fill;
        const CompileResult r = CompileText(text);
        EXPECT_TRUE(r.Ok()) << text;
        EXPECT_EQ(RunCompiled(g_compile.start), RunStatus::kOk);
        const sheet::ValueType t = sheet::Top().type;
        sheet::PopTo(0);
        g_compile.fill = fill;
        return t;
    }

    // Hand-written stored code (code_builder.h), ended with END, made executable in the
    // compile buffer and run there; with `direct` the operands of existing cells become
    // direct positions, as loading makes them.
    static std::string EvalCode(const Bytes& stored, bool direct = true) {
        Bytes code = stored;
        const Bytes end = O(Op::kEnd);
        code.insert(code.end(), end.begin(), end.end());
        if (direct)
            EXPECT_TRUE(MakeExecutable(code));
        else
            EXPECT_TRUE(ConvertCode(code, CodeForm::kStored, CodeForm::kExecutable));
        const int at = g_compile.fill;
        std::memcpy(g_compile.bytes + at, code.data(), code.size());
        g_compile.fill += static_cast<int>(code.size());
        const std::string value = RunAt(at);
        g_compile.fill = at;
        return value;
    }

    static std::string RunAt(int start) {
        const int before = sheet::StackDepth();
        if (RunCompiled(start) != RunStatus::kOk) return "did not run";
        EXPECT_EQ(sheet::StackDepth(), before + 1);
        const std::string s = Describe(sheet::Top());
        sheet::PopTo(before);
        return s;
    }

    // --- Cells ---------------------------------------------------------------------------

    static void Integer(int column, int row, int32_t v) {
        sheet::EnsureCells(Cell(column, row), sheet::CellFlags::kNumber);
        ASSERT_TRUE(sheet::Find(column, row));
        ASSERT_TRUE(sheet::SetInteger(v));
    }
    // A cell with the value state ERR, NA or blank, of the given kind.
    static void State(int column, int row, uint16_t state,
                      uint16_t kind = sheet::CellFlags::kNumber) {
        sheet::EnsureCells(Cell(column, row), kind);
        ASSERT_TRUE(sheet::Find(column, row));
        ASSERT_TRUE(sheet::SetFlags(
            static_cast<uint16_t>((sheet::g_cursor.flags &
                                   ~(sheet::CellFlags::kStateMask | sheet::CellFlags::kKindMask)) |
                                  kind | state)));
    }

    // The formula of cell (column, row): compiled, wrapped in a formula start and loaded at
    // the end of the chain. The cell is created (a number cell with the formula bit) first.
    static void Formula(int column, int row, std::string_view expression, bool strict = false) {
        if (!sheet::Find(column, row)) {
            sheet::EnsureCells(Cell(column, row), sheet::CellFlags::kNumber);
            ASSERT_TRUE(sheet::Find(column, row));
        }
        ASSERT_TRUE(sheet::SetFlags(sheet::g_cursor.flags | sheet::CellFlags::kFormula));
        const FormulaLoad r = LoadFormula(column, row, expression, strict);
        ASSERT_TRUE(r.compile.Ok()) << expression;
        ASSERT_EQ(r.load, LoadStatus::kOk) << expression;
    }
    // Stored code with its formula start, loaded at the end of the chain.
    static void LoadCode(int column, int row, const Bytes& stored) {
        ASSERT_EQ(LoadStoredCode(column + sheet::kCodeColumnBase, row, stored), LoadStatus::kOk);
    }

    // The value of a cell as the value form would push it.
    static std::string Value(int column, int row) {
        sheet::ReadOnlyLookups read_only;
        sheet::Find(column, row);
        EXPECT_EQ(sheet::PushValue(), sheet::StackStatus::kOk);
        const std::string s = Describe(sheet::Top());
        sheet::Pop();
        return s;
    }
    static uint16_t Flags(int column, int row) {
        sheet::ReadOnlyLookups read_only;
        return sheet::Find(column, row) ? sheet::g_cursor.flags : 0;
    }
    static void SetSkip(int column, int row) {
        ASSERT_TRUE(sheet::Find(column, row));
        ASSERT_TRUE(sheet::SetFlags(sheet::g_cursor.flags | sheet::CellFlags::kSkip));
    }
};

}  // namespace calc::testing
