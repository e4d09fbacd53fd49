// Strings: @LENGTH @MID @LEFT @RIGHT @FIND @REPLACE @REPEAT @UPPER @LOWER @PROPER @TRIM
// @CLEAN @EXACT @CHAR @CODE @VALUE @STRING.
//
// Positions and counts start at 0 and are 16-bit integers. A number where a text is wanted
// is ERR (strings are not made from numbers here; @STRING does that). Results are at most
// 240 characters: @REPEAT cuts at 240, @REPLACE refuses more with ERR. A text buffer too
// full for the result gives ERR. The texts are worked on in place in the buffer wherever
// the result is a piece of an argument.
#include <algorithm>
#include <cstring>

#include "calc/format.h"
#include "calc/function_args.h"
#include "calc/number_text.h"

namespace calc {

namespace fn {

char g_scratch[sheet::kTextBufferBytes];

Flow StringResult(int n, std::string_view text) {
    sheet::PopTo(sheet::StackDepth() - n);
    if (Ok(sheet::PushString(text))) return Flow::kNext;
    return Pushed(Ok(sheet::PushErr()));
}

}  // namespace fn

namespace {

using namespace fn;
using sheet::kMaxJoinedLength;

// Rule 1, then every argument in `strings` (a bit per argument, from the first) must be a
// string: false when the result has been set.
bool Texts(int n, unsigned strings, Flow& flow) {
    if (Errors(n, flow)) return false;
    for (int i = 0; i < n; ++i) {
        if ((strings >> i & 1) && !IsString(Arg(i, n))) {
            flow = ErrResult(n);
            return false;
        }
    }
    return true;
}

// A string argument with 16-bit arguments after it (none negative): ERR otherwise.
bool TextAndCounts(int n, int (&count)[3], Flow& flow) {
    if (!Texts(n, 1, flow)) return false;
    for (int i = 1; i < n; ++i) {
        if (!Int16Of(Arg(i, n), count[i - 1]) || count[i - 1] < 0) {
            flow = ErrResult(n);
            return false;
        }
    }
    return true;
}

// The top string changed in place by a value-stack text helper.
template <typename Change>
Flow InPlace(Change change) {
    Flow flow;
    if (!Texts(1, 1, flow)) return flow;
    (void)change();
    return Flow::kNext;
}

// Keeps `count` characters from `start` of the string below n - 1 further arguments.
Flow Piece(int n, int start, int count) {
    sheet::PopTo(sheet::StackDepth() - (n - 1));
    (void)sheet::Substring(start, count);
    return Flow::kNext;
}

// @LEFT and @RIGHT: n is truncated; a negative n is ERR, one beyond the text (or beyond
// 16 bits) is the whole text.
Flow Side(bool left) {
    Flow flow;
    if (!Texts(2, 1, flow)) return flow;
    const double n = std::trunc(NumberOf(Arg(1, 2)));
    if (n < 0 || !(n == n)) return ErrResult(2);
    const int length = Arg(0, 2).length;
    const int keep = n < length ? static_cast<int>(n) : length;
    return Piece(2, left ? 0 : length - keep, keep);
}

}  // namespace

Flow FnLength() {
    Flow flow;
    if (!Texts(1, 1, flow)) return flow;
    return Int16Result(1, sheet::Top().length);
}

// @MID(s, start, count): at most count characters from start; a start at or past the end
// gives the empty text.
Flow FnMid() {
    Flow flow;
    int v[3];
    if (!TextAndCounts(3, v, flow)) return flow;
    return Piece(3, v[0], v[1]);
}

Flow FnLeft() {
    return Side(true);
}
Flow FnRight() {
    return Side(false);
}

// @FIND(search, s, start): the first position at or after start where search stands in s
// (bytes compared exactly). An empty s, a start past length(s) - length(search) or no
// occurrence is ERR; an empty search is found at start.
Flow FnFind() {
    Flow flow;
    if (!Texts(3, 0b011, flow)) return flow;
    int start = 0;
    if (!Int16Of(Arg(2, 3), start) || start < 0) return ErrResult(3);
    const std::string_view search = sheet::Text(Arg(0, 3));
    const std::string_view s = sheet::Text(Arg(1, 3));
    if (s.empty() || start > static_cast<int>(s.size() - search.size()) ||
        search.size() > s.size())
        return ErrResult(3);
    const size_t at = s.find(search, static_cast<size_t>(start));
    if (at == std::string_view::npos) return ErrResult(3);
    return Int16Result(3, static_cast<int>(at));
}

// @REPLACE(s, start, count, new): the first start characters of s, new, then what follows
// the count characters from start; a start past the end is the end. More than 240
// characters is ERR.
Flow FnReplace() {
    Flow flow;
    if (!Texts(4, 0b1001, flow)) return flow;
    int start = 0, count = 0;
    if (!Int16Of(Arg(1, 4), start) || !Int16Of(Arg(2, 4), count) || start < 0 || count < 0)
        return ErrResult(4);
    const std::string_view s = sheet::Text(Arg(0, 4));
    const std::string_view with = sheet::Text(Arg(3, 4));
    const size_t head = std::min<size_t>(static_cast<size_t>(start), s.size());
    const size_t tail = std::min(s.size(), head + static_cast<size_t>(count));
    const size_t length = head + with.size() + (s.size() - tail);
    if (length > kMaxJoinedLength) return ErrResult(4);
    std::memcpy(g_scratch, s.data(), head);
    std::memcpy(g_scratch + head, with.data(), with.size());
    std::memcpy(g_scratch + head + with.size(), s.data() + tail, s.size() - tail);
    return StringResult(4, std::string_view(g_scratch, length));
}

// @REPEAT(s, n): s n times, cut at 240 characters.
Flow FnRepeat() {
    Flow flow;
    int v[3];
    if (!TextAndCounts(2, v, flow)) return flow;
    sheet::Pop();
    StackLevel& s = sheet::Top();
    const int length = s.length;
    const int total = std::min(length * v[0], kMaxJoinedLength);
    if (total > length + sheet::TextRoom()) {
        SetType(s, ValueType::kErr);
        return Flow::kNext;
    }
    char* text = sheet::TextData(s);
    for (int at = length; at < total; ++at) text[at] = text[at - length];
    s.length = static_cast<int16_t>(total);
    return Flow::kNext;
}

Flow FnUpper() {
    return InPlace([] { return sheet::ConvertCase(sheet::CaseConversion::kUpper); });
}
Flow FnLower() {
    return InPlace([] { return sheet::ConvertCase(sheet::CaseConversion::kLower); });
}
// A letter after a letter small, every other letter capital.
Flow FnProper() {
    return InPlace([] { return sheet::ConvertCase(sheet::CaseConversion::kProper); });
}
Flow FnClean() {
    return InPlace([] { return sheet::RemoveControlCharacters(); });
}

// Blanks at both ends removed, every run of blanks inside made one.
Flow FnTrim() {
    return InPlace([] {
        StackLevel& t = sheet::Top();
        char* p = sheet::TextData(t);
        int kept = 0;
        for (int i = 0; i < t.length; ++i) {
            if (p[i] == ' ' && (kept == 0 || p[kept - 1] == ' ')) continue;
            p[kept++] = p[i];
        }
        if (kept > 0 && p[kept - 1] == ' ') --kept;
        t.length = static_cast<int16_t>(kept);
        return sheet::StackStatus::kOk;
    });
}

// @EXACT(a, b): 1 for two strings of the same bytes (case counts); anything that is not a
// string, NA and ERR included, is ERR.
Flow FnExact() {
    if (!IsString(Arg(0, 2)) || !IsString(Arg(1, 2))) return ErrResult(2);
    return Int16Result(2, sheet::Text(Arg(0, 2)) == sheet::Text(Arg(1, 2)));
}

// @CHAR(code): the character of a code from 1 to 255; anything else, NA too, is ERR.
Flow FnChar() {
    int code = 0;
    if (!Int16Of(sheet::Top(), code) || code < 1 || code > 255) return ErrResult(1);
    const char c = static_cast<char>(code);
    return StringResult(1, std::string_view(&c, 1));
}

// @CODE(s): the code of the first character; an empty text or a number is ERR.
Flow FnCode() {
    Flow flow;
    if (!Texts(1, 1, flow)) return flow;
    if (sheet::Top().length == 0) return ErrResult(1);
    return Int16Result(1, static_cast<unsigned char>(sheet::TopText()[0]));
}

// @VALUE(s): the number the text is (text to number, by the international settings),
// ERR when it is none; a number is returned unchanged.
Flow FnValue() {
    StackLevel& t = sheet::Top();
    if (t.type == ValueType::kRange) return ErrResult(1);
    if (IsString(t)) (void)TopTextToNumber();
    return Flow::kNext;
}

// @STRING(x, n): x with n decimals (0 to 15) as the number formats write it: fixed, the
// decimal point shown (none for n = 0, the value rounded to a whole number), in a field
// of 40 characters with the leading blanks removed. A string x counts as 0.
Flow FnString() {
    Flow flow;
    if (Errors(2, flow)) return flow;
    int n = 0;
    if (!Int16Of(Arg(1, 2), n) || n < 0 || n > 15) return ErrResult(2);
    const StackLevel& x = Arg(0, 2);
    const DisplayValue value = IsIntegerClass(x.type) ? DisplayValue::Integer(
                                                            static_cast<int32_t>(IntegerOf(x)))
                                                      : DisplayValue::Number(NumberOf(x));
    FormatWords words;
    words.word3 = n == 0 ? Word3::kWholeNumber : static_cast<uint16_t>(n + Word3::kPointAlways);
    FormatSettings settings = CurrentFormatSettings();
    settings.zero_display = 0;  // a zero is written as a number, never as the zero text
    constexpr int kField = 40;
    const std::string text = FormatValue(value, words, kField, 0, settings);
    const size_t first = std::min(text.find_first_not_of(' '), text.size());
    return StringResult(2, std::string_view(text).substr(first));
}

}  // namespace calc
