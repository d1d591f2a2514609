// Scroll bars.
#include "toolkit/scroll.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/gfx.h"
#include "platform/scancodes.h"
#include "system/event.h"
#include "toolkit/resource.h"
#include "toolkit/tk_sys.h"

namespace {

ScrollPictures g_scroll;
// Which arrow pair is in g_scroll. The combined file sets both flags at once, the fallback files
// one direction at a time.
bool g_haveVertical = false, g_haveHorizontal = false;

constexpr size_t kFrame = 256;         // pixels of one 16 x 16 frame
constexpr size_t kBlock = 4 * kFrame;  // four looks

// One picture of the fallback set: its single frame serves the normal, the
// focused and the pressed look; the greyed look is it at half brightness.
void LoadSingle(const char* name, uint16_t* block) {
  if (!LoadPixelBlock(name, block, kFrame * 2, 0))
    FatalExit("%s", ToolkitMessage(32002, name).c_str());
  // Looks 1 and 2 are plain copies of look 0; sizes are in bytes, two for each pixel.
  for (int i = 1; i < 3; ++i) std::memcpy(block + i * kFrame, block, kFrame * 2);
  HalvePixels(block, block + 3 * kFrame, kFrame);
}

void LoadPictures(bool horizontal) {
  ScrollPictures& p = g_scroll;
  // The combined file is tried only once. It holds five blocks of 2048 bytes in the order of the
  // array, so the thumb starts at byte 8192. One failed block gives up the whole set for the
  // single-frame files.
  if (!p.loaded) {
    p.loaded = true;
    uint16_t* blocks[] = {p.up, p.right, p.down, p.left, p.thumb};
    bool ok = true;
    for (int i = 0; i < 5 && ok; ++i)
      ok = LoadPixelBlock("bin\\scroll.img", blocks[i], kBlock * 2,
                          static_cast<size_t>(i) * kBlock * 2);
    if (ok) {
      g_haveVertical = g_haveHorizontal = true;
      return;
    }
    p.single = true;
    LoadSingle("YnYng16.bin", p.thumb);
  }
  // In the fallback, arrows are loaded when the first bar of their direction is made, so a program
  // with only vertical bars never stops for a missing horizontal file.
  if (!horizontal && !g_haveVertical) {
    LoadSingle("UpArw16.bin", p.up);
    LoadSingle("DnArw16.bin", p.down);
    g_haveVertical = true;
  }
  if (horizontal && !g_haveHorizontal) {
    LoadSingle("RtArw16.bin", p.right);
    LoadSingle("LtArw16.bin", p.left);
    g_haveHorizontal = true;
  }
}

// Halves each 5-bit channel of a 15-bit colour. The mask drops the bit that the shift moves into
// the neighbouring channel: 0x7FFF becomes 0x3DEF.
uint32_t Half(uint32_t c) { return (c >> 1) & 0x3DEF; }

}  // namespace

ScrollPictures& ScrollGlobals() { return g_scroll; }
void ResetScrollState() {
  g_scroll = ScrollPictures();
  g_haveVertical = g_haveHorizontal = false;
}

ScrollBar::ScrollBar(Window* parent, int32_t id, int32_t x, int32_t y, int32_t width,
                     int32_t height, uint32_t style, uint32_t frameColour, uint32_t backColour,
                     int32_t count_, int32_t page_)
    : Window(parent, id, x, y, width, height, style, frameColour, backColour),
      count(std::max(count_, 1)),
      page(page_) {
  bool h = Horizontal();
  if (h) {
    // Two arrows and the thumb take 48 pixels; the minimum of 64 along the bar leaves the thumb at
    // least 16 to travel, so Length() - 48 stays positive.
    this->width = std::max(this->width, 64);
    this->height = std::max(this->height, 16);
  } else {
    this->width = std::max(this->width, 16);
    this->height = std::max(this->height, 64);
  }
  LoadPictures(h);
  int32_t lastX = h ? this->x + this->width - cell : this->x;
  int32_t lastY = h ? this->y : this->y + this->height - cell;
  lowArrow = new (std::nothrow) BitmaskControl(this, SCROLL_LOW_ARROW, this->x, this->y, cell, cell,
                                               0, h ? g_scroll.left : g_scroll.up, 4);
  highArrow = new (std::nothrow) BitmaskControl(this, SCROLL_HIGH_ARROW, lastX, lastY, cell, cell,
                                                0, h ? g_scroll.right : g_scroll.down, 4);
  if (!lowArrow || !highArrow) FatalExit("%s", ToolkitString(32001));
  // The bar initialises the arrows itself, as it also shows, moves and destroys them.
  SendMessage(lowArrow, MSG_INIT, 0, 0);
  SendMessage(highArrow, MSG_INIT, 0, 0);
}

ScrollBar::~ScrollBar() {
  if (dragging_) PopCapture(this);
  delete lowArrow;
  delete highArrow;
  lowArrow = highArrow = nullptr;
}

const char* ScrollBar::ClassName() const { return "SCROLL"; }

void ScrollBar::Show(int redraw) {
  if (lowArrow) lowArrow->Show(redraw);
  if (highArrow) highArrow->Show(redraw);
  Window::Show(redraw);
}

void ScrollBar::Hide() {
  if (lowArrow) lowArrow->Hide();
  if (highArrow) highArrow->Hide();
  Window::Hide();
}

void ScrollBar::Destroy(int flags) {
  // The arrows and the capture are released before Window::Destroy, which may delete this object.
  // With the pointers null and dragging_ false, the destructor finds nothing left to release.
  if (lowArrow) lowArrow->Destroy(2);
  if (highArrow) highArrow->Destroy(2);
  lowArrow = highArrow = nullptr;
  if (dragging_) {
    PopCapture(this);
    dragging_ = false;
  }
  Window::Destroy(flags);
}

void ScrollBar::Draw() { DrawToolkitBevel(Rect(), (style & WS_FOCUSMARK) != 0, 1); }

void ScrollBar::UpdateThumb() {
  // The offset runs from cell to Length() - 32 as position goes from 0 to count - 1. A bar of
  // length 148 with count 11 at position 5 gives 16 + 5 * 100 / 10 = 66. A single position has no
  // travel, and testing for it avoids a division by zero.
  thumbOffset = count < 2
                    ? cell
                    : cell + static_cast<int32_t>(static_cast<int64_t>(std::max(position, 0)) *
                                                  (Length() - 48) / (count - 1));
}

void ScrollBar::PaintTrack() {
  if (!IsVisible(this)) return;
  bool greyed = (style & WS_GREYED) != 0;
  uint32_t bg = greyed ? Half(backColour) : backColour;
  // Greyed wins over pressed, and pressed over focused.
  int frame = greyed ? 3 : dragging_ ? 2 : (style & WS_FOCUSMARK) ? 1 : 0;
  const uint16_t* thumb = g_scroll.thumb + frame * kFrame;
  PointerHidden hidden;
  if (Horizontal()) {
    // The whole track between the arrows is refilled first, which also wipes the thumb from its
    // former place.
    FillRect(x + cell, y, width - 2 * cell, height, static_cast<uint16_t>(bg));
    CopyToTarget(thumb, x + thumbOffset, y, cell, cell);
  } else {
    FillRect(x, y + cell, width, height - 2 * cell, static_cast<uint16_t>(bg));
    CopyToTarget(thumb, x, y + thumbOffset, cell, cell);
  }
}

void ScrollBar::MoveBy(int32_t delta) {
  // Callers may overshoot: with count 10 and position 8, a page of 5 lands on 9. When the clamped
  // position is unchanged, nothing is painted and the parent hears nothing.
  int32_t now = std::clamp<int64_t>(static_cast<int64_t>(position) + delta, 0, count - 1);
  if (now == position) return;
  int32_t previous = position;
  position = now;
  UpdateThumb();
  PaintTrack();
  if (previous != -1 && parent) SendMessage(parent, MSG_CHANGED, id, position);
}

MsgArg ScrollBar::Key(MsgArg a, MsgArg b) {
  // Enter reports the position to the parent as a click without moving the thumb. Any other
  // character is refused, since the keys below come with b equal to 0.
  if (b == 13) {
    if (parent) SendMessage(parent, MSG_CLICKED, id, position);
    return 1;
  }
  if (b != 0) return 0;
  int32_t step = (a & MOD_CTRL) ? page : 1;
  bool h = Horizontal();
  switch (a & KEY_SCAN_MASK) {
    case SCAN_HOME:
      MoveBy(-position);
      return 1;
    case SCAN_END:
      // One past the end on purpose; MoveBy clamps it to count - 1.
      MoveBy(count - position);
      return 1;
    case SCAN_PAGEUP:
      MoveBy(-page);
      return 1;
    case SCAN_PAGEDOWN:
      MoveBy(page);
      return 1;
    case SCAN_UP:
      // Arrow keys across the bar's direction are not taken, so the sender can use them otherwise.
      if (h) return 0;
      MoveBy(-step);
      return 1;
    case SCAN_DOWN:
      if (h) return 0;
      MoveBy(step);
      return 1;
    case SCAN_LEFT:
      if (!h) return 0;
      MoveBy(-1);
      return 1;
    case SCAN_RIGHT:
      if (!h) return 0;
      MoveBy(1);
      return 1;
    default:
      return 0;
  }
}

MsgArg ScrollBar::Mouse(uint32_t message, MsgArg a, MsgArg b) {
  bool h = Horizontal();
  int32_t coord = static_cast<int32_t>(h ? a : b);
  int32_t start = h ? x : y;
  int32_t length = Length();
  // Outside a drag the end cells belong to the arrow controls, whose MSG_CHANGED or MSG_CLICKED
  // comes back to Handle as a step of one. During a drag the bar keeps the event even over an
  // arrow, so the thumb goes on following.
  if (!dragging_ && message != MSG_LBUTTONUP) {
    if (coord >= start && coord < start + cell && lowArrow)
      return SendMessage(lowArrow, message, a, b);
    if (coord >= start + length - cell && coord < start + length && highArrow)
      return SendMessage(highArrow, message, a, b);
  }
  if (message == MSG_LBUTTONUP || message == MSG_LBUTTONDBLCLK) repeatTime = -1;
  if (message == MSG_LBUTTONUP) {
    if (dragging_) {
      TkPlaySound("s\\click2.wav");
      PopCapture(this);
      dragging_ = false;
      PaintTrack();
    }
    return 1;
  }
  bool press = message == MSG_LBUTTONDOWN || message == MSG_LBUTTONDBLCLK;
  if (!dragging_ && press) {
    if (coord < start + thumbOffset) {
      MoveBy(-page);
      // Set 70 ticks ahead, while the test below asks for 71 more: a held button pages again after
      // 141 ticks at the earliest, then at intervals of at least 71.
      repeatTime = static_cast<int32_t>(TkClock() + 70);
      return 1;
    }
    if (coord >= start + thumbOffset + cell) {
      MoveBy(page);
      repeatTime = static_cast<int32_t>(TkClock() + 70);
      return 1;
    }
    TkPlaySound("s\\click1.wav");
    // The capture keeps the moves coming when the pointer leaves the bar. It ends on release, on
    // loss of focus or when the bar is destroyed.
    PushCapture(this);
    dragging_ = true;
    PaintTrack();
  }
  if (dragging_ && (press || message == MSG_MOUSEMOVE)) {
    int32_t span = std::max(1, length - 48);
    // The 8 puts the pointer at the thumb's middle. With length 148 and count 11, a pointer 74
    // pixels from the start gives (74 - 16 - 8) * 11 / 100 = 5. The clamp covers pointers beyond
    // either end.
    int64_t target = static_cast<int64_t>(coord - (start + cell) - 8) * count / span;
    target = std::clamp<int64_t>(target, 0, count - 1);
    MoveBy(static_cast<int32_t>(target - position));
    return 1;
  }
  if (message == MSG_MOUSEMOVE && repeatTime != -1) {
    uint32_t now = TkClock();
    // The signed difference is negative while repeatTime lies ahead, and it holds when the clock
    // wraps. Paging stops once the thumb is under the pointer.
    if (static_cast<int32_t>(now - static_cast<uint32_t>(repeatTime)) >= 71) {
      repeatTime = static_cast<int32_t>(now);
      if (coord < start + thumbOffset)
        MoveBy(-page);
      else if (coord >= start + thumbOffset + cell)
        MoveBy(page);
    }
  }
  return 1;
}

MsgArg ScrollBar::Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) {
  switch (message) {
    case MSG_INIT:
      thumbOffset = cell;
      position = 0;
      return 1;
    case MSG_GETSTATE:
      return position;
    case MSG_SETSTATE:
      // Unlike MoveBy, this sends no MSG_CHANGED, so a parent can set the position without being
      // called back.
      position = std::clamp<int64_t>(a, 0, count - 1);
      UpdateThumb();
      PaintTrack();
      return 1;
    case MSG_SETCOUNT:
      count = std::max<int32_t>(static_cast<int32_t>(a), 1);
      page = static_cast<int32_t>(b);
      if (position < count) {
        UpdateThumb();
        PaintTrack();
      } else {
        // The position no longer fits: 9 with a new count of 5 moves by -5 to 4, and the parent is
        // told.
        MoveBy(count - 1 - position);
      }
      return 1;
    case MSG_CHANGED:
    case MSG_CLICKED:
      if (a == SCROLL_LOW_ARROW) {
        MoveBy(-1);
        return 1;
      }
      if (a == SCROLL_HIGH_ARROW) {
        MoveBy(1);
        return 1;
      }
      return 0;
    case MSG_ENABLE:
    case MSG_DISABLE:
      if (message == MSG_ENABLE)
        style &= ~(WS_DISABLED | WS_GREYED);
      else
        style |= WS_DISABLED | WS_GREYED;
      // The 1 asks the arrows not to repaint themselves; the single MSG_PAINT below draws bar and
      // arrows together.
      if (lowArrow) SendMessage(lowArrow, message, 1, 0);
      if (highArrow) SendMessage(highArrow, message, 1, 0);
      if (a == 0) SendMessage(this, MSG_PAINT, 0, 0);
      return 1;
    case MSG_MOVE: {
      // The shift is taken before Window::Handle changes x and y. Visible arrows are hidden for
      // the move and shown again without a redraw, since the bar's own repaint at the new place
      // draws them.
      int32_t dx = ToLayoutX(static_cast<int32_t>(a)) - x;
      int32_t dy = ToLayoutY(static_cast<int32_t>(b)) - y;
      for (BitmaskControl* arrow : {lowArrow, highArrow}) {
        if (!arrow) continue;
        bool visible = IsVisible(arrow);
        if (visible) arrow->Hide();
        SendMessage(arrow, MSG_MOVE, arrow->x + dx, arrow->y + dy);
        if (visible) arrow->Show(0);
      }
      return Window::Handle(window, message, a, b);
    }
    case MSG_SIZE:
      // Refused: the arrows are placed for the length the bar was constructed with.
      return 0;
    case MSG_SETFOCUS:
      style |= WS_FOCUSMARK;
      SendMessage(this, MSG_DRAW, 0, 0);
      if (lowArrow) SendMessage(lowArrow, message, 0, 0);
      if (highArrow) SendMessage(highArrow, message, 0, 0);
      PaintTrack();
      return 1;
    case MSG_CANCELPRESS:
      // With a equal to 0 a cancelled press is treated like a lost focus: drag, repeat and focus
      // mark all end.
      if (a != 0) return 0;
      [[fallthrough]];
    case MSG_KILLFOCUS:
      if (lowArrow) SendMessage(lowArrow, message, a, b);
      if (highArrow) SendMessage(highArrow, message, a, b);
      if (dragging_) {
        PopCapture(this);
        dragging_ = false;
      }
      repeatTime = -1;
      if (style & WS_FOCUSMARK) {
        style &= ~WS_FOCUSMARK;
        SendMessage(this, MSG_DRAW, 0, 0);
        PaintTrack();
      }
      return 1;
    case MSG_PAINT:
      if (!IsVisible(this)) return 0;
      for (BitmaskControl* arrow : {lowArrow, highArrow}) {
        if (!arrow) continue;
        SendMessage(arrow, MSG_DRAW, 0, 0);
        SendMessage(arrow, MSG_PAINT, 0, 0);
      }
      PaintTrack();
      return 1;
    case MSG_KEYDOWN:
      return Key(a, b);
    case MSG_MOUSEMOVE:
    case MSG_LBUTTONDOWN:
    case MSG_LBUTTONUP:
    case MSG_LBUTTONDBLCLK:
      return Mouse(message, a, b);
    default:
      return Window::Handle(window, message, a, b);
  }
}
