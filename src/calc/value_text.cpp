/*
 * Turns one value-stack level into a line of text by switching on its type tag, which also decides
 * which field of the level holds the value.
 */
#include "calc/value_text.h"

#include <charconv>

#include "sheet/address.h"

namespace calc {

std::string ValueText(const sheet::StackLevel& l) {
    using sheet::ValueType;
    switch (l.type) {
        case ValueType::kInt16:
            // The value of an int16 level sits in the length field, not in the slot.
            return "int16 " + std::to_string(l.length);
        case ValueType::kInt32:
            return "int32 " + std::to_string(l.slot.integer);
        case ValueType::kDouble:
        case ValueType::kCoprocessor: {
            // The shortest form of a double takes at most 24 characters, so 32 always suffice and
            // r.ec needs no check.
            char buffer[32];
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, l.slot.number);
            return "double " + std::string(buffer, r.ptr);
        }
        case ValueType::kString: {
            std::string s = "string \"";
            for (const char c : sheet::Text(l)) {
                if (c == '"') s += '"';
                s += c;
            }
            return s + "\"";
        }
        case ValueType::kNa:
            return "NA";
        case ValueType::kErr:
            return "ERR";
        case ValueType::kRange:
            return "range " + sheet::RangeText(l.slot.range);
    }
    return "?";
}

}  // namespace calc
