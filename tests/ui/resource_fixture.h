// The resource block on its own: a file that holds one menu section at offset 0, made from
// records the test chooses (node records in file form, the pool, the index, the texts),
// loaded as start-up loads it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/app_fixture.h"
#include "files/raw_application.h"
#include "ui/menu_tree.h"
#include "ui/message_table.h"
#include "ui/resource_block.h"
#include "ui/resources.h"

namespace ui::testing {

using Bytes = std::vector<uint8_t>;
using files::testing::Put16;

struct RawIndexEntry {
    int16_t number;
    int16_t slot;
    uint16_t offset;
};

// A menu section put together by hand; the counts are the records' unless given.
struct RawSection {
    std::vector<MenuNode> nodes;  // N records; the zero record is added
    Bytes pool;
    std::vector<RawIndexEntry> index;
    std::vector<std::string> resident;  // R texts
    Bytes strings;                      // the string pool
    int pooled = -1;                    // P; -1: index entries less resident texts

    Bytes Assemble() const {
        Bytes out;
        const int r = static_cast<int>(resident.size());
        Put16(out, static_cast<uint32_t>(nodes.size()));
        Put16(out, static_cast<uint32_t>(pool.size()));
        Put16(out, static_cast<uint32_t>(r));
        Put16(out,
              static_cast<uint32_t>(pooled >= 0 ? pooled : static_cast<int>(index.size()) - r));
        Bytes plain(sizeof(MenuNode) * (nodes.size() + 1), 0);
        if (!nodes.empty())
            std::memcpy(plain.data(), nodes.data(), sizeof(MenuNode) * nodes.size());
        plain.insert(plain.end(), pool.begin(), pool.end());
        const Bytes stream = files::testing::Compressed(plain);
        out.insert(out.end(), stream.begin(), stream.end());
        for (const RawIndexEntry& e : index) {
            Put16(out, static_cast<uint16_t>(e.number));
            Put16(out, static_cast<uint16_t>(e.slot));
            Put16(out, e.offset);
        }
        for (const std::string& t : resident) {
            const size_t at = out.size();
            out.resize(at + kMessageSlotBytes, 0);
            std::memcpy(out.data() + at, t.data(), std::min<size_t>(t.size(), kMessageSlotBytes));
        }
        out.insert(out.end(), strings.begin(), strings.end());
        return out;
    }

    // Two items under the root and one pooled message: a section that loads.
    static RawSection Small() {
        RawSection s;
        s.pool = {'/', 0, '&', 'A', 0, '&', 'B', 0, 'd', 'e', 's', 'c', 0};
        MenuNode root{}, a{}, b{};
        root.type = kNamedMenuRoot;
        root.ring = kRingFirst;
        root.first_child = 1;
        a.type = kCommandItem;
        a.ring = kRingFirst;
        a.text = 2;
        a.description = 8;
        a.next = 2;
        a.previous = 2;
        b.type = kSubmenu;
        b.ring = kRingLast;
        b.text = 5;
        b.description = 1;  // an empty text: none
        b.next = 1;
        b.previous = 1;
        s.nodes = {root, a, b};
        s.index = {{7, kNotInMemory, 0}};
        s.strings = {'s', 'e', 'v', 'e', 'n', 0};
        s.strings.resize(200, 0);
        return s;
    }
};

class ResourceTest : public files::testing::AppFileTest {
  protected:
    // Writes the section as MENU.BIN and loads it (the file stays open for message reads).
    files::LoadStatus LoadSection(const Bytes& section) {
        ReleaseResources();
        if (menu_file_ >= 0) (void)pc::DosClose(menu_file_);
        EXPECT_TRUE(support::WriteDosFile("MENU.BIN", section));
        EXPECT_EQ(pc::DosOpen("MENU.BIN", pc::DosAccess::Read, pc::DosShare::DenyNone, menu_file_),
                  pc::DosError::None);
        files::ApplicationSource source{menu_file_, 0, menu_file_, 0, {}};
        g_message_file = MessageFile{false, menu_file_, ""};
        return LoadResources(source);
    }
    void TearDown() override {
        ReleaseResources();
        if (menu_file_ >= 0) (void)pc::DosClose(menu_file_);
        menu_file_ = -1;
        g_message_file = MessageFile{};
        AppFileTest::TearDown();
    }

    pc::DosHandle menu_file_ = -1;
};

}  // namespace ui::testing
