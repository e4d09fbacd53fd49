// The entries of the colour table: every screen element draws with one of them, never with
// a literal attribute (except 0x07 for areas cleared outside the worksheet).
#pragma once

namespace screen {

enum ColourEntry : int {
    kColourCells = 0,                // worksheet cells and blank areas; screen clear
    kColourUnprotected = 1,          // unprotected cells
    kColourPointer = 2,              // cell pointer; a highlighted range
    kColourPointerUnprotected = 3,   // cell pointer on an unprotected cell
    kColourMenuHighlight = 4,        // highlighted menu item
    kColourPanel = 5,                // control panel lines 1-3
    kColourPromptBox = 6,            // pop-up prompt box and edit box
    kColourBorder = 7,               // row-number and column-letter borders
    kColourStatus = 8,               // status line texts and indicators
    kColourMode = 9,                 // mode word
    kColourMenuHotKey = 10,          // hot key letter of a menu item
    kColourError = 11,               // "WAIT" and error messages
    kColourMenu = 12,                // menu items and rows
    kColourMenuDescription = 13,     // menu item descriptions
    kColourOverridden = 14,          // cells whose formula value is overridden
    kColourHighlighted = 15,         // cells whose attribute has the highlight flag
    kColourDrillDown = 16,           // drill-down cells
    kColourHighRows = 17,            // rows 10000 and above in the row-number border
    kColourLoading = 18,             // loading message of the title screen
    kColourHelp = 19,                // help window, lines without a link
    kColourHelpLink = 20,            // help lines with a link
    kColourHelpSelected = 21,        // the selected help link
    kColourShadow = 22,              // drop shadows
    kColourMenuHighlightHotKey = 23, // hot key letter of the highlighted menu item
    kColourDialog = 24,              // dialog body, frame and fields
    kColourDialogHighlight = 25,     // highlighted dialog item
    kColourDialogHotKey = 26,        // hot key letter in a dialog
    kColourDialogHighlightHotKey = 27,  // hot key letter of the highlighted dialog item
    kColourDialogTitle = 28,         // dialog titles and buttons
    kColourButtonHotKey = 29,        // hot key letter of a button
    kColourMouseBar = 30,            // mouse bar buttons
};

// Areas cleared outside the worksheet.
constexpr unsigned char kPlainAttribute = 0x07;

}  // namespace screen
