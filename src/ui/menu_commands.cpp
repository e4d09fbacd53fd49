#include "ui/menu_commands.h"

namespace ui {
namespace {

using A = CommandAction;

constexpr MenuCommand kCommands[] = {
    {1000, 1000, A::kStay, nullptr},
    {1001, 1001, A::kBell, "bell"},
    {1002, 1002, A::kRun, "recalc-automatic"},
    {1003, 1003, A::kRun, "recalc-manual"},
    {1004, 1004, A::kRun, "protection-on"},
    {1005, 1005, A::kRun, "protection-off"},
    {1006, 1006, A::kRun, nullptr},  // edit the default directory, as 1038
    {1007, 1007, A::kRun, "zero-shown"},
    {1008, 1008, A::kRun, "zero-blank"},
    {1009, 1009, A::kRun, "zero-label"},
    {1010, 1010, A::kRun, "hide-columns"},
    {1011, 1011, A::kRun, "display-columns"},
    {1012, 1012, A::kBell, nullptr},  // erase the worksheet
    {1013, 1013, A::kAnswer, nullptr},
    {1014, 1014, A::kRun, "titles-both"},
    {1015, 1015, A::kRun, "titles-horizontal"},
    {1016, 1016, A::kRun, "titles-vertical"},
    {1017, 1017, A::kRun, "titles-clear"},
    {1018, 1025, A::kStay, nullptr},
    {1026, 1027, A::kBell, nullptr},  // graph picture and graph name
    {1028, 1028, A::kRun, "get"},
    {1029, 1029, A::kRun, "save"},
    {1030, 1030, A::kRun, "combine-copy"},
    {1031, 1031, A::kRun, "combine-add"},
    {1032, 1032, A::kRun, "combine-subtract"},
    {1033, 1033, A::kRun, "extract"},
    {1034, 1034, A::kRun, "erase-worksheet-file"},
    {1035, 1035, A::kRun, "erase-print-file"},
    {1036, 1036, A::kRun, "erase-graph-file"},
    {1037, 1037, A::kRun, "erase-any-file"},
    {1038, 1038, A::kRun, "directory"},
    {1039, 1039, A::kRun, "save-values"},
    {1040, 1040, A::kRun, "save-formula-values"},
    {1041, 1041, A::kRun, "save-everything"},
    {1042, 1042, A::kRun, "combine-file"},
    {1043, 1043, A::kRun, "combine-named-range"},
    {1044, 1044, A::kAnswer, "cancel"},
    {1045, 1045, A::kAnswer, "replace"},
    {1046, 1046, A::kAnswer, "backup"},
    {1047, 1047, A::kStay, nullptr},
    {1048, 1048, A::kRun, "range-erase"},
    {1049, 1049, A::kRun, "range-protect"},
    {1050, 1050, A::kRun, "range-unprotect"},
    {1051, 1054, A::kAnswer, nullptr},
    {1055, 1136, A::kNothing, nullptr},
    {1137, 1137, A::kBell, "system"},
    {1138, 1138, A::kRun, "quit"},
    {1139, 1139, A::kAnswer, "confirm-quit"},
    {1140, 1140, A::kAnswer, "return"},
    {1141, 1141, A::kBack, "back"},
    {1142, 1142, A::kBack, "back-two"},
    {2000, 2000, A::kRun, "restart"},
    {2001, 5999, A::kBell, nullptr},
};

}  // namespace

std::span<const MenuCommand> MenuCommands() { return kCommands; }

const MenuCommand* FindMenuCommand(int code) {
    for (const MenuCommand& c : kCommands)
        if (code >= c.first && code <= c.last) return &c;
    return nullptr;
}

int MenuCommandCode(std::string_view name) {
    for (const MenuCommand& c : kCommands)
        if (c.name && name == c.name) return c.first;
    return -1;
}

const char* MenuCommandName(int code) {
    const MenuCommand* c = FindMenuCommand(code);
    return c ? c->name : nullptr;
}

}  // namespace ui
