// The menu bar and its sliding pull-downs.
#include "toolkit/menubar.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/platform.h"
#include "platform/scancodes.h"
#include "resfiles/resfiles.h"
#include "system/caret.h"
#include "system/event.h"
#include "toolkit/dialog.h"
#include "toolkit/resource.h"
#include "toolkit/tk_sys.h"

// What the open bar needs to put things back. Both pixel buffers are row by row, rect.width times
// rect.height entries of 16 bits, so the three fields change together.
struct MenuBar::Saved {
  // Filled by Open and put back by CloseMenu, so it means something only while open_ is true.
  CaretState caret;
  // The screen under the open pull-down and the pull-down's own image.
  WindowRect rect;
  // Empty when there is nothing to put back; ClosePulldown tests this before it copies.
  std::vector<uint16_t> under;
  std::vector<uint16_t> image;
};

namespace {

// toupper is undefined for negative values other than EOF, so the cast brings characters above 127
// into 0 to 255 first.
int Upper(int c) { return std::toupper(static_cast<unsigned char>(c)); }

// The text as drawn: a '~' marks the hot key; a text without one gets it
// before the first character matching the record's hot key.
std::string Marked(const std::string& text, char hotKey) {
  // With hot key 'a', "Save As" becomes "S~ave As"; the comparison ignores case. A hot key of 0,
  // or one that does not occur in the text, leaves the text unmarked.
  if (text.find('~') != std::string::npos || !hotKey) return text;
  for (size_t i = 0; i < text.size(); ++i)
    if (Upper(text[i]) == Upper(hotKey)) return text.substr(0, i) + "~" + text.substr(i);
  return text;
}

int32_t Width(const std::string& text, const Font* font) {
  return font ? TextWidth(text.c_str(), font, -1) : 0;
}

// A millisecond's pause that keeps the system answering.
void WaitOneMs() {
  // Waits for the clock to change, not for a full millisecond. The body runs at least once, so
  // messages and ticks are served on every call, and it sleeps only if that work has not already
  // used up the time.
  uint32_t start = TkClock();
  do {
    if (gEventQueue) PumpMessages(gEventQueue);
    TkServiceTicks();
    if (TkClock() == start) PlatSleep(1);
  } while (TkClock() == start);
}

}  // namespace

bool ParseMenuResource(const uint8_t* data, size_t size, std::vector<MenuTitle>* out) {
  MenuRes m;
  if (!ReadMenu(data, size, &m, nullptr, nullptr)) return false;
  // Filled locally and moved to the caller at the end, so a failed read leaves *out as it was.
  std::vector<MenuTitle> titles(m.titles.size());
  for (size_t i = 0; i < titles.size(); ++i) {
    const MenuTitleRes& from = m.titles[i];
    MenuTitle& t = titles[i];
    t.text = from.text;
    t.hotKey = static_cast<char>(from.hotKey);
    t.flags = from.flags;
    // A title without items is a command of its own and takes an id. Elsewhere an empty items
    // vector is what marks such a title.
    if (!from.hasItems) {
      t.id = from.id;
      continue;
    }
    t.items.resize(from.items.size());
    for (size_t k = 0; k < from.items.size(); ++k) {
      t.items[k].text = from.items[k].text;
      t.items[k].hotKey = static_cast<char>(from.items[k].hotKey);
      t.items[k].flags = from.items[k].flags;
      t.items[k].id = from.items[k].id;
    }
    t.itemCount = static_cast<uint16_t>(from.items.size());
  }
  *out = std::move(titles);
  return true;
}

MenuBar::MenuBar(Window* parent, int32_t id, int32_t x, int32_t y, uint32_t textColour,
                 uint32_t backColour, uint32_t hotKeyColour_, uint32_t highlightColour_,
                 uint32_t disabledColour_, const char* fileBase, const char* entryName)
    : Window(parent, id, x, y, 0, 0, WS_NOTABSTOP, textColour, backColour),
      hotKeyColour(hotKeyColour_),
      highlightColour(highlightColour_),
      disabledColour(disabledColour_) {
  height = ToolkitCellHeight();
  width = this->parent ? this->parent->width : TkScreenWidth();
  std::string file = std::string(fileBase ? fileBase : "") + ".RES";
  std::vector<uint8_t> bytes;
  // The null test comes first so that ReadResource is not called without an entry name. A missing
  // or unreadable menu ends the program.
  if (!entryName || !ReadResource(file.c_str(), entryName, &bytes) ||
      !ParseMenuResource(bytes.data(), bytes.size(), &titles)) {
    std::string what = file + " (" + (entryName ? entryName : "") + ")";
    FatalExit("%s", ToolkitMessage(32002, what).c_str());
  }
  saved_ = new Saved();
  titleCount = static_cast<uint32_t>(titles.size());
  const Font* font = ToolkitMainFont();
  int32_t cw = ToolkitCellWidth();
  // Titles start one cell in, and each is its marked text plus one cell wide. With 8-pixel cells
  // and texts of 32 and 40 pixels, the offsets are 8 and 48, the widths 40 and 48, and the bar is
  // 96 wide.
  uint32_t offset = static_cast<uint32_t>(cw);
  for (MenuTitle& t : titles) {
    t.width = static_cast<uint16_t>(Width(Marked(t.text, t.hotKey), font) + cw);
    t.offset = static_cast<uint16_t>(offset);
    offset += t.width;
    int32_t widest = 0;
    for (const MenuItem& it : t.items)
      widest = std::max(widest, Width(Marked(it.text, it.hotKey), font));
    if (!t.items.empty()) t.widest = static_cast<uint16_t>(widest);
    totalWidth = t.offset + t.width;
  }
  width = static_cast<int32_t>(totalWidth);
}

MenuBar::~MenuBar() {
  delete saved_;
  saved_ = nullptr;
}

const char* MenuBar::ClassName() const { return "MENUBAR"; }

// Draws just the bevel, which follows the focus mark; the titles are painted by PaintBar on
// MSG_PAINT.
void MenuBar::Draw() { DrawToolkitBevel(Rect(), (style & WS_FOCUSMARK) != 0, 1); }

// Worked out from openTitle whether or not the pull-down is showing, so callers test
// pulldownShown_ as well. It is not cut to the screen; OpenPulldown does that for its own copy.
WindowRect MenuBar::PulldownRect() const {
  WindowRect r;
  if (openTitle < 0 || openTitle >= static_cast<int32_t>(titles.size())) return r;
  const MenuTitle& t = titles[openTitle];
  int32_t cw = ToolkitCellWidth(), ch = ToolkitCellHeight();
  r.x = x + t.offset;
  r.y = y + ch + 1;
  // One cell is for the check mark and one is spare on the right; the 2 is the border. With cells
  // of 8 by 16, three items and a widest text of 80, the result is 98 by 50.
  r.width = 2 * cw + t.widest + 2;
  r.height = ch * static_cast<int32_t>(t.items.size()) + 2;
  return r;
}

void MenuBar::PaintTitle(int32_t index) {
  // Index -1 is turned away here, so callers can pass the previous openTitle without testing it.
  if (index < 0 || index >= static_cast<int32_t>(titles.size()) || !IsVisible(this)) return;
  const MenuTitle& t = titles[index];
  bool open = index == openTitle;
  uint32_t fg = open ? highlightColour : frameColour;
  uint32_t bg = open ? frameColour : backColour;
  uint32_t hot = (t.flags & MENU_DISABLED) ? disabledColour : hotKeyColour;
  if (t.flags & MENU_DISABLED) fg = disabledColour;
  PointerHidden hidden;
  FillRect(x + t.offset, y, t.width, height, static_cast<uint16_t>(bg));
  std::string s = Marked(t.text, t.hotKey);
  if (const Font* font = ToolkitMainFont())
    DrawCaption(x + t.offset, y, s.c_str(), static_cast<int32_t>(s.size()), fg, hot, font);
}

void MenuBar::PaintBar() {
  PointerHidden hidden;
  // No title covers the first cell, because the offsets start one cell in, so it is cleared
  // separately.
  FillRect(x, y, ToolkitCellWidth(), height, static_cast<uint16_t>(backColour));
  for (int32_t i = 0; i < static_cast<int32_t>(titles.size()); ++i) PaintTitle(i);
}

// One row of the pull-down, into the current target at the pull-down's
// place (target = true) or at the top-left of an off-screen image.
void MenuBar::DrawItem(int32_t index, bool target) {
  if (openTitle < 0 || index < 0) return;
  const MenuTitle& t = titles[openTitle];
  if (index >= static_cast<int32_t>(t.items.size())) return;
  const MenuItem& it = t.items[index];
  WindowRect r = PulldownRect();
  int32_t ox = target ? r.x : 0, oy = target ? r.y : 0;
  int32_t ch = ToolkitCellHeight(), cw = ToolkitCellWidth();
  int32_t rowY = oy + 1 + index * ch;
  // A disabled row or a separator is never drawn highlighted, even if openItem points at it.
  bool off = (it.flags & (MENU_DISABLED | MENU_SEPARATOR)) != 0;
  uint32_t fg = frameColour, bg = backColour;
  if (index == openItem && !off) {
    fg = highlightColour;
    bg = frameColour;
  } else if (off) {
    fg = disabledColour;
  }
  FillRect(ox + 1, rowY, r.width - 2, ch, static_cast<uint16_t>(bg));
  if (it.flags & MENU_SEPARATOR) {
    DrawLine(ox + 1, rowY + ch / 2, ox + r.width - 2, rowY + ch / 2,
             static_cast<uint16_t>(frameColour));
    return;
  }
  const Font* font = ToolkitMainFont();
  if (!font) return;
  // The mark column is drawn for unchecked items too, as a space, so all item texts start one cell
  // in.
  DrawCaption(ox + 1, rowY, (it.flags & MENU_CHECKED) ? "+" : " ", 1, fg, fg, font);
  std::string s = Marked(it.text, it.hotKey);
  DrawCaption(ox + 1 + cw, rowY, s.c_str(), static_cast<int32_t>(s.size()), fg,
              (it.flags & MENU_DISABLED) ? fg : hotKeyColour, font);
}

// Builds the whole pull-down in memory, then slides it onto the screen. SelectMenu sets openTitle
// and openItem first, so the chosen row is already highlighted in the image.
void MenuBar::OpenPulldown() {
  WindowRect r = PulldownRect();
  // Only the part on the screen is saved and drawn: a menu of absurd sizes
  // costs no more than a screenful.
  r.width = std::min(r.width, TkScreenWidth() - r.x);
  r.height = std::min(r.height, TkScreenHeight() - r.y);
  if (r.width <= 0 || r.height <= 0) return;
  Saved& s = *saved_;
  s.rect = r;
  size_t n = static_cast<size_t>(r.width) * static_cast<size_t>(r.height);
  PointerHidden hidden;
  s.under.assign(n, 0);
  // Must come before anything is drawn on the screen, as this copy is what ClosePulldown puts
  // back.
  CopyFromTarget(r.x, r.y, s.under.data(), r.width, r.height);
  s.image.assign(n, 0);
  RedirectRecord rec;
  // Drawing goes to the image from here until RestoreTarget, which has to run before the slide
  // copies to the screen.
  RedirectTarget(&rec, s.image.data(), r.height, r.width);
  FillRect(0, 0, r.width, r.height, static_cast<uint16_t>(backColour));
  for (int32_t i = 0; i < static_cast<int32_t>(titles[openTitle].items.size()); ++i)
    DrawItem(i, false);
  DrawBevel(1, 1, r.width - 2, r.height - 2, ToolkitGlobals().bevelLight,
            ToolkitGlobals().bevelShadow, ToolkitGlobals().bevelCorner, 1);
  RestoreTarget(&rec);
  int32_t step = TkScreenHeight() < 250 ? 2 : 4;
  TkPlaySound("s\\grate1.wav");
  // Set before the slide because WaitOneMs pumps messages; code run from there already finds the
  // pull-down shown.
  pulldownShown_ = true;
  // Shows the bottom k rows of the image at the top of the rectangle, so it seems to come out from
  // under the bar. With height 50 and step 4, the first pass shows rows 46 to 49 and the last rows
  // 2 to 49; the copy after the loop shows all 50.
  for (int32_t k = step; k < r.height; k += step) {
    CopyToTarget(s.image.data() + static_cast<size_t>(r.height - k) * r.width, r.x, r.y, r.width,
                 k);
    PlatScreenChanged(r.x, r.y, r.width, k);
    WaitOneMs();
  }
  CopyToTarget(s.image.data(), r.x, r.y, r.width, r.height);
}

void MenuBar::ClosePulldown(bool animate) {
  if (!pulldownShown_) return;
  // Cleared before the slide, whose waits pump messages, so a nested call returns at once.
  pulldownShown_ = false;
  Saved& s = *saved_;
  // The rectangle kept at opening is the one cut to the screen, and the buffers have its size.
  const WindowRect r = s.rect;
  if (s.under.empty()) return;
  PointerHidden hidden;
  if (animate) {
    int32_t step = TkScreenHeight() < 250 ? 2 : 4;
    TkPlaySound("s\\grate2.wav");
    // The highlight may have moved since the image was built, so the pull-down is taken again from
    // the screen as it looks now.
    CopyFromTarget(r.x, r.y, s.image.data(), r.width, r.height);
    // Keeps v rows of the pull-down and restores the strip just uncovered below them. With height
    // 50 and step 4, the first pass puts image rows 4 to 49 at the top and saved rows 46 to 49
    // beneath. The full copy after the loop clears what is left.
    for (int32_t v = r.height - step; v > step; v -= step) {
      CopyToTarget(s.image.data() + static_cast<size_t>(r.height - v) * r.width, r.x, r.y, r.width,
                   v);
      CopyToTarget(s.under.data() + static_cast<size_t>(v) * r.width, r.x, r.y + v, r.width, step);
      WaitOneMs();
    }
  }
  CopyToTarget(s.under.data(), r.x, r.y, r.width, r.height);
  s.under.clear();
  s.image.clear();
}

void MenuBar::Open() {
  // A second pass would push the capture twice and overwrite the saved caret with the reset one.
  if (open_) return;
  SetActiveWindow(this);
  PushCapture(this);
  open_ = true;
  SaveCaret(&saved_->caret);
  ResetCaret();
}

// Moves the selection to a title and item; item -1 means the title alone, with no pull-down. A
// direction of 1 or -1 steps over entries that can't be chosen, while 0 takes exactly the entry
// named or, for an item, nothing.
void MenuBar::SelectMenu(int32_t title, int32_t item, int32_t direction) {
  int32_t n = static_cast<int32_t>(titles.size());
  if (title < 0 || title >= n || item < -1) return;
  if (direction) {
    // Running off either end leaves the selection as it was.
    while (titles[title].flags & MENU_DISABLED) {
      title += direction;
      if (title < 0 || title >= n) return;
    }
  }
  bool changed = title != openTitle;
  if (changed) {
    int32_t old = openTitle;
    // The old pull-down must go before openTitle changes. Both titles are repainted afterwards,
    // since PaintTitle picks its colours by comparing with openTitle.
    if (pulldownShown_) ClosePulldown(true);
    openTitle = static_cast<int16_t>(title);
    openItem = -1;
    PaintTitle(old);
    PaintTitle(title);
    // A new title starts from its first row and searches downwards, whatever row was asked for.
    // Left from item 3 asks for item 3 with direction -1 and gets item 0 with direction 1.
    if (item != -1) {
      item = 0;
      direction = 1;
    }
  } else if (item == openItem || (item == -1 && openItem == 0)) {
    return;
  }
  const MenuTitle& t = titles[title];
  int32_t items = static_cast<int32_t>(t.items.size());
  // Down past the last row of the same title is ignored. For a new title without items, item 0
  // becomes -1 here, and the next test then leaves just the title highlighted.
  if (item >= items) {
    if (!changed) return;
    item = items - 1;
  }
  if (item == -1) {
    ClosePulldown(true);
    openItem = -1;
    return;
  }
  // If row 1 is a separator, Down from row 0 asks for 1 and lands on 2. If no usable row is left
  // in that direction, openItem is not changed.
  while (t.items[item].flags & (MENU_DISABLED | MENU_SEPARATOR)) {
    if (!direction) return;
    item += direction;
    if (item < 0 || item >= items) return;
  }
  // DrawItem compares each row with openItem, so openItem is updated before the old and new rows
  // are redrawn. A previous value of -1 is ignored there.
  int32_t prev = openItem;
  openItem = static_cast<int16_t>(item);
  if (!pulldownShown_) {
    OpenPulldown();
  } else {
    PointerHidden hidden;
    DrawItem(prev, true);
    DrawItem(item, true);
  }
}

void MenuBar::CloseMenu(bool choose, bool animate) {
  if (animate) ClosePulldown(true);
  // Stays -1 when there is nothing to carry out: a disabled entry, a separator, or a title that
  // has items but none selected. Ids are unsigned 16-bit values, so 0 is still a valid command.
  int32_t command = -1;
  if (choose && openTitle >= 0 && openTitle < static_cast<int32_t>(titles.size())) {
    const MenuTitle& t = titles[openTitle];
    if (openItem == -1) {
      if (t.items.empty() && !(t.flags & MENU_DISABLED)) command = t.id;
    } else if (openItem < static_cast<int32_t>(t.items.size())) {
      const MenuItem& it = t.items[openItem];
      if (!(it.flags & (MENU_DISABLED | MENU_SEPARATOR))) command = it.id;
    }
  }
  // Undoes Open before the command is sent, so the parent's handler runs with the bar already
  // closed and the caret restored.
  if (open_) {
    open_ = false;
    RestoreCaret(&saved_->caret);
    PopCapture(this);
    RestoreActiveWindow(0);
  }
  if (choose) {
    Window* p = parent;
    if (p && command >= 0) SendMessage(p, MSG_CLICKED, command, 0);
    if (Dialog* d = dynamic_cast<Dialog*>(p)) SendItemMessage(d, 0, MSG_NEXTFOCUS, 0, 0);
  }
}

void MenuBar::MoveFocusOn() {
  if (Dialog* d = dynamic_cast<Dialog*>(parent)) SendItemMessage(d, 0, MSG_NEXTFOCUS, 0, 0);
}

// Takes the scan code and modifiers in a and the character in b. A result of 1 means the key was
// used, 0 that it was not.
MsgArg MenuBar::Key(MsgArg a, MsgArg b) {
  int32_t n = static_cast<int32_t>(titles.size());
  // A character names a title (or, with a pull-down open, an item) by its
  // hot key; one that names nothing goes on to the keys below.
  if (b != 0 && (open_ || (a & MOD_ALT))) {
    int c = Upper(static_cast<int>(b));
    // While no item is selected, letters name titles; otherwise they name items of the open title.
    if (openItem == -1) {
      for (int32_t i = 0; i < n; ++i) {
        if (!titles[i].hotKey || Upper(titles[i].hotKey) != c) continue;
        // The first title with this hot key decides. If it is disabled the search ends, and the
        // key goes on to the scan codes.
        if (titles[i].flags & MENU_DISABLED) break;
        Open();
        // A title without items is selected and carried out in one go; one with items opens at its
        // first usable row.
        if (titles[i].items.empty()) {
          SelectMenu(i, -1, 0);
          CloseMenu(true, true);
        } else {
          SelectMenu(i, 0, 1);
        }
        return 1;
      }
    } else {
      const MenuTitle& t = titles[openTitle];
      for (int32_t k = 0; k < static_cast<int32_t>(t.items.size()); ++k) {
        const MenuItem& it = t.items[k];
        if (it.hotKey && Upper(it.hotKey) == c && !(it.flags & (MENU_DISABLED | MENU_SEPARATOR))) {
          SelectMenu(openTitle, k, 0);
          CloseMenu(true, true);
          return 1;
        }
      }
    }
  }
  int scan = static_cast<int>(a & KEY_SCAN_MASK);
  // A closed bar answers only F10 here. An open one uses up every other key, even those that do
  // nothing.
  if (!open_ && scan != SCAN_F10) return 0;
  switch (scan) {
    case SCAN_ESCAPE:
      if (dynamic_cast<Dialog*>(parent)) {
        MoveFocusOn();
        // Moving the focus can already have closed the bar through MSG_KILLFOCUS, hence the second
        // test of open_.
        if (open_) CloseMenu(false, true);
      } else {
        CloseMenu(false, true);
        SelectMenu(0, -1, 0);
      }
      return 1;
    case SCAN_ENTER:
      if (openTitle < 0) {
        SelectMenu(0, -1, 0);
        return 0;
      }
      if (openItem >= 0 || titles[openTitle].items.empty()) {
        CloseMenu(true, true);
      } else {
        SelectMenu(openTitle, 0, 1);
      }
      return 1;
    case SCAN_F10:
      Open();
      if (openTitle < 0) SelectMenu(0, -1, 1);
      return 1;
    case SCAN_UP:
      if (openTitle >= 0) SelectMenu(openTitle, openItem - 1, -1);
      return 1;
    case SCAN_DOWN:
      // From a title alone, openItem is -1, so this asks for row 0 and opens the pull-down.
      if (openTitle >= 0) SelectMenu(openTitle, openItem + 1, 1);
      return 1;
    case SCAN_LEFT:
      // Passing openItem along carries the state across: -1 moves between titles only, and any
      // other value opens the neighbour's pull-down.
      if (openTitle > 0) SelectMenu(openTitle - 1, openItem, -1);
      return 1;
    case SCAN_RIGHT:
      if (openTitle >= 0) SelectMenu(openTitle + 1, openItem, 1);
      return 1;
    default:
      return 1;
  }
}

MsgArg MenuBar::Mouse(uint32_t message, MsgArg a, MsgArg b) {
  int32_t px = static_cast<int32_t>(a), py = static_cast<int32_t>(b);
  bool overBar = py >= y && py < y + height && px >= x && px < x + width;
  WindowRect pull = PulldownRect();
  bool inPull = pulldownShown_ && PointInRect(pull, px, py);
  // Letting the button go outside both the bar and the pull-down cancels without a command.
  if (message == MSG_LBUTTONUP && open_ && !overBar && !inPull) {
    CloseMenu(false, true);
    MoveFocusOn();
    return 1;
  }
  if (!open_) {
    if (message != MSG_LBUTTONDOWN) return 0;
    Open();
  }
  bool press = message == MSG_LBUTTONDOWN || message == MSG_LBUTTONDBLCLK;
  bool release = message == MSG_LBUTTONUP;
  bool move = message == MSG_MOUSEMOVE;
  if (!(py >= y && py < y + height)) {
    if (openTitle < 0) return 1;
    // Rows start two pixels below the bar, after the gap and the border. With y 0, height 16 and
    // 16-pixel cells, a pointer at 40 gives (40 - 18) / 16 = row 1; anything higher gives row 0.
    int32_t row = std::max<int32_t>(0, (py - (y + height + 2)) / std::max(1, ToolkitCellHeight()));
    // Only a title is highlighted so far, so moving off the bar opens its pull-down at the row
    // level with the pointer.
    if (openItem == -1) {
      if (move) SelectMenu(openTitle, row, 0);
      return 1;
    }
    bool within = pulldownShown_ && px >= pull.x && px < pull.x + pull.width;
    if (move) {
      SelectMenu(openTitle, row, 0);
    } else if (within && (press || release)) {
      SelectMenu(openTitle, row, 0);
      if (release) CloseMenu(true, true);
    }
    return 1;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(titles.size()); ++i) {
    const MenuTitle& t = titles[i];
    if (px < x + t.offset || px >= x + t.offset + t.width) continue;
    // A press or a move highlights the title only; its pull-down opens, or its command runs, when
    // the button is let go.
    if (release) {
      SelectMenu(i, 0, 1);
      if (t.items.empty()) CloseMenu(true, true);
    } else if (move || press) {
      SelectMenu(i, -1, 0);
    }
    break;
  }
  return 1;
}

MsgArg MenuBar::Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) {
  switch (message) {
    case MSG_INIT:
      openTitle = openItem = -1;
      return 1;
    case MSG_SETFOCUS:
      style |= WS_FOCUSMARK;
      SendMessage(this, MSG_DRAW, 0, 0);
      return 1;
    case MSG_CANCELPRESS:
      if (a != 0) return 0;
      [[fallthrough]];
    // The menu closes while openTitle still names the open title. The indices are then reset
    // before PaintTitle, which would otherwise draw the old title as still open.
    case MSG_KILLFOCUS: {
      CloseMenu(false, true);
      if (style & WS_FOCUSMARK) {
        style &= ~WS_FOCUSMARK;
        int32_t old = openTitle;
        openTitle = openItem = -1;
        PaintTitle(old);
        SendMessage(this, MSG_DRAW, 0, 0);
      }
      return 1;
    }
    case MSG_PAINT:
      if (!IsVisible(this)) return 0;
      PaintBar();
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

// Changes each title without items and each item that has this id, without repainting. The result
// reports a matching title only; a match among the items alone gives false.
bool SetMenuFlagById(MenuBar* bar, int32_t id, uint8_t flag, int on) {
  if (!bar) return false;
  bool matched = false;
  for (MenuTitle& t : bar->titles) {
    if (t.items.empty() && t.id == id) {
      t.flags = on ? (t.flags | flag) : (t.flags & ~flag);
      matched = true;
    }
    for (MenuItem& it : t.items)
      if (it.id == id) it.flags = on ? (it.flags | flag) : (it.flags & ~flag);
  }
  return matched;
}

// Leaves the title's own flags alone and ignores an index out of range.
void SetTitleItemsFlag(MenuBar* bar, int32_t titleIndex, uint8_t flag, int on) {
  if (!bar || titleIndex < 0 || titleIndex >= static_cast<int32_t>(bar->titles.size())) return;
  for (MenuItem& it : bar->titles[titleIndex].items)
    it.flags = on ? (it.flags | flag) : (it.flags & ~flag);
}
