// List boxes: text items one per row with a selection, keyboard and mouse
// navigation and a vertical ScrollBar of their own along the right edge.
#pragma once

#include <cstdint>

#include "base/lists.h"
#include "toolkit/scroll.h"
#include "toolkit/window.h"

enum : uint32_t {
  LBS_OWNERDRAW = 0x0001,
  LBS_SCROLLONLY = 0x0002,  // no highlighted selection; the bar counts scroll steps
  LBS_KEEPHEIGHT = 0x0004,
};

// Messages of the list box (MSG_SETCOUNT = 1283 replaces the item list).
enum : uint32_t {
  MSG_LB_GETTEXT = 1284,    // a = index, b = buffer that holds the text
  MSG_LB_ADDSTRING = 1285,  // b = text, copied
  MSG_LB_GETCOUNT = 1286,
  MSG_LB_RESET = 1287,         // free every item
  MSG_LB_FINDPREFIX = 1288,    // a = start index, b = prefix (case-blind); selects it
  MSG_LB_SETROWHEIGHT = 1289,  // b = row height
  MSG_LB_GETITEM = 1296,       // a = index: the item pointer or 0
};
// a of MSG_SETCOUNT: hand the old list back to the caller instead of freeing it.
constexpr MsgArg LB_KEEP_OLD_LIST = 0xFFFF;
constexpr int32_t LISTBOX_SCROLL_ID = 21;

// b of MSG_OWNERDRAW from a list box.
struct ListOwnerDraw {
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t flags = 0;  // 1 selected, 2 greyed
  const char* item = nullptr;
  int32_t index = 0;
};

class ListBox : public Window {
 public:
  // items: a list of NUL-terminated texts, owned by the box from now on; may
  // be null.
  ListBox(Window* parent, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
          uint32_t style, uint32_t textColour, uint32_t backColour, List* items);
  ~ListBox() override;

  void Show(int redraw) override;
  void Hide() override;
  void Destroy(int flags) override;
  MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) override;
  void Draw() override;
  const char* ClassName() const override;

  // Moves the selection by delta from the current one (from max(selection,
  // 0) when fromZero), scrolling and notifying as needed.
  void MoveSelection(int32_t delta, bool fromZero = false);
  int32_t ScrollRange() const;
  const char* Item(int32_t index) const;

  // The item list is kept here rather than in `children`, which the window
  // system treats as a list of windows.
  List* items = nullptr;
  int32_t top = 0;
  int32_t selection = -1;
  int32_t count = 0;
  int32_t rows = 1;
  int32_t columns = 0;
  int32_t rowHeight = 16;
  ScrollBar* scrollBar = nullptr;

 private:
  void Recount();
  void UpdateBar();
  // New rows: the first on top, none selected, the bar and the rows shown again.
  void StartAtTop();
  void PaintRow(int32_t row);
  MsgArg Paint();
  MsgArg Mouse(uint32_t message, MsgArg a, MsgArg b);
  MsgArg Key(MsgArg a, MsgArg b);
  void FreeItems();
  bool holdsCapture_ = false;
};
