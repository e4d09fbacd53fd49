// The data file loop of start-up with every real loader: the application's worksheet with the
// data file's values in the command loop; a data file that does not load gives its message
// and the "Enter Data File Name" prompt until a name loads or none is given.
#include "files/data_file.h"
#include "files/data_writer.h"
#include "sheet/worksheet_state.h"
#include "startup_fixture.h"
#include "ui/resources.h"

namespace startup_test {
namespace {

class DataFileLoopTest : public StartupFixture {
  protected:
    void SetUp() override {
        StartupFixture::SetUp();
        startup::ResetLoaders();
        support::TestApplication app;
        app.labels = {{1, 1, "Budget"}};
        app.numbers = {{2, 2, "7"}, {3, 3, "250"}};
        Write("APP.OVR", MakeApplication(app).main);
        // The worksheet the writer left behind holds the values.
        Write("APP.WK1", files::BuildDataFileImage(files::CurrentDataFileOptions()));
        Write("BAD.WK1", Bytes{1, 0, 0, 0});
    }
    void ExpectValuesShown() {
        EXPECT_EQ(h_.Row(4), "1   Budget");
        EXPECT_EQ(h_.Row(5), "2                   7");
        EXPECT_EQ(h_.Row(6), "3                          250");
    }
};

TEST_F(DataFileLoopTest, TheDataFileBringsTheValuesToTheCommandLoop) {
    Start({"D:\\APP"});
    ASSERT_FALSE(h_.Ended());
    EXPECT_EQ(h_.BellCount(), 0) << "no message";
    ExpectValuesShown();
    EXPECT_TRUE(files::ReservationHeld());
    EXPECT_EQ(files::g_reservation.name, "D:\\APP.WK1");
    h_.Finish();
    EXPECT_EQ(h_.ExitCode(), 0);
}

TEST_F(DataFileLoopTest, UntilANameLoadsThePromptAsksAgain) {
    struct Case {
        const char* data;
        const char* shown;
    };
    const Case cases[] = {
        {"D:\\NONE", "File does not exist"},
        {"D:\\BAD", "Not a valid input file: D:\\BAD.WK1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        Start({"D:\\APP", c.data});
        ASSERT_FALSE(h_.Ended());
        EXPECT_EQ(h_.Row(0), c.shown);
        EXPECT_EQ(h_.BellCount(), 1);
        h_.Keys("~");
        EXPECT_EQ(h_.Row(1), "Enter Data File Name:");
        EXPECT_EQ(h_.Row(4), "1   Budget") << "the screen in its normal layout under the prompt";
        h_.Keys("NONE~");
        EXPECT_EQ(h_.Row(0), "File does not exist") << "asked again";
        h_.Keys("~APP~");
        ASSERT_FALSE(h_.Ended());
        ExpectValuesShown();
        h_.Finish();
        EXPECT_EQ(h_.ExitCode(), 0);
    }
}

TEST_F(DataFileLoopTest, AnEmptyAnswerEndsTheProgram) {
    Start({"D:\\APP", "D:\\NONE"});
    h_.Keys("~");
    ASSERT_FALSE(h_.Ended());
    h_.Keys("~");
    ASSERT_TRUE(h_.Ended()) << "no name: the end, without waiting for more input";
    EXPECT_EQ(h_.ExitCode(), 0);
    EXPECT_EQ(pc::DosOpenFileCount(), 0);
}

// The data file brings the input values only; the formulas that read them are worked out
// when it has loaded, as after a Get: at once with automatic recalculation, else CALC shows.
TEST_F(DataFileLoopTest, FormulasFollowTheLoadedValues) {
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "automatic" : "manual");
        support::TestApplication app;
        app.numbers = {{1, 1, "7"}};
        app.formulas = {{2, 1, "A1*6"}};
        app.prepare = [automatic] { sheet::g_state.automatic_recalculation = automatic ? -1 : 0; };
        Write("CALC.OVR", MakeApplication(app).main);
        Write("CALC.WK1", files::BuildDataFileImage(files::CurrentDataFileOptions()));
        Start({"D:\\CALC"});
        ASSERT_FALSE(h_.Ended());
        EXPECT_EQ(h_.Row(4), automatic ? "1          7       42" : "1          7        0");
        EXPECT_EQ(h_.Row(24).find("CALC") != std::string::npos, !automatic) << h_.Row(24);
        h_.Finish();
    }
}

}  // namespace
}  // namespace startup_test
