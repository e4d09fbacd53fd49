// The message table: built-in texts first, resident and pooled texts, the cache of 40 slots
// with its use counters, reading through a closed program file, the string-stack
// operations, and the formatted line or box.
#include "core/key_reader.h"
#include "core/key_state.h"
#include "core/messages.h"
#include "core/notices.h"
#include "pc/video.h"
#include "resource_fixture.h"
#include "sheet/value_stack.h"
#include "ui/formatted_message.h"

namespace ui::testing {
namespace {

// The numbers run from 1001 to 1045, five pooled texts more than the 40 cache slots, so a test can
// fill the cache and still have texts left to force a replacement.
constexpr int kFirstPooled = 1001;
constexpr int kPooled = 45;

// The number is part of the text, so a fetch from the wrong pool position would show another
// message's number. These texts are 16 characters long, which the screen checks count on.
std::string PooledText(int n) {
    return "pooled text " + std::to_string(n);
}

class MessageTableTest : public ResourceTest {
  protected:
    void SetUp() override {
        ResourceTest::SetUp();
        MenuSectionContents c;
        ASSERT_EQ(BuildMenuRecords(support::DefaultMenus(), c), SectionBuild::kOk);
        // The entries stand out of numerical order, so the encoder has to sort them. Numbers 0 and
        // 354 also have built-in texts and show which source wins; the third field marks 3 and 1
        // as resident, and number 2 has no text.
        c.messages = {{0, "an entry no number reaches", false},
                      {354, "not the built-in text", false},
                      {3, "resident three", true},
                      {1, "resident one", true}};
        for (int i = 0; i < kPooled; ++i)
            c.messages.push_back({kFirstPooled + i, PooledText(kFirstPooled + i), false});
        section_.clear();
        ASSERT_EQ(EncodeMenuSection(c, section_), SectionBuild::kOk);
        ASSERT_TRUE(LoadSection(section_).ok());
    }

    static std::string Fetch(int n) {
        char out[kMessageSlotBytes];
        // Filling the buffer first makes it visible whether a failed fetch left it alone.
        std::strcpy(out, "unchanged");
        const int found = FetchMessage(n, g_message_file.handle, out);
        return found ? std::string(out) : "not found: " + std::string(out);
    }
    // n must be a number in the table, because the entry found is dereferenced without a check.
    static int SlotOf(int n) { return FindMessageEntry(n)->slot; }
    // Slots are byte offsets into one text area: resident texts first, then the cache. With the
    // two resident texts of SetUp and 80-byte slots, cache slot 0 is at 160 and slot 1 at 240.
    static int CacheSlot(int j) { return (g_message_table.resident_count + j) * kMessageSlotBytes; }

    Bytes section_;
};

TEST_F(MessageTableTest, BuiltInTextsAnswerFirst) {
    EXPECT_EQ(Fetch(0), "RAZUZA") << "even with an entry numbered 0";
    EXPECT_EQ(Fetch(354), "Out of memory");
    EXPECT_EQ(Fetch(2), "not found: unchanged");
    ReleaseResources();
    EXPECT_EQ(Fetch(354), "Out of memory") << "with no table loaded";
    EXPECT_EQ(Fetch(1), "not found: unchanged");
}

TEST_F(MessageTableTest, ResidentAndPooledTexts) {
    EXPECT_EQ(Fetch(1), "resident one");
    EXPECT_EQ(Fetch(3), "resident three");
    EXPECT_EQ(SlotOf(3), kResidentSlot);
    EXPECT_EQ(FindMessageEntry(3)->offset, 80) << "resident entries in ascending order";

    EXPECT_EQ(SlotOf(kFirstPooled), kNotInMemory);
    EXPECT_EQ(Fetch(kFirstPooled), PooledText(kFirstPooled));
    EXPECT_EQ(SlotOf(kFirstPooled), CacheSlot(0)) << "the first unused cache slot";
    EXPECT_EQ(g_message_table.uses[0], 1);
    EXPECT_EQ(Fetch(kFirstPooled + 1), PooledText(kFirstPooled + 1));
    EXPECT_EQ(SlotOf(kFirstPooled + 1), CacheSlot(1));

    // A cached text is not read again: the pool in the file may change under it.
    Bytes changed = section_;
    const std::string old_text = PooledText(kFirstPooled);
    // Changing one letter in a copy of the section keeps its lengths and offsets valid. A capital
    // P in the next fetch would show that the text came from the file and not from the cache.
    const auto at = std::search(changed.begin(), changed.end(), old_text.begin(), old_text.end());
    ASSERT_NE(at, changed.end());
    *at = 'P';
    ASSERT_EQ(pc::DosClose(menu_file_), pc::DosError::None);
    ASSERT_TRUE(support::WriteDosFile("MENU.BIN", changed));
    ASSERT_EQ(pc::DosOpen("MENU.BIN", pc::DosAccess::Read, pc::DosShare::DenyNone, menu_file_),
              pc::DosError::None);
    // g_message_file holds its own copy of the handle. It has to follow the reopened file, or the
    // last fetch of this test would use the handle closed above.
    g_message_file.handle = menu_file_;
    EXPECT_EQ(Fetch(kFirstPooled), PooledText(kFirstPooled));
    EXPECT_EQ(g_message_table.uses[0], 2);
    EXPECT_EQ(Fetch(kFirstPooled + 2), PooledText(kFirstPooled + 2)) << "an uncached one is read";
}

TEST_F(MessageTableTest, FortyFirstTextTakesTheLeastUsedSlot) {
    for (int i = 0; i < kCacheSlots; ++i)
        ASSERT_EQ(Fetch(kFirstPooled + i), PooledText(kFirstPooled + i));
    for (int j = 0; j < kCacheSlots; ++j) EXPECT_EQ(g_message_table.uses[j], 1);
    // All used once: the first slot goes, and its text goes back to the file.
    EXPECT_EQ(Fetch(kFirstPooled + 40), PooledText(kFirstPooled + 40));
    EXPECT_EQ(SlotOf(kFirstPooled + 40), CacheSlot(0));
    EXPECT_EQ(SlotOf(kFirstPooled), kNotInMemory);
    EXPECT_EQ(Fetch(kFirstPooled), PooledText(kFirstPooled))
        << "read from the file again, its own text";
    // The count starts at 1 again with a new text, so the counters are equal and slot 0 goes a
    // second time. Had message 1041 inherited the old count and reached 2, slot 1 would have gone
    // instead.
    EXPECT_EQ(SlotOf(kFirstPooled), CacheSlot(0));
    EXPECT_EQ(SlotOf(kFirstPooled + 40), kNotInMemory);

    // Messages in use keep their slots: the least used one is replaced, not the first.
    for (int k = 0; k < 3; ++k) Fetch(kFirstPooled);
    // Starting at 2 leaves slot 1 out. The counters end at 4 for slot 0 (one load, three hits), 1
    // for slot 1 and 3 for slots 2 to 39, so the next new text goes to slot 1.
    for (int k = 0; k < 2; ++k)
        for (int i = 2; i < kCacheSlots; ++i) Fetch(kFirstPooled + i);
    EXPECT_EQ(Fetch(kFirstPooled + 41), PooledText(kFirstPooled + 41));
    EXPECT_EQ(SlotOf(kFirstPooled + 41), CacheSlot(1)) << "slot 1 was used once, the others more";
    EXPECT_EQ(SlotOf(kFirstPooled + 1), kNotInMemory);
    EXPECT_EQ(SlotOf(kFirstPooled), CacheSlot(0));
}

TEST_F(MessageTableTest, UseCounterStopsAt32767) {
    Fetch(kFirstPooled);
    // Setting the counter by hand saves thousands of fetches. The next one takes it from 32766 to
    // the limit, and the one after must leave it there.
    g_message_table.uses[0] = kMaxUseCount - 1;
    Fetch(kFirstPooled);
    Fetch(kFirstPooled);
    EXPECT_EQ(g_message_table.uses[0], kMaxUseCount);
    EXPECT_EQ(Fetch(kFirstPooled), PooledText(kFirstPooled));
}

TEST_F(MessageTableTest, PoolReadShortIsAnEmptyText) {
    auto* e = const_cast<MessageIndexEntry*>(FindMessageEntry(kFirstPooled));
    uint32_t end = 0;
    ASSERT_EQ(pc::DosSeek(menu_file_, 0, pc::DosSeekFrom::End, end), pc::DosError::None);
    // Offsets count from the start of the pool. With a pool at 1000 in a file of 5000 bytes this
    // gives 3960, so reading starts at 4960 and cannot fill an 80-byte slot.
    e->offset =
        static_cast<uint16_t>(end - g_message_table.pool_position - 40);  // 40 bytes before the end
    // Fetch puts "not found: " before a failed result, so the bare empty string means that the
    // message counts as found.
    EXPECT_EQ(Fetch(kFirstPooled), "");
    EXPECT_EQ(SlotOf(kFirstPooled), kNotInMemory) << "nothing cached";
}

// With the program file closed (the settings keep /File Save from rewriting it), each fetch
// opens it by name and closes it again.
TEST_F(MessageTableTest, ClosedProgramFileIsOpenedForEachFetch) {
    g_message_file = MessageFile{false, -1, "D:\\MENU.BIN"};
    // The fixture still has menu_file_ open, so the check compares with the count before the fetch
    // and not with zero.
    const int open = pc::DosOpenFileCount();
    char out[kMessageSlotBytes];
    ASSERT_EQ(MessageText(kFirstPooled + 5, out), 1);
    EXPECT_STREQ(out, PooledText(kFirstPooled + 5).c_str());
    EXPECT_EQ(pc::DosOpenFileCount(), open);
    EXPECT_EQ(core::Message(kFirstPooled + 6), PooledText(kFirstPooled + 6))
        << "core's lookup goes the same way";
    g_message_file.program_path = "D:\\GONE.BIN";
    EXPECT_EQ(MessageText(kFirstPooled + 7, out), 0) << "a file that cannot be opened: not found";
    EXPECT_EQ(MessageText(1, out), 0) << "every fetch of the table goes through the file";
    EXPECT_EQ(MessageText(354, out), 1) << "built-in texts need none";
}

std::string g_shown;
bool Capture(std::string_view text) {
    g_shown = text;
    return false;
}

TEST_F(MessageTableTest, MessagesOnTheStringStack) {
    ASSERT_TRUE(PushMessage(1));
    EXPECT_EQ(sheet::TopText(), "resident one");
    // The result tells whether there was a string to append to, not whether the number has a text.
    ASSERT_TRUE(AppendMessage(2));
    EXPECT_EQ(sheet::TopText(), "resident one") << "an unknown number appends nothing";
    ASSERT_TRUE(AppendErrorMessage(5));
    EXPECT_EQ(sheet::TopText(), "resident oneOut of memory") << "error 5 is message 354";
    sheet::Pop();
    EXPECT_FALSE(AppendMessage(1)) << "no string to append to";

    core::InstallNoticePort({Capture, nullptr});
    const int depth = sheet::StackDepth();
    ShowMessage(kFirstPooled + 3);
    EXPECT_EQ(g_shown, PooledText(kFirstPooled + 3));
    EXPECT_EQ(sheet::StackDepth(), depth);
    // Capture must not stay installed for tests that run later in the same process.
    core::InstallNoticePort({});
}

TEST(FormatMessageTest, ConversionsFromTheArguments) {
    struct Case {
        const char* text;
        std::vector<FormatArgument> arguments;
        const char* expected;
    };
    // The later rows fix the odd cases: -1 under %lu is read as 32 unsigned bits, a missing
    // argument or one of the wrong kind leaves nothing in its place, and an unknown conversion or
    // a lone % at the end stays as written.
    const Case cases[] = {
        {"Current access status:    %s     ",
         {"Enabled"},
         "Current access status:    Enabled     "},
        {"%lu of %lu Bytes (%d%%)", {int64_t{1000}, int64_t{4000}, 25}, "1000 of 4000 Bytes (25%)"},
        {"Order........... %c", {'R'}, "Order........... R"},
        {"%c from a text", {"Xyz"}, "X from a text"},
        {"Iterations...... %d", {-3}, "Iterations...... -3"},
        {"%lu", {-1}, "4294967295"},
        {"%s and %d", {"only one"}, "only one and "},
        {"%d of the wrong kind", {"text"}, " of the wrong kind"},
        {"100%", {}, "100%"},
        {"50% off %x", {}, "50% off %x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        // A braced list has its length fixed in the source, so the argument counts need separate
        // calls. A row must have none, one or three arguments, because the last branch reads
        // elements 0 to 2.
        switch (c.arguments.size()) {
            case 0:
                out = FormatMessage(c.text, {});
                break;
            case 1:
                out = FormatMessage(c.text, {c.arguments[0]});
                break;
            default:
                out = FormatMessage(c.text, {c.arguments[0], c.arguments[1], c.arguments[2]});
                break;
        }
        EXPECT_EQ(out, c.expected);
    }
    const std::string a(79, 'a'), b(79, 'b');
    EXPECT_EQ(FormatMessage("%s%s", {std::string_view(a), std::string_view(b)}).size(),
              kFormattedLength);
}

std::string ScreenText(int row, int column, int n) {
    std::string s;
    // A cell holds the character in its low byte and the attribute in its high byte, so 0x1E41
    // gives 0x41, an 'A'.
    for (int i = 0; i < n; ++i) s += static_cast<char>(pc::ScreenCell(row, column + i) & 0xFF);
    return s;
}

TEST_F(MessageTableTest, FormattedLineAndBox) {
    for (int c = 0; c < 80; ++c) pc::ScreenCell(1, c) = 0x1E41;  // 'A' in yellow on blue
    FormattedPlace line;
    line.attribute = 0x70;
    line.column = 10;
    line.row = 1;
    // The panel ends before column 72: the text covers columns 10 to 25, and blanks in the line's
    // attribute go on to 71.
    line.panel_width = 72;
    EXPECT_EQ(ShowFormatted(kFirstPooled, line), 'p') << "the first character of the message";
    EXPECT_EQ(ScreenText(1, 10, 16), PooledText(kFirstPooled));
    EXPECT_EQ(pc::ScreenCell(1, 71), 0x7020) << "blanks to the panel's edge";
    EXPECT_EQ(pc::ScreenCell(1, 72), 0x1E41) << "the rest of the row stays";
    EXPECT_EQ(pc::ScreenCell(1, 9), 0x1E41);
    EXPECT_EQ(ShowFormatted(2, line), 0) << "no such message";

    const uint16_t beneath = pc::ScreenCell(5, 20);
    FormattedPlace box;
    box.boxed = true;
    box.attribute = 0x30;
    box.column = 20;
    box.row = 5;
    ShowFormatted(kFirstPooled + 1, box);
    EXPECT_TRUE(FormattedBoxOpen());
    EXPECT_EQ(pc::ScreenCell(5, 20), 0x30DA) << "the frame's corner";
    EXPECT_EQ(ScreenText(6, 21, 16), PooledText(kFirstPooled + 1))
        << "one column and one row inside";
    // 16 characters and two frame columns make 18, so the box runs from column 20 to 37, and from
    // row 5 to 7.
    EXPECT_EQ(pc::ScreenCell(6, 20 + 17), 0x30B3) << "as wide as the text plus 2";
    EXPECT_EQ(pc::ScreenCell(7, 37), 0x30D9);
    CloseFormattedBox();
    EXPECT_FALSE(FormattedBoxOpen());
    EXPECT_EQ(pc::ScreenCell(5, 20), beneath) << "the screen beneath comes back";

    // Waiting: one key, whose low byte is the answer; the box closes after it.
    core::InstallKeyReader({[] {
        // The low byte 0x79 is 'y'; the high byte must not reach the answer.
        core::g_key_event.key = 0x0179;
        return true;
    }});
    box.wait = true;
    EXPECT_EQ(ShowFormatted(kFirstPooled + 1, box), 'y');
    EXPECT_FALSE(FormattedBoxOpen());
    EXPECT_EQ(pc::ScreenCell(5, 20), beneath);
    EXPECT_EQ(pc::g_video.cursor_start & pc::kCursorHidden, 0) << "the cursor shows again";
    core::InstallKeyReader({});
}

}  // namespace
}  // namespace ui::testing
