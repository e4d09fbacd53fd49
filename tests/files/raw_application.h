// An application file put together section by section from plain bytes, independently of
// the program's writer: each compressed section is the encoder's stream of bytes the test
// chose. Tests read the loader against it and spoil one section at a time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "files/app_file.h"
#include "files/app_writer.h"
#include "files/compressed_stream.h"
#include "sheet/cell_store.h"
#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"
#include "support/app_maker.h"
#include "ui/messages.h"
#include "ui/resource_block.h"

namespace files::testing {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline void PutText(Bytes& out, const std::string& text) {
    Put16(out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

inline Bytes Compressed(const Bytes& plain) {
    Bytes out;
    StreamWriter w;
    StartEncoding(w, out);
    EXPECT_EQ(WriteStream(w, plain.data(), static_cast<uint32_t>(plain.size())), StreamStatus::kOk);
    EXPECT_EQ(FinishEncoding(w, StreamEnd::kPadded), StreamStatus::kOk);
    return out;
}

// A cell record as the directory and text streams describe it.
struct RawCell {
    int column;
    int row;
    uint16_t flags;
    std::string label;  // fixed labels (kind 0x0600)
    int repeat = 1;     // a run: the rows it stands for
};

struct RawApplication {
    Bytes add_ins{0, 0};
    sheet::SettingsBlock settings{};
    Bytes access{0, 0};
    std::array<std::string, kTitleLines> title;
    sheet::WorksheetState state{};
    std::array<std::string, kStateStrings> strings;
    std::vector<RawCell> cells;  // in store order
    Bytes code{0xFF, 0xFF, 0xFF, 0xFF};
    ui::MenuSectionContents menu;
    Bytes menu_section;            // non-empty: these bytes as the menu section, in place of `menu`
    bool resources_first = false;  // settings, menu and access before the other sections
    // Spoilers: applied to the plain bytes of a section before it is compressed.
    std::function<void(Bytes&)> spoil_state, spoil_directory, spoil_texts;

    // The defaults of a fresh machine, an empty sheet, the standard messages, the default
    // main menu.
    static RawApplication Fresh() {
        RawApplication a;
        sheet::ResetSettingsBlock();
        a.settings = sheet::g_settings;
        a.settings.vga = a.settings.ega = a.settings.direct_write = a.settings.mono =
            a.settings.hercules = 0;
        sheet::ResetWorksheetState();
        a.state = sheet::g_state;
        const std::vector<ui::MenuTreeMenu> menus = support::DefaultMenus();
        EXPECT_EQ(ui::BuildMenuRecords(menus, a.menu), ui::SectionBuild::kOk);
        for (const ui::StandardMessage& m : ui::StandardMessages())
            a.menu.messages.push_back({m.number, m.text, m.resident});
        return a;
    }

    // The column directory of `cells`: column c starts at the first cell of a column >= c.
    void LayOutDirectory() {
        std::stable_sort(cells.begin(), cells.end(), [](const RawCell& a, const RawCell& b) {
            return a.column != b.column ? a.column < b.column : a.row < b.row;
        });
        size_t at = 0;
        for (int c = 0; c < sheet::kDirectoryEntries; ++c) {
            while (at < cells.size() && cells[at].column < c) ++at;
            const sheet::CellPosition p = sheet::PositionOf(static_cast<int32_t>(at));
            state.directory.pages[c] = p.page;
            state.directory.offsets[c] = p.offset;
        }
    }

    // The combined form: the block, then the trailer.
    Bytes Assemble() const {
        Bytes block(kAppFileHeaderBytes, 0);
        AppFileHeader h{};
        h.function_offset = static_cast<uint32_t>(block.size());
        block.insert(block.end(), add_ins.begin(), add_ins.end());
        if (resources_first) AppendResources(block, h);
        h.code_offset = static_cast<uint32_t>(block.size());
        Append(block, Compressed(code));
        h.title_offset = static_cast<uint32_t>(block.size());
        Bytes title_plain;
        for (const std::string& line : title) PutText(title_plain, line);
        Append(block, Compressed(title_plain));
        h.state_offset = static_cast<uint32_t>(block.size());
        Bytes state_plain(reinterpret_cast<const uint8_t*>(&state),
                          reinterpret_cast<const uint8_t*>(&state) + sizeof state);
        for (const std::string& s : strings) PutText(state_plain, s);
        if (spoil_state) spoil_state(state_plain);
        Append(block, Compressed(state_plain));
        Bytes directory, texts;
        for (size_t i = 0; i < cells.size(); ++i) {
            const RawCell& c = cells[i];
            Put16(directory, c.flags);
            Put16(directory, static_cast<uint16_t>(c.row));
            if ((c.flags & sheet::CellFlags::kKindMask) != sheet::CellFlags::kCompactLabel)
                continue;
            const sheet::CellPosition p = sheet::PositionOf(static_cast<int32_t>(i));
            Put16(texts, static_cast<uint16_t>(p.page));
            Put16(texts, static_cast<uint16_t>(p.offset));
            if (c.flags & sheet::LabelBits::kRun) Put16(texts, static_cast<uint16_t>(c.repeat));
            PutText(texts, c.label);
        }
        Put32(texts, 0xFFFFFFFF);
        if (spoil_directory) spoil_directory(directory);
        if (spoil_texts) spoil_texts(texts);
        Append(block, Compressed(directory));
        Append(block, Compressed(texts));
        if (!resources_first) AppendResources(block, h);
        std::memcpy(block.data(), &h, sizeof h);
        Put32(block, static_cast<uint32_t>(block.size()) + 1);
        Put32(block, kTrailerSignature);
        return block;
    }

    void AppendResources(Bytes& block, AppFileHeader& h) const {
        h.settings_offset = static_cast<uint32_t>(block.size());
        const auto* s = reinterpret_cast<const uint8_t*>(&settings);
        block.insert(block.end(), s, s + sizeof settings);
        h.menu_offset = static_cast<uint32_t>(block.size());
        if (!menu_section.empty())
            block.insert(block.end(), menu_section.begin(), menu_section.end());
        else
            EXPECT_EQ(ui::EncodeMenuSection(menu, block), ui::SectionBuild::kOk);
        h.menu_access_offset = static_cast<uint32_t>(block.size());
        Append(block, Compressed(access));
    }

    static void Append(Bytes& out, const Bytes& more) {
        out.insert(out.end(), more.begin(), more.end());
    }
};

}  // namespace files::testing
