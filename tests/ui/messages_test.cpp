// Message texts by number: the nineteen texts built into the program answer for their
// numbers whether or not the application's message table is there.
#include <gtest/gtest.h>

#include <string>

#include "ui/messages.h"

namespace {

struct BuiltIn {
    int number;
    const char* text;
};
// The texts the program must show before the resource block is loaded.
constexpr BuiltIn kBuiltIn[] = {
    {0, "RAZUZA"},
    {34, "Correct Syntax is"},
    {35, "ProgramName"},
    {161, "[DataFileName]"},
    {364, "File not found"},
    {123, " Loading. Please Wait... "},
    {43, "Invalid Password"},
    {354, "Out of memory"},
    {104, "Can't open "},
    {105, "Found Improper Version of "},
    {261, "Out of memory. Press [Enter] and save your data"},
    {375, "Not a valid input file"},
    {370, "Not enough conventional memory for virtual buffers"},
    {350, "All VM buffers are locked"},
    {351, "All EMS buffers are locked"},
    {353, "Unexpected EMM error"},
    {382, "Can't open file"},
    {383, "File seek error"},
    {410, "Not enough disk space"},
};

class MessagesTest : public ::testing::Test {
protected:
    void TearDown() override { ui::SetMessageSource({}); }
};

TEST_F(MessagesTest, BuiltInTextsAnswerBeforeTheTableExists) {
    ui::SetMessageSource({});
    for (const BuiltIn& b : kBuiltIn) {
        SCOPED_TRACE(b.number);
        std::string text;
        ASSERT_TRUE(ui::MessageText(b.number, text));
        EXPECT_EQ(text, b.text);
    }
    std::string untouched = "unchanged";
    EXPECT_FALSE(ui::MessageText(124, untouched)) << "no table: other numbers have no text";
    EXPECT_EQ(untouched, "unchanged");
    EXPECT_EQ(ui::Message(124), "");
}

TEST_F(MessagesTest, TheTableCannotReplaceABuiltInText) {
    // A table that has a text for every number, the built-in ones included.
    ui::SetMessageSource([](int n, std::string& out) {
        out = "table " + std::to_string(n);
        return true;
    });
    for (const BuiltIn& b : kBuiltIn) EXPECT_EQ(ui::Message(b.number), b.text) << b.number;
    EXPECT_EQ(ui::Message(124), "table 124");
    EXPECT_EQ(ui::Message(381), "table 381");
}

}  // namespace
