/*
 * Translates between the marks written for a cell and its three attribute words, and between
 * colour names and an attribute byte. ParseMarks collects marks in a CellMarks, from which
 * Attributes() builds the words over the defaults; ParseFormatMarks reads number formats alone.
 * Both use FormatMark and its two tables, so they accept the same formats. In the other direction,
 * FormatMarksText and MarksText parse their own result again and give it out when it yields the
 * same words. Failing that, FormatMarksText returns nothing and MarksText writes the words in hex.
 */
#include "sheetbuild/cell_marks.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace sheetbuild {
namespace {

// Attribute word 1.
constexpr uint16_t kInputCell = 0x0100;
constexpr uint16_t kOverwrite = 0x0400;  // also the highlight colour
// Read as a pair with kInputMarker: neither bit is "secured", the marker alone "underscores", both
// together "dots". This bit alone gets no mark.
constexpr uint16_t kOpen = 0x2000;
constexpr uint16_t kInputMarker = 0x4000;
// Attribute word 2.
constexpr uint16_t kFormatBase = 0x4000;  // kept when a cell's marks set a format
constexpr uint16_t kGeneral = 0x0100;
constexpr uint16_t kGlobal = 0x0200;
constexpr uint16_t kPlus = 0x0800;
constexpr uint16_t kBar = 0x1000;
constexpr uint16_t kYesNo = 0x2000;
// Attribute word 3.
constexpr uint16_t kThousands = 0x0010;
constexpr uint16_t kScientific = 0x0040;
constexpr uint16_t kCurrency = 0x0200;
constexpr uint16_t kPercent = 0x0400;
constexpr uint16_t kDateTime = 0x0800;

// Formats that choose how a number is shown; a cell has at most one.
struct NumberFormat {
    const char* name;
    uint16_t word2;
    uint16_t word3;
    int low, high;  // the value after ":" (decimals or date/time code); low > high: none
    int code_base;  // added to the value for word 3
};

// The value with its code_base goes into the low four bits of word 3, so no sum here may pass 15
// and no word3 entry may use those bits. The base keeps times apart from dates: time:2 is stored
// as code 7, giving 0x0807.
constexpr NumberFormat kNumberFormats[] = {
    {"general", kGeneral, 0, 1, 0, 0},
    {"fixed", 0, 0, 0, 15, 0},
    {"scientific", 0, kScientific, 0, 15, 0},
    {"currency", 0, kCurrency | kThousands, 0, 15, 0},
    {"comma", 0, kThousands, 0, 15, 0},
    {"percent", 0, kPercent, 0, 15, 0},
    {"date", 0, kDateTime, 1, 5, 0},  // codes 1-5
    {"time", 0, kDateTime, 1, 4, 5},  // codes 6-9
    {"yesno", kYesNo, 0, 1, 0, 0},
    {"bar", kBar, 0, 1, 0, 0},
};

// Flags that add to any format.
struct FormatFlag {
    const char* name;
    uint16_t word2;
    uint16_t word3;
};

// "thousands" shares its bit with comma and currency, so "fixed:2 thousands" and "comma:2" give
// the same word 3, 0x0012. FormatMarksText writes that word as "comma:2".
constexpr FormatFlag kFormatFlags[] = {
    {"plus", kPlus, 0},
    {"thousands", 0, kThousands},
    {"point", 0, 0x0020},
    {"whole", 0, 0x0080},
    {"trim", 0, 0x0100},
    {"crdr", 0, 0x1000},
    {"blank-zero", 0, 0x4000},
    {"parentheses", 0, 0x8000},
};

// The views point into the text given to Words. The offset is where the word starts in that text,
// and it becomes the position in an error.
struct Word {
    std::string_view name;
    std::string_view value;  // after ":"
    bool has_value;
    size_t offset;
};

std::vector<Word> Words(std::string_view text) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        // Nothing but blanks was left, so there is no last word to add.
        if (i == start) break;
        const std::string_view w = text.substr(start, i - start);
        // The first colon splits the word, and later ones stay in the value. "general:" has a
        // value that is empty, which has_value keeps apart from having none.
        const size_t colon = w.find(':');
        if (colon == std::string_view::npos)
            words.push_back({w, {}, false, start});
        else
            words.push_back({w.substr(0, colon), w.substr(colon + 1), true, start});
    }
    return words;
}

// The number must fill the whole text: "2x" and an empty text are refused. A minus sign is
// accepted here and left to the caller's range check.
bool ParseNumber(std::string_view text, int& out) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc{} && r.ptr == text.data() + text.size();
}

bool ParseHexWord(std::string_view text, uint16_t& out) {
    // Four hex digits are the most that fit 16 bits. A "0x" in front is refused, because parsing
    // stops at the x.
    if (text.empty() || text.size() > 4) return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out, 16);
    return r.ec == std::errc{} && r.ptr == text.data() + text.size();
}

MarkError Error(const Word& w, std::string text) { return {w.offset, std::move(text)}; }

std::string Name(const Word& w) {
    return std::string(w.name) + (w.has_value ? ":" + std::string(w.value) : "");
}

// One format word; false when it is not a format mark. `seen` is the number format given
// so far (for the one-per-cell rule).
std::optional<MarkError> FormatMark(const Word& w, FormatWords& f, bool& any,
                                    const NumberFormat*& seen, bool& handled) {
    // There are three outcomes: an error, a mark taken in (handled true), or a word that is no
    // format (handled false), which the caller may try as something else. Callers look at the
    // error first.
    handled = true;
    for (const NumberFormat& n : kNumberFormats) {
        if (w.name != n.name) continue;
        // Giving the same format twice is refused as well, even with an equal value.
        if (seen) return Error(w, "a cell has one number format; " + std::string(seen->name) +
                                      " is given already");
        int value = 0;
        if (n.low > n.high) {
            if (w.has_value) return Error(w, std::string(n.name) + " takes no value");
        } else {
            if (!w.has_value || !ParseNumber(w.value, value) || value < n.low || value > n.high)
                return Error(w, std::string(n.name) + " needs a value " + std::to_string(n.low) +
                                    " to " + std::to_string(n.high) + ": " + n.name + ":" +
                                    std::to_string(n.low));
        }
        f.word2 |= n.word2;
        // The parts share no bits, so OR adds them up: currency:2 gives 0x0200 | 0x0010 | 2 =
        // 0x0212.
        f.word3 = static_cast<uint16_t>(f.word3 | n.word3 | (value + n.code_base));
        seen = &n;
        any = true;
        return std::nullopt;
    }
    for (const FormatFlag& g : kFormatFlags) {
        if (w.name != g.name) continue;
        if (w.has_value) return Error(w, std::string(g.name) + " takes no value");
        // Flags are ORed in, so their order and repetition do not matter. A flag without a number
        // format still counts as a format of the cell's own, with code 0.
        f.word2 |= g.word2;
        f.word3 |= g.word3;
        any = true;
        return std::nullopt;
    }
    handled = false;
    return std::nullopt;
}

}  // namespace

sheet::AttributeTriple CellMarks::Attributes() const {
    // Raw words replace everything, defaults included. ParseMarks refuses them beside marks that
    // would change these words.
    if (raw) return *raw;
    sheet::AttributeTriple t = sheet::kDefaultAttributes;
    if (input) t.word1 |= kInputCell;
    // The order of these steps decides when marks are combined: "secured" clears both bits, and
    // "underscores" or "dots" after it set what they need again.
    if (secured) t.word1 &= static_cast<uint16_t>(~(kOpen | kInputMarker));
    if (underscores) t.word1 = static_cast<uint16_t>((t.word1 & ~kOpen) | kInputMarker);
    if (dots) t.word1 |= kOpen | kInputMarker;
    if (highlight) t.word1 |= kOverwrite;
    if (format) {
        // Global and general must go, or they would stand beside the cell's own format; the other
        // default bits of word 2 stay. Word 3 is replaced whole, so no default decimals mix with
        // the new ones.
        t.word2 = static_cast<uint16_t>((t.word2 & ~(kGlobal | kGeneral)) | format->word2);
        t.word3 = format->word3;
    }
    return t;
}

// Returns nothing on success. `out` must come in fresh: marks are set but not cleared here, and
// the checks at the end take the first word for their position, so a flag must come from a word of
// this text. After an error `out` may be partly filled.
std::optional<MarkError> ParseMarks(std::string_view text, CellMarks& out) {
    FormatWords f;
    bool any_format = false;
    const NumberFormat* seen = nullptr;
    // These point into `words`, which stays unchanged to the end of the function, and let the
    // later checks report the position of the word at fault.
    const Word* raw_word = nullptr;
    const Word* global_word = nullptr;
    const std::vector<Word> words = Words(text);
    for (const Word& w : words) {
        bool handled = false;
        if (auto e = FormatMark(w, f, any_format, seen, handled)) return e;
        if (handled) continue;
        if (w.name == "attributes") {
            sheet::AttributeTriple t{};
            const std::string_view v = w.value;
            const size_t a = v.find('/');
            // Without a first slash b is npos too, so one test catches both missing slashes. A
            // third slash ends up in the last part, where ParseHexWord refuses it.
            const size_t b = a == std::string_view::npos ? a : v.find('/', a + 1);
            if (!w.has_value || b == std::string_view::npos ||
                !ParseHexWord(v.substr(0, a), t.word1) ||
                !ParseHexWord(v.substr(a + 1, b - a - 1), t.word2) ||
                !ParseHexWord(v.substr(b + 1), t.word3))
                return Error(w, "attributes needs three hex words: attributes:2000/4200/0000");
            out.raw = t;
            raw_word = &w;
            continue;
        }
        // The marks below take no value, so "input:1" is reported as unknown, with its value.
        if (w.has_value) return Error(w, "unknown mark \"" + Name(w) + "\"");
        if (w.name == "protected" || w.name == "unprotected") {
            const auto p = w.name == "protected" ? CellMarks::Protection::kProtected
                                                 : CellMarks::Protection::kUnprotected;
            // Repeating the same word is accepted; the opposite one is an error.
            if (out.protection != CellMarks::Protection::kDefault && out.protection != p)
                return Error(w, "a cell is either protected or unprotected");
            out.protection = p;
        } else if (w.name == "input") {
            out.input = true;
        } else if (w.name == "secured") {
            out.secured = true;
        } else if (w.name == "underscores") {
            out.underscores = true;
        } else if (w.name == "dots") {
            out.dots = true;
        } else if (w.name == "highlight") {
            out.highlight = true;
        } else if (w.name == "global") {
            out.global = true;
            global_word = &w;
        } else if (w.name == "integers") {
            out.integers = true;
        } else if (w.name == "real") {
            out.real = true;
        } else {
            return Error(w, "unknown mark \"" + Name(w) + "\"");
        }
    }
    // Conflicts between marks are checked after the loop because the words may come in any order.
    if (out.input && out.protection == CellMarks::Protection::kProtected)
        return Error(words.front(), "an input cell is not protected");
    if (out.underscores && out.dots)
        return Error(words.front(), "a blank input cell shows either underscores or dots");
    if (any_format) out.format = f;
    if (global_word && any_format)
        return Error(*global_word, "global uses the window's format; leave out the cell's own");
    // Protection, "integers" and "real" are not in this list and may stand beside raw words;
    // MarksText relies on that when it writes "unprotected attributes:...".
    if (raw_word && (any_format || out.input || out.secured || out.underscores || out.dots ||
                     out.highlight || out.global))
        return Error(*raw_word, "attributes sets every attribute word; leave out the other "
                                "attribute marks");
    return std::nullopt;
}

std::optional<MarkError> ParseFormatMarks(std::string_view text, FormatWords& out) {
    FormatWords f;
    bool any = false;
    const NumberFormat* seen = nullptr;
    for (const Word& w : Words(text)) {
        bool handled = false;
        if (auto e = FormatMark(w, f, any, seen, handled)) return e;
        if (!handled) return Error(w, "unknown format \"" + Name(w) + "\"");
    }
    // Assigned once every word has been accepted, so an error leaves the caller's words alone. An
    // empty text succeeds with the default FormatWords.
    out = f;
    return std::nullopt;
}

// Takes bits out of copies of the two words as it finds names for them; a bit left at the end
// means the marks cannot express the format. For 0x4000/0x0212 the code is 2, currency takes both
// its bits, nothing remains and the text is "currency:2".
std::optional<std::string> FormatMarksText(uint16_t word2, uint16_t word3) {
    std::vector<std::string> marks;
    if ((word2 & (kGlobal | kFormatBase)) != kFormatBase)
        return std::nullopt;  // global cleared, 0x4000 kept
    uint16_t w2 = word2 & ~kFormatBase;
    uint16_t w3 = word3;
    const int code = w3 & 0x000F;
    // Tests a bit of word 3 and clears it in one step, so that a bit already named is not named
    // again by the flags.
    auto take3 = [&](uint16_t bit) {
        const bool on = (w3 & bit) != 0;
        w3 &= ~bit;
        return on;
    };
    // These three formats have no value and leave the code in w3. A code other than 0, or a second
    // of these bits, therefore fails the leftover test below.
    if (w2 & kGeneral) {
        marks.push_back("general");
        w2 &= ~kGeneral;
    } else if (w2 & kYesNo) {
        marks.push_back("yesno");
        w2 &= ~kYesNo;
    } else if (w2 & kBar) {
        marks.push_back("bar");
        w2 &= ~kBar;
    } else if (take3(kDateTime)) {
        // Inverse of code_base: code 7 becomes time:2. Code 0 and codes above 9 belong to neither
        // format.
        if (code >= 1 && code <= 5)
            marks.push_back("date:" + std::to_string(code));
        else if (code >= 6 && code <= 9)
            marks.push_back("time:" + std::to_string(code - 5));
        else
            return std::nullopt;
        w3 &= ~0x000F;
    } else {
        std::string name = "fixed";
        if (take3(kScientific))
            name = "scientific";
        else if (take3(kPercent))
            name = "percent";
        else if ((w3 & (kCurrency | kThousands)) == (kCurrency | kThousands)) {
            // Currency is named when both of its bits are set. The currency bit without the
            // thousands bit has no mark and stays as a leftover.
            w3 &= ~(kCurrency | kThousands);
            name = "currency";
        } else if (take3(kThousands))
            name = "comma";
        marks.push_back(name + ":" + std::to_string(code));
        w3 &= ~0x000F;
    }
    if (w2 & kPlus) {
        marks.push_back("plus");
        w2 &= ~kPlus;
    }
    for (const FormatFlag& f : kFormatFlags) {
        // "plus" is the entry in word 2 and was handled above. The thousands bit is still here
        // when another format, such as percent, did not take it: "percent:2 thousands".
        if (f.word2 || !take3(f.word3)) continue;
        marks.push_back(f.name);
    }
    if (w2 != 0 || w3 != 0) return std::nullopt;
    std::string s;
    for (const std::string& m : marks) s += (s.empty() ? "" : " ") + m;
    // A cell's marks give their words over the format base.
    FormatWords back;
    // ParseFormatMarks returns an error or nothing, so a true result means that the text was
    // refused.
    if (ParseFormatMarks(s, back) || static_cast<uint16_t>(back.word2 | kFormatBase) != word2 ||
        back.word3 != word3)
        return std::nullopt;
    return s;
}

// Writes named marks if they lead back to exactly these words, else the raw form. The alignment
// bits are kept out of the text and put back for the comparison.
std::string MarksText(sheet::AttributeTriple t, bool is_protected, uint16_t alignment,
                      bool label_text) {
    std::vector<std::string> marks;
    const uint16_t w1 = t.word1 & ~alignment;
    const bool input = (w1 & kInputCell) != 0;
    // ParseMarks refuses an input cell that is protected, so this pair has to be written raw.
    bool named = !(input && is_protected);
    if (!is_protected && !input) marks.push_back("unprotected");
    if (input) marks.push_back("input");
    switch (w1 & (kOpen | kInputMarker)) {
        case 0x0000:
            marks.push_back("secured");
            break;
        case kInputMarker:
            marks.push_back("underscores");
            break;
        case kOpen | kInputMarker:
            marks.push_back("dots");
            break;
        default:
            break;
    }
    if (w1 & kOverwrite) marks.push_back("highlight");
    // Other bits in word 1 have no mark, so losing them is avoided by giving up the named form.
    if (w1 & ~(kInputCell | kOverwrite | kOpen | kInputMarker)) named = false;
    // Attributes() starts from the default words, so a default format needs no mark.
    if (!(t.word2 == sheet::kDefaultAttributes.word2 &&
          t.word3 == sheet::kDefaultAttributes.word3)) {
        const auto f = FormatMarksText(t.word2, t.word3);
        if (f)
            marks.push_back(*f);
        else
            named = false;
    }
    std::string s;
    for (const std::string& m : marks) s += (s.empty() ? "" : " ") + m;
    if (named) {
        CellMarks m;
        sheet::AttributeTriple back{};
        if (!ParseMarks(s, m)) {
            back = m.Attributes();
            back.word1 |= alignment;
            // Besides the words, the protection must come back the same, since no attribute word
            // is compared for it. For label text, the names are also given up when
            // NeedsAttributes() is false.
            if (back == sheet::AttributeTriple{static_cast<uint16_t>(w1 | alignment), t.word2,
                                               t.word3} &&
                m.Protected() == is_protected && (m.NeedsAttributes() || !label_text))
                return s;
        }
    }
    // The raw form needs 25 characters and the terminator; "unprotected " is added outside the
    // buffer.
    char raw[40];
    std::snprintf(raw, sizeof raw, "attributes:%04X/%04X/%04X", w1, t.word2, t.word3);
    return is_protected ? std::string(raw) : "unprotected " + std::string(raw);
}

// --- Colour attributes --------------------------------------------------------------------

namespace {

// The position is the colour's number, so the order must not change. The first eight can be
// backgrounds.
constexpr std::array<const char*, 16> kColourNames = {
    "black",    "blue",      "green",      "cyan",      "red",     "magenta",
    "brown",    "lightgray", "darkgray",   "lightblue", "lightgreen", "lightcyan",
    "lightred", "lightmagenta", "yellow", "white",
};

int ColourNumber(std::string_view name) {
    for (int i = 0; i < 16; ++i)
        if (name == kColourNames[i]) return i;
    return -1;
}

}  // namespace

// Accepts a number from 0 to 255, decimal or with 0x, or the names as "[blink] COLOUR on COLOUR".
// Names must match exactly, in lower case.
std::optional<uint8_t> ParseColourAttribute(std::string_view text) {
    std::vector<std::string_view> words;
    for (const Word& w : Words(text)) {
        if (w.has_value) return std::nullopt;
        words.push_back(w.name);
    }
    if (words.size() == 1) {
        int base = 10;
        std::string_view n = words[0];
        // "0x1F" is read as 31. A bare "0x" stays decimal and is refused at the x.
        if (n.size() > 2 && n[0] == '0' && (n[1] == 'x' || n[1] == 'X')) {
            base = 16;
            n.remove_prefix(2);
        }
        int value = 0;
        const auto r = std::from_chars(n.data(), n.data() + n.size(), value, base);
        if (r.ec != std::errc{} || r.ptr != n.data() + n.size() || value < 0 || value > 255)
            return std::nullopt;
        return static_cast<uint8_t>(value);
    }
    size_t i = 0;
    int blink = 0;
    if (words.size() == 4 && words[0] == "blink") {
        blink = 0x80;
        i = 1;
    }
    // The count is tested first, so the indexes that follow stay inside `words`, even for an empty
    // text.
    if (words.size() - i != 3 || words[i + 1] != "on") return std::nullopt;
    const int fg = ColourNumber(words[i]);
    const int bg = ColourNumber(words[i + 2]);
    // The background has three bits, 4 to 6; a number above 7 would run into the blink bit.
    if (fg < 0 || bg < 0 || bg > 7) return std::nullopt;
    // "yellow on blue" is 1 << 4 | 14 = 0x1E, and with blink 0x9E.
    return static_cast<uint8_t>(blink | bg << 4 | fg);
}

// Inverse of ParseColourAttribute: the masks keep both indexes inside the table, and the text of
// any byte parses back to that byte.
std::string ColourAttributeText(uint8_t attribute) {
    std::string s = (attribute & 0x80) ? "blink " : "";
    return s + kColourNames[attribute & 0x0F] + " on " + kColourNames[(attribute >> 4) & 0x07];
}

}  // namespace sheetbuild
