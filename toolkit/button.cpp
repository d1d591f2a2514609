#include "toolkit/button.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/hooks.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "toolkit/tk_sys.h"

namespace {

constexpr uint32_t STATE_INDEX = 0xFF;
constexpr uint32_t FIRST_REPEAT_MS = 401;
constexpr uint32_t REPEAT_REWIND_MS = 325;  // 401 - 325 = 76 ms between repeats

bool OnCaptureStack(const Window* w) {
  const ToolkitState& tk = ToolkitGlobals();
  for (const Window* c = tk.captureTop; c; c = c->captureLink) {
    if (c == w) return true;
  }
  return false;
}

void Notify(Window* w, uint32_t message, MsgArg value) {
  // Never untargeted: a null parent would send the report to the capture.
  if (w->parent) SendMessage(w->parent, message, w->id, value);
}

uint32_t HalveColour(uint32_t c) { return ((c >> 1) & 0x3DEF) | (c & 0x8000); }

// Characters DrawText counts for a caption: a '~' marks the next character
// and is not counted, unless it is itself marked ("~~" shows one '~').
int32_t VisibleLength(const char* text) {
  int32_t n = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '~' && p[1]) ++p;
    ++n;
  }
  return n;
}

int32_t HotKeyOf(const char* text) {
  if (!text) return 0;
  const char* t = std::strchr(text, '~');
  return t && t[1] ? static_cast<unsigned char>(t[1]) : 0;
}

const Font* ChooseFont(bool wantSmall, int32_t height) {
  const Font* small = GetToolkitFont();
  if (small && (wantSmall || height < ToolkitCellHeight())) return small;
  return ToolkitMainFont();
}

// Draws text wrapped into the rectangle; align 0 centre, 1 left, 2 right.
void DrawWrapped(const WindowRect& r, const char* text, uint32_t colour, uint32_t hot,
                 const Font* font, int align) {
  if (!font || !text) return;
  TextLine lines[15];
  int32_t widest = 0;
  int n = WrapText(text, lines, r.width, 15, &widest, font, 0);
  int32_t lineHeight = FontHeight(font);
  int32_t top = r.y + (r.height - n * lineHeight) / 2;
  for (int i = 0; i < n; ++i) {
    int32_t w = CaptionWidth(lines[i].start, lines[i].length, font);
    int32_t left = align == 1 ? r.x : align == 2 ? r.x + r.width - w : r.x + (r.width - w) / 2;
    DrawCaption(left, top + i * lineHeight, lines[i].start, lines[i].length, colour, hot, font);
  }
}

// A held push control repeats: MSG_CHANGED while the pointer stays on it,
// the first after FIRST_REPEAT_MS, then every FIRST_REPEAT_MS -
// REPEAT_REWIND_MS. Cycling controls never repeat.
MsgArg RepeatWhileHeld(Window* w, uint32_t& pressTime, uint32_t state, bool cycling, MsgArg a,
                       MsgArg b) {
  if (!(state & CONTROL_PRESSED) || cycling) return 0;
  uint32_t now = TkClock();
  if (now - pressTime < FIRST_REPEAT_MS) return 0;
  pressTime = now - REPEAT_REWIND_MS;
  if (SendMessage(w, MSG_HITTEST, a, b)) Notify(w, MSG_CHANGED, state & STATE_INDEX);
  return 1;
}

// Moves a cycling control on to its next state, shows it and reports it.
void AdvanceCycle(Window* w, uint32_t& state, int32_t stateCount) {
  uint32_t next = (state & STATE_INDEX) + 1;
  if (static_cast<int32_t>(next) >= std::max(stateCount, 1)) next = 0;
  state = (state & ~STATE_INDEX) | next;
  SendMessage(w, MSG_PAINT, 0, 0);
  Notify(w, MSG_CHANGED, next);
}

// What a push control is and does, for the press and capture logic that
// buttons and bitmask controls share.
struct PushControl {
  Window* w;
  uint32_t& state;
  uint32_t& pressTime;
  int32_t stateCount;
  bool cycling;
  bool cyclesOnPress;  // a button moves on at the press, a bitmask at the release
  uint32_t redraw;     // MSG_DRAW for a button's frame, MSG_PAINT for a bitmask's picture
};

// A press (Enter or Space, a click, activation): a control not pressed yet
// clicks and takes the capture; a cycling one never repeats, any other
// starts the repeat clock.
void Press(const PushControl& c) {
  if (c.state & CONTROL_PRESSED) return;
  TkPlaySound("s\\click1.wav");
  PushCapture(c.w);
  if (c.cycling && c.cyclesOnPress)
    AdvanceCycle(c.w, c.state, c.stateCount);
  else if (!c.cycling)
    c.pressTime = TkClock();
  c.state |= CONTROL_PRESSED;
  SendMessage(c.w, c.redraw, 0, 0);
}

// Losing the focus while pressed lets the capture go without a click.
void DropPress(const PushControl& c) {
  if (!(c.state & CONTROL_PRESSED)) return;
  PopCapture(c.w);
  c.state &= ~CONTROL_PRESSED;
  SendMessage(c.w, c.redraw, 0, 0);
}

// A release (the mouse button or the key up): only a pressed control that
// still holds the capture reacts; it clicks, lets the capture go and drops
// the pressed look. The click is reported when the key went up, the control
// cycles, or the pointer is still on it; a bitmask cycles then. False when
// the control held no press.
bool Release(const PushControl& c, uint32_t message, MsgArg a, MsgArg b) {
  if (!(c.state & CONTROL_PRESSED) || !OnCaptureStack(c.w)) return false;
  TkPlaySound("s\\click2.wav");
  PopCapture(c.w);
  c.state &= ~CONTROL_PRESSED;
  SendMessage(c.w, c.redraw, 0, 0);
  if (message == MSG_KEYUP || c.cycling || SendMessage(c.w, MSG_HITTEST, a, b)) {
    if (c.cycling && !c.cyclesOnPress) AdvanceCycle(c.w, c.state, c.stateCount);
    Notify(c.w, MSG_CLICKED, c.state & STATE_INDEX);
  }
  return true;
}

// The press, its repeat and its release, answered alike by buttons and
// bitmask controls (only Enter and Space press from the keyboard); none for
// any other message.
std::optional<MsgArg> HandlePushInput(const PushControl& c, uint32_t message, MsgArg a, MsgArg b) {
  switch (message) {
    case MSG_KEYDOWN:
      if (b != 13 && b != 32) return 0;
      [[fallthrough]];
    case MSG_LBUTTONDOWN:
    case MSG_LBUTTONDBLCLK:
    case MSG_ACTIVATE:
      Press(c);
      return 1;
    case MSG_LBUTTONUP:
    case MSG_KEYUP:
      return Release(c, message, a, b) ? 1 : 0;
    case MSG_MOUSEMOVE:
      return RepeatWhileHeld(c.w, c.pressTime, c.state, c.cycling, a, b);
    default:
      return std::nullopt;
  }
}

}  // namespace

// ---- Button ----------------------------------------------------------------

Button::Button(Window* parentWindow, int32_t idValue, int32_t xv, int32_t yv, int32_t w, int32_t h,
               uint32_t styleBits, uint32_t textColour, uint32_t faceColour, const void* f1,
               const void* f2) {
  ConstructWindow(this, parentWindow, idValue, xv, yv, w, h, styleBits, textColour, faceColour);
  stateCount = 2;
  state = 0;
  face1 = f1;
  face2 = f2;
}

const char* Button::ClassName() const { return "BUTTON"; }

void Button::Draw() {
  bool pressed = (state & CONTROL_PRESSED) != 0;
  WindowRect r = Rect();
  PointerHidden hidden;
  DrawToolkitBevel(r, !pressed, 1);
  if (!(style & BS_NOINNER)) {
    bool innerRaised = pressed;
    if (style & WS_FOCUSMARK) innerRaised = !innerRaised;
    DrawToolkitBevel(r, innerRaised, 2);
  }
}

MsgArg Button::PaintFace() {
  if (!shown) return 0;
  bool greyed = (style & WS_GREYED) != 0;
  uint32_t index = state & STATE_INDEX;
  if (style & BS_OWNERDRAW) {
    PointerHidden hidden;
    OwnerDrawRecord record{x, y, width, height, greyed ? 2 : 0, static_cast<int32_t>(index)};
    if (parent) SendMessage(parent, MSG_OWNERDRAW, id, reinterpret_cast<MsgArg>(&record));
    if (greyed) ShadeRect(x, y, width, height, nullptr);
    return 1;
  }
  const void* face = ((style & (BS_CYCLE | BS_CYCLESWAP)) && index != 0) ? face2 : face1;
  if (!face) {
    if (greyed) ShadeRect(x, y, width, height, nullptr);
    return 0;
  }
  PointerHidden hidden;
  if (style & BS_PICTURE) {
    const uint16_t* pixels = static_cast<const uint16_t*>(face);
    if (greyed) {
      ShadeRect(x, y, width, height, pixels);
    } else {
      CopyToTarget(pixels, x, y, width, height);
    }
  } else {
    uint32_t text = frameColour, back = backColour, hot = GetHotKeyColour();
    if ((style & BS_CYCLESWAP) && index != 0) std::swap(text, back);
    if (greyed) {
      text = HalveColour(text);
      back = HalveColour(back);
      hot = HalveColour(hot);
    }
    const Font* font = ChooseFont((style & BS_SMALLFONT) != 0, height);
    FillRect(x, y, width, height, static_cast<uint16_t>(back));
    PushNewClip(x, y, width, height);
    const char* caption = static_cast<const char*>(face);
    if (style & BS_WRAP) {
      DrawWrapped(Rect(), caption, text, hot, font, 0);
    } else if (font) {
      int32_t length = VisibleLength(caption);
      int32_t w = CaptionWidth(caption, length, font);
      DrawCaption(x + (width - w) / 2, y + (height - FontHeight(font)) / 2, caption, length, text,
                  hot, font);
    }
    PopClip();
  }
  return 1;
}

MsgArg Button::Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) {
  if (window != this) return Window::Handle(window, message, a, b);
  const PushControl push{this, state, pressTime, stateCount, Cycling(), true, MSG_DRAW};
  if (std::optional<MsgArg> r = HandlePushInput(push, message, a, b)) return *r;
  switch (message) {
    case MSG_CANCELPRESS:
      if (a != 0) return 0;
      [[fallthrough]];
    case MSG_KILLFOCUS:
      DropPress(push);
      style &= ~WS_FOCUSMARK;
      SendMessage(this, MSG_DRAW, 0, 0);
      return 1;
    case MSG_SETFOCUS:
      style |= WS_FOCUSMARK;
      SendMessage(this, MSG_DRAW, 0, 0);
      return 1;
    case MSG_INIT:
      state &= ~STATE_INDEX;
      return 1;
    case MSG_PAINT:
      return PaintFace();
    case MSG_ENABLE:
    case MSG_DISABLE:
      if (message == MSG_ENABLE) {
        style &= ~(WS_DISABLED | WS_GREYED);
      } else {
        style |= WS_DISABLED | WS_GREYED;
      }
      if (b) face1 = reinterpret_cast<const void*>(b);
      if (a == 0) SendMessage(this, MSG_PAINT, 0, 0);
      return 1;
    case MSG_GETSTATE:
      return state & STATE_INDEX;
    case MSG_SETSTATE:
      if (!Cycling()) return 0;
      state = (static_cast<uint32_t>(a) & STATE_INDEX) | (state & CONTROL_PRESSED);
      SendMessage(this, MSG_PAINT, 0, 0);
      SendMessage(this, MSG_DRAW, 0, 0);
      return 1;
    case MSG_SETCOUNT:
      stateCount = static_cast<int32_t>(a);
      return 1;
    case MSG_GETHOTKEY:
      if (face1 && !(style & (BS_PICTURE | BS_OWNERDRAW))) {
        if (int32_t k = HotKeyOf(static_cast<const char*>(face1))) return k;
      }
      return hotKey;
    default:
      return Window::Handle(this, message, a, b);
  }
}

// ---- StaticControl -----------------------------------------------------------

StaticControl::StaticControl(Window* parentWindow, int32_t idValue, int32_t xv, int32_t yv,
                             int32_t w, int32_t h, uint32_t styleBits, uint32_t textColour,
                             uint32_t back, const void* text) {
  ConstructWindow(this, parentWindow, idValue, xv, yv, w, h, styleBits, textColour, back);
  content = text;
  hotKeyColour = GetHotKeyColour();
  style |= WS_NOTABSTOP | WS_DISABLED | WS_GREYED | WS_NODRAW;
  if (style & (SS_FRAME | SS_DOUBLEFRAME)) style &= ~WS_NODRAW;
}

const char* StaticControl::ClassName() const { return "STATIC"; }

void StaticControl::Draw() {
  WindowRect r = Rect();
  DrawToolkitBevel(r, false, 1);
  if (!(style & SS_FRAME)) DrawToolkitBevel(r, false, 2);
}

MsgArg StaticControl::PaintFace() {
  if (!shown) return 0;
  PointerHidden hidden;
  if (style & SS_OWNERDRAW) {
    OwnerDrawRecord record{x, y, width, height, 0, 0};
    if (parent) SendMessage(parent, MSG_OWNERDRAW, id, reinterpret_cast<MsgArg>(&record));
  } else if (style & SS_PICTURE) {
    if (content) CopyTransparent(static_cast<const uint16_t*>(content), x, y, width, height);
  } else {
    if (backColour != STATIC_TRANSPARENT) {
      FillRect(x, y, width, height, static_cast<uint16_t>(backColour));
    }
    if (content) {
      int align = (style & SS_LEFT) ? 1 : (style & SS_RIGHT) ? 2 : 0;
      PushNewClip(x, y, width, height);
      DrawWrapped(Rect(), static_cast<const char*>(content), frameColour, hotKeyColour,
                  ChooseFont((style & SS_SMALLFONT) != 0, height), align);
      PopClip();
    }
  }
  return 1;
}

void StaticControl::Repaint() {
  bool picture = (style & (SS_PICTURE | SS_OWNERDRAW)) != 0;
  if (!picture && backColour == STATIC_TRANSPARENT && parent) {
    // The background shows through: the parent paints it, and this static
    // with it, under the static's own rectangle.
    WindowRect r = Rect();
    PushNewClipRect(r);
    SendMessage(parent, MSG_PAINT, 1, reinterpret_cast<MsgArg>(&r));
    PopClip();
  } else {
    SendMessage(this, MSG_PAINT, 0, 0);
  }
}

MsgArg StaticControl::Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) {
  if (window != this) return Window::Handle(window, message, a, b);
  switch (message) {
    case MSG_DRAW:
      if ((style & WS_NODRAW) || !IsVisible(this)) return 0;
      Draw();
      return 1;
    case MSG_PAINT:
      return PaintFace();
    case MSG_GETHOTKEY:
      if (style & (SS_PICTURE | SS_OWNERDRAW)) return 0;
      return HotKeyOf(static_cast<const char*>(content));
    case MSG_INIT:
    case MSG_ENABLE:
    case MSG_DISABLE:
      return 1;
    case MSG_SETSTATE: {
      const void* text = reinterpret_cast<const void*>(b);
      if (text != content) {
        content = text;
        Repaint();
      }
      return 1;
    }
    case MSG_SETCOUNT: {
      // The format may come from a resource file: only its number
      // conversion is honoured, and the text lands in the static's own buffer.
      FormatToolkitNumber(numberText, sizeof numberText, reinterpret_cast<const char*>(b),
                          static_cast<long>(static_cast<int32_t>(a)));
      content = numberText;
      Repaint();
      return 1;
    }
    default:
      return Window::Handle(this, message, a, b);
  }
}

// ---- BitmaskControl ------------------------------------------------------------

BitmaskControl::BitmaskControl(Window* parentWindow, int32_t idValue, int32_t xv, int32_t yv,
                               int32_t w, int32_t h, uint32_t styleBits, const uint16_t* strip,
                               int32_t count) {
  ConstructWindow(this, parentWindow, idValue, xv, yv, w, h, styleBits, 0, 0);
  state = 0;
  frames = strip;
  // Sizes from a resource may be absurd; the product must not overflow.
  frameBytes =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{width} * height * 2, INT32_MIN, INT32_MAX));
  stateCount = 2;
  frameCount = count;
}

const char* BitmaskControl::ClassName() const { return "BITMASK"; }

void BitmaskControl::Draw() {}

int32_t BitmaskControl::CurrentFrame() const {
  bool pressed = (state & CONTROL_PRESSED) != 0;
  bool focus = (style & WS_FOCUSMARK) != 0;
  bool greyed = (style & WS_GREYED) != 0;
  int32_t index = static_cast<int32_t>(state & STATE_INDEX);
  if (style & BMS_STATESET) {
    if (greyed) return 3 * stateCount;
    return 3 * index + (pressed ? 2 : focus ? 1 : 0);
  }
  if (greyed) return (style & BMS_TOGGLE) ? 5 : 3;
  int32_t frame = pressed ? 2 : focus ? 1 : 0;
  if ((style & BMS_TOGGLE) && index != 0) frame += 3;
  return frame;
}

MsgArg BitmaskControl::Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) {
  if (window != this) return Window::Handle(window, message, a, b);
  const PushControl push{this, state, pressTime, stateCount, Cycling(), false, MSG_PAINT};
  if (std::optional<MsgArg> r = HandlePushInput(push, message, a, b)) return *r;
  switch (message) {
    case MSG_KILLFOCUS:
      DropPress(push);
      style &= ~WS_FOCUSMARK;
      SendMessage(this, MSG_PAINT, 0, 0);
      return 1;
    case MSG_CANCELPRESS:
      return 0;
    case MSG_SETFOCUS:
      if (!(style & WS_FOCUSMARK)) {
        style |= WS_FOCUSMARK;
        SendMessage(this, MSG_PAINT, 0, 0);
      }
      return 1;
    case MSG_INIT:
      state &= ~STATE_INDEX;
      return 1;
    case MSG_DRAW:
      return 1;
    case MSG_PAINT: {
      if (!shown || !frames || width <= 0 || height <= 0) return 0;
      int32_t frame = CurrentFrame();
      // A strip shorter than the look asked for shows its first frame rather
      // than pixels from beyond its end.
      if (frame < 0 || (frameCount > 0 && frame >= frameCount)) frame = 0;
      const uint16_t* pixels = frames + static_cast<size_t>(frame) * width * height;
      PointerHidden hidden;
      CopyTransparent(pixels, x, y, width, height);
      return 1;
    }
    case MSG_HITTEST: {
      if (style & WS_HIDDEN) return 0;
      int32_t px = static_cast<int32_t>(a), py = static_cast<int32_t>(b);
      if (!PointInRect(Rect(), px, py)) return 0;
      if (!frames) return 1;
      uint16_t pixel = frames[static_cast<size_t>(py - y) * width + (px - x)];
      return (pixel & gPixelLayout.flagMask) ? 0 : 1;
    }
    case MSG_ENABLE:
    case MSG_DISABLE:
      if (message == MSG_ENABLE) {
        style &= ~(WS_DISABLED | WS_GREYED);
      } else {
        if ((style & (WS_DISABLED | WS_GREYED)) == (WS_DISABLED | WS_GREYED)) return 1;
        style |= WS_DISABLED | WS_GREYED;
      }
      if (b) frames = reinterpret_cast<const uint16_t*>(b);
      if (a == 0) SendMessage(this, MSG_PAINT, 0, 0);
      return 1;
    case MSG_GETSTATE:
      return state & STATE_INDEX;
    case MSG_SETSTATE:
      if (!Cycling()) return 0;
      state = (static_cast<uint32_t>(a) & STATE_INDEX) | (state & CONTROL_PRESSED);
      SendMessage(this, MSG_PAINT, 0, 0);
      return 1;
    case MSG_SETCOUNT:
      stateCount = static_cast<int32_t>(a);
      return 1;
    default:
      return Window::Handle(this, message, a, b);
  }
}
