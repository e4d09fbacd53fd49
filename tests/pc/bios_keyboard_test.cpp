// The BIOS keyboard: standard and enhanced services, the buffer, shift flags, Ctrl+Break.
#include <gtest/gtest.h>

#include "pc/keyboard.h"
#include "pc/machine.h"

namespace pc_test {
namespace {

using pc::BiosKey;
using pc::KeyService;

class BiosKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { pc::ResetMachine(pc::MachineConfig{}); }
    void TearDown() override { pc::ResetMachine(pc::MachineConfig{}); }
};

// How each service delivers a key an enhanced keyboard stored.
struct ServiceCase {
    const char* key;
    BiosKey stored;
    bool standard_delivers;
    BiosKey standard;
    BiosKey enhanced;
};

const ServiceCase kServiceCases[] = {
    {"letter a", {'a', 0x1E}, true, {'a', 0x1E}, {'a', 0x1E}},
    {"F1", {0, 0x3B}, true, {0, 0x3B}, {0, 0x3B}},
    {"grey Up", {0xE0, 0x48}, true, {0, 0x48}, {0xE0, 0x48}},
    {"grey Del", {0xE0, 0x53}, true, {0, 0x53}, {0xE0, 0x53}},
    {"keypad Enter", {0x0D, 0xE0}, true, {0x0D, 0x1C}, {0x0D, 0xE0}},
    {"keypad /", {'/', 0xE0}, true, {'/', 0x35}, {'/', 0xE0}},
    {"F11", {0, 0x85}, false, {}, {0, 0x85}},
    {"F12", {0, 0x86}, false, {}, {0, 0x86}},
    {"Ctrl+Up", {0, 0x8D}, false, {}, {0, 0x8D}},
    {"Alt+[", {0xF0, 0x1A}, false, {}, {0, 0x1A}},
    {"character 0xF0", {0xF0, 0}, true, {0xF0, 0}, {0xF0, 0}},
    {"Ctrl+Left", {0, 0x73}, true, {0, 0x73}, {0, 0x73}},
    {"Ctrl+Break", {0, 0}, true, {0, 0}, {0, 0}},
};

TEST_F(BiosKeyboardTest, StandardAndEnhancedServicesDeliverKeysTheirOwnWay) {
    for (const ServiceCase& c : kServiceCases) {
        SCOPED_TRACE(c.key);
        // Each key is followed by a marker, which the standard service reaches when it
        // skips the key.
        const BiosKey marker{'#', 0x04};
        for (KeyService service : {KeyService::Standard, KeyService::Enhanced}) {
            ASSERT_TRUE(pc::BiosPushKey(c.stored));
            ASSERT_TRUE(pc::BiosPushKey(marker));
            const BiosKey got = pc::BiosReadKey(service);
            const bool standard = service == KeyService::Standard;
            const BiosKey want = standard ? (c.standard_delivers ? c.standard : marker) : c.enhanced;
            EXPECT_EQ(got.word(), want.word()) << (standard ? "standard" : "enhanced");
            while (pc::BiosKeyReady()) pc::BiosReadKey();
        }
    }
}

TEST_F(BiosKeyboardTest, TestingForAKeyLeavesItWaiting) {
    EXPECT_FALSE(pc::BiosKeyReady());
    pc::BiosPushKey({0xE0, 0x50});
    BiosKey peek{1, 1};
    ASSERT_TRUE(pc::BiosKeyReady(KeyService::Standard, &peek));
    EXPECT_EQ(peek.word(), 0x5000);
    ASSERT_TRUE(pc::BiosKeyReady(KeyService::Enhanced, &peek));
    EXPECT_EQ(peek.word(), 0x50E0);
    EXPECT_EQ(pc::BiosReadKey().word(), 0x50E0);
    EXPECT_FALSE(pc::BiosKeyReady());

    // The standard test drops what it cannot deliver: nothing is left for anyone.
    pc::BiosPushKey({0, 0x85});
    EXPECT_FALSE(pc::BiosKeyReady(KeyService::Standard));
    EXPECT_FALSE(pc::BiosKeyReady(KeyService::Enhanced));
}

TEST_F(BiosKeyboardTest, AFullBufferDropsTheKey) {
    for (int i = 0; i < pc::kBiosKeyBufferSize; ++i)
        ASSERT_TRUE(pc::BiosPushKey({static_cast<uint8_t>(i), 0})) << i;  // Alt+keypad codes
    EXPECT_FALSE(pc::BiosPushKey({'x', 0x2D}));
    EXPECT_EQ(pc::BiosDroppedKeys(), 1);
    for (int i = 0; i < pc::kBiosKeyBufferSize; ++i) EXPECT_EQ(pc::BiosReadKey().ascii, i);
    EXPECT_FALSE(pc::BiosKeyReady());
    EXPECT_TRUE(pc::BiosPushKey({'y', 0x15}));
}

TEST_F(BiosKeyboardTest, ShiftFlags) {
    EXPECT_EQ(pc::BiosShiftFlags(), 0);
    pc::BiosSetShiftFlags(pc::kShiftCapsLock | pc::kShiftLeft);
    EXPECT_EQ(pc::BiosShiftFlags(), 0x42);
    pc::BiosToggleShiftFlags(pc::kShiftScrollLock);
    pc::BiosToggleShiftFlags(pc::kShiftCapsLock);
    EXPECT_EQ(pc::BiosShiftFlags(), 0x12);
    pc::BiosSetShiftFlags(pc::kShiftCtrl | pc::kShiftAlt | pc::kShiftNumLock);
    EXPECT_EQ(pc::BiosExtendedShiftFlags(), 0x032C);
    // The Ins key toggles the Insert state as it arrives.
    pc::BiosSetShiftFlags(0);
    pc::BiosPushKey({0xE0, 0x52});
    EXPECT_EQ(pc::BiosShiftFlags(), pc::kShiftInsert);
    pc::BiosPushKey({0, 0x52});
    EXPECT_EQ(pc::BiosShiftFlags(), 0);
    pc::BiosPushKey({'0', 0x52});  // keypad 0 with NumLock is a digit, not Ins
    EXPECT_EQ(pc::BiosShiftFlags(), 0);
}

TEST_F(BiosKeyboardTest, EnhancedKeyboardFlagComesFromTheSetting) {
    EXPECT_TRUE(pc::BiosEnhancedKeyboard());
    EXPECT_EQ(pc::BiosKeyboardStatus() & pc::kEnhancedKeyboardBit, pc::kEnhancedKeyboardBit);
    pc::MachineConfig old;
    old.enhanced_keyboard = false;
    pc::ResetMachine(old);
    EXPECT_FALSE(pc::BiosEnhancedKeyboard());
}

TEST_F(BiosKeyboardTest, CtrlBreakEmptiesTheBufferRunsTheHookAndStoresNoKey) {
    int hooks = 0;
    bool buffer_empty_in_hook = false;
    pc::g_vectors.ctrl_break = [&] {
        ++hooks;
        buffer_empty_in_hook = !pc::BiosKeyReady();
    };
    pc::BiosPushKey({'a', 0x1E});
    pc::BiosPushKey({'b', 0x30});
    pc::BiosCtrlBreak();
    EXPECT_EQ(hooks, 1);
    EXPECT_TRUE(buffer_empty_in_hook);
    EXPECT_TRUE(pc::BiosBreakFlag());
    EXPECT_FALSE(pc::BiosKeyReady());
    pc::BiosClearBreakFlag();
    EXPECT_FALSE(pc::BiosBreakFlag());
}

// A front end whose input is a list of keys, one per wait.
class ListFrontEnd : public pc::FrontEnd {
public:
    explicit ListFrontEnd(std::vector<BiosKey> keys) : keys_(std::move(keys)) {}
    void Present() override { ++presents; }
    bool WaitForInput(int) override {
        ++waits;
        if (next_ >= keys_.size()) return false;
        pc::BiosPushKey(keys_[next_++]);
        return true;
    }
    void Tone(int, int) override {}
    void Shutdown() override {}
    int presents = 0;
    int waits = 0;

private:
    std::vector<BiosKey> keys_;
    size_t next_ = 0;
};

TEST_F(BiosKeyboardTest, ReadingAnEmptyBufferWaitsForTheFrontEnd) {
    // F11 first: the standard read must keep waiting past it.
    ListFrontEnd front({{0, 0x85}, {'q', 0x10}});
    pc::SetFrontEnd(&front);
    EXPECT_EQ(pc::BiosReadKey(KeyService::Standard).word(), 0x1071);
    EXPECT_EQ(front.waits, 2);
    EXPECT_EQ(front.presents, 2);  // the screen is shown before each wait
    // When no input will ever come the read ends with key 0.
    EXPECT_EQ(pc::BiosReadKey().word(), 0x0000);
    pc::SetFrontEnd(nullptr);
    EXPECT_EQ(pc::BiosReadKey().word(), 0x0000);
}

}  // namespace
}  // namespace pc_test
