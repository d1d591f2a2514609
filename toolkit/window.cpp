/*
 * Holds the window core: a registry of windows, the active window with a stack of those beneath
 * it, and a chain of mouse captures, all kept in g_tk. Messages pass through SendMessage, which
 * calls a window's handler if it has one and its virtual Handle otherwise. SetActiveWindow pushes
 * the old active window and RestoreActiveWindow brings it back; repainting uses the same stack to
 * find what covers what. InitWindowSystem has to run before other windows are made, because its
 * root heads the registry and ends the capture chain.
 */
#include "toolkit/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "graphics/font.h"
#include "resfiles/resfiles.h"
#include "resfiles/resformat.h"
#include "toolkit/tk_sys.h"

namespace {

ToolkitState g_tk;
// Filled by LoadToolkitStrings, and used by ToolkitString whenever g_tk.strings is null.
StringTable g_strings;
std::map<int32_t, std::string> g_stringOverrides;
// Every small font loaded: a replaced one stays alive (edit fields keep their
// font pointer), all are freed only when the window system is reset.
std::vector<Font*> g_loadedFonts;

void FillRectPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  if (w <= 0 || h <= 0) return;
  FillRect(x, y, w, h, static_cast<uint16_t>(colour));
}

// The bevel in pixels (DrawBevel converts layout units first).
void BevelPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t light, uint32_t shadow,
                 uint32_t corner, int32_t d) {
  // The ring lies d pixels outside the rectangle: x 10, width 20 and d 1 give columns 9 and 30. A
  // negative d moves it inside, and a ring turned inside out is not drawn.
  int32_t left = x - d, top = y - d;
  int32_t right = x + w - 1 + d, bottom = y + h - 1 + d;
  if (right < left || bottom < top) return;
  FillRectPixels(left, top, right - left + 1, 1, light);      // top
  FillRectPixels(left, top, 1, bottom - top + 1, light);      // left
  FillRectPixels(left, bottom, right - left + 1, 1, shadow);  // bottom
  FillRectPixels(right, top, 1, bottom - top + 1, shadow);    // right
  // Light and shadow lines meet at these two corners, so their pixels are set last.
  PlotPixel(left, bottom, static_cast<uint16_t>(corner));
  PlotPixel(right, top, static_cast<uint16_t>(corner));
}

void RemoveFromStacks(Window* w) {
  if (List* stack = g_tk.windowStack) {
    // ListRemove keeps the cursor valid; ListFind would move it.
    for (;;) {
      // SetActiveWindow appends without looking for duplicates, so the same window may be in the
      // stack more than once; the search is repeated until none is left.
      bool present = false;
      for (const ListNode* n = stack->ring.next; n != &stack->ring; n = n->next) {
        present |= n->data == w;
      }
      if (!present) break;
      ListRemove(stack, w);
    }
  }
  // The capture chain: unlink w wherever it sits, so no event is ever
  // delivered to a window that is gone.
  if (g_tk.captureTop == w) {
    g_tk.captureTop = w->captureLink ? w->captureLink : g_tk.root;
  } else {
    for (Window* c = g_tk.captureTop; c; c = c->captureLink) {
      if (c->captureLink == w) {
        c->captureLink = w->captureLink;
        break;
      }
    }
  }
  w->captureLink = nullptr;
  if (g_tk.active == w) g_tk.active = nullptr;
  if (g_tk.root == w) {
    g_tk.root = nullptr;
    // If w is the root, the fallback above may have made it the capture top again, so that pointer
    // is cleared too.
    if (g_tk.captureTop == w) g_tk.captureTop = nullptr;
  }
}

const char* OutOfMemoryText() { return ToolkitString(32001); }

}  // namespace

ToolkitState& ToolkitGlobals() { return g_tk; }

// ---- Window ----------------------------------------------------------------

Window::Window() = default;

Window::Window(Window* parentWindow, int32_t idValue, int32_t xv, int32_t yv, int32_t w, int32_t h,
               uint32_t styleBits, uint32_t frame, uint32_t back) {
  ConstructWindow(this, parentWindow, idValue, xv, yv, w, h, styleBits, frame, back);
}

Window::~Window() { TearDownWindow(); }

void Window::TearDownWindow() {
  // The teardown runs once: after Destroy has done it, the destructor finds registered_ false. A
  // window made by the default constructor and never constructed further has nothing to unlink.
  if (!registered_) return;
  registered_ = false;
  // Unlink from the registry.
  if (g_tk.registryHead == this) {
    g_tk.registryHead = nextWindow;
    if (g_tk.registryTail == this) g_tk.registryTail = nullptr;
  } else {
    // The registry is linked one way only, so the predecessor has to be searched for from the
    // head.
    Window* prev = g_tk.registryHead;
    while (prev && prev->nextWindow != this) prev = prev->nextWindow;
    if (prev) {
      prev->nextWindow = nextWindow;
      if (g_tk.registryTail == this) g_tk.registryTail = prev;
    }
  }
  nextWindow = nullptr;
  RemoveFromStacks(this);
  if (children) {
    ListDestroy(children);
    children = nullptr;
  }
  // The block comes from calloc in AllocExtra, hence free and not delete.
  std::free(extra);
  extra = nullptr;
}

void Window::Show(int redraw) {
  // Both marks of visibility are set before the messages go out, because SendMessage drops
  // MSG_PAINT and MSG_DRAW for a window that is not visible.
  style &= ~WS_HIDDEN;
  shown = 1;
  if (redraw) {
    SendMessage(this, MSG_PAINT, 0, 0);
    SendMessage(this, MSG_DRAW, 0, 0);
  }
}

// Only the mark changes: nothing is repainted and WS_HIDDEN stays as it is. Sending MSG_SHOW with
// 0 also repaints the parent underneath.
void Window::Hide() { shown = 0; }

void Window::Destroy(int flags) {
  TearDownWindow();
  // With flag 2 the object is gone on return, so callers drop their pointer. Without it the
  // storage remains and may be constructed again.
  if (flags & 2) delete this;
}

void Window::Draw() {
  if (width <= 0 || height <= 0) return;
  PointerHidden hidden;
  FillRectPixels(x, y, width, 1, frameColour);
  FillRectPixels(x, y, 1, height, frameColour);
  FillRectPixels(x, y + height - 1, width, 1, frameColour);
  FillRectPixels(x + width - 1, y, 1, height, frameColour);
}

const char* Window::ClassName() const { return "NORMAL"; }

// The default behaviour for messages a subclass does not take. It works on w rather than on this,
// and the two may differ.
MsgArg Window::Handle(Window* w, uint32_t message, MsgArg a, MsgArg b) {
  switch (message) {
    case MSG_RBUTTONDOWN:
      if (w->parent) SendMessage(w->parent, MSG_RIGHTCLICK, w->id, 0);
      return 0;
    case MSG_DRAW:
      if (w->style & WS_NODRAW) return 0;
      if (!IsVisible(w)) return 0;
      if (g_tk.framePainter) {
        // The painter gets corners, not a size; the right and bottom values lie one pixel past the
        // window.
        g_tk.framePainter(w->x, w->y, w->x + w->width, w->y + w->height, w->depth);
      } else {
        w->Draw();
      }
      return 1;
    case MSG_PAINT: {
      PointerHidden hidden;
      // The default paint fills with 0, not with backColour.
      FillRectPixels(w->x, w->y, w->width, w->height, 0);
      return 1;
    }
    case MSG_GETHOTKEY:
      return w->hotKey;
    case MSG_SETHOTKEY:
      w->hotKey = static_cast<int32_t>(a);
      return 1;
    case MSG_HITTEST:
      // Only WS_HIDDEN counts here, so a window that is merely not shown can still be hit.
      return !(w->style & WS_HIDDEN) &&
             PointInRect(w->Rect(), static_cast<int32_t>(a), static_cast<int32_t>(b));
    case MSG_ENABLE:
      w->style &= ~(WS_DISABLED | WS_GREYED);
      // A nonzero a changes the state silently, for callers that repaint later themselves.
      if (a == 0) SendMessage(w, MSG_PAINT, 0, 0);
      return 1;
    case MSG_DISABLE:
      w->style |= WS_DISABLED | WS_GREYED;
      if (a == 0) SendMessage(w, MSG_PAINT, 0, 0);
      return 1;
    case MSG_SHOW:
      if (a != 0) {
        // Worked out before Show sets the marks, so a window already visible is not painted again.
        int redraw = (!IsVisible(w) && b != MSG_SHOW_NO_REPAINT) ? 1 : 0;
        w->Show(redraw);
      } else {
        w->style |= WS_HIDDEN;
        if (w->shown) {
          // Cleared before the parent paints, so that the window no longer counts as visible while
          // its place is filled in.
          w->shown = 0;
          if (w->parent && b != MSG_SHOW_NO_REPAINT) {
            // Two pixels more on each side take in a bevel drawn outside the rectangle: x 10 and
            // width 20 give 8 and 24. The clip keeps the parent's repaint to that area.
            WindowRect r{w->x - 2, w->y - 2, w->width + 4, w->height + 4};
            PushNewClipRect(r);
            SendMessage(w->parent, MSG_PAINT, 1, reinterpret_cast<MsgArg>(&r));
            PopClip();
          }
        }
        // The virtual call lets a subclass hide the controls it owns, as ScrollBar does with its
        // arrows.
        w->Hide();
      }
      return 0;
    case MSG_MOVE:
    case MSG_SIZE: {
      uint8_t wasShown = w->shown;
      // Not shown while the old place is repainted; the former state returns after the new values
      // are set, and only then is the window drawn again.
      w->shown = 0;
      if (wasShown && w->parent) {
        WindowRect r{w->x - 2, w->y - 2, w->width + 4, w->height + 4};
        PushNewClipRect(r);
        if (w->handler) {
          w->handler(w->parent, MSG_PAINT, 1, reinterpret_cast<MsgArg>(&r));
        } else {
          w->Handle(w->parent, MSG_PAINT, 1, reinterpret_cast<MsgArg>(&r));
        }
        PopClip();
      }
      if (message == MSG_MOVE) {
        w->x = ToLayoutX(static_cast<int32_t>(a));
        w->y = ToLayoutY(static_cast<int32_t>(b));
      } else {
        w->width = ToLayoutX(static_cast<int32_t>(a));
        w->height = ToLayoutY(static_cast<int32_t>(b));
      }
      w->shown = wasShown;
      if (w->shown) {
        SendMessage(w, MSG_PAINT, 0, 0);
        SendMessage(w, MSG_DRAW, 0, 0);
      }
      return 0;
    }
    default:
      return 0;
  }
}

Window* ConstructWindow(Window* w, Window* parent, int32_t id, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t style, uint32_t frameColour, uint32_t backColour) {
  // A window constructed again is unlinked first; linked twice, it would damage the registry.
  if (w->registered_) w->TearDownWindow();
  w->children = nullptr;
  w->captureLink = nullptr;
  w->handler = nullptr;
  w->nextWindow = nullptr;
  w->extra = nullptr;
  w->shown = 0;
  w->hotKey = 0;
  w->id = id;
  // Position and size arrive in layout units and are kept in pixels from here on.
  w->x = ToLayoutX(x);
  w->width = ToLayoutX(width);
  w->y = ToLayoutY(y);
  w->height = ToLayoutY(height);
  w->style = style;
  w->frameColour = frameColour;
  w->backColour = backColour;
  // Without a parent the window belongs to the active one, which is still null when the root is
  // made.
  w->parent = parent ? parent : g_tk.active;

  // The chain starts at the first window made (the root at start-up).
  if (g_tk.registryTail) {
    g_tk.registryTail->nextWindow = w;
  } else {
    g_tk.registryHead = w;
  }
  g_tk.registryTail = w;
  w->registered_ = true;

  int32_t depth = 0;
  if (g_tk.windowStack) {
    // Walked by its nodes: the stack's cursor may be in use by a repaint.
    const ListNode* head = &g_tk.windowStack->ring;
    for (const ListNode* n = head->next; n != head; n = n->next) {
      // Depth counts the stacked windows except the root, plus one for an active parent that is
      // not the root. With the root and A stacked and B active, a control of B gets depth 2.
      if (n->data != g_tk.root) ++depth;
    }
    if (w->parent == g_tk.active && g_tk.active && g_tk.active != g_tk.root) ++depth;
  } else {
    // Before the first activation change there is no stack, so the active window alone decides.
    depth = (g_tk.active && g_tk.active != w && g_tk.active != g_tk.root) ? 1 : 0;
  }
  w->depth = depth;
  return w;
}

// ---- delivery ----------------------------------------------------------------

MsgArg SendMessage(Window* window, uint32_t message, MsgArg a, MsgArg b) {
  Window* target = window;
  if (!target) {
    // A null window means whoever has the input: the capture holder if there is one, else the
    // active window. The root at the top of the chain stands for no capture.
    target = (g_tk.captureTop && g_tk.captureTop != g_tk.root) ? g_tk.captureTop : g_tk.active;
    if (!target) return 0;
  }
  // Checked here for all windows, so a paint or draw message never reaches one that is not
  // visible.
  if ((message == MSG_DRAW || message == MSG_PAINT) && !IsVisible(target)) return 0;
  if (target->handler) return target->handler(target, message, a, b);
  return target->Handle(target, message, a, b);
}

MsgArg DispatchEvent(Window* window, uint32_t message, MsgArg a, MsgArg b) {
  return SendMessage(window, message, a, b);
}

// ---- active window and capture -------------------------------------------

Window* SetActiveWindow(Window* w) {
  Window* old = g_tk.active;
  if (old) {
    // The stack is made on first use. The old window is pushed and told of the loss while it is
    // still the active one; b names its successor.
    if (!g_tk.windowStack) g_tk.windowStack = ListCreate();
    ListAppend(g_tk.windowStack, old);
    SendMessage(old, MSG_KILLFOCUS, 0, reinterpret_cast<MsgArg>(w));
  }
  g_tk.active = w;
  if (w) SendMessage(w, MSG_SETFOCUS, 0, reinterpret_cast<MsgArg>(w));
  return old;
}

void RestoreActiveWindow(int flags) {
  // Bit 1 leaves out the MSG_KILLFOCUS to the window being left.
  if (!(flags & 1) && g_tk.active) SendMessage(g_tk.active, MSG_KILLFOCUS, 0, 0);
  // With nothing stacked, the root becomes active. Otherwise the last window appended returns, so
  // activations are undone in reverse order.
  Window* next = g_tk.root;
  if (g_tk.windowStack) {
    int32_t n = ListCount(g_tk.windowStack);
    if (n > 0) {
      next = static_cast<Window*>(ListNth(g_tk.windowStack, n - 1));
      ListRemoveAt(g_tk.windowStack, n - 1);
    }
  }
  g_tk.active = next;
  if (next) SendMessage(next, MSG_SETFOCUS, 0, 0);
}

Window* GetActiveWindow() { return g_tk.active; }
Window* GetRootWindow() { return g_tk.root; }

void PushCapture(Window* w) {
  if (!w) return;
  // A window already on the stack is not pushed again: that would close the
  // chain into a ring, and every walk of it would never end.
  for (const Window* c = g_tk.captureTop; c; c = c->captureLink) {
    if (c == w) return;
  }
  w->captureLink = g_tk.captureTop;
  g_tk.captureTop = w;
}

void PopCapture(Window* w) {
  // Only the holder on top can let go; a call from any other window does nothing. Captures
  // therefore end in the reverse order of their start.
  if (!w || g_tk.captureTop != w) return;
  g_tk.captureTop = w->captureLink;
  w->captureLink = nullptr;
}

Window* GetCaptureTop() { return g_tk.captureTop; }

// ---- accessors ---------------------------------------------------------------

void* AllocExtra(Window* w, size_t size) {
  // A second call frees the first block, so pointers to it must not be kept. The new block is
  // zeroed and at least one byte long; the result is null when memory runs out.
  std::free(w->extra);
  w->extra = std::calloc(1, size ? size : 1);
  return w->extra;
}

int32_t SetHotKeyValue(Window* w, int32_t value) {
  int32_t old = w->hotKey;
  w->hotKey = value;
  return old;
}

// Both marks have to agree, and null counts as not visible. The parents are not asked.
bool IsVisible(const Window* w) { return w && w->shown == 1 && !(w->style & WS_HIDDEN); }
Window* GetParent(const Window* w) { return w ? w->parent : nullptr; }
uint32_t GetStyle(const Window* w) { return w ? w->style : 0; }
uint32_t ClearStyle(Window* w, uint32_t bits) { return w->style &= ~bits; }
uint32_t SetStyle(Window* w, uint32_t bits) { return w->style |= bits; }

// ---- layout units --------------------------------------------------------------

namespace {

// Values from resource files can be anything: the arithmetic is done wide and
// clamped, so an absurd value gives an absurd size, never an overflow.
int32_t ToLayout(int32_t value, int32_t cell, bool doubled) {
  int64_t v = value;
  // A value above LAYOUT_CHARS_ABOVE counts character cells from LAYOUT_CHARS: LAYOUT_CHARS + 10
  // with a cell of 8 gives 80. The result then goes through the next test too, so the order of the
  // two matters.
  if (v > LAYOUT_CHARS_ABOVE) v = (v - LAYOUT_CHARS) * cell;
  if (v > LAYOUT_LOWRES_ABOVE) {
    // These are low-resolution pixels counted from LAYOUT_LOWRES: LAYOUT_LOWRES + 100 gives 200
    // when doubled and 100 when not.
    int64_t u = v - LAYOUT_LOWRES;
    v = doubled ? u + u : u;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// Horizontal values double only on a screen exactly 640 wide, vertical ones on any screen of at
// least 400 lines.
int32_t ToLayoutX(int32_t v) { return ToLayout(v, ToolkitCellWidth(), TkScreenWidth() == 640); }

int32_t ToLayoutY(int32_t v) { return ToLayout(v, ToolkitCellHeight(), TkScreenHeight() >= 400); }

// ---- repainting --------------------------------------------------------------

void PaintUncovered(const WindowRect& piece, Window* window, int activeDone) {
  // Paints the part of piece that no higher window covers. It looks for the next visible window
  // above the stack's cursor, cuts that one out and calls itself for the remaining pieces. On
  // entry the cursor has to stand at the window being painted.
  List* stack = g_tk.windowStack;
  ListNode* remembered = stack ? stack->cursor : nullptr;
  Window* cover = nullptr;
  bool coverIsActive = false;
  if (stack) {
    while (Window* w = static_cast<Window*>(ListNext(stack))) {
      if (IsVisible(w)) {
        cover = w;
        break;
      }
    }
  }
  // The active window is not in the stack but lies above all of it, so it is cut out last;
  // activeDone stops it from being taken twice.
  if (!cover && !activeDone && IsVisible(g_tk.active)) {
    cover = g_tk.active;
    coverIsActive = true;
  }
  if (cover && cover->width != 0 && cover->height != 0) {
    WindowRect pieces[4];
    int n = SubtractRect(piece, cover->Rect(), pieces);
    ListNode* at = stack ? stack->cursor : nullptr;
    for (int i = 0; i < n; ++i) {
      // Each piece continues from this cover, not from where the previous piece left the cursor.
      if (stack) stack->cursor = at;
      PaintUncovered(pieces[i], window, coverIsActive ? 1 : 0);
    }
  } else {
    // Nothing more covers this piece, so the window paints and draws under a clip of just that
    // size.
    WindowRect clip = piece;
    PushNewClipRect(clip);
    SendMessage(window, MSG_PAINT, 1, reinterpret_cast<MsgArg>(&clip));
    SendMessage(window, MSG_DRAW, 0, 0);
    PopClip();
  }
  // The caller's walk with ListPrev goes on from this node.
  if (stack) stack->cursor = remembered;
}

void RepaintRegion(const WindowRect* rect) {
  PointerHidden hidden;
  // The active window is painted first and whole, as no stacked window lies above it.
  if (g_tk.active) {
    WindowRect clip = rect ? *rect : WindowRect{};
    if (rect) PushNewClipRect(clip);
    SendMessage(g_tk.active, MSG_PAINT, rect ? 1 : 0, rect ? reinterpret_cast<MsgArg>(&clip) : 0);
    SendMessage(g_tk.active, MSG_DRAW, 0, 0);
    if (rect) PopClip();
  }
  if (List* stack = g_tk.windowStack) {
    // From the top of the stack down to the bottom. ListLast and ListPrev leave the cursor at w,
    // which is where PaintUncovered starts looking for covers.
    for (Window* w = static_cast<Window*>(ListLast(stack)); w;
         w = static_cast<Window*>(ListPrev(stack))) {
      WindowRect piece = w->Rect();
      if (rect) {
        if (!IntersectRect(*rect, w->Rect(), &piece)) continue;
      }
      PaintUncovered(piece, w, 0);
    }
  }
}

// ---- rectangles ------------------------------------------------------------------

bool PointInRect(const WindowRect& r, int32_t px, int32_t py) {
  // The right and bottom edges are outside: x 10 and width 20 take in 10 to 29.
  return px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height;
}

bool RectsIntersect(const WindowRect& a, int32_t x, int32_t y, int32_t width, int32_t height) {
  // Rectangles that only touch do not intersect, and an empty one intersects nothing.
  return a.x < x + width && x < a.x + a.width && a.y < y + height && y < a.y + a.height &&
         a.width > 0 && a.height > 0 && width > 0 && height > 0;
}

bool IntersectRect(const WindowRect& a, const WindowRect& b, WindowRect* out) {
  int32_t l = std::max(a.x, b.x), t = std::max(a.y, b.y);
  int32_t r = std::min(a.x + a.width, b.x + b.width);
  int32_t bt = std::min(a.y + a.height, b.y + b.height);
  if (r <= l || bt <= t) {
    *out = WindowRect{0, 0, 0, 0};
    return false;
  }
  *out = WindowRect{l, t, r - l, bt - t};
  return true;
}

void UnionRect(const WindowRect& a, const WindowRect& b, WindowRect* out) {
  // Empty rectangles are not left out: one at 0, 0 stretches the result to the origin.
  int32_t l = std::min(a.x, b.x), t = std::min(a.y, b.y);
  int32_t r = std::max(a.x + a.width, b.x + b.width);
  int32_t bt = std::max(a.y + a.height, b.y + b.height);
  *out = WindowRect{l, t, r - l, bt - t};
}

int SubtractRect(const WindowRect& a, const WindowRect& b, WindowRect out[4]) {
  // Without an overlap the whole of a is the single piece; when b covers a completely, the result
  // is 0 pieces.
  if (!RectsIntersect(a, b.x, b.y, b.width, b.height)) {
    out[0] = a;
    return 1;
  }
  int n = 0;
  int32_t aRight = a.x + a.width, aBottom = a.y + a.height;
  int32_t bRight = b.x + b.width, bBottom = b.y + b.height;
  // The pieces never overlap: top and bottom take the full width, left and right only the band
  // between them. Cutting 20, 30, 40 x 20 out of 0, 0, 100 x 100 leaves 100 x 30 above, 100 x 50
  // below, 20 x 20 left and 40 x 20 right.
  int32_t bandTop = std::max(a.y, b.y), bandBottom = std::min(aBottom, bBottom);
  if (b.y > a.y) out[n++] = WindowRect{a.x, a.y, a.width, b.y - a.y};
  if (bBottom < aBottom) out[n++] = WindowRect{a.x, bBottom, a.width, aBottom - bBottom};
  if (b.x > a.x) out[n++] = WindowRect{a.x, bandTop, b.x - a.x, bandBottom - bandTop};
  if (bRight < aRight)
    out[n++] = WindowRect{bRight, bandTop, aRight - bRight, bandBottom - bandTop};
  return n;
}

// ---- number formats ----------------------------------------------------------------

int FormatToolkitNumber(char* out, size_t size, const char* format, long value) {
  if (!out || size == 0) return 0;
  size_t n = 0;
  auto put = [&](char c) {
    // Characters beyond size - 1 are dropped, which keeps room for the NUL. The result counts what
    // was stored, not what the full text would need.
    if (n + 1 < size) out[n++] = c;
  };
  // There is one value, so only the first number format takes it; later ones appear as text.
  bool used = false;
  for (const char* p = format ? format : "%d"; *p; ++p) {
    if (*p != '%') {
      put(*p);
      continue;
    }
    if (p[1] == '%') {
      put('%');
      ++p;
      continue;
    }
    const char* q = p + 1;
    while (*q && std::strchr("-+ #0", *q)) ++q;
    const char* digits = q;
    while (*q >= '0' && *q <= '9') ++q;
    const char* sizeMods = q;
    while (*q == 'l' || *q == 'h') ++q;
    // A width of more than three digits is no number format of ours.
    if (!used && sizeMods - digits <= 3 && (*q == 'd' || *q == 'i' || *q == 'u')) {
      char spec[16];
      // Flags and width are kept and the size letters replaced by a single l, because value is a
      // long: "%05hd" becomes "%05ld" and 42 prints as 00042. The cap leaves room in spec for l,
      // the letter and the NUL.
      size_t len = static_cast<size_t>(sizeMods - p);
      if (len > sizeof spec - 3) len = sizeof spec - 3;
      std::memcpy(spec, p, len);
      spec[len] = 'l';
      spec[len + 1] = *q == 'u' ? 'u' : 'd';
      spec[len + 2] = 0;
      // A width has at most three digits, so even 999 characters fit.
      char buf[1024] = {};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      int r = *q == 'u' ? std::snprintf(buf, sizeof buf, spec, static_cast<unsigned long>(value))
                        : std::snprintf(buf, sizeof buf, spec, value);
#pragma GCC diagnostic pop
      if (r > 0) {
        for (const char* c = buf; *c; ++c) put(*c);
      }
      used = true;
      p = q;
    } else {
      // Not ours: shown as it stands.
      const char* end = *q ? q + 1 : q;
      for (const char* c = p; c < end; ++c) put(*c);
      // The loop's own step then lands on end; at a format cut short by the end of the text, that
      // is the NUL.
      p = end - 1;
    }
  }
  out[n] = 0;
  return static_cast<int>(n);
}

// ---- drawing helpers -------------------------------------------------------------

int ShadeRect(int32_t x, int32_t y, int32_t width, int32_t height, const uint16_t* source) {
  if (width <= 0 || height <= 0) return 1;
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // The halved pixels go into a separate buffer, so a caller's source is not changed. Without a
  // source the screen's pixels are read into the buffer and halved in place.
  uint16_t* buffer = new (std::nothrow) uint16_t[count]();
  if (!buffer) return 0;
  PointerHidden hidden;
  if (!source) {
    CopyFromTarget(x, y, buffer, width, height);
    source = buffer;
  }
  HalvePixels(source, buffer, count);
  CopyToTarget(buffer, x, y, width, height);
  delete[] buffer;
  return 1;
}

void DrawBevel(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t light, uint32_t shadow,
               uint32_t corner, int32_t distance) {
  PointerHidden hidden;
  // Takes layout units, while DrawToolkitBevel takes a rectangle already in pixels.
  BevelPixels(ToLayoutX(x), ToLayoutY(y), ToLayoutX(width), ToLayoutY(height), light, shadow,
              corner, distance);
}

void DrawToolkitBevel(const WindowRect& r, bool raised, int32_t distance) {
  PointerHidden hidden;
  if (raised) {
    BevelPixels(r.x, r.y, r.width, r.height, g_tk.bevelLight, g_tk.bevelShadow, g_tk.bevelCorner,
                distance);
  } else {
    BevelPixels(r.x, r.y, r.width, r.height, g_tk.bevelShadow, g_tk.bevelLight, g_tk.bevelCorner,
                distance);
  }
}

// ---- text ----------------------------------------------------------------------

int WrapText(const char* text, TextLine* lines, int32_t maxWidth, int32_t maxLines, int32_t* widest,
             const Font* font, int keepSpaces) {
  int count = 0;
  int32_t wid = 0;
  const char* p = text;
  while (p && *p && count < maxLines) {
    const char* start = p;
    const char* q = p;
    int32_t width = 0;
    int32_t chars = 0;  // characters that count ('~' marks do not)
    const char* lastSpace = nullptr;
    while (*q && *q != 13 && *q != 10) {
      if (*q == '~') {
        ++q;
        continue;
      }
      int32_t cw = CharAdvance(static_cast<unsigned char>(*q), font);
      // A character wider than the whole line still goes on a line of its
      // own, so the wrap always moves on.
      if (width + cw > maxWidth && chars > 0) break;
      if (*q == ' ') lastSpace = q;
      width += cw;
      ++chars;
      ++q;
    }
    const char* end = q;
    // True when the line stopped for lack of width, not at a line break or the end of the text.
    bool forWidth = *q && *q != 13 && *q != 10;
    // Goes back to just after the last space. With 6 characters of room, "one two" gives "one "
    // and "two". If the line stopped exactly at a space, it already ends with a whole word, unless
    // spaces are kept. A word without any space before it is cut where the room ends.
    if (forWidth && (*q != ' ' || keepSpaces == 1) && lastSpace) end = lastSpace + 1;
    if (end != q) {
      // Measured again, because the characters after the break now belong to the next line.
      width = 0;
      chars = 0;
      for (const char* c = start; c < end; ++c) {
        if (*c == '~') continue;
        width += CharAdvance(static_cast<unsigned char>(*c), font);
        ++chars;
      }
    }
    lines[count].start = start;
    // The length leaves out '~' marks, so it can be smaller than the distance in bytes to the next
    // line.
    lines[count].length = static_cast<int16_t>(std::min<int32_t>(chars, INT16_MAX));
    ++count;
    wid = std::max(wid, width);
    p = end;
    // A carriage return with a line feed counts as one break, and so does either alone. An empty
    // line gives an entry of length 0.
    if (*p == 13) ++p;
    if (*p == 10) ++p;
    if (keepSpaces != 1) {
      while (*p == ' ') ++p;
    }
  }
  if (widest) *widest = wid;
  return count;
}

int32_t CaptionWidth(const char* text, int32_t length, const Font* font) {
  if (!text || !font) return 0;
  return TextWidth(text, font, length);
}

void DrawCaption(int32_t x, int32_t y, const char* text, int32_t length, uint32_t colour,
                 uint32_t hotColour, const Font* font) {
  if (!text || !font) return;
  DrawText(x, y, text, length, static_cast<int>(colour), -1, static_cast<int>(hotColour), font, 0);
}

void SetToolkitFont(int32_t cellWidth, int32_t cellHeight) {
  // With a main font 16 high the small font doubles as well: 4 and 6 load "CHAR812".
  if (gFont.cellHeight == 16) {
    cellWidth *= 2;
    cellHeight *= 2;
  }
  char name[32];
  std::snprintf(name, sizeof name, "CHAR%d%d", cellWidth, cellHeight);
  Font* loaded = LoadFont(name);
  g_loadedFonts.push_back(loaded);
  g_tk.smallFont = loaded;
}

const Font* GetToolkitFont() { return g_tk.smallFont; }
const Font* ToolkitMainFont() { return gFont.systemFont; }
int32_t ToolkitCellWidth() { return gFont.cellWidth; }
int32_t ToolkitCellHeight() { return gFont.cellHeight; }

// ---- colours, hooks, strings -----------------------------------------------------

void SetBevelColours(uint32_t light, uint32_t shadow, uint32_t corner) {
  g_tk.bevelLight = light;
  g_tk.bevelShadow = shadow;
  g_tk.bevelCorner = corner;
}
uint32_t GetHotKeyColour() { return g_tk.hotKeyColour; }
void SetHotKeyColour(uint32_t colour) { g_tk.hotKeyColour = colour; }
void SetFramePainter(FramePainter painter) { g_tk.framePainter = painter; }
void SetPlacementHook(PlacementHook hook) { g_tk.placement = hook; }

bool LoadToolkitStrings(const char* resourceFile) {
  g_strings = LoadStringTable(resourceFile, "WindowMess");
  // Takes the place of a table set earlier, even when the loaded one is empty.
  g_tk.strings = &g_strings;
  return g_strings.count() > 0;
}

const char* ToolkitString(int32_t id) {
  // Overrides win over either table.
  auto it = g_stringOverrides.find(id);
  if (it != g_stringOverrides.end()) return it->second.c_str();
  // The application may hand over the table it loaded itself at start-up.
  return FindString(g_tk.strings ? *g_tk.strings : g_strings, id);
}

void SetToolkitStringOverride(int32_t id, const char* text) {
  if (text) {
    g_stringOverrides[id] = text;
  } else {
    g_stringOverrides.erase(id);
  }
}

// ---- start-up and reset ----------------------------------------------------------

namespace {
// The root made by InitWindowSystem, kept apart from g_tk.root so that it can be deleted even
// after that pointer is cleared.
Window* g_rootStorage = nullptr;
}

namespace {
// Windows still alive are their owners' business; only the toolkit's own
// root is freed here. Unhooking it first keeps the others' teardown safe.
void DropRootAndStack() {
  if (g_rootStorage) {
    Window* r = g_rootStorage;
    g_rootStorage = nullptr;
    r->Destroy(2);
  }
  // The pointer is stale after this; both callers replace g_tk straight away.
  if (g_tk.windowStack) ListDestroy(g_tk.windowStack);
}
}  // namespace

void ResetWindowSystem() {
  DropRootAndStack();
  // The state goes before the fonts, so g_tk.smallFont no longer points at one when they are
  // freed.
  g_tk = ToolkitState{};
  g_strings = StringTable{};
  g_stringOverrides.clear();
  for (Font* f : g_loadedFonts) FreeFont(f);
  g_loadedFonts.clear();
}

void InitWindowSystem() {
  // Start-up may have loaded the strings and set the colours, the small font
  // and the hooks before the root exists; only the windows start afresh.
  DropRootAndStack();
  // Active window, stack, registry and capture chain are left out of the copy and start empty.
  ToolkitState kept = g_tk;
  g_tk = ToolkitState{};
  g_tk.bevelLight = kept.bevelLight;
  g_tk.bevelShadow = kept.bevelShadow;
  g_tk.bevelCorner = kept.bevelCorner;
  g_tk.hotKeyColour = kept.hotKeyColour;
  g_tk.smallFont = kept.smallFont;
  g_tk.framePainter = kept.framePainter;
  g_tk.placement = kept.placement;
  g_tk.strings = kept.strings;
  gHooks.outOfMemoryText = OutOfMemoryText;
  Window* root = new Window();
  g_tk.root = nullptr;
  // Made while no window is active, so it gets no parent and depth 0, and as the first one it
  // heads the registry. It has no size and WS_NODRAW, so it never shows.
  ConstructWindow(root, nullptr, 0, -1, -1, 0, 0, WS_NODRAW, 0, 0);
  root->parent = nullptr;
  g_tk.root = root;
  // The chain ends at the root, which is how SendMessage recognises that nobody holds the capture.
  g_tk.captureTop = root;
  g_rootStorage = root;
}
