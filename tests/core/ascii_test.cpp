// ASCII upper-casing: DOS names and @function names fold a-z only.
#include "core/ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiTest, OnlyTheLettersAToZChangeCase) {
    struct Case {
        char in;
        char out;
    };
    const Case cases[] = {
        {'a', 'A'}, {'z', 'Z'}, {'m', 'M'}, {'A', 'A'}, {'`', '`'}, {'{', '{'},
        {'1', '1'}, {'\x82', '\x82'}, {'\xE1', '\xE1'},  // code-page letters stay
    };
    for (const Case& c : cases) EXPECT_EQ(core::AsciiUpper(c.in), c.out) << c.in;
    EXPECT_EQ(core::AsciiUpperCase("abc\x82z"), "ABC\x82Z");
    EXPECT_EQ(core::AsciiUpperCase(""), "");
}

}  // namespace
