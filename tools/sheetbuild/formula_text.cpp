/*
 * Rebuilds the text of a formula from its compiled code. The code is in postfix order, so Reader
 * runs it with a stack of texts instead of values: operands push their text, operators and
 * functions pop theirs and push the combined text, parenthesised by binding strength. @IF and
 * @CHOOSE are split at their jumps, and nested passes with their own stacks read the parts.
 * FormulaCodeText takes off the formula start and hands the rest to ExpressionText, which runs
 * Reader and makes the text start like a formula. Code that cannot be expressed gives a failed
 * result with a reason.
 */
#include "sheetbuild/formula_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "calc/app_functions.h"
#include "calc/number_text.h"
#include "calc/opcodes.h"
#include "sheet/international.h"

namespace sheetbuild {
namespace {

using calc::Number;
using calc::Op;
using calc::ReadWord;

// Binding strengths as the parser has them; operands (literals, references, calls) bind
// most strongly of all.
enum Level : int {
    kLogical = 1,      // #AND# #OR#
    kNotLevel = 2,     // #NOT#
    kCompare = 3,      // = <> <= >= < >
    kAdditive = 4,     // + -
    kMultiply = 5,     // * /
    kPower = 6,        // ^
    kUnary = 7,        // unary - +
    kConcatLevel = 8,  // & (and every function)
    kOperand = 9,
};

// One entry of the text stack. The kind stops an operation from taking the wrong sort of operand:
// a range cannot become an operand of +, and an aggregate still collecting arguments cannot be
// used as a value. `level` is the strength of the outermost operator in `text`, which decides
// about parentheses when the entry becomes an operand.
struct Item {
    enum class Kind : uint8_t { kValue, kRange, kAggregate };
    Kind kind = Kind::kValue;
    std::string text;
    int level = kOperand;
    int op = 0;       // the operation that made it (a range's kind, an aggregate's start)
    int family = -1;  // kAggregate: which accumulations its arguments use (0 to 4)
    std::vector<std::string> arguments;  // kAggregate: the texts so far
};

// For a reversed operation the top of the stack is the left operand, so Operation swaps the two
// before it writes them. Number 266 with the code of B1 first and A1 second therefore gives A1-B1.
struct Binary {
    uint16_t number;
    const char* text;
    int level;
    bool reversed;  // the right operand's code comes first
};

// The binary operators, with the reversed forms the parser makes when it computes the
// right operand first.
constexpr Binary kBinaries[] = {
    {9, "+", kAdditive, false},    {10, "-", kAdditive, false},    {11, "*", kMultiply, false},
    {12, "/", kMultiply, false},   {13, "^", kPower, false},       {14, "=", kCompare, false},
    {15, "<>", kCompare, false},   {16, "<=", kCompare, false},    {17, ">=", kCompare, false},
    {18, "<", kCompare, false},    {19, ">", kCompare, false},     {20, "#AND#", kLogical, false},
    {21, "#OR#", kLogical, false}, {24, "&", kConcatLevel, false}, {266, "-", kAdditive, true},
    {268, "/", kMultiply, true},   {269, "^", kPower, true},
};

// Null means that the operation is not a binary operator, and Operation goes on to its other
// cases.
const Binary* FindBinary(int number) {
    for (const Binary& b : kBinaries)
        if (b.number == number) return &b;
    return nullptr;
}

// The accumulations of each aggregate's arguments: a range and a single value.
struct Aggregate {
    // Neither the start nor the accumulation alone tells the functions apart: @COUNT shares start
    // 454 with @SUM but accumulates with other operations, and @SUM and @AVG share both and differ
    // only in the closing function. So the closing function looks up its row and checks the start
    // and the accumulations against it.
    uint16_t function;
    uint16_t start;
    uint16_t range;
    uint16_t value;
};

constexpr Aggregate kAggregates[] = {
    {80, 454, 462, 467},  // @SUM
    {81, 454, 462, 467},  // @AVG
    {82, 454, 463, 468},  // @COUNT
    {83, 456, 465, 470},  // @MIN
    {84, 455, 464, 469},  // @MAX
    {87, 454, 466, 471},  // @VAR
    {88, 454, 466, 471},  // @STD
};

// Null means a function that does not collect its arguments through accumulations.
const Aggregate* AggregateOf(int function) {
    for (const Aggregate& a : kAggregates)
        if (a.function == function) return &a;
    return nullptr;
}

// A number the parser reads back as the same constant of the same type: the shortest text
// that TextToNumber turns into exactly these bytes, or nothing.
std::optional<std::string> ConstantText(double value, sheet::ValueType type) {
    const char decimal = static_cast<char>(sheet::g_international.decimal);
    // Written as a negation so that NaN, which fails every comparison, is refused along with the
    // negative numbers. A minus sign in a formula is an operation of its own and not part of a
    // constant.
    if (!(value >= 0) || !std::isfinite(value)) return std::nullopt;
    if (type != sheet::ValueType::kDouble) {
        // Digits as they are; a 32-bit constant the 16-bit accumulation would hold needs a
        // decimal part to stay 32-bit.
        std::string text = std::to_string(static_cast<int32_t>(value));
        // A 32-bit 5 is first tried as "5"; if that reads back as another type, it becomes "5.0".
        // The result is read once more below, so a text that still gives another type or value is
        // refused.
        if (calc::TextToNumber(text).type != type) text += std::string(1, decimal) + "0";
        const calc::NumberValue n = calc::TextToNumber(text);
        if (n.type == type && n.AsDouble() == value) return text;
        return std::nullopt;
    }
    // 17 significant digits are enough to tell any two doubles apart, and counting up from 1 finds
    // the shortest text: 0.5 is tried as "0.5" at the first step. snprintf's point is replaced
    // before the test, because TextToNumber has to read the text with the sheet's decimal
    // character.
    for (int digits = 1; digits <= 17; ++digits) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        std::string text = buffer;
        for (char& c : text)
            if (c == '.') c = decimal;
        const calc::NumberValue n = calc::TextToNumber(text);
        // The bytes are compared, not the values, so that a difference == would hide, such as the
        // sign of a zero, counts too.
        if (n.type == type && std::memcmp(&n.real, &value, sizeof value) == 0) return text;
    }
    return std::nullopt;
}

// Reads one expression and is used for a single Run, since the error and the position override
// stay in the object. It holds a view of the code and a reference to the name lookup, so both must
// outlive it.
class Reader {
  public:
    Reader(std::span<const uint8_t> code, const NameForRange& names) : code_(code), names_(names) {}

    FormulaText Run() {
        std::vector<Item> stack;
        if (!Region(0, code_.size(), stack, true)) return {false, {}, error_};
        // A complete expression leaves exactly one value. More entries, none, a bare range or an
        // unfinished aggregate mean that the code is not a whole expression.
        if (stack.size() != 1 || stack[0].kind != Item::Kind::kValue)
            return {false, {}, "the code leaves " + std::to_string(stack.size()) + " operands"};
        return {true, stack[0].text, {}};
    }

  private:
    // Keeps the first reason, which is the innermost one, as failures pass outwards through nested
    // parts. The offset counts from the start of the expression code and is in hexadecimal: byte
    // 26 gives " at 001A". The result is false, so that callers can return it directly.
    bool Fail(size_t at, const std::string& why) {
        if (error_.empty()) {
            char where[16];
            std::snprintf(where, sizeof where, " at %04zX", at);
            error_ = why + where;
        }
        return false;
    }

    // The operand is a column byte counted from 0 and a row word. The name lookup is asked with a
    // range of one cell, and a name it returns wins over the address.
    std::string CellText(const uint8_t* operand) const {
        const int column = operand[0] + 1;
        const int row = static_cast<int16_t>(ReadWord(operand + 1));
        const sheet::CellRange r{static_cast<int16_t>(column), static_cast<int16_t>(row),
                                 static_cast<int16_t>(column), static_cast<int16_t>(row)};
        if (names_)
            if (auto name = names_(r)) return *name;
        return sheet::AddressText(column, row);
    }

    // The operand holds both column bytes first and then both row words. Nothing is returned if a
    // row is below 1, as such a range has no address to write.
    std::optional<std::string> RangeText(const uint8_t* operand) const {
        const sheet::CellRange r{
            static_cast<int16_t>(operand[0] + 1), static_cast<int16_t>(ReadWord(operand + 2)),
            static_cast<int16_t>(operand[1] + 1), static_cast<int16_t>(ReadWord(operand + 4))};
        // A last row of 0 or less comes only from code the parser did not make.
        if (r.first_row < 1 || r.last_row < 1) return std::nullopt;
        if (names_)
            if (auto name = names_(r)) return *name;
        // A range of one cell is written as a plain address, B3 and not B3..B3.
        if (r.first_column == r.last_column && r.first_row == r.last_row)
            return sheet::AddressText(r.first_column, r.first_row);
        return sheet::AddressText(r.first_column, r.first_row) + ".." +
               sheet::AddressText(r.last_column, r.last_row);
    }

    static std::string Wrap(const Item& item, bool parens) {
        return parens ? "(" + item.text + ")" : item.text;
    }

    // The operand starts with a length word, so the characters begin at byte 2. A quote inside the
    // string is doubled, or it would end the literal early: a"b is written "a""b".
    static std::string StringText(const uint8_t* operand, size_t length) {
        std::string s = "\"";
        for (size_t i = 0; i < length; ++i) {
            const char c = static_cast<char>(operand[2 + i]);
            s += c;
            if (c == '"') s += '"';
        }
        return s + "\"";
    }

    // The kind is tested before anything is taken, so a mismatch leaves the stack as it was. The
    // entry is moved out, and the stack must not be expected to hold it afterwards.
    bool Pop(std::vector<Item>& stack, size_t at, Item::Kind kind, Item& out) {
        if (stack.empty() || stack.back().kind != kind)
            return Fail(at, kind == Item::Kind::kRange ? "a range operand is missing"
                                                       : "an operand is missing");
        out = std::move(stack.back());
        stack.pop_back();
        return true;
    }

    // The last argument is on top of the stack, so `out` is filled from its end and comes out in
    // the order in which the code computed the arguments.
    bool PopValues(std::vector<Item>& stack, size_t at, size_t count, std::vector<Item>& out) {
        out.assign(count, {});
        for (size_t i = count; i-- > 0;)
            if (!Pop(stack, at, Item::Kind::kValue, out[i])) return false;
        return true;
    }

    // The arguments are joined with the separator of the international settings. The finished call
    // has operand strength, so no operator puts parentheses around it. An empty list would give
    // "NAME()", so callers push the bare name themselves when there are no arguments.
    static void PushCall(std::vector<Item>& stack, const std::string& name,
                         const std::vector<std::string>& args) {
        std::string text = name + "(";
        const std::string separator(1, sheet::g_international.argument);
        for (size_t i = 0; i < args.size(); ++i) text += (i ? separator : "") + args[i];
        stack.push_back({Item::Kind::kValue, text + ")", kOperand, 0, -1, {}});
    }

    // Reads [begin, end) onto `stack`. `top`: the whole expression (END may close it).
    bool Region(size_t begin, size_t end, std::vector<Item>& stack, bool top) {
        size_t at = begin;
        while (at < end) {
            if (at + 2 > end) return Fail(at, "the code ends inside an operation");
            const int n = ReadWord(code_.data() + at);
            // The limit is the end of this region and not of the whole code, so an operation in a
            // branch cannot take operand bytes from the code after it.
            const int size =
                calc::OperandBytes(n, code_.data() + at + 2, static_cast<int>(end - at - 2));
            if (size < 0)
                return Fail(at, "operation " + std::to_string(n) + " is unknown or cut short");
            const uint8_t* operand = code_.data() + at + 2;
            const size_t next = at + 2 + static_cast<size_t>(size);
            if (n == Number(Op::kEnd)) {
                if (!top || next != end) {
                    if (top) return true;  // what follows END is not the expression's
                    return Fail(at, "END inside a construct");
                }
                return true;
            }
            // @IF and @CHOOSE read their branches themselves and leave in next_override_ the
            // position after the construct. It is cleared as soon as it is used, or the next
            // operation would jump as well.
            if (!Operation(n, operand, at, next, end, stack)) return false;
            at = next_override_ ? *next_override_ : next;
            next_override_.reset();
        }
        // A region may stop without END; the parts of @IF and @CHOOSE have to.
        return true;
    }

    bool Operation(int n, const uint8_t* operand, size_t at, size_t next, size_t end,
                   std::vector<Item>& stack) {
        using K = Item::Kind;
        if (n == Number(Op::kSpill)) return true;  // the parser's, before ^, some functions and @IF
        if (n == Number(Op::kInt)) {
            const int16_t v = static_cast<int16_t>(ReadWord(operand));
            auto text = ConstantText(v, sheet::ValueType::kInt16);
            if (!text) return Fail(at, "the constant " + std::to_string(v) + " has no text");
            stack.push_back({K::kValue, *text, kOperand, 0, -1, {}});
            return true;
        }
        if (n == Number(Op::kLong)) {
            int32_t v;
            // Copied byte by byte, because an operand may start at any address and need not be
            // aligned for its type.
            std::memcpy(&v, operand, 4);
            auto text = ConstantText(v, sheet::ValueType::kInt32);
            if (!text) return Fail(at, "the constant " + std::to_string(v) + " has no text");
            stack.push_back({K::kValue, *text, kOperand, 0, -1, {}});
            return true;
        }
        if (n == Number(Op::kReal)) {
            double v;
            std::memcpy(&v, operand, 8);
            auto text = ConstantText(v, sheet::ValueType::kDouble);
            if (!text) return Fail(at, "a floating-point constant has no text");
            stack.push_back({K::kValue, *text, kOperand, 0, -1, {}});
            return true;
        }
        if (n == Number(Op::kStr)) {
            stack.push_back(
                {K::kValue, StringText(operand, ReadWord(operand)), kOperand, 0, -1, {}});
            return true;
        }
        if (n == Number(Op::kCell)) {
            stack.push_back({K::kValue, CellText(operand), kOperand, 0, -1, {}});
            return true;
        }
        if (n == Number(Op::kRange) || n == Number(Op::kDbInput) || n == Number(Op::kCriteria) ||
            n == Number(Op::kAppRange)) {
            auto text = RangeText(operand);
            if (!text) return Fail(at, "a range to the sheet's last row");
            // The operation number is kept in the entry so that the database functions can tell an
            // input range from a criteria range.
            Item item{K::kRange, *text, kOperand, n, -1, {}};
            // An @APP argument that is a reference is an operand of the call.
            if (n == Number(Op::kAppRange)) item.kind = K::kValue;
            stack.push_back(std::move(item));
            return true;
        }
        if (const Binary* b = FindBinary(n)) {
            Item first, second;
            // The operand computed last is on top, so it is popped first.
            if (!Pop(stack, at, K::kValue, second) || !Pop(stack, at, K::kValue, first))
                return false;
            const Item& left = b->reversed ? second : first;
            const Item& right = b->reversed ? first : second;
            // Every binary operator groups from the left.
            const std::string text =
                Wrap(left, left.level < b->level) + b->text + Wrap(right, right.level <= b->level);
            stack.push_back({K::kValue, text, b->level, 0, -1, {}});
            return true;
        }
        if (n == Number(Op::kNeg) || n == Number(Op::kNot)) {
            Item a;
            if (!Pop(stack, at, K::kValue, a)) return false;
            const int level = n == Number(Op::kNeg) ? kUnary : kNotLevel;
            const char* op = n == Number(Op::kNeg) ? "-" : "#NOT#";
            // An operand of the same strength needs no parentheses, so a double minus is written
            // --A1. Unary minus binds more strongly than ^: the negative of A1^2 is written
            // -(A1^2), whereas -A1^2 stands for the square of -A1.
            stack.push_back({K::kValue, op + Wrap(a, a.level < level), level, 0, -1, {}});
            return true;
        }
        if (n == Number(Op::kSumStart) || n == Number(Op::kMaxStart) ||
            n == Number(Op::kMinStart)) {
            // The start pushes an open aggregate without text, and its arguments gather in it
            // until the function closes it. For @SUM(A1..A3,5) the range and its accumulation add
            // "A1..A3", the constant and its accumulation add "5", and the function then joins the
            // two.
            stack.push_back({K::kAggregate, {}, kOperand, n, -1, {}});
            return true;
        }
        if (n >= Number(Op::kSumRange) && n <= Number(Op::kVarValue)) {
            Item a;
            // The range accumulations come first in the numbering and the single-value ones after
            // them, in the same order. The distance from the first of its group is therefore the
            // same family for both forms, and one aggregate can mix ranges and values.
            const bool range = n <= Number(Op::kVarRange);
            if (!Pop(stack, at, range ? K::kRange : K::kValue, a)) return false;
            if (stack.empty() || stack.back().kind != K::kAggregate)
                return Fail(at, "an accumulation outside an aggregate");
            const int family = n - (range ? Number(Op::kSumRange) : Number(Op::kSumValue));
            // The first accumulation sets the family, and the later ones must agree with it.
            if (stack.back().family >= 0 && stack.back().family != family)
                return Fail(at, "the accumulations of an aggregate differ");
            stack.back().family = family;
            stack.back().arguments.push_back(a.text);
            return true;
        }
        if (n == Number(Op::kJumpIfFalse)) return If(operand, at, next, end, stack);
        if (n == Number(Op::kFnChoose)) return Choose(operand, at, next, end, stack);
        if (n == Number(Op::kFnAt)) {
            Item a;
            if (!Pop(stack, at, K::kValue, a)) return false;
            stack.push_back({K::kValue, "@@(" + a.text + ")", kOperand, 0, -1, {}});
            return true;
        }
        if (n == Number(Op::kAtRange) || n == Number(Op::kAtDbInput) ||
            n == Number(Op::kAtCriteria) || n == Number(Op::kAtAppRange)) {
            Item a;
            if (!Pop(stack, at, K::kValue, a)) return false;
            // Where the range goes decides the operation, as for a written range.
            const int as = n == Number(Op::kAtDbInput)    ? Number(Op::kDbInput)
                           : n == Number(Op::kAtCriteria) ? Number(Op::kCriteria)
                                                          : Number(Op::kRange);
            // The text is the same @@ call in each position; only the recorded operation differs,
            // so that the check in the database functions accepts it like a written range.
            Item item{K::kRange, "@@(" + a.text + ")", kOperand, as, -1, {}};
            if (n == Number(Op::kAtAppRange)) item.kind = K::kValue;
            stack.push_back(std::move(item));
            return true;
        }
        if (n == Number(Op::kFnApp)) return App(operand, at, stack);
        if (n >= calc::kFirstFunction && n <= calc::kLastFunction) return Function(n, at, stack);
        return Fail(at, "operation " + std::to_string(n) + " (" +
                            (calc::Exists(n) ? calc::kOperations[n].name : "unknown") +
                            ") has no formula text");
    }

    // Takes a function's operands off the stack and pushes the call. Aggregates find theirs
    // already gathered, functions with ranges are handled one by one, and the rest take a fixed
    // number of values.
    bool Function(int n, size_t at, std::vector<Item>& stack) {
        using K = Item::Kind;
        const std::string name = calc::kOperations[n].name;
        if (const Aggregate* a = AggregateOf(n)) {
            // The aggregate must be on top: an operand left above it was never accumulated, and
            // the call would lose it.
            if (stack.empty() || stack.back().kind != K::kAggregate || stack.back().op != a->start)
                return Fail(at, name + " without its start");
            Item agg = std::move(stack.back());
            stack.pop_back();
            if (agg.arguments.empty()) return Fail(at, name + " without arguments");
            // The start alone does not settle it: @COUNT closing an aggregate that was accumulated
            // for @SUM has the right start and fails here.
            if (agg.family != a->range - Number(Op::kSumRange))
                return Fail(at, name + " with another aggregate's accumulations");
            PushCall(stack, name, agg.arguments);
            return true;
        }
        const int count = calc::kArgumentCount[n];
        if (count == 0) {
            // A function without arguments is written as its bare name, without parentheses.
            stack.push_back({K::kValue, name, kOperand, 0, -1, {}});
            return true;
        }
        std::vector<Item> args;
        Item range, range2;
        // For these functions the code computes the operands in another order than the text lists
        // them. Each case note gives the order in the code, named by place in the text; the pops
        // run backwards through it and the list given to PushCall restores the written order.
        switch (static_cast<Op>(n)) {
            case Op::kFnCols:
            case Op::kFnRows:
            case Op::kFnS:
            case Op::kFnN:  // the range only
                if (!Pop(stack, at, K::kRange, range)) return false;
                PushCall(stack, name, {range.text});
                return true;
            case Op::kFnVlookup:
            case Op::kFnHlookup:  // first, third, range
                if (!Pop(stack, at, K::kRange, range) || !PopValues(stack, at, 2, args))
                    return false;
                PushCall(stack, name, {args[0].text, range.text, args[1].text});
                return true;
            case Op::kFnNpv:
            case Op::kFnIrr:
            case Op::kFnCellInfo:  // first, range
                if (!Pop(stack, at, K::kRange, range) || !PopValues(stack, at, 1, args))
                    return false;
                PushCall(stack, name, {args[0].text, range.text});
                return true;
            case Op::kFnIndex:  // second, third, range
                if (!Pop(stack, at, K::kRange, range) || !PopValues(stack, at, 2, args))
                    return false;
                PushCall(stack, name, {range.text, args[0].text, args[1].text});
                return true;
            case Op::kFnDsum:
            case Op::kFnDavg:
            case Op::kFnDcount:
            case Op::kFnDmin:
            case Op::kFnDmax:
            case Op::kFnDvar:
            case Op::kFnDstd:  // field, input (450), criteria (451)
                if (!Pop(stack, at, K::kRange, range2) || !Pop(stack, at, K::kRange, range) ||
                    !PopValues(stack, at, 1, args))
                    return false;
                // Criteria are on top and input below. Both are ranges, so only the recorded
                // operation shows that each one is in its proper place.
                if (range.op != Number(Op::kDbInput) || range2.op != Number(Op::kCriteria))
                    return Fail(at, name + " with ranges of another kind");
                PushCall(stack, name, {range.text, args[0].text, range2.text});
                return true;
            default:
                break;
        }
        // Such a function has no fixed number of operands to pop, so this must be settled before
        // `count` is used as one.
        if (count == calc::kAnyArguments) return Fail(at, name + " outside its construct");
        if (!PopValues(stack, at, static_cast<size_t>(count), args)) return false;
        std::vector<std::string> texts;
        for (const Item& i : args) texts.push_back(i.text);
        PushCall(stack, name, texts);
        return true;
    }

    // The operand is a count byte and a code byte. The code is either @APP itself or an index,
    // moved up by a base, into the table of add-in functions; the name is whatever that table
    // holds at the time of the call.
    bool App(const uint8_t* operand, size_t at, std::vector<Item>& stack) {
        const int count = operand[0];
        const int code = operand[1];
        std::string name;
        size_t take = static_cast<size_t>(count);
        if (code == Number(Op::kFnApp)) {
            name = "@APP";
            // @APP with a count of 2 therefore takes three values from the stack.
            ++take;  // the first argument is not counted
        } else if (code >= calc::kAppFunctionCodeBase &&
                   code < calc::kAppFunctionCodeBase + calc::kAppFunctionEntries) {
            name = calc::g_app_functions.entries[code - calc::kAppFunctionCodeBase].name;
            if (name.empty())
                return Fail(at, "add-in function code " + std::to_string(code) + " has no name");
        } else {
            return Fail(at, "add-in function code " + std::to_string(code));
        }
        std::vector<Item> args;
        if (!PopValues(stack, at, take, args)) return false;
        std::vector<std::string> texts;
        for (const Item& i : args) texts.push_back(i.text);
        if (texts.empty()) {
            stack.push_back({Item::Kind::kValue, name, kOperand, 0, -1, {}});
            return true;
        }
        PushCall(stack, name, texts);
        return true;
    }

    // One value read from a construct's part, [begin, end).
    bool Part(size_t begin, size_t end, std::string& out) {
        // The part gets an empty stack, so a branch that lacks an operand fails instead of taking
        // one that belongs to the code around the construct.
        std::vector<Item> part;
        if (!Region(begin, end, part, false)) return false;
        if (part.size() != 1 || part[0].kind != Item::Kind::kValue)
            return Fail(begin, "a part of @IF or @CHOOSE that is not one value");
        out = part[0].text;
        return true;
    }

    // condition IFJUMP(to else) then JUMP(to end) else
    bool If(const uint8_t* operand, size_t at, size_t next, size_t end, std::vector<Item>& stack) {
        Item condition;
        if (!Pop(stack, at, Item::Kind::kValue, condition)) return false;
        // Distances count from the byte after the jump's operand. With the IFJUMP at byte 5,
        // `next` is 9; a distance of 8 puts the else branch at 17 and the four-byte JUMP at 13,
        // which leaves bytes 9 to 12 for the then branch. A JUMP distance of 4 ends the construct
        // at 21.
        const size_t otherwise = next + ReadWord(operand);
        const size_t jump = otherwise - 4;
        // The bounds are tested before the jump's number is read, since the distance comes from
        // the code and may point anywhere.
        if (otherwise > end || jump < next || ReadWord(code_.data() + jump) != Number(Op::kJump))
            return Fail(at, "@IF without the jump that ends its first branch");
        const size_t after = otherwise + ReadWord(code_.data() + jump + 2);
        if (after > end) return Fail(jump, "@IF's jump past the code");
        std::string then_text, else_text;
        if (!Part(next, jump, then_text) || !Part(otherwise, after, else_text)) return false;
        PushCall(stack, "@IF", {condition.text, then_text, else_text});
        // Set only after both parts are read: an @IF nested in a branch uses the same field, and
        // the pass that reads that branch clears it.
        next_override_ = after;
        return true;
    }

    // index CHOOSE(n, offsets..., total) x1 JUMP x2 JUMP ... xn
    bool Choose(const uint8_t* operand, size_t at, size_t next, size_t end,
                std::vector<Item>& stack) {
        Item index;
        if (!Pop(stack, at, Item::Kind::kValue, index)) return false;
        const int n = ReadWord(operand);
        // The total follows the count and the n offsets, hence 2 + 2 * n. Like the offsets, it
        // counts from `next`.
        const size_t total = ReadWord(operand + 2 + 2 * n);
        if (n < 1 || next + total > end)
            return Fail(at, "@CHOOSE's alternatives run past the code");
        std::vector<std::string> args = {index.text};
        for (int i = 0; i < n; ++i) {
            const size_t from = next + ReadWord(operand + 2 + 2 * i);
            // An alternative ends where the next one begins, and the last one at the total. With
            // two constants of four bytes the offsets are 0 and 8 and the total is 12: bytes 0 to
            // 3 are the first, 4 to 7 its jump and 8 to 11 the second.
            size_t to = i + 1 < n ? next + ReadWord(operand + 4 + 2 * i) : next + total;
            if (i + 1 < n) {
                if (to < from + 4 || ReadWord(code_.data() + to - 4) != Number(Op::kJump))
                    return Fail(from, "@CHOOSE's alternative without its jump");
                // The jump belongs to the construct and has no text, so it is cut off before the
                // part is read.
                to -= 4;
            }
            if (to < from || to > end) return Fail(from, "@CHOOSE's alternatives out of order");
            std::string text;
            if (!Part(from, to, text)) return false;
            args.push_back(text);
        }
        PushCall(stack, "@CHOOSE", args);
        // Set after the last part for the same reason as in If.
        next_override_ = next + total;
        return true;
    }

    std::span<const uint8_t> code_;
    const NameForRange& names_;
    std::string error_;
    // Where Region goes on after a construct; empty after an ordinary operation.
    std::optional<size_t> next_override_;
};

// A formula text must start like a value in a cell listing, and must not read as a number.
std::string AsFormula(std::string text) {
    const char c = text.empty() ? '\0' : text.front();
    const bool starts = (c >= '0' && c <= '9') || std::strchr(".+-(@#$", c) != nullptr;
    // A cell A1 becomes +A1 and a string "x" becomes +"x", since neither starts with one of these
    // characters. The constant 5 does, but alone it would be taken for a number entry, so it
    // becomes +5.
    if (!starts || calc::TextToNumber(text).IsNumber()) return "+" + text;
    return text;
}

}  // namespace

FormulaText ExpressionText(std::span<const uint8_t> code, const NameForRange& names) {
    FormulaText t = Reader(code, names).Run();
    // Only a successful text gets the prefix; a failed result is passed on with its reason
    // untouched.
    if (t.ok) t.text = AsFormula(t.text);
    return t;
}

// `integers` is written as soon as the start is recognised, so it is also set when a later step
// fails, but it keeps the caller's value when there is no formula start.
FormulaText FormulaCodeText(std::span<const uint8_t> code, bool& integers,
                            const NameForRange& names) {
    constexpr size_t kHead = 2 + calc::kStartOperandBytes;
    if (code.size() < kHead) return {false, {}, "no formula start"};
    const int start = ReadWord(code.data());
    if (start != Number(Op::kFormula) && start != Number(Op::kFormulaInteger))
        return {false, {}, "no formula start"};
    integers = start == Number(Op::kFormulaInteger);
    // This word holds the length of the code in its masked bits and flags in others, so the mask
    // must be applied before it is used as a length.
    const uint16_t word = ReadWord(code.data() + 5);
    const size_t length = word & calc::kStartLengthMask;
    if (kHead + length > code.size()) return {false, {}, "the formula's length passes its code"};
    if (word & calc::kStartSingleReference) {
        // A formula that is a single reference stores only the three operand bytes, a column byte
        // and a row word, without an operation number. Putting the cell operation in front makes
        // it ordinary code: column byte 1 and row 5 give +B5 when the cell has no name.
        if (length != 3) return {false, {}, "a single reference of another length"};
        uint8_t cell[5];
        calc::WriteWord(cell, Number(Op::kCell));
        std::memcpy(cell + 2, code.data() + kHead, 3);
        // The span points into a local array, which is enough because the result holds its own
        // text.
        return ExpressionText(std::span<const uint8_t>(cell, 5), names);
    }
    return ExpressionText(code.subspan(kHead, length), names);
}

}  // namespace sheetbuild
