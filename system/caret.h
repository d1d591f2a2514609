// The one text caret of the program.
//
// The focused edit field places and sizes it; the event loop blinks it on
// every poll. It blinks only while its suspend count is exactly 1, so every
// SuspendCaret must be paired with a ResumeCaret. It is drawn straight onto
// the screen and the pixels under it are saved, so erasing it puts them back.
#pragma once

#include <cstdint>
#include <vector>

using CaretCallback = void (*)(int visible);

struct TextCaret {
  int32_t x = 0, y = 0;
  int32_t width = 16, height = 16;
  uint16_t colour = 0xFF;  // stored layout
  uint32_t period = 200;   // ms
  int32_t suspendCount = 0;
  bool visible = false;  // drawn on the screen now
  uint32_t lastToggle = 0;
  std::vector<uint16_t> under;  // the screen pixels under the caret while drawn
  int32_t underW = 0, underH = 0, underX = 0, underY = 0;  // where they belong
  CaretCallback callback = nullptr;                        // when set, the caret is not filled
};
extern TextCaret gCaret;

struct CaretState {
  int32_t x = 0, y = 0;
  uint32_t lastToggle = 0;
  uint32_t period = 200;
  int32_t suspendCount = 0;
  int32_t width = 16, height = 16;
  uint16_t colour = 0xFF;
  CaretCallback callback = nullptr;
};

void SuspendCaret();
void ResumeCaret();
void SetCaretSize(int32_t height, int32_t width);
void SetCaretPos(int32_t x, int32_t y);
void SetCaretColour(uint16_t colour);
void SetCaretCallback(CaretCallback callback);
// x = column x cell width, y = (row + 1) x cell height - caret height.
void SetCaretCell(int32_t column, int32_t row);
// Full cell height when overwriting, a quarter of it otherwise; same baseline.
void SetCaretShape(bool overwrite);
void SaveCaret(CaretState* state);
void RestoreCaret(const CaretState* state);
// An 8 x 2 bar of colour 15, period 200 ms, suspended, not shown.
void ResetCaret();
void BlinkCaret();
// Back to the start-up values (16 x 16, colour 0xFF, suspended). For tests.
void ResetCaretState();
