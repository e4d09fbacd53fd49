// Loading an application through start-up with the real loaders of the resource block and
// the sections (the data-file reader is a stand-in until it is built): the title screen, the
// command loop with the application's worksheet, messages from the file, and each refusal
// with its message and an orderly end.
#include "calc/app_functions.h"
#include "core/key_state.h"
#include "core/messages.h"
#include "files/raw_application.h"
#include "pc/dos_memory.h"
#include "pc/video.h"
#include "sheet/cell_store.h"
#include "sheet/settings_block.h"
#include "startup_fixture.h"
#include "ui/message_table.h"
#include "ui/resource_fixture.h"

namespace startup_test {
namespace {

constexpr startup::ApplicationLoaders kRealLoaders{
    ui::LoadResources, files::LoadApplicationSections, LoadEmptyDataFile};

class AppLoadingTest : public StartupFixture {
  protected:
    void SetUp() override {
        StartupFixture::SetUp();
        startup::g_loaders = kRealLoaders;
    }
};

support::TestApplication TitledApplication() {
    support::TestApplication app;
    app.labels = {{1, 1, "Quarterly budget"}, {2, 4, "Net"}};
    app.title[0] = "{5}  THE QUARTERLY BUDGET";
    app.title[2] = "{14}prepared for the tests";
    app.functions = {{156, "@THREEONE("}};
    app.extra_messages = {{1500, "A message of the application", false},
                          {1501, "A resident one", true}};
    for (int i = 0; i < 45; ++i)
        app.extra_messages.push_back({1600 + i, "pooled " + std::to_string(1600 + i), false});
    app.prepare = [] {
        sheet::g_settings.title_pause = 2;  // wait for a key after the title
        sheet::g_settings.title_message_column = 0;
    };
    return app;
}

TEST_F(AppLoadingTest, TitleScreenThenTheCommandLoop) {
    Write("APP.OVR", MakeApplication(TitledApplication()).main);
    Start({"D:\\APP"});
    ASSERT_FALSE(h_.Ended());
    EXPECT_EQ(h_.Row(0), "  THE QUARTERLY BUDGET") << "the title pause waits with the title shown";
    EXPECT_EQ(h_.Attribute(0, 2), screen::Colour(5));
    EXPECT_EQ(h_.Row(2), "prepared for the tests");
    EXPECT_EQ(h_.Attribute(2, 0), screen::Colour(14));
    EXPECT_EQ(h_.BellCount(), 0) << "no message column: no text and no bell";

    h_.Keys("x");
    ASSERT_FALSE(h_.Ended());
    EXPECT_EQ(h_.BellCount(), 0);
    // The command loop runs on the application's worksheet.
    ASSERT_TRUE(sheet::Find(1, 1));
    char text[40] = {};
    sheet::ReadText(text, sizeof text - 1);
    EXPECT_STREQ(text, "Quarterly budget");
    EXPECT_EQ(calc::g_app_functions.entries[0].name, "@THREEONE");
    h_.Keys("{F10}");
    EXPECT_EQ(h_.BellCount(), 1) << "a key without a handler in READY";
    h_.Finish();
    EXPECT_EQ(h_.ExitCode(), 0);
    EXPECT_EQ(pc::DosOpenFileCount(), 0);
}

// "Press any key": the keys the pipeline acts on by themselves (Ins, F1) end the pause as
// any other key does, and Ins leaves the overwrite flag as it was.
TEST_F(AppLoadingTest, EveryKeyEndsTheTitlePause) {
    Write("APP.OVR", MakeApplication(TitledApplication()).main);
    for (const char* key : {"{INS}", "{F1}", "x"}) {
        SCOPED_TRACE(key);
        Start({"D:\\APP"});
        ASSERT_FALSE(h_.Ended());
        ASSERT_EQ(h_.Row(0), "  THE QUARTERLY BUDGET");
        h_.Keys(key);
        ASSERT_FALSE(h_.Ended());
        EXPECT_EQ(h_.Row(0).substr(0, 3), "A1:") << "the command loop after the pause";
        EXPECT_EQ(core::g_key_event.overwrite, 0);
        EXPECT_FALSE(core::g_keys.raw_key_read);
        h_.Keys("{INS}");
        EXPECT_EQ(core::g_key_event.overwrite, 1) << "Ins works again in READY";
        h_.Finish();
    }
}

// The settings keep /File Save from rewriting the application, so the program file is closed
// after loading and each message fetch opens it and closes it again; the cache keeps the
// texts in use, and the 41st distinct one takes the least used slot.
TEST_F(AppLoadingTest, MessagesComeFromTheClosedProgramFile) {
    support::TestApplication app = TitledApplication();
    app.prepare = nullptr;
    Write("APP.OVR", MakeApplication(app).main);
    Start({"D:\\APP"});
    ASSERT_FALSE(h_.Ended());
    ASSERT_EQ(startup::g_program_file.open_mode, startup::kClosed);
    const int open = pc::DosOpenFileCount();
    EXPECT_EQ(core::Message(1501), "A resident one");
    EXPECT_EQ(ui::FindMessageEntry(1501)->slot, ui::kResidentSlot);
    EXPECT_EQ(core::Message(1500), "A message of the application");
    EXPECT_EQ(ui::FindMessageEntry(1500)->slot,
              1 * 0 + (ui::g_message_table.resident_count + 0) * 80);
    EXPECT_EQ(core::Message(124), "Enter Data File Name")
        << "the standard texts the builder writes";
    EXPECT_EQ(pc::DosOpenFileCount(), open) << "opened and closed for each fetch";
    EXPECT_EQ(core::Message(354), "Out of memory");

    core::Message(1500);  // used twice now
    for (int i = 0; i < 38; ++i) core::Message(1600 + i);
    const int slot_of_124 = ui::FindMessageEntry(124)->slot;
    EXPECT_EQ(core::Message(1638), "pooled 1638") << "the 41st distinct text";
    EXPECT_EQ(ui::FindMessageEntry(1638)->slot, slot_of_124) << "the first of the least used";
    EXPECT_EQ(ui::FindMessageEntry(124)->slot, ui::kNotInMemory);
    EXPECT_NE(ui::FindMessageEntry(1500)->slot, ui::kNotInMemory) << "used twice: kept";
    EXPECT_EQ(core::Message(124), "Enter Data File Name") << "read from the file again";
}

// Each refusal shows its message, waits for the acknowledgement and ends in order: exit
// status 0, no file left open, every block of memory given back.
TEST_F(AppLoadingTest, BadApplicationFilesAreRefusedInOrder) {
    using files::testing::RawApplication;
    struct Case {
        const char* what;
        std::function<void(files::ApplicationImage&)> make;  // the files of the case
        std::string shown;
    };
    const auto raw = [](std::function<void(RawApplication&)> spoil) {
        return [spoil](files::ApplicationImage& image) {
            RawApplication a = RawApplication::Fresh();
            a.cells = {{1, 1, sheet::CellFlags::kCompactLabel, "Hi"},
                       {2, 2, sheet::CellFlags::kNumber, ""}};
            a.LayOutDirectory();
            spoil(a);
            image.main = a.Assemble();
        };
    };
    const Case cases[] = {
        {"a settings offset above 1,000,000,000",
         [](files::ApplicationImage& image) {
             image = MakeApplication();
             const uint32_t past = 1'000'000'001;
             std::memcpy(image.main.data(), &past, 4);
         },
         "Not a valid input file"},
        {"a stream cut short",
         [](files::ApplicationImage& image) {
             // The resources come first here, so that the block can end inside the worksheet
             // state; the trailer follows the cut.
             RawApplication a = RawApplication::Fresh();
             a.resources_first = true;
             a.LayOutDirectory();
             image.main = a.Assemble();
             const uint32_t keep = Word32(image.main.data() + 20) + 100;
             image.main.resize(keep);
             files::testing::Put32(image.main, keep + 1);
             files::testing::Put32(image.main, files::kTrailerSignature);
         },
         "Unexpected end of file: D:\\APP.OVR"},
        {"a cell directory whose slot count does not match", raw([](RawApplication& a) {
             a.spoil_directory = [](files::testing::Bytes& b) { b.resize(4); };
         }),
         "Not a valid input file"},
        {"a menu node linked outside the node table", raw([](RawApplication& a) {
             ui::testing::RawSection s = ui::testing::RawSection::Small();
             s.nodes[1].next = 7;
             a.menu_section = s.Assemble();
         }),
         "Not a valid input file"},
        {"a separate application file without its end",
         [](files::ApplicationImage& image) {
             support::TestApplication app;
             app.options.separate_name = "D:\\SEP.OVR";
             image = MakeApplication(app);
             image.separate.back() = 0x21;
         },
         "Found Improper Version of D:\\SEP.OVR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files::ApplicationImage image;
        c.make(image);
        Write("APP.OVR", image.main);
        if (!image.separate.empty()) Write("SEP.OVR", image.separate);
        const int blocks = pc::DosBlocksInUse();
        Start({"D:\\APP"});
        EXPECT_EQ(h_.Row(0), c.shown);
        EXPECT_FALSE(h_.Ended()) << "waits for the acknowledgement";
        h_.Keys("~");
        ASSERT_TRUE(h_.Ended());
        EXPECT_EQ(h_.ExitCode(), 0);
        EXPECT_EQ(pc::DosOpenFileCount(), 0);
        EXPECT_LE(pc::DosBlocksInUse(), blocks)
            << "the memory of the half-loaded application is released";
        std::filesystem::remove(folder_ / "SEP.OVR");
    }
}

}  // namespace
}  // namespace startup_test
