// The display and the software mouse cursor.
//
// The display takes the window's 640 x 480 16-bit screen, finds its pixel
// layout (5:5:5 or 5:6:5) and makes it the drawing target. There is no back
// buffer: everything is drawn straight into the visible screen.
//
// The pointer is drawn by us: a small picture composited onto the screen
// with a saved copy of the pixels under it. Code that draws to the screen
// brackets its drawing with HideMouse/ShowMouse, or, cheaper for a small
// area, with ExcludeMouseRect/EndMouseExclude.
#pragma once

#include <cstdint>

struct Font;

// ---- display -----------------------------------------------------------

struct DisplayState {
  void* window = nullptr;
  bool haveSurface = false;          // the screen mode is set and the surface exists
  uint16_t* screenPixels = nullptr;  // the screen's memory, or none
  int32_t pitch = 0;                 // bytes
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  int32_t wideGreen = 0;  // 1 for 5:6:5, 0 for 5:5:5
  uint16_t halfMask = 0x3DEF;
  uint16_t flagBit = 0x8000;
  bool found320 = false;
  bool found640 = false;
  Font* mainFont = nullptr;
  int32_t charWidth = 12;
  int32_t lineHeight = 16;
};
extern DisplayState gDisplay;

// The main window, the low-resolution flag (320 x 200) and the main font's
// name ("CHAR1216"), or null to keep the current one (610FULL when none).
// Shows "DirectDrawCreate Failed", "Set CooperativeLevel Failed" or
// "EnumDisplayModes Failed" titled "Exiting" when the screen cannot be had.
bool InitDisplay(void* window, bool lowResolution, const char* fontName);
// Only 16 bits per pixel in 5:5:5 or 5:6:5 succeeds.
bool SetScreenMode(int width, int height, int bits);
// The screen's address for drawing, or none while there is no surface or
// the suspension clip (a clip of width 0) is on the clip stack.
uint16_t* RefreshScreenPointer();
// Gives the screen back; an exit handler.
void ShutdownDisplay();
// Back to the start (no display, no cursor). For tests.
void ResetDisplayState();

// ---- software cursor ---------------------------------------------------

// A saved pointer: picture, its size and hot spot, and the show level.
struct MouseState {
  int32_t width = 0;
  int32_t height = 0;
  int32_t hotX = 0;
  int32_t hotY = 0;
  const uint16_t* picture = nullptr;
  int32_t showLevel = 0;
};

// The cursor's process-wide state, readable by tests.
struct CursorState {
  bool enabled = false;
  int32_t capacity = 0;  // bytes of each buffer
  uint16_t* saveUnder = nullptr;
  uint16_t* work = nullptr;
  uint16_t* defaultPicture = nullptr;
  const uint16_t* picture = nullptr;
  int32_t width = 0, height = 0;
  int32_t hotX = 0, hotY = 0;
  int32_t defaultHotX = 0, defaultHotY = 0;
  int32_t x = 0, y = 0;  // hot spot position on the screen
  bool drawn = false;
  int32_t savedX = 0, savedY = 0, savedW = 0, savedH = 0;
  int32_t showLevel = 0;
  int32_t exclusion = 0;  // 0 none, 1 clear of it, 2 moved into it, 3 overlapped, 4 hidden for it
  int32_t exX = 0, exY = 0, exW = 0, exH = 0;
  int32_t exPosX = 0, exPosY = 0;  // position when the overlap began
};
extern CursorState gCursor;

bool InitMouseCursor(int32_t capacity);
void ShowMouse();
void HideMouse();
void MoveMouse(int32_t x, int32_t y);
void ExcludeMouseRect(int32_t x, int32_t y, int32_t width, int32_t height, bool hideNow);
// source: the width x height block just drawn into the exclusion rectangle,
// or null to read the screen.
void EndMouseExclude(const uint16_t* source);
void DefaultMouseImage();
// A picture of width x height pixels (display layout, flag bit transparent)
// with its hot spot; it must fit the cursor buffers and stay alive while used.
void SetMouseImage(const uint16_t* picture, int32_t width, int32_t height, int32_t hotX,
                   int32_t hotY);
void SaveMouseState(MouseState* state);
void RestoreMouseState(const MouseState* state);
void ResetMouse();
// Brings the show level back to a level remembered earlier (a resumption
// after the screen was lost): level - 1, then ShowMouse; the pointer is
// drawn whenever the level is 1 or more.
void RestoreMouseLevel(int32_t level);
void ShutdownMouseCursor();
