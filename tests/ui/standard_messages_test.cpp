// The standard message list that the builder writes into applications: its numbers are
// unique, and where the program has a built-in text for a number the list carries the same
// text.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/messages.h"
#include "ui/messages.h"

namespace {

class StandardMessagesTest : public ::testing::Test {
protected:
    void TearDown() override { core::SetMessageSource({}); }
};

TEST_F(StandardMessagesTest, NumbersAreUnique) {
    std::set<int> seen;
    for (const ui::StandardMessage& m : ui::StandardMessages())
        EXPECT_TRUE(seen.insert(m.number).second) << m.number << " appears twice";
}

TEST_F(StandardMessagesTest, AgreesWithTheBuiltInTexts) {
    int shared = 0;
    for (const ui::StandardMessage& m : ui::StandardMessages()) {
        if (const char* built_in = core::BuiltInText(m.number)) {
            EXPECT_STREQ(m.text, built_in) << m.number;
            ++shared;
        }
    }
    EXPECT_GT(shared, 0) << "the list carries some of the built-in numbers";
}

TEST_F(StandardMessagesTest, InstalledItAnswersTheNumbersThatAreNotBuiltIn) {
    std::string text = "unchanged";
    EXPECT_FALSE(core::MessageText(core::kMessageEnterDataFile, text));
    ui::UseStandardMessages();
    EXPECT_EQ(core::Message(core::kMessageEnterDataFile), "Enter Data File Name");
    EXPECT_EQ(core::Message(core::kMessageUnexpected), "Unexpected error");
    EXPECT_EQ(core::Message(core::kMessageStoreErrorBase + 10), " -- Invalid Coordinate");
    EXPECT_FALSE(core::MessageText(5, text)) << "a number the list does not have";
    EXPECT_EQ(text, "unchanged");
}

}  // namespace
