// Message texts by number: nineteen texts are built into the program and answer for their
// numbers whether or not a message table is installed; the table answers every other
// number and cannot replace a built-in text.
#include "core/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kNumbers = 1000;  // message numbers in use stay below this

class MessagesTest : public ::testing::Test {
protected:
    void TearDown() override { core::SetMessageSource({}); }
};

TEST_F(MessagesTest, SomeBuiltInTexts) {
    struct Case {
        int number;
        const char* text;
    };
    const Case cases[] = {
        {core::kMessageMarker, "RAZUZA"},  // the program's marker
        {core::kMessageLoading, " Loading. Please Wait... "},  // blanks on both sides
        {core::kMessageImproperVersion, "Found Improper Version of "},  // the name follows
        {core::kMessageOutOfMemorySave, "Out of memory. Press [Enter] and save your data"},
        {core::kMessageNoDiskSpace, "Not enough disk space"},
    };
    for (const Case& c : cases) EXPECT_EQ(core::Message(c.number), c.text) << c.number;
}

TEST_F(MessagesTest, NineteenNumbersAreBuiltInAndFitTheMessageLine) {
    int built_in = 0;
    for (int n = -1; n < kNumbers; ++n) {
        const char* text = core::BuiltInText(n);
        if (text == nullptr) continue;
        ++built_in;
        EXPECT_LE(std::string(text).size(), static_cast<size_t>(core::kMaxMessageLength)) << n;
    }
    EXPECT_EQ(built_in, core::kBuiltInMessages);
}

TEST_F(MessagesTest, WithoutATableOnlyTheBuiltInNumbersHaveText) {
    for (int n = 0; n < kNumbers; ++n) {
        std::string text = "unchanged";
        const bool found = core::MessageText(n, text);
        ASSERT_EQ(found, core::BuiltInText(n) != nullptr) << n;
        EXPECT_EQ(text, found ? core::BuiltInText(n) : "unchanged") << n;
        if (!found) {
            EXPECT_EQ(core::Message(n), "") << n;
        }
    }
}

TEST_F(MessagesTest, TheTableAnswersTheOtherNumbersButCannotReplaceABuiltInText) {
    // A table with a text for every number, the built-in ones included.
    core::SetMessageSource([](int n, std::string& out) {
        out = "table " + std::to_string(n);
        return true;
    });
    for (int n = 0; n < kNumbers; ++n) {
        const char* built_in = core::BuiltInText(n);
        EXPECT_EQ(core::Message(n), built_in != nullptr ? built_in : "table " + std::to_string(n)) << n;
    }
}

TEST_F(MessagesTest, ANumberTheTableLacksLeavesTheTextAlone) {
    core::SetMessageSource([](int n, std::string& out) {
        if (n != 124) return false;
        out = "Enter Data File Name";
        return true;
    });
    std::string text = "unchanged";
    EXPECT_FALSE(core::MessageText(125, text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(core::MessageText(124, text));
    EXPECT_EQ(text, "Enter Data File Name");
}

}  // namespace
