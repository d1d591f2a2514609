// Scroll bars: an arrow at each end (two BitmaskControls owned by the bar), a
// track and a 16 x 16 thumb standing for a position in 0 .. count - 1.
#pragma once

#include <cstdint>

#include "toolkit/button.h"
#include "toolkit/window.h"

enum : uint32_t { SBS_HORIZONTAL = 0x0001 };

constexpr int32_t SCROLL_LOW_ARROW = 11;
constexpr int32_t SCROLL_HIGH_ARROW = 12;
constexpr int32_t SCROLL_CELL = 16;

class ScrollBar : public Window {
 public:
  ScrollBar(Window* parent, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
            uint32_t style, uint32_t frameColour, uint32_t backColour, int32_t count, int32_t page);
  ~ScrollBar() override;

  void Show(int redraw) override;
  void Hide() override;
  void Destroy(int flags) override;
  MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) override;
  void Draw() override;
  const char* ClassName() const override;

  // Moves by delta (clamped), redraws and notifies the parent.
  void MoveBy(int32_t delta);
  bool Horizontal() const { return (style & SBS_HORIZONTAL) != 0; }
  int32_t Length() const { return Horizontal() ? width : height; }

  int32_t count = 1;
  int32_t page = 1;
  int32_t position = 0;
  int32_t thumbOffset = SCROLL_CELL;
  int32_t cell = SCROLL_CELL;
  int32_t repeatTime = -1;
  BitmaskControl* lowArrow = nullptr;
  BitmaskControl* highArrow = nullptr;

 private:
  void PaintTrack();
  void UpdateThumb();
  MsgArg Mouse(uint32_t message, MsgArg a, MsgArg b);
  MsgArg Key(MsgArg a, MsgArg b);
  bool dragging_ = false;
};

// The arrow and thumb pictures shared by every bar: four 16 x 16 frames
// (normal, focused, pressed, greyed) each, display layout.
struct ScrollPictures {
  bool loaded = false;
  bool single = false;  // only the one-frame fallback files were found
  uint16_t up[4 * 256] = {}, right[4 * 256] = {}, down[4 * 256] = {}, left[4 * 256] = {},
                  thumb[4 * 256] = {};
};
ScrollPictures& ScrollGlobals();
// Forgets the loaded pictures (tests).
void ResetScrollState();
