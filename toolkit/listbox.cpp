// List boxes.
#include "toolkit/listbox.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/scancodes.h"
#include "system/event.h"
#include "toolkit/tk_sys.h"

namespace {

// Shows a window of rows, from top to top + rows - 1, onto a list of strings that the box owns.
// Keys, mouse, the scroll bar and messages meet in MoveSelection, which clamps the move, repaints
// what changed, sets the bar and then tells the parent with MSG_CHANGED. count is a cached copy of
// the list's length, so a change to items must be followed by Recount before anything is painted
// or moved. A selection of -1 means none, which is why many steps work from max(selection, 0).
uint32_t Half(uint32_t c) { return (c >> 1) & 0x3DEF; }

// Falls back from the font to the cell height and then to 16. The result is always positive, as
// the constructor divides by it.
int32_t FontRowHeight() {
  const Font* f = ToolkitMainFont();
  int h = f ? FontHeight(f) : 0;
  return h > 0 ? h : (ToolkitCellHeight() > 0 ? ToolkitCellHeight() : 16);
}

// Mouse moves are left out on purpose: in Mouse, dragging across the bar keeps the capture, and
// only a button message gives it up.
bool IsButton(uint32_t m) {
  return m == MSG_LBUTTONDOWN || m == MSG_LBUTTONUP || m == MSG_LBUTTONDBLCLK ||
         m == MSG_RBUTTONDOWN || m == MSG_RBUTTONUP || m == MSG_RBUTTONDBLCLK;
}

}  // namespace

ListBox::ListBox(Window* parent, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                 uint32_t style, uint32_t textColour, uint32_t backColour, List* items_)
    : Window(parent, id, x, y, width, height, style, textColour, backColour), items(items_) {
  // The parameters hide the members of the same name, so this-> is needed to reach the values the
  // window holds.
  this->height = std::max(this->height, 64);
  rowHeight = FontRowHeight();
  rows = std::max(1, this->height / rowHeight);
  // With 16-pixel rows, a height of 100 gives 6 rows and shrinks to 96. LBS_KEEPHEIGHT keeps the
  // 100, and Paint fills the 4 pixels left over.
  if (!(this->style & LBS_KEEPHEIGHT)) this->height = rows * rowHeight;
  // The bar takes 16 pixels starting 17 from the right edge, and one more separates it from the
  // text: 18 in all.
  columns = ToolkitCellWidth() > 0 ? (this->width - 18) / ToolkitCellWidth() : 0;
  // Must come before the bar is made, since ScrollRange uses count.
  Recount();
  scrollBar = new (std::nothrow)
      ScrollBar(this, LISTBOX_SCROLL_ID, this->x + this->width - 17, this->y + 1, 16,
                this->height - 2, 0, textColour, backColour, ScrollRange(), rows);
  if (!scrollBar) FatalExit("%s", ToolkitString(32001));
  SendMessage(scrollBar, MSG_INIT, 0, 0);
}

ListBox::~ListBox() {
  // After Destroy the flag is clear and scrollBar is null, so neither is dealt with twice.
  if (holdsCapture_) PopCapture(this);
  delete scrollBar;
  scrollBar = nullptr;
  FreeItems();
}

const char* ListBox::ClassName() const { return "LISTBOX"; }

void ListBox::FreeItems() {
  if (items) ListDestroy(items);
  items = nullptr;
}

void ListBox::Show(int redraw) {
  if (scrollBar) scrollBar->Show(redraw);
  Window::Show(redraw);
}

void ListBox::Hide() {
  if (scrollBar) scrollBar->Hide();
  Window::Hide();
}

void ListBox::Destroy(int flags) {
  if (scrollBar) scrollBar->Destroy(2);
  // Cleared so that the destructor and later messages leave the bar alone.
  scrollBar = nullptr;
  if (holdsCapture_) {
    PopCapture(this);
    holdsCapture_ = false;
  }
  // Comes last: no member is touched after it.
  Window::Destroy(flags);
}

void ListBox::Draw() { DrawToolkitBevel(Rect(), (style & WS_FOCUSMARK) != 0, 1); }

void ListBox::Recount() { count = items ? ListCount(items) : 0; }

int32_t ListBox::ScrollRange() const {
  // Counts positions of top, not items: 10 items in 4 rows can start at 0 to 6, so the range is 7.
  // It never falls below 1.
  if (style & LBS_SCROLLONLY) return std::max(1, count - (rows - 1));
  return count;
}

// Needs count to be up to date, because UpdateBar sends a range worked out from it. The parent is
// not told of the cleared selection.
void ListBox::StartAtTop() {
  if (scrollBar) {
    SendMessage(scrollBar, MSG_SETSTATE, 0, 0);
    UpdateBar();
  }
  // Reset after the bar's messages, so a change the bar reports back meanwhile cannot leave an
  // item selected.
  selection = -1;
  top = 0;
  SendMessage(this, MSG_PAINT, 0, 0);
}

void ListBox::UpdateBar() {
  if (scrollBar) SendMessage(scrollBar, MSG_SETCOUNT, ScrollRange(), rows);
}

const char* ListBox::Item(int32_t index) const {
  // Also turns away rows below the last item, which PaintRow then clears. The pointer returned
  // belongs to the list and ends with it.
  if (!items || index < 0 || index >= count) return nullptr;
  return static_cast<const char*>(ListNth(items, index));
}

// fromZero must agree with how the caller worked out delta. To go from no selection to item 3,
// MSG_SETSTATE passes 3 measured from 0; counted from -1 it would land on 2. A plain key step does
// count from -1, so Down first selects item 0.
void ListBox::MoveSelection(int32_t delta, bool fromZero) {
  bool changed = false;
  if (style & LBS_SCROLLONLY) {
    int32_t t = std::clamp(top + delta, 0, std::max(0, count - rows));
    if (t != top) {
      top = t;
      // Here selection just follows top, so the bar and the parent receive the scroll position.
      selection = top;
      changed = true;
      SendMessage(this, MSG_PAINT, 0, 0);
    }
  } else {
    if (count <= 0) return;
    int32_t start = fromZero ? std::max(selection, 0) : selection;
    int32_t now = std::clamp(start + delta, 0, count - 1);
    if (now != selection) {
      int32_t oldRow = std::clamp(selection - top, 0, rows - 1);
      int32_t old = selection;
      selection = now;
      changed = true;
      if (now < top || now >= top + rows) {
        // Keeps the selection on the same screen row where it can: with 5 rows, top 0 and item 4
        // selected, Down selects 5 and top becomes 1.
        top = std::clamp(now - oldRow, 0, std::max(0, count - rows));
        SendMessage(this, MSG_PAINT, 0, 0);
      } else if (IsVisible(this)) {
        PointerHidden hidden;
        // The old row is skipped when there was no selection or it had been scrolled out of view.
        if (old >= top && old < top + rows) PaintRow(old - top);
        PaintRow(now - top);
      }
    }
  }
  // Stops the echo between box and bar: a position reported back that changes nothing sends no
  // further messages.
  if (!changed) return;
  if (scrollBar) SendMessage(scrollBar, MSG_SETSTATE, std::max(selection, 0), 0);
  // Sent last, when selection, top and bar agree, because the parent may answer by changing the
  // list.
  if (parent) SendMessage(parent, MSG_CHANGED, id, selection);
}

void ListBox::PaintRow(int32_t row) {
  bool greyed = (style & WS_GREYED) != 0;
  uint32_t fg = greyed ? Half(frameColour) : frameColour;
  uint32_t bg = greyed ? Half(backColour) : backColour;
  int32_t listW = width - 18, ry = y + row * rowHeight, index = top + row;
  const char* item = Item(index);
  if (!item) {
    FillRect(x, ry, listW, rowHeight, static_cast<uint16_t>(bg));
    return;
  }
  bool selected = index == selection && !(style & LBS_SCROLLONLY);
  if (style & LBS_OWNERDRAW) {
    ListOwnerDraw rec;
    rec.x = x;
    rec.y = ry;
    rec.width = listW;
    rec.height = rowHeight;
    rec.flags = (selected ? 1 : 0) | (greyed ? 2 : 0);
    // The two bits add up: a selected row in a greyed box has flags 3.
    rec.item = item;
    rec.index = index;
    // The record is on the stack, so the parent may use it only during this call.
    if (parent) SendMessage(parent, MSG_OWNERDRAW, id, reinterpret_cast<MsgArg>(&rec));
    return;
  }
  FillRect(x, ry, listW, rowHeight, static_cast<uint16_t>(selected ? fg : bg));
  const Font* font = ToolkitMainFont();
  if (!font) return;
  // As many characters as the row holds; the rest would run under the bar.
  int32_t n = 0, w = 0;
  for (; item[n]; ++n) {
    // '~' is counted as taking no width. With 8-pixel characters and 100 pixels of room, 12
    // characters fit; the 13th would reach 104.
    int cw = item[n] == '~' ? 0 : CharAdvance(static_cast<unsigned char>(item[n]), font);
    if (w + cw > listW) break;
    w += cw;
  }
  DrawText(x, ry, item, n, static_cast<int>(selected ? bg : fg), -1, -1, font, 0);
}

MsgArg ListBox::Paint() {
  bool greyed = (style & WS_GREYED) != 0;
  uint32_t bg = greyed ? Half(backColour) : backColour;
  PointerHidden hidden;
  if (scrollBar) {
    SendMessage(scrollBar, MSG_DRAW, 0, 0);
    SendMessage(scrollBar, MSG_PAINT, 0, 0);
  }
  if (count == 0) {
    FillRect(x, y, width - 18, height, static_cast<uint16_t>(bg));
  } else {
    for (int32_t r = 0; r < rows; ++r) PaintRow(r);
    // Without this the strip under the last full row would keep old pixels.
    int32_t rest = height - rows * rowHeight;
    if (rest > 0) FillRect(x, y + rows * rowHeight, width - 18, rest, static_cast<uint16_t>(bg));
  }
  return 1;
}

MsgArg ListBox::Key(MsgArg a, MsgArg b) {
  // Enter is reported like a double click, even when nothing is selected, so the parent must
  // expect -1.
  if (b == 13) {
    if (parent) SendMessage(parent, MSG_CLICKED, id, selection);
    return 1;
  }
  if (b != 0) return 0;
  // Ctrl turns a one-row arrow step into a page.
  int32_t step = (a & MOD_CTRL) ? rows : 1;
  switch (a & KEY_SCAN_MASK) {
    case SCAN_HOME:
      // In a box with a highlight this also works without a selection: -(-1) is a step of +1, from
      // -1 to 0.
      MoveSelection(-selection);
      return 1;
    case SCAN_END:
      // Aims one past the last item and relies on the clamp in MoveSelection.
      MoveSelection(count - selection);
      return 1;
    case SCAN_UP:
      MoveSelection(-step);
      return 1;
    case SCAN_DOWN:
      MoveSelection(step);
      return 1;
    case SCAN_PAGEUP:
      MoveSelection(-rows);
      return 1;
    case SCAN_PAGEDOWN:
      MoveSelection(rows);
      return 1;
    default:
      return 0;
  }
}

MsgArg ListBox::Mouse(uint32_t message, MsgArg a, MsgArg b) {
  int32_t px = static_cast<int32_t>(a), py = static_cast<int32_t>(b);
  // The 3 pixels left of the bar count as part of it.
  if (scrollBar && px >= scrollBar->x - 3) {
    if (holdsCapture_ && IsButton(message)) {
      PopCapture(this);
      holdsCapture_ = false;
    }
    return SendMessage(scrollBar, message, a, b);
  }
  switch (message) {
    case MSG_RBUTTONDOWN:
      if (parent && py >= y && py < y + height)
        SendMessage(parent, MSG_RIGHTCLICK, id, (py - y) / rowHeight + top);
      return 1;
    case MSG_LBUTTONUP:
      if (holdsCapture_) {
        PopCapture(this);
        holdsCapture_ = false;
      }
      // The bar hears of the release even when the pointer has left it.
      if (scrollBar) SendMessage(scrollBar, message, a, b);
      return 1;
    case MSG_LBUTTONDOWN:
    case MSG_LBUTTONDBLCLK:
      // The flag keeps pushes and pops in step when a double click comes while the capture is
      // still held.
      if (!holdsCapture_) {
        PushCapture(this);
        holdsCapture_ = true;
      }
      break;
    case MSG_MOUSEMOVE:
      if (!holdsCapture_) return 0;
      break;
    default:
      return 0;
  }
  // Above the box gives -1 and below it gives rows, however far away, so dragging outside scrolls
  // one item per mouse message.
  int32_t row = py < y ? -1 : std::min((py - y) / rowHeight, rows);
  int32_t rel = row - (std::max(selection, 0) - top);
  // The second test matters for the first click on item 0: rel is 0 but nothing is selected yet,
  // so MoveSelection must still run.
  if (rel == 0 && selection != -1) {
    if (message == MSG_LBUTTONDBLCLK && parent) SendMessage(parent, MSG_CLICKED, id, selection);
  } else {
    MoveSelection(rel, true);
  }
  return 1;
}

MsgArg ListBox::Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) {
  switch (message) {
    case MSG_INIT:
      Recount();
      selection = -1;
      top = 0;
      if (scrollBar) {
        SendMessage(scrollBar, MSG_SETCOUNT, ScrollRange(), rows);
        SendMessage(scrollBar, MSG_INIT, 0, 0);
      }
      return 1;
    case MSG_GETSTATE:
      return selection;
    case MSG_SETSTATE:
      // An index out of range is refused rather than clamped, and the selection stays.
      if (a < 0 || a >= count) return 0;
      MoveSelection(static_cast<int32_t>(a) - std::max(selection, 0), true);
      return 1;
    case MSG_SETCOUNT: {
      List* old = items;
      items = reinterpret_cast<List*>(b);
      // Sending the current list again does not free it, so it can be changed outside and handed
      // back. With LB_KEEP_OLD_LIST the caller takes over the old one and needs its own pointer to
      // it.
      if (a != LB_KEEP_OLD_LIST && old && old != items) ListDestroy(old);
      Recount();
      StartAtTop();
      return 1;
    }
    case MSG_LB_GETTEXT: {
      const char* item = Item(static_cast<int32_t>(a));
      if (!item || !b) return 0;
      std::strcpy(reinterpret_cast<char*>(b), item);
      return 1;
    }
    case MSG_LB_ADDSTRING: {
      const char* text = reinterpret_cast<const char*>(b);
      if (!text) return 0;
      if (!items) items = ListCreate();
      int r = ListAppendCopy(items, text, std::strlen(text) + 1);
      Recount();
      // Selection and top stay as they are and nothing is painted, so new rows appear with the
      // next MSG_PAINT.
      if (scrollBar) SendMessage(scrollBar, MSG_SETCOUNT, ScrollRange(), height / rowHeight);
      return r;
    }
    case MSG_LB_GETCOUNT:
      return count;
    case MSG_LB_RESET:
      FreeItems();
      count = 0;
      StartAtTop();
      return 1;
    case MSG_LB_FINDPREFIX: {
      const char* prefix = reinterpret_cast<const char*>(b);
      if (!prefix || a >= count) return 0;
      size_t n = std::strlen(prefix);
      int32_t i = std::max<int32_t>(static_cast<int32_t>(a), 0);
      // One walk along the list, not a search from its head per item.
      for (const char* item = Item(i); item && i < count;
           item = static_cast<const char*>(ListNext(items)), ++i) {
        if (strncasecmp(item, prefix, n) == 0) {
          MoveSelection(i - std::max(selection, 0), true);
          return 1;
        }
      }
      return 0;
    }
    case MSG_LB_SETROWHEIGHT:
      rowHeight = std::max<int32_t>(1, static_cast<int32_t>(b));
      rows = std::max(1, height / rowHeight);
      // Worked out from the present height, so it only shrinks: 96 with rows of 20 becomes 80, and
      // going back to 16 gives 5 rows, not 6.
      height = rows * rowHeight;
      UpdateBar();
      SendMessage(this, MSG_PAINT, 0, 0);
      return 1;
    case MSG_LB_GETITEM:
      return reinterpret_cast<MsgArg>(Item(static_cast<int32_t>(a)));
    case MSG_CHANGED:
      if (a == LISTBOX_SCROLL_ID) {
        if (b != selection) MoveSelection(static_cast<int32_t>(b) - std::max(selection, 0), true);
        return 1;
      }
      return 0;
    case MSG_ENABLE:
    case MSG_DISABLE:
      if (message == MSG_ENABLE)
        style &= ~(WS_DISABLED | WS_GREYED);
      else
        style |= WS_DISABLED | WS_GREYED;
      // The bar is told not to repaint by itself, since Paint draws it with the rows.
      if (scrollBar) SendMessage(scrollBar, message, 1, 0);
      if (a == 0) SendMessage(this, MSG_PAINT, 0, 0);
      return 1;
    case MSG_MOVE:
      // The same offsets as in the constructor, so the bar stays on the right edge.
      if (scrollBar)
        SendMessage(scrollBar, MSG_MOVE, ToLayoutX(static_cast<int32_t>(a)) + width - 17,
                    ToLayoutY(static_cast<int32_t>(b)) + 1);
      return Window::Handle(window, message, a, b);
    case MSG_SETFOCUS:
      style |= WS_FOCUSMARK;
      // Only the bevel shows the focus, so the rows are not painted again.
      SendMessage(this, MSG_DRAW, 0, 0);
      return 1;
    case MSG_CANCELPRESS:
      if (a != 0) return 0;
      [[fallthrough]];
    case MSG_KILLFOCUS:
      // Losing the focus in mid-drag must end the capture, or later mouse moves would go on
      // changing the selection.
      if (holdsCapture_) {
        PopCapture(this);
        holdsCapture_ = false;
      }
      if (scrollBar) SendMessage(scrollBar, message, a, b);
      if (style & WS_FOCUSMARK) {
        style &= ~WS_FOCUSMARK;
        SendMessage(this, MSG_DRAW, 0, 0);
      }
      return 1;
    case MSG_PAINT:
      // Lets the other methods ask for a repaint without checking whether the box is shown.
      if (!IsVisible(this)) return 0;
      return Paint();
    case MSG_KEYDOWN:
      return Key(a, b);
    case MSG_MOUSEMOVE:
    case MSG_LBUTTONDOWN:
    case MSG_LBUTTONUP:
    case MSG_LBUTTONDBLCLK:
    case MSG_RBUTTONDOWN:
    case MSG_RBUTTONUP:
    case MSG_RBUTTONDBLCLK:
      return Mouse(message, a, b);
    default:
      return Window::Handle(window, message, a, b);
  }
}
