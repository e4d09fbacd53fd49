// Loading and writing worksheet data files: hand-made record sequences, the three
// containers, the load modes, the reservation against a second process, the link list and
// external references.
#include <sys/wait.h>
#include <unistd.h>

#include "calc/evaluator.h"
#include "files/data_records.h"
#include "sheet/range_names.h"
#include "sheet/scrambled_text.h"

namespace files::testing::data_files {
namespace {

using sheet::ValueType;

// The path relies on drive D: being mapped to the test's folder, so a test that starts a fresh
// worksheet maps the drive again before using this name.
constexpr char kFile[] = "D:\\DATA.WK1";

// Loads in plain Retrieve mode with no range, so the answer tells success from failure. The
// Combine tests call LoadDataFile themselves, because a Combine answers kDataFileFailed even when
// it worked.
int Retrieve(const std::string& name = kFile) { return LoadDataFile(name, kRetrieve, ""); }

// The settings hold the key in scrambled form, so it goes through ScrambleSecret first. It lives
// in g_settings, and tests that start a fresh worksheet therefore set it afterwards.
void SetKey(std::string_view key) {
    const sheet::SecretField f = sheet::ScrambleSecret(key);
    std::copy(f.begin(), f.end(), sheet::g_settings.encryption_key);
}

// --- Refusals -------------------------------------------------------------------------------

TEST_F(DataFileTest, FilesTheLoaderCannotMeanAreRefusedWithTheirMessage) {
    const std::string not_valid = "Not a valid input file: D:\\DATA.WK1";
    struct Case {
        const char* what;
        Bytes bytes;
        std::string shown;
    };
    // The end record takes four bytes, so cutting eight removes it and the last four bytes of the
    // label's body. The integer record before the label stays whole and can still be stored.
    Bytes cut = Records().Begin().Integer(0, 0, 5).Label(0, 1, "'abcdef").End().bytes();
    cut.resize(cut.size() - 8);
    const Case cases[] = {
        {"first record of length 3", Records().Raw(0, 3, {4, 4, 0}).End().bytes(), not_valid},
        {"first record not the beginning", Records().Integer(0, 0, 1).End().bytes(), not_valid},
        {"a body of 2149 bytes", Records().Begin().Raw(15, 2149, Bytes(2149, 'x')).End().bytes(),
         not_valid},
        {"a type above 255", Records().Begin().Raw(256, 0, {}).End().bytes(), not_valid},
        {"a masked file while masking is off", Masked(Records().Marker().Integer(0, 0, 1).End().bytes(), 0),
         not_valid},
        {"an integer record too short for its value", Records().Begin().Raw(13, 6, Bytes(6, 0)).End().bytes(),
         not_valid},
        {"a file cut inside a record", cut, "Unexpected end of file"},
        {"no end record", Records().Begin().Integer(0, 0, 5).bytes(), "Unexpected end of file"},
        {"a compressed stream cut short", Bytes{0x73, 0x73, 0x49, 0x50, 0x12}, not_valid},
    };
    // The worksheet is not renewed between cases, so cells stored before a failure remain for the
    // check after the loop: the value 5 comes from the two files that end too early. The message
    // list, the recalculation flags and the key mode are set again each time, so a change left
    // behind by one failed load cannot hide in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_shown.clear();
        WriteFile(kFile, c.bytes);
        sheet::g_state.automatic_recalculation = 1;
        calc::g_recalc.needed = false;
        core::g_keys.mode = core::kModeReady;
        // The 7 is a marker below whatever the loader pushes. A depth of 1 after the failure means
        // the loader removed its own values and left the caller's.
        ASSERT_EQ(sheet::PushInt16(7), sheet::StackStatus::kOk);
        EXPECT_EQ(Retrieve(), kDataFileFailed);
        EXPECT_EQ(g_shown, std::vector<std::string>{c.shown});
        EXPECT_EQ(sheet::StackDepth(), 1) << "the value stack as it was";
        sheet::Pop();
        EXPECT_EQ(sheet::g_state.automatic_recalculation, 1);
        EXPECT_FALSE(calc::g_recalc.needed);
        EXPECT_EQ(core::g_keys.mode, core::kModeReady);
        EXPECT_FALSE(ReservationHeld());
    }
    // What was stored before the failure stays.
    EXPECT_EQ(ValueAt(1, 1), "5");
}

TEST_F(DataFileTest, AMissingFileIsReported) {
    EXPECT_EQ(Retrieve("D:\\NONE.WK1"), kDataFileFailed);
    EXPECT_EQ(g_shown, std::vector<std::string>{"File does not exist"});
    EXPECT_EQ(LoadDataFile("D:\\NONE.WK1", kCombine, ""), kDataFileFailed);
}

// --- Values ---------------------------------------------------------------------------------

TEST_F(DataFileTest, RecordsLoadAsTheirValues) {
    // C1 and C2 must hold formulas before the load: the override record and the two number records
    // at the end of the sequence are aimed at them, to compare a marked value with an unmarked
    // one.
    PutFormula(3, 1, "1+1");
    PutFormula(3, 2, "1+2");
    // The content of these bytes does not matter. B3 is expected to show 9, the value stored in
    // the record, which proves that the result is not worked out from the code.
    const Bytes formula_bytes{0x01, 0x02, 0x03};
    // Records count columns and rows from 0, while ValueAt counts from 1. The number at (0, 3) is
    // therefore checked as ValueAt(1, 4), and the formula with stray bytes at (1, 3) as ValueAt(2,
    // 4).
    WriteFile(kFile, Records()
                         .Begin()
                         .Range(0, 0, 10, 10)
                         .Integer(0, 0, -32767)
                         .Number(0, 1, 2.5)
                         .Double(kRecordNumber, 0, 2, kErrPattern)
                         .Double(kRecordNumber, 0, 3, kNaPattern | 0x1234)  // NA whatever the rest
                         .Blank(0, 4)
                         .Label(1, 0, "^centred")
                         .Text(kRecordFormulaText, 1, 1, "as typed")
                         .Double(kRecordFormula, 1, 2, std::bit_cast<uint64_t>(9.0), formula_bytes)
                         .Double(kRecordFormula, 1, 3, kErrPattern | 0x01)  // stray bytes: skipped
                         .Double(kRecordNumber, 1, 4, 0x7FF8000000000000ull)  // a NaN is no number
                         .Raw(99, 3, {1, 2, 3})                              // unknown: skipped
                         .Override(2, 0)
                         .Number(2, 0, 40)
                         .Number(2, 1, 41)
                         .End()
                         .bytes());
    EXPECT_EQ(Retrieve(), kDataFileLoaded);
    EXPECT_EQ(g_shown, std::vector<std::string>{});
    EXPECT_EQ(ValueAt(1, 1), "-32767");
    EXPECT_EQ(ValueAt(1, 2), "2.5");
    EXPECT_EQ(ValueAt(1, 3), "ERR");
    EXPECT_EQ(ValueAt(1, 4), "NA");
    EXPECT_EQ(ValueAt(1, 5), "none") << "a blank loads nothing";
    // The caret is gone from the text, and the apostrophe is how ValueAt marks a text here. The
    // alignment that such a prefix stands for is checked in the container test below.
    EXPECT_EQ(ValueAt(2, 1), "'centred");
    EXPECT_EQ(ValueAt(2, 2), "'as typed");
    EXPECT_EQ(ValueAt(2, 3), "9");
    EXPECT_EQ(ValueAt(2, 4), "none");
    EXPECT_EQ(ValueAt(2, 5), "ERR");
    EXPECT_EQ(ValueAt(3, 1), "40");
    EXPECT_TRUE(Overridden(3, 1)) << "the override mark before the value";
    EXPECT_EQ(ValueAt(3, 2), "41");
    EXPECT_FALSE(Overridden(3, 2)) << "a Retrieve stores a formula's value as its current value";
    // Find moves g_cursor to the cell, so the flags mean something only once it has succeeded. The
    // formula flag shows that 41 became the formula's value without replacing the formula.
    EXPECT_TRUE(sheet::Find(3, 2) && (sheet::g_cursor.flags & sheet::CellFlags::kFormula));
}

TEST_F(DataFileTest, TheWriterPicksTheRecordOfEachNumber) {
    struct Case {
        double value;
        uint16_t type;
    };
    // Whole numbers from -32767 to 32767 get the short integer record. -32768 would fit 16 bits
    // but still goes out as a floating-point number, so the limits are the same on both sides of
    // zero.
    const Case cases[] = {{32767, kRecordInteger}, {-32767, kRecordInteger}, {0, kRecordInteger},
                          {-32768, kRecordNumber}, {32768, kRecordNumber},   {2.5, kRecordNumber}};
    for (int i = 0; i < 6; ++i) PutNumber(1, i + 1, cases[i].value);
    DataFileOptions o;
    o.range = {1, 1, 1, 6};
    const Bytes image = BuildDataFileImage(o);
    // beginning (6) and range (12) records, then the cells in order.
    size_t at = 18;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_LT(at + 4, image.size());
        // Each record starts with its type and the length of its body, two bytes each, low byte
        // first. An integer body is 7 bytes, so the walk goes from 18 to 29, 40 and 51, where the
        // first floating-point record begins.
        EXPECT_EQ(image[at] | image[at + 1] << 8, c.type);
        at += 4 + (image[at + 2] | image[at + 3] << 8);
    }
    WriteFile(kFile, image);
    // The image is already in memory and on disk. Emptying the worksheet makes sure that the
    // values checked below come from the file and not from the cells it was written from.
    startup::StartFreshWorksheet();
    ASSERT_EQ(pc::DosMapDrive('D', folder_), pc::DosError::None);
    core::InstallNoticePort({RecordShown, NoWait, nullptr});
    EXPECT_EQ(Retrieve(), kDataFileLoaded);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ValueAt(1, i + 1), ::testing::PrintToString(cases[i].value));
}

TEST_F(DataFileTest, TheWriterFollowsTheSaveMode) {
    PutNumber(1, 1, 3);
    PutFormula(1, 2, "A1*2");
    PutFormula(1, 3, "A1*3");
    // kSkip marks A3 as overridden: its value then counts as input, so even the mode that leaves
    // out formula results writes it, with a record of type 211 in front.
    ASSERT_TRUE(sheet::Find(1, 3) && sheet::SetFlags(sheet::g_cursor.flags | sheet::CellFlags::kSkip));
    for (int r = 4; r <= 8; ++r) PutLabel(2, r, "'five");  // one run of five rows
    ASSERT_EQ(sheet::CreateName("INSIDE", {1, 1, 1, 3}), sheet::NameStatus::kOk);
    // OUTSIDE reaches column 9 and row 9, past the written range that ends at column 3, row 8.
    // That is why each expected list holds a single name record, type 11.
    ASSERT_EQ(sheet::CreateName("OUTSIDE", {1, 1, 9, 9}), sheet::NameStatus::kOk);
    // A1 is 3, so A2 becomes 6. It is a whole number within the integer limits, and its record is
    // therefore of type 13 like that of A1.
    calc::Recalculate();

    // The record types after the beginning and the range.
    auto types = [](int16_t mode) {
        DataFileOptions o;
        o.range = {1, 1, 3, 8};
        o.save_mode = mode;
        const Bytes image = BuildDataFileImage(o);
        std::vector<int> out;
        // The end record has no body, so its header is the last four bytes of the image. The bound
        // has to be <= for the final 1 to appear in the list.
        for (size_t at = 18; at + 4 <= image.size(); at += 4 + (image[at + 2] | image[at + 3] << 8))
            out.push_back(image[at] | image[at + 1] << 8);
        return out;
    };
    // Mode 0 gives the name, A1, then the override mark and value of A3. Mode 1 adds a second 13
    // for the formula result in A2, and mode -1 also adds the labels.
    EXPECT_EQ(types(0), (std::vector<int>{11, 13, 211, 13, 1})) << "input values, the overridden value";
    EXPECT_EQ(types(1), (std::vector<int>{11, 13, 13, 211, 13, 1}));
    EXPECT_EQ(types(-1), (std::vector<int>{11, 13, 13, 211, 13, 15, 15, 15, 15, 15, 1}))
        << "the run: one label record for each of its rows";
}

TEST_F(DataFileTest, ErrNaAndTextSurviveAWriteAndARetrieveInEachContainer) {
    struct Case {
        const char* what;
        int16_t flags;
        const char* key;
    };
    const Case cases[] = {
        {"plain", 0, ""},
        {"compressed", kCompressDataFiles, ""},
        {"masked", kMaskDataFiles, "SECRET"},
        {"masked and compressed", kMaskDataFiles | kCompressDataFiles, "SECRET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startup::StartFreshWorksheet();
        ASSERT_EQ(pc::DosMapDrive('D', folder_), pc::DosError::None);
        core::InstallNoticePort({RecordShown, NoWait, nullptr});
        // Flags and key are part of the settings that CurrentDataFileOptions draws on, so they are
        // set after the fresh worksheet and before the write.
        sheet::g_settings.data_file_flags = c.flags;
        SetKey(c.key);
        // Values are pushed on the value stack and stored through the installed store_value port,
        // which answers 0 on success. This way ERR, NA and numbers of different stack types can be
        // placed without going through a formula.
        auto put = [](int col, int row, auto push) {
            ASSERT_EQ(push(), sheet::StackStatus::kOk);
            ASSERT_EQ(InstalledDataFilePorts().store_value(col, row), 0);
        };
        put(1, 1, [] { return sheet::PushErr(); });
        put(1, 2, [] { return sheet::PushNa(); });
        put(2, 1, [] { return sheet::PushString("\"right"); });
        put(2, 2, [] { return sheet::PushDouble(-1e300); });
        put(3, 7, [] { return sheet::PushInt32(12); });
        pc::DosError error{};
        ASSERT_EQ(WriteDataFile(kFile, CurrentDataFileOptions(), error), DataWriteStatus::kOk);
        EXPECT_EQ(IsCompressedDataFile(kFile), (c.flags & kCompressDataFiles) != 0);

        const int16_t flags = c.flags;
        // The second fresh worksheet clears the cells that were just written. Flags and key have
        // to be set once more before the Retrieve, since a masked file is refused while masking is
        // off.
        startup::StartFreshWorksheet();
        ASSERT_EQ(pc::DosMapDrive('D', folder_), pc::DosError::None);
        core::InstallNoticePort({RecordShown, NoWait, nullptr});
        sheet::g_settings.data_file_flags = flags;
        SetKey(c.key);
        g_shown.clear();
        EXPECT_EQ(Retrieve(), kDataFileLoaded);
        EXPECT_TRUE(g_shown.empty());
        EXPECT_EQ(ValueAt(1, 1), "ERR");
        EXPECT_EQ(ValueAt(1, 2), "NA");
        EXPECT_EQ(ValueAt(2, 1), "'right");
        EXPECT_TRUE(sheet::Find(2, 1));
        sheet::LoadAttributes();
        // The quote prefix of the label is no longer in the text, so right alignment survives only
        // in the attributes. LoadAttributes reads them for the cell that Find selected just
        // before.
        EXPECT_EQ(sheet::g_cursor.attributes.word1 & sheet::Alignment::kMask, sheet::Alignment::kRight);
        EXPECT_EQ(ValueAt(2, 2), "-1e+300");
        EXPECT_EQ(ValueAt(3, 7), "12");
        EXPECT_TRUE(ReservationHeld());
        // A held reservation denies writers, and the next case writes the same file.
        ReleaseReservation();
    }
}

TEST_F(DataFileTest, MaskingFollowsTheKeyAndTheFirstRecord) {
    EXPECT_EQ(MaskByteOf(""), 0);
    EXPECT_EQ(MaskByteOf("K"), 0) << "the last character does not count";
    EXPECT_EQ(MaskByteOf("AB"), 'A');
    // The mask is the sum of the characters except the last, kept to one byte: 255 + 255 is 510,
    // and 510 % 256 is 254. The final 5 has no part in it.
    EXPECT_EQ(MaskByteOf("\xFF\xFF\x05"), (0xFF + 0xFF) % 256);

    PutNumber(1, 1, 7);
    PutNumber(2, 3, 1.5);
    DataFileOptions o;
    o.range = {1, 1, 2, 3};
    const Bytes plain = BuildDataFileImage(o);
    o.flags = kMaskDataFiles;
    o.mask = MaskByteOf("K");
    const Bytes masked = BuildDataFileImage(o);
    // The marker record that opens a masked file is as long as the ordinary beginning record, six
    // bytes, so masking moves no later record.
    ASSERT_EQ(masked.size(), plain.size());
    EXPECT_EQ(Bytes(masked.begin() + 6, masked.end()), Bytes(plain.begin() + 6, plain.end()))
        << "a one-character key masks nothing: only the first record differs";
    EXPECT_EQ(Bytes(masked.begin(), masked.begin() + 6), (Bytes{204, 0, 115, 0, 0x6B, 0x02}));

    // An unmasked file loads while masking is on; a masked one with the key it was made with.
    sheet::g_settings.data_file_flags = kMaskDataFiles;
    // For this key the mask is 65 + 66 = 131, so unlike the one-character key above it does change
    // the record bytes.
    SetKey("ABC");
    WriteFile(kFile, Records().Begin().Integer(0, 0, 11).End().bytes());
    EXPECT_EQ(Retrieve(), kDataFileLoaded);
    EXPECT_EQ(ValueAt(1, 1), "11");
    ReleaseReservation();
    WriteFile(kFile, Masked(Records().Marker().Integer(0, 0, 12).End().bytes(), MaskByteOf("ABC")));
    EXPECT_EQ(Retrieve(), kDataFileLoaded);
    EXPECT_EQ(ValueAt(1, 1), "12");
    ReleaseReservation();
    // The records are masked first and then compressed, so the loader has to undo the compression
    // before it can look at the first record and remove the mask.
    WriteFile(kFile, CompressedRecords(Masked(Records().Marker().Integer(0, 0, 13).End().bytes(), MaskByteOf("ABC"))));
    EXPECT_EQ(Retrieve(), kDataFileLoaded);
    EXPECT_EQ(ValueAt(1, 1), "13");
    EXPECT_TRUE(g_shown.empty());
}

// --- Combine --------------------------------------------------------------------------------

TEST_F(DataFileTest, CombineCopiesAddsOrSubtractsAtThePointer) {
    struct Case {
        int16_t submode;
        std::vector<std::string> expected;  // C3, D3, C4, D4, E5
    };
    // The file's A1 lands on the pointer cell C3, and the others keep their distance from it. Add
    // gives 10 + 5 = 15 and 20 + 2.5 = 22.5, subtract gives 5 and 17.5. A label replaces text only
    // in copy mode, and E5 keeps its 1 because no record reaches it.
    const Case cases[] = {
        {kCombineCopy, {"5", "2.5", "'words", "ERR", "1"}},
        {kCombineAdd, {"15", "22.5", "'fixed", "ERR", "1"}},
        {kCombineSubtract, {"5", "17.5", "'fixed", "ERR", "1"}},
    };
    WriteFile(kFile, Records()
                         .Begin()
                         .Integer(0, 0, 5)
                         .Number(1, 0, 2.5)
                         .Label(0, 1, "'words")
                         .Double(kRecordNumber, 1, 1, kErrPattern)
                         .End()
                         .bytes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.submode);
        // All cases share one worksheet, so the numbers and the label that the previous Combine
        // changed are put back before the next one.
        PutNumber(3, 3, 10);
        PutNumber(4, 3, 20);
        PutLabel(3, 4, "'fixed");
        PutNumber(5, 5, 1);
        sheet::g_state.pointer_column = 3;
        sheet::g_state.pointer_row = 3;
        sheet::g_state.combine_mode = c.submode;
        EXPECT_EQ(LoadDataFile(kFile, 1042, ""), kDataFileFailed) << "a Combine always answers 1";
        const std::vector<std::string> got{ValueAt(3, 3), ValueAt(4, 3), ValueAt(3, 4), ValueAt(4, 4),
                                           ValueAt(5, 5)};
        EXPECT_EQ(got, c.expected);
        EXPECT_FALSE(ReservationHeld()) << "a Combine keeps no reservation";
    }
}

TEST_F(DataFileTest, ACombineLeavesTheRecalculationToTheUserARetrieveDoesNot) {
    sheet::g_state.automatic_recalculation = 1;
    PutNumber(1, 1, 1);
    PutFormula(2, 1, "A1*2");
    calc::MarkAllChanged();
    calc::Recalculate();
    ASSERT_EQ(ValueAt(2, 1), "2");
    WriteFile(kFile, Records().Begin().Integer(0, 0, 5).End().bytes());
    // Cleared after the setup, so that the flag found set below can only come from the Combine.
    calc::g_recalc.needed = false;
    EXPECT_EQ(LoadDataFile(kFile, 1042, ""), kDataFileFailed);
    EXPECT_EQ(ValueAt(1, 1), "5");
    EXPECT_EQ(ValueAt(2, 1), "2") << "not recalculated";
    EXPECT_TRUE(calc::g_recalc.needed) << "CALC shows";
    // The whole worksheet is marked as changed, not just the cells that were loaded, so the next
    // recalculation also reaches B1, which still shows the 2 worked out from the old A1.
    EXPECT_EQ(calc::g_recalc.changed.count, calc::kEverythingChanged);
    EXPECT_FALSE(Overridden(2, 1));
}

TEST_F(DataFileTest, CombineOfANamedRangeTakesOnlyThatRange) {
    // The file was extracted from B2..D4; PART names C3..D4 in sheet coordinates.
    const Bytes file = Records()
                           .Begin()
                           .Range(1, 1, 3, 3)
                           .Name("PART", 2, 2, 3, 3)
                           .Integer(0, 0, 1)
                           .Integer(1, 1, 2)
                           .Integer(2, 1, 3)
                           .Integer(1, 2, 4)
                           .Integer(2, 2, 5)
                           .End()
                           .bytes();
    WriteFile(kFile, file);
    struct Case {
        const char* range;
        std::vector<std::string> expected;  // E5, F5, E6, F6, G7
    };
    // A name is stored in sheet coordinates, so the file's corner B2 is subtracted: PART, C3..D4,
    // selects the records (1, 1) to (2, 2). A typed address counts from the first cell of the file
    // instead, so C3 means record (2, 2), value 5. The corner of the chosen range lands on the
    // pointer E5; without that shift the 5 would appear in G7.
    const Case cases[] = {
        {"part", {"2", "3", "4", "5", "none"}},
        {"A1..A1", {"1", "none", "none", "none", "none"}},
        {"C3", {"5", "none", "none", "none", "none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        // Each case needs an empty worksheet, or cells filled by the previous range would stand
        // where "none" is expected.
        startup::StartFreshWorksheet();
        ASSERT_EQ(pc::DosMapDrive('D', folder_), pc::DosError::None);
        core::InstallNoticePort({RecordShown, NoWait, nullptr});
        sheet::g_state.pointer_column = 5;
        sheet::g_state.pointer_row = 5;
        g_shown.clear();
        EXPECT_EQ(LoadDataFile(kFile, 1043, c.range), kDataFileFailed);
        EXPECT_TRUE(g_shown.empty());
        const std::vector<std::string> got{ValueAt(5, 5), ValueAt(6, 5), ValueAt(5, 6), ValueAt(6, 6),
                                           ValueAt(7, 7)};
        EXPECT_EQ(got, c.expected);
    }
    g_shown.clear();
    EXPECT_EQ(LoadDataFile(kFile, 1043, "NOPE"), kDataFileFailed);
    EXPECT_EQ(g_shown, std::vector<std::string>{"Range not found: NOPE"});
}

// --- The reservation ------------------------------------------------------------------------

// Another program holding the file open for update with writers denied, until Release.
class SecondProcess {
  public:
    // The child reports through one pipe that it has the file open, and the parent waits for that
    // byte, so the file is already held when the constructor returns. The second pipe carries no
    // data: the child waits on it until the parent closes its end. D: must be mapped before the
    // fork, since the child inherits the mapping.
    explicit SecondProcess(const char* name) {
        int up[2], down[2];
        EXPECT_EQ(pipe(up), 0);
        EXPECT_EQ(pipe(down), 0);
        pid_ = fork();
        if (pid_ == 0) {
            close(up[0]);
            // The child must give up its own copy of the writing end. While any copy is open, the
            // read below cannot see the end of the pipe and the child would never finish.
            close(down[1]);
            pc::DosHandle h = -1;
            const char ok = pc::DosOpen(name, pc::DosAccess::ReadWrite, pc::DosShare::DenyWrite, h) ==
                                    pc::DosError::None
                                ? 1
                                : 0;
            (void)!write(up[1], &ok, 1);
            char c;
            (void)!read(down[0], &c, 1);
            // _exit ends the child without running the test program's exit handlers or destructors
            // a second time. The system closes the open file, which ends the hold on it.
            _exit(0);
        }
        // With the parent's copy closed, a child that dies before reporting makes the read below
        // return 0 instead of blocking forever.
        close(up[1]);
        close(down[0]);
        release_ = down[1];
        char ok = 0;
        EXPECT_EQ(read(up[0], &ok, 1), 1);
        EXPECT_EQ(ok, 1) << "the second process holds the file";
        close(up[0]);
    }
    ~SecondProcess() {
        // Closing has to come before waitpid: the child exits only when its pipe ends, so waiting
        // first would block both processes.
        close(release_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
};

TEST_F(DataFileTest, AFileReservedElsewhereLoadsReadOnlyWhenTheUserSaysSo) {
    WriteFile(kFile, Records().Begin().Integer(0, 0, 8).End().bytes());
    struct Case {
        const char* what;
        int16_t setting;
        bool answer;
        int questions;
        int result;
        const char* value;
    };
    const Case cases[] = {
        {"asked, Load", 0, true, 1, kDataFileLoaded, "8"},
        {"asked, Stop", 0, false, 1, kDataFileFailed, "none"},
        {"loaded read-only without asking", -1, false, 0, kDataFileLoaded, "8"},
    };
    // Created after the file is written, because from here on writers are denied. It stays alive
    // through all cases, including the fresh worksheets started in the loop.
    SecondProcess other(kFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startup::StartFreshWorksheet();
        ASSERT_EQ(pc::DosMapDrive('D', folder_), pc::DosError::None);
        core::InstallNoticePort({RecordShown, NoWait, nullptr});
        // The installed ports are copied and only the question is replaced, so storing and the
        // rest work as usual while ScriptedAnswer supplies the user's choice.
        DataFilePorts ports = InstalledDataFilePorts();
        ports.load_without_reservation = ScriptedAnswer;
        InstallDataFilePorts(ports);
        g_questions = 0;
        g_load_without_reservation = c.answer;
        sheet::g_settings.read_only_when_in_use = c.setting;
        EXPECT_EQ(Retrieve(), c.result);
        EXPECT_EQ(g_questions, c.questions);
        EXPECT_EQ(ValueAt(1, 1), c.value);
        EXPECT_FALSE(ReservationHeld());
        EXPECT_EQ(DataFileReadOnly(), c.result == kDataFileLoaded);
        // A read-only load keeps no handle: the file is closed again after reading, just as it is
        // when the user stops.
        EXPECT_EQ(pc::DosOpenFileCount(), 0);
    }
}

TEST_F(DataFileTest, ARetrieveKeepsTheFileReservedUntilTheNext) {
    WriteFile(kFile, Records().Begin().Integer(0, 0, 8).End().bytes());
    WriteFile("D:\\OTHER.WK1", Records().Begin().End().bytes());
    EXPECT_EQ(Retrieve(), kDataFileLoaded);
    EXPECT_TRUE(ReservationHeld());
    EXPECT_FALSE(DataFileReadOnly());
    EXPECT_EQ(g_reservation.name, kFile);
    pc::DosHandle h = -1;
    // The reservation keeps other writers out but lets readers in: asking for write access fails,
    // while the read with DenyNone that follows succeeds.
    EXPECT_EQ(pc::DosOpen(kFile, pc::DosAccess::Write, pc::DosShare::DenyNone, h), pc::DosError::AccessDenied)
        << "writers are denied";
    EXPECT_EQ(pc::DosOpen(kFile, pc::DosAccess::Read, pc::DosShare::DenyNone, h), pc::DosError::None);
    EXPECT_EQ(pc::DosClose(h), pc::DosError::None);
    EXPECT_EQ(Retrieve("D:\\OTHER.WK1"), kDataFileLoaded);
    EXPECT_EQ(g_reservation.name, "D:\\OTHER.WK1");
    EXPECT_EQ(pc::DosOpen(kFile, pc::DosAccess::Write, pc::DosShare::DenyNone, h), pc::DosError::None)
        << "the first file is free again";
    EXPECT_EQ(pc::DosClose(h), pc::DosError::None);
    // The one file still open is OTHER.WK1, held by its reservation.
    EXPECT_EQ(pc::DosOpenFileCount(), 1);
}

// A name that names no file is refused before anything is opened: the current data file
// keeps its reservation.
TEST_F(DataFileTest, ARetrieveOfAMissingFileKeepsTheReservationHeld) {
    WriteFile(kFile, Records().Begin().Integer(0, 0, 8).End().bytes());
    EXPECT_EQ(Retrieve(), kDataFileLoaded);
    EXPECT_EQ(Retrieve("D:\\NONE.WK1"), kDataFileFailed);
    EXPECT_EQ(g_shown, std::vector<std::string>{"File does not exist"});
    EXPECT_TRUE(ReservationHeld());
    EXPECT_FALSE(DataFileReadOnly());
    EXPECT_EQ(g_reservation.name, kFile);
    pc::DosHandle h = -1;
    EXPECT_EQ(pc::DosOpen(kFile, pc::DosAccess::Write, pc::DosShare::DenyNone, h), pc::DosError::AccessDenied)
        << "writers are still denied";
    EXPECT_EQ(pc::DosOpenFileCount(), 1);
}

// --- Link load and external references ------------------------------------------------------

void PutLink(int row, const LinkEntry& e) {
    // A link entry is kept as encoded text in the scratch column, one entry per row. The cell must
    // exist and be selected by Find before StoreText, which takes the pushed text from the value
    // stack.
    sheet::EnsureCells({sheet::kScratchColumn, static_cast<int16_t>(row), sheet::kScratchColumn,
                        static_cast<int16_t>(row)},
                       sheet::CellFlags::kText);
    ASSERT_TRUE(sheet::Find(sheet::kScratchColumn, row));
    ASSERT_EQ(sheet::PushString(EncodeLinkEntry(e)), sheet::StackStatus::kOk);
    ASSERT_EQ(sheet::StoreText(sheet::Prefix::kLiteral), sheet::StoreStatus::kOk);
}

// Positions count from 1. An empty range name means the source position is used as given, while
// the entries with a name pass 0, 0 and leave the position to be looked up in the file.
LinkEntry Link(int sc, int sr, int tc, int tr, std::string name, std::string file) {
    LinkEntry e;
    e.source_column = static_cast<int16_t>(sc);
    e.source_row = static_cast<int16_t>(sr);
    e.target_column = static_cast<int16_t>(tc);
    e.target_row = static_cast<int16_t>(tr);
    e.range_name = std::move(name);
    e.file = std::move(file);
    return e;
}

TEST_F(DataFileTest, TheLinkListFillsItsTargetsFromEachFile) {
    WriteFile("D:\\SOURCE.WK1", Records()
                                    .Begin()
                                    .Name("TOTAL", 3, 4, 3, 4)
                                    .Integer(0, 0, 11)
                                    .Label(1, 0, "'text")
                                    .Number(3, 4, 99.5)
                                    .End()
                                    .bytes());
    // -1 occurs nowhere in the source file and is not a result of a failed link either, so a
    // target that still shows it was not touched.
    for (int r = 1; r <= 7; ++r) PutNumber(1, r, -1);
    ASSERT_TRUE(sheet::Find(1, 7) && sheet::SetFlags(sheet::g_cursor.flags | sheet::CellFlags::kSkip));
    PutLink(100, Link(1, 1, 1, 1, "", "SOURCE.WK1"));         // A1 of the file
    PutLink(101, Link(2, 1, 1, 2, "", "D:\\SOURCE.WK1"));     // a label, prefix dropped
    PutLink(102, Link(0, 0, 1, 3, "TOTAL", "SOURCE.WK1"));    // by name
    PutLink(103, Link(9, 9, 1, 4, "", "SOURCE.WK1"));         // no record there
    PutLink(104, Link(0, 0, 1, 5, "NOSUCH", "SOURCE.WK1"));   // name not in the file
    PutLink(105, Link(1, 1, 1, 6, "", "MISSING.WK1"));        // no file
    PutLink(106, Link(1, 1, 1, 7, "", "SOURCE.WK1"));         // target overridden: untouched
    PutLink(107, Link(1, 1, 1, 9, "", "SOURCE.WK1"));         // no target cell: none made
    // link_list_end is the row of the last entry, so it has to cover all the rows filled above.
    sheet::g_state.link_list_end = 107;
    ProcessLinkList();
    EXPECT_EQ(ValueAt(1, 1), "11");
    EXPECT_EQ(ValueAt(1, 2), "'text");
    EXPECT_EQ(ValueAt(1, 3), "99.5");
    // A cell without a record in an existing file counts as empty and gives 0. ERR is kept for a
    // name or a file that cannot be found, as the next two rows show.
    EXPECT_EQ(ValueAt(1, 4), "0");
    EXPECT_EQ(ValueAt(1, 5), "ERR");
    EXPECT_EQ(ValueAt(1, 6), "ERR");
    EXPECT_EQ(ValueAt(1, 7), "-1");
    EXPECT_EQ(ValueAt(1, 9), "none");
    EXPECT_TRUE(g_shown.empty()) << "a Link load reports nothing";
    // The named entry looks its name up again next time; the list is as it was.
    ASSERT_TRUE(sheet::Find(sheet::kScratchColumn, 102));
    std::string text(static_cast<size_t>(sheet::TextLength()), '\0');
    sheet::ReadText(text.data(), static_cast<int>(text.size()));
    LinkEntry e;
    ASSERT_TRUE(DecodeLinkEntry(text, e));
    EXPECT_EQ(e.source_column, 0);
    EXPECT_EQ(e.range_name, "TOTAL");
    EXPECT_EQ(e.file, "SOURCE.WK1");
}

// A source position the link list cannot hold (the file's column or row past 32766) is no
// position: the entry is not served, and its target gets ERR.
TEST_F(DataFileTest, ALinkNameBeyondTheListsReachIsNotFound) {
    // Link entries hold positions from 1 in 16-bit signed fields. Column 32767 of the file would
    // become 32768, one more than fits, and row 65535 would become 65536. The 11 in A1 would show
    // up if such a position wrapped round or fell back to the first cell.
    WriteFile("D:\\SOURCE.WK1", Records()
                                    .Begin()
                                    .Name("FARCOL", 32767, 0, 32767, 0)
                                    .Name("FARROW", 0, 65535, 0, 65535)
                                    .Integer(0, 0, 11)
                                    .End()
                                    .bytes());
    PutNumber(1, 1, -1);
    PutNumber(1, 2, -1);
    PutLink(100, Link(0, 0, 1, 1, "FARCOL", "SOURCE.WK1"));
    PutLink(101, Link(0, 0, 1, 2, "FARROW", "SOURCE.WK1"));
    sheet::g_state.link_list_end = 101;
    ProcessLinkList();
    EXPECT_EQ(ValueAt(1, 1), "ERR");
    EXPECT_EQ(ValueAt(1, 2), "ERR");
    // An external reference in a text keeps to the same limit. The text itself is well formed, so
    // the evaluation reports Ok and ERR is its value.
    ASSERT_EQ(sheet::PushString("<<SOURCE.WK1>>FARCOL"), sheet::StackStatus::kOk);
    EXPECT_TRUE(calc::EvaluateTopText().Ok());
    calc::Spill();
    EXPECT_TRUE(sheet::TopIs(ValueType::kErr));
    sheet::Pop();
}

TEST_F(DataFileTest, AnExternalReferenceGivesTheCellOfTheFile) {
    WriteFile("D:\\SOURCE.WK1",
              Records().Begin().Name("TOTAL", 3, 4, 3, 4).Integer(1, 1, 42).Number(3, 4, 7.25).End().bytes());
    struct Case {
        const char* text;
        const char* value;
    };
    // The results follow the rules of the link list: a cell without a record gives 0, an unknown
    // name or a missing file gives ERR. B2 is the record at (1, 1), and TOTAL names D5, the record
    // at (3, 4).
    const Case cases[] = {
        {"+<<D:\\SOURCE.WK1>>B2", "42"},
        {"<<SOURCE.WK1>>TOTAL", "7.25"},
        {"<<SOURCE.WK1>>Z99", "0"},
        {"<<SOURCE.WK1>>NOSUCH", "ERR"},
        {"<<D:\\NONE.WK1>>A1", "ERR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(sheet::PushString(c.text), sheet::StackStatus::kOk);
        const calc::TextEvaluation r = calc::EvaluateTopText();
        // ERR as a value does not make the evaluation fail. The unfinished reference after the
        // loop leaves ERR on the stack too, so only Ok tells the two apart.
        EXPECT_TRUE(r.Ok());
        ASSERT_EQ(sheet::StackDepth(), 1);
        calc::Spill();
        const sheet::StackLevel top = sheet::Top();
        std::string got = top.type == ValueType::kErr ? "ERR" : "";
        // A 16-bit integer is held in the length field of its stack level, while wider integers
        // and doubles are in the slot, so each type has to be read from its own place.
        if (top.type == ValueType::kInt16) got = std::to_string(top.length);
        if (top.type == ValueType::kInt32) got = std::to_string(top.slot.integer);
        if (top.type == ValueType::kDouble) got = ::testing::PrintToString(top.slot.number);
        EXPECT_EQ(got, c.value);
        sheet::Pop();
    }
    EXPECT_TRUE(g_shown.empty());
    // A text of another form stays a failed compile.
    ASSERT_EQ(sheet::PushString("<<D:\\SOURCE.WK1"), sheet::StackStatus::kOk);
    EXPECT_FALSE(calc::EvaluateTopText().Ok());
    EXPECT_TRUE(sheet::TopIs(ValueType::kErr));
    sheet::Pop();
}

}  // namespace
}  // namespace files::testing::data_files
