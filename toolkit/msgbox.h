// Message boxes (modal: a wrapped text, an optional picture and one to three
// picture buttons) and the progress box (drawn straight on the screen while a
// long operation runs).
#pragma once

#include <cstdint>

#include "toolkit/window.h"

// Type word of ShowMessageBox.
constexpr uint32_t MB_DONE = 1;             // Done
constexpr uint32_t MB_DONECANCEL = 2;       // Done and Cancel
constexpr uint32_t MB_RIGHTLEFT = 3;        // Right and Left
constexpr uint32_t MB_RIGHTLEFTCANCEL = 4;  // Right, Left and Cancel
constexpr uint32_t MB_BUTTONS = 0x000F;     // any other value counts as MB_DONE
constexpr uint32_t MB_KEEPUNDER_OTHER =
    0x0010;  // left by Escape or a button other than the first: no repaint
constexpr uint32_t MB_KEEPUNDER_FIRST = 0x0020;  // left by the first button: no repaint
constexpr uint32_t MB_REPAINTALL = 0x0040;
// Escape chooses the third button (Cancel of MB_RIGHTLEFTCANCEL) instead of
// answering 0, so that a question whose second button throws work away is
// never answered by Escape.
constexpr uint32_t MB_ESCAPE_THIRD = 0x0080;
constexpr uint32_t MB_QUESTION = 0x0100;     // "VQUEST.BIN"
constexpr uint32_t MB_EXCLAMATION = 0x0200;  // "VEXCLAM.BIN"
constexpr uint32_t MB_PICTURE = 0x0F00;

// Button ids inside a message box.
constexpr int32_t MB_ID_FIRST = 13;   // Done or Right
constexpr int32_t MB_ID_SECOND = 14;  // Cancel (set 2) or Left
constexpr int32_t MB_ID_THIRD = 15;   // Cancel of set 4

// 1 for the first button, 0 for Escape or the second, -1 for the third.
// An empty text ends the program through FatalExit.
int32_t ShowMessageBox(Window* parent, uint32_t type, const char* text,
                       const char* pictureName = nullptr);

void ShowProgressBox(Window* parent, const char* text, uint32_t total);
void UpdateProgressBox(uint32_t done);
void CloseProgressBox();

// Colours the application sets at start-up.
struct MessageBoxColours {
  uint32_t dialogFrame = 0xFF;
  uint32_t dialogBack = 7;
  uint32_t text[2] = {0x7FFF, 0x7FFF};  // by depth parity
  uint32_t barDone = 7;
  uint32_t barRemaining = 0xFF;
};
MessageBoxColours& MessageBoxGlobals();

// Rectangle of the open progress box (width 0 when none), for tests.
WindowRect ProgressBoxRect();
void ResetMessageBoxState();
