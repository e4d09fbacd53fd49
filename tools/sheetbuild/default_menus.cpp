// The menus an application gets for each standard named menu its source leaves out: a main
// menu with every command of the runtime's own, and the small menus that commands open by
// name. Written in the source format and read like any source.
#include "sheetbuild/default_menus.h"

namespace sheetbuild {

// Returns a string literal, which lives as long as the program, so the caller must not free it.
// The keys under [menus] have to stay the same six names as kStandardMenus, since a default can be
// found only under the name it is looked up by. A command is given either by name or by number,
// and a description may be left out, as in "RSL" and "BB"; whatever reads this text has to accept
// these forms. In "FER", "VQ" and the main menu's Quit, the choice that backs out comes first.
const char* DefaultMenusSource() {
    return R"TOML(
[menus]
"/" = [
  { text = "&Worksheet", description = "Global settings, columns and titles", items = [
    { text = "&Global", description = "Protection, recalculation and zero display", items = [
      { text = "&Protection", description = "Turn worksheet protection on or off", items = [
        { text = "&Enable", description = "Only unprotected cells take entries", command = "protection-on" },
        { text = "&Disable", description = "Every cell takes entries", command = "protection-off" },
      ] },
      { text = "&Recalculation", description = "When formulas are recalculated", items = [
        { text = "&Automatic", description = "After every entry", command = "recalc-automatic" },
        { text = "&Manual", description = "Only when asked for", command = "recalc-manual" },
      ] },
      { text = "&Zero", description = "How zero values show", items = [
        { text = "&No", description = "Show zeros as 0", command = "zero-shown" },
        { text = "&Yes", description = "Show zeros as blanks", command = "zero-blank" },
        { text = "&Label", description = "Show zeros as a label", command = "zero-label" },
      ] },
    ] },
    { text = "&Column", description = "Hide or display columns", items = [
      { text = "&Hide", description = "Hide columns", command = "hide-columns" },
      { text = "&Display", description = "Display hidden columns", command = "display-columns" },
    ] },
    { text = "&Titles", description = "Keep rows or columns on the screen", items = [
      { text = "&Both", description = "Rows above and columns left of the pointer", command = "titles-both" },
      { text = "&Horizontal", description = "Rows above the pointer", command = "titles-horizontal" },
      { text = "&Vertical", description = "Columns left of the pointer", command = "titles-vertical" },
      { text = "&Clear", description = "No titles", command = "titles-clear" },
    ] },
  ] },
  { text = "&Range", description = "Erase, protect and unprotect ranges", items = [
    { text = "&Erase", description = "Erase the values of a range", command = "range-erase" },
    { text = "&Protect", description = "Protect a range", command = "range-protect" },
    { text = "&Unprotect", description = "Open a range for entries", command = "range-unprotect" },
  ] },
  { text = "&File", description = "Get, save, combine, extract and erase data files", items = [
    { text = "&Get", description = "Load a data file", command = "get" },
    { text = "&Save", description = "Save the data", command = "save" },
    { text = "&Combine", description = "Combine a data file into the sheet", items = [
      { text = "&Copy", description = "Copy its values in", command = "combine-copy", items = [
        { text = "&Entire-File", description = "The whole file", command = "combine-file" },
        { text = "&Named-Range", description = "One named range of it", command = "combine-named-range" },
      ] },
      { text = "&Add", description = "Add its values to the sheet's", command = "combine-add", items = [
        { text = "&Entire-File", description = "The whole file", command = "combine-file" },
        { text = "&Named-Range", description = "One named range of it", command = "combine-named-range" },
      ] },
      { text = "&Subtract", description = "Subtract its values from the sheet's", command = "combine-subtract", items = [
        { text = "&Entire-File", description = "The whole file", command = "combine-file" },
        { text = "&Named-Range", description = "One named range of it", command = "combine-named-range" },
      ] },
    ] },
    { text = "&Xtract", description = "Save a range as a data file", items = [
      { text = "&Values", description = "The range's values", command = "extract" },
    ] },
    { text = "&Erase", description = "Erase a file", items = [
      { text = "&Worksheet", description = "A data file", command = "erase-worksheet-file" },
      { text = "&Print", description = "A print file", command = "erase-print-file" },
      { text = "&Graph", description = "A picture file", command = "erase-graph-file" },
      { text = "&Other", description = "Any file", command = "erase-any-file" },
    ] },
    { text = "&Directory", description = "Change the default directory", command = "directory" },
    { text = "&Mode", description = "What /File Save writes", items = [
      { text = "&Values", description = "The values typed in", command = "save-values" },
      { text = "&Formulas", description = "Also the values of formulas", command = "save-formula-values" },
      { text = "&All", description = "Every cell, fixed labels too", command = "save-everything" },
    ] },
    { text = "&Restart", description = "Start the application again", command = "restart" },
  ] },
  { text = "&Quit", description = "Leave the application", items = [
    { text = "&No", description = "Go back to the worksheet", command = "return" },
    { text = "&Yes", description = "Leave the application", command = "quit" },
  ] },
]
"RSL" = [
  { text = "&L", items = [
    { text = "&F", command = 5096, items = [ { text = "&Yes", command = 1051 }, { text = "&No", command = 1052 } ] },
    { text = "&R", command = 5097, items = [ { text = "&Yes", command = 1053 }, { text = "&No", command = 1054 } ] },
  ] },
]
"FER" = [
  { text = "&Cancel", description = "Do not write the file", command = "cancel" },
  { text = "&Replace", description = "Write over the file", command = "replace" },
  { text = "&Backup", description = "Keep the old file as a backup and write", command = "backup" },
]
"VQ" = [
  { text = "&Return", description = "Go back: the changes are not saved", command = "return" },
  { text = "&Quit", description = "Leave without saving the changes", command = "confirm-quit" },
]
"RO" = [
  { text = "&Load", description = "Load the file without a reservation", command = 1044 },
  { text = "&Stop", description = "Do not load the file", command = 1045 },
]
"BB" = [
  { text = "&Begin", command = 1128 },
  { text = "&Quit", command = "return" },
]
)TOML";
}

}  // namespace sheetbuild
