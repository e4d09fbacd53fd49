// The standalone program's application record: found by its marker, patched with the
// application's name and mode, refused where it is not certain.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sheetbuild/program_image.h"
#include "startup/application_record.h"

namespace sheetbuild {
namespace {

// Bytes around a record as the runtime carries it: "RAZUZA", NUL, the signature, the name
// field and the mode digit.
std::vector<uint8_t> Record(const std::string& name_field, char mode) {
    std::vector<uint8_t> r = {'R', 'A', 'Z', 'U', 'Z', 'A', 0, 0x67, 0xED, 0xEB, 0x1D};
    for (const char c : name_field)
        r.push_back(static_cast<uint8_t>(c));  // (insert warns in GCC 12)
    r.push_back(static_cast<uint8_t>(mode));
    return r;
}

std::vector<uint8_t> Program(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> p;
    for (const auto& part : parts) p.insert(p.end(), part.begin(), part.end());
    return p;
}

const std::vector<uint8_t> kCode = {0x55, 0x89, 0xE5, 'R', 'A', 'Z', 'U', 'Z', 'A', 0, 0xC3};

TEST(ProgramImage, PatchesTheOneRecord) {
    struct Case {
        const char* name;
        char mode;
        const char* field;  // the name field and mode digit after patching
    };
    const Case cases[] = {
        {"LOANPLAN", '0', "LOANPLAN0"},
        {"BUDGET", '0', "BUDGET++0"},
        {"X", '1', "X+++++++1"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> p = Program({kCode, Record("SHEETRUN", '1'), kCode});
        ASSERT_EQ(PatchApplicationRecord(p, c.name, c.mode), PatchStatus::kOk) << c.name;
        const std::vector<uint8_t> expected =
            Program({kCode, Record(std::string(c.field, 8), c.field[8]), kCode});
        EXPECT_EQ(p, expected) << c.name;
        const auto read = ReadApplicationRecord(p);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->name, c.name);
        EXPECT_EQ(read->mode_digit, c.mode);
    }
}

TEST(ProgramImage, RefusesWhereTheRecordIsNotCertain) {
    const std::vector<uint8_t> trailer = {0x20, 0, 0, 0, 0x67, 0xED, 0xEB, 0x1D};
    struct Case {
        const char* what;
        std::vector<uint8_t> program;
        const char* name;
        PatchStatus status;
    };
    const Case cases[] = {
        {"no record", kCode, "LOAN", PatchStatus::kNoRecord},
        {"two records", Program({Record("SHEETRUN", '1'), kCode, Record("SHEETRUN", '1')}), "LOAN",
         PatchStatus::kManyRecords},
        {"record cut by the end",
         Program({kCode, {'R', 'A', 'Z', 'U', 'Z', 'A', 0, 0x67, 0xED, 0xEB, 0x1D, 'S'}}), "LOAN",
         PatchStatus::kNoRecord},
        {"a block appended", Program({Record("SHEETRUN", '1'), kCode, trailer}), "LOAN",
         PatchStatus::kCarriesBlock},
        {"name too long", Program({Record("SHEETRUN", '1')}), "LOANPLANS", PatchStatus::kBadName},
        {"empty name", Program({Record("SHEETRUN", '1')}), "", PatchStatus::kBadName},
        {"name with +", Program({Record("SHEETRUN", '1')}), "A+B", PatchStatus::kBadName},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> p = c.program;
        EXPECT_EQ(PatchApplicationRecord(p, c.name, '0'), c.status) << c.what;
        EXPECT_EQ(p, c.program) << c.what << ": changed although refused";
    }
    EXPECT_FALSE(ReadApplicationRecord(Program({Record("A+++++++", '1'), Record("B+++++++", '1')}))
                     .has_value());
}

// The marker is the runtime's own: the record in this program's static data begins with it.
TEST(ProgramImage, MarkerIsTheRuntimesRecord) {
    std::vector<uint8_t> p(sizeof(startup::ApplicationRecord));
    std::memcpy(p.data(), &startup::g_application_record, p.size());
    p.insert(p.begin(), kCode.begin(), kCode.end());
    ASSERT_EQ(PatchApplicationRecord(p, "PLANNER", '0'), PatchStatus::kOk);
    EXPECT_EQ(ReadApplicationRecord(p)->name, "PLANNER");
}

}  // namespace
}  // namespace sheetbuild
