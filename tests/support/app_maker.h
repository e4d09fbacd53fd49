// Application files for the in-process tests, made with the program's own writer from a
// fresh worksheet: a few cells, a title, settings changes, menus and messages. (The
// end-to-end scripts build theirs from sources with sheetbuild.)
//
//   support::TestApplication app;
//   app.labels.push_back({1, 1, "Budget"});
//   app.formulas.push_back({2, 3, "B1+B2"});
//   files::ApplicationImage image = support::MakeTestApplication(app);
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/app_writer.h"
#include "ui/resource_block.h"

namespace support {

struct TestCell {
    int column;
    int row;
    std::string text;  // a label's text, a number or a formula as typed
};

struct TestApplication {
    std::vector<TestCell> labels;    // fixed labels (compact, left-aligned)
    std::vector<TestCell> numbers;   // number cells
    std::vector<TestCell> formulas;  // formula cells, compiled in this order
    std::array<std::string, files::kTitleLines> title;
    std::vector<files::AddInRecord> functions;
    // The menus; empty: a main menu with one item, &Quit (1138).
    std::vector<ui::MenuTreeMenu> menus;
    // The messages; empty: the standard list. `extra_messages` are added to them, each in
    // place of a message of the same number.
    std::vector<ui::MessageRecord> messages;
    std::vector<ui::MessageRecord> extra_messages;
    // Called after the fresh worksheet is set up, before writing: settings, state.
    std::function<void()> prepare;
    files::WriteOptions options;
};

// The files of the application. Resets the machine (call it while no program runs) and
// leaves the fresh worksheet behind; a failure to build is a test failure (empty image).
files::ApplicationImage MakeTestApplication(const TestApplication& app);

// The default main menu: "/" with &Quit.
std::vector<ui::MenuTreeMenu> DefaultMenus();

// Writes the image to the emulated disk (`name`, and in the separate form the separate file
// under the name the block records) and opens it as start-up does: the block found through
// the trailer, the separate file's first three offsets taken into the header. Both handles
// are open for reading; CloseApplication closes them.
files::ApplicationSource OpenApplication(const files::ApplicationImage& image,
                                         const std::string& name);
void CloseApplication(const files::ApplicationSource& source);

// A DOS file holding `bytes` (created anew).
bool WriteDosFile(const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace support
