// The text caret.
#include "system/caret.h"

#include <new>

#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/platform.h"
#include "system/display.h"

TextCaret gCaret;

namespace {

// Puts back the pixels under a shown caret.
void Erase() {
  if (!gCaret.visible) return;
  gCaret.visible = false;
  if (IsRedirected()) return;  // not on the screen now; the pixels are stale anyway
  ExcludeMouseRect(gCaret.underX, gCaret.underY, gCaret.underW, gCaret.underH, false);
  CopyToTarget(gCaret.under.data(), gCaret.underX, gCaret.underY, gCaret.underW, gCaret.underH);
  EndMouseExclude(gCaret.under.data());
}

bool Reserve(size_t pixels) {
  if (gCaret.under.size() >= pixels) return true;
  try {
    gCaret.under.resize(pixels);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

void SuspendCaret() {
  Erase();
  --gCaret.suspendCount;
}

void ResumeCaret() {
  ++gCaret.suspendCount;
  BlinkCaret();
}

void SetCaretSize(int32_t height, int32_t width) {
  gCaret.height = height < 0 ? 0 : height;
  gCaret.width = width < 0 ? 0 : width;
  // The buffer only grows; a caret that cannot have one does not blink.
  Reserve(static_cast<size_t>(gCaret.width) * gCaret.height);
}

void SetCaretPos(int32_t x, int32_t y) {
  gCaret.x = x;
  gCaret.y = y;
}

void SetCaretColour(uint16_t colour) { gCaret.colour = colour; }
void SetCaretCallback(CaretCallback callback) { gCaret.callback = callback; }

void SetCaretCell(int32_t column, int32_t row) {
  gCaret.x = column * gFont.cellWidth;
  gCaret.y = (row + 1) * gFont.cellHeight - gCaret.height;
}

void SetCaretShape(bool overwrite) {
  int32_t bottom = gCaret.y + gCaret.height;
  SetCaretSize(overwrite ? gFont.cellHeight : gFont.cellHeight / 4, gFont.cellWidth);
  gCaret.y = bottom - gCaret.height;
}

void SaveCaret(CaretState* state) {
  state->x = gCaret.x;
  state->y = gCaret.y;
  state->lastToggle = gCaret.lastToggle;
  state->period = gCaret.period;
  state->suspendCount = gCaret.suspendCount;
  state->width = gCaret.width;
  state->height = gCaret.height;
  state->colour = gCaret.colour;
  state->callback = gCaret.callback;
}

void RestoreCaret(const CaretState* state) {
  Erase();
  gCaret.x = state->x;
  gCaret.y = state->y;
  gCaret.lastToggle = state->lastToggle;
  gCaret.period = state->period;
  gCaret.suspendCount = state->suspendCount;
  gCaret.width = state->width;
  gCaret.height = state->height;
  gCaret.colour = state->colour;
  gCaret.callback = state->callback;
}

void ResetCaret() {
  // A caret left on the screen here would be saved as background by the
  // next blink and come back forever.
  Erase();
  gCaret.height = 2;
  gCaret.width = 8;
  gCaret.period = 200;
  gCaret.suspendCount = 0;
  gCaret.colour = 15;
  gCaret.callback = nullptr;
}

void BlinkCaret() {
  if (gCaret.suspendCount != 1) return;
  uint32_t now = PlatTicks();
  if (now - gCaret.lastToggle < gCaret.period) return;
  if (IsRedirected()) return;  // only ever drawn on the screen
  size_t area = static_cast<size_t>(gCaret.width) * gCaret.height;
  if (!gCaret.visible && !Reserve(area)) return;
  if (gCaret.visible) {
    Erase();
  } else {
    gCaret.visible = true;
    gCaret.underX = gCaret.x;
    gCaret.underY = gCaret.y;
    gCaret.underW = gCaret.width;
    gCaret.underH = gCaret.height;
    // The pointer goes away while the pixels are read: over it the screen
    // shows the pointer, not what lies under it.
    ExcludeMouseRect(gCaret.x, gCaret.y, gCaret.width, gCaret.height, true);
    CopyFromTarget(gCaret.x, gCaret.y, gCaret.under.data(), gCaret.width, gCaret.height);
    if (!gCaret.callback) FillRect(gCaret.x, gCaret.y, gCaret.width, gCaret.height, gCaret.colour);
    EndMouseExclude(nullptr);
  }
  gCaret.lastToggle = now;
  if (gCaret.callback) gCaret.callback(gCaret.visible ? 1 : 0);
}

void ResetCaretState() { gCaret = TextCaret{}; }
