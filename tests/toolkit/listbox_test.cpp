// List boxes: selection moves, scrolling, scroll-only lists, owner-draw rows,
// prefix search and the item messages.
#include "toolkit/listbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "res_helpers.h"
#include "system/event.h"

namespace {

using Owner = NotifyOwner;

// The size includes the terminator, since the items are read back as C strings. The box that is
// given the list takes it over.
List* Items(const std::vector<std::string>& names) {
  List* l = ListCreate();
  for (const std::string& n : names) ListAppendCopy(l, n.c_str(), n.size() + 1);
  return l;
}

// The names count from 0, so the number in a name is also its index.
std::vector<std::string> Numbered(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("item" + std::to_string(i));
  return v;
}

constexpr uint16_t kText = 0x7FFF, kBack = 0x0011;

class ListBoxTest : public ResTest {
 protected:
  // The fixture holds one box at a time: a second call deletes the first box, and pointers to it
  // must not be used again. Rows are 16 pixels high, so a height of 64 gives 4 rows and 80 gives
  // 5.
  ListBox* Box(const std::vector<std::string>& names, int32_t height, uint32_t style = 0) {
    box.reset(new ListBox(&owner, 7, 100, 100, 200, height, style, kText, kBack,
                          names.empty() ? nullptr : Items(names)));
    SendMessage(box.get(), MSG_INIT, 0, 0);
    box->Show(1);
    // Notes left by the set-up are dropped, so a test sees just what its own messages cause.
    owner.notes.clear();
    return box.get();
  }
  // The box points to owner, so it goes first, before the base fixture is taken down.
  void TearDown() override {
    box.reset();
    ResTest::TearDown();
  }
  static void Key(Window* w, int scan, uint32_t mods = 0) {
    SendMessage(w, MSG_KEYDOWN, scan | mods, 0);
  }
  Owner owner;
  std::unique_ptr<ListBox> box;
};

}  // namespace

TEST_F(ListBoxTest, DownFromNoSelectionSelectsTheFirstItem) {
  ListBox* b = Box({"a", "b", "c"}, 80);
  EXPECT_EQ(b->rows, 5);
  EXPECT_EQ(b->selection, -1);
  Key(b, 0x50);
  EXPECT_EQ(b->selection, 0);
  // A note holds the message, the box's id 7 and the index of the item.
  EXPECT_EQ(owner.notes, (std::vector<Owner::Note>{{MSG_CHANGED, 7, 0}}));
  Key(b, 0x4F);
  EXPECT_EQ(b->selection, 2);
  // In an ordinary list the bar counts items, not screen positions, and its position is the
  // selection, even though all three items fit in the five rows.
  EXPECT_EQ(b->scrollBar->count, 3);
  EXPECT_EQ(b->scrollBar->position, 2);
  Key(b, 0x47);
  EXPECT_EQ(b->selection, 0);
  SendMessage(b, MSG_KEYDOWN, 0x1C, 13);
  EXPECT_EQ(owner.notes.back(), (Owner::Note{MSG_CLICKED, 7, 0}));
  // Left means nothing to a list, and 0 tells the sender that the key was not taken.
  EXPECT_EQ(SendMessage(b, MSG_KEYDOWN, 0x4B, 0), 0);
}

TEST_F(ListBoxTest, SelectionLeavingTheRowsScrollsTheList) {
  ListBox* b = Box(Numbered(20), 64);
  ASSERT_EQ(b->rows, 4);
  // The first Down only reaches item 0, so five of them end on 4. That is one below the last
  // visible row, and the list moves up by one.
  for (int i = 0; i < 5; ++i) Key(b, 0x50);
  EXPECT_EQ(b->selection, 4);
  EXPECT_EQ(b->top, 1);  // the selection keeps its row on screen
  // A page is the number of rows, 4. Selection and top move together, 4 to 8 and 1 to 5, so the
  // highlight stays on the bottom row.
  Key(b, 0x51);
  EXPECT_EQ(b->selection, 8);
  EXPECT_EQ(b->top, 5);
  // Ctrl+Down goes as far as Page Down, 8 to 12.
  Key(b, 0x50, MOD_LCTRL);
  EXPECT_EQ(b->selection, 12);
  Key(b, 0x4F);
  EXPECT_EQ(b->selection, 19);
  // The last page is full: 20 items less 4 rows gives 16.
  EXPECT_EQ(b->top, 16);
  // Indexes end at 19. A request for 20 is refused as a whole and not cut to the last item.
  EXPECT_EQ(SendMessage(b, MSG_SETSTATE, 20, 0), 0);
  EXPECT_EQ(b->selection, 19);
  EXPECT_EQ(SendMessage(b, MSG_SETSTATE, 3, 0), 1);
  EXPECT_EQ(b->selection, 3);
  EXPECT_EQ(b->top, 0);  // it keeps the old selection's row (3) on screen
  EXPECT_EQ(SendMessage(b, MSG_GETSTATE, 0, 0), 3);
}

TEST_F(ListBoxTest, ScrollOnlyListsMoveTheirTopAndHighlightNothing) {
  ListBox* b = Box(Numbered(10), 64, LBS_SCROLLONLY);
  // Ten items in four rows can start at 0 to 6, which makes 10 - 4 + 1 = 7 positions. The bar
  // counts these instead of the items.
  EXPECT_EQ(b->ScrollRange(), 7);
  EXPECT_EQ(b->scrollBar->count, 7);
  Key(b, 0x50);
  EXPECT_EQ(b->top, 1);
  // The selection has no highlight here and simply follows the top, so one Down gives 1 and not
  // the 0 an ordinary list would give.
  EXPECT_EQ(b->selection, 1);
  Key(b, 0x4F);
  EXPECT_EQ(b->top, 6);
  // No row is inverted: every row's text is in the text colour on the back.
  for (int row = 0; row < 4; ++row) {
    // x = 105 lies in the first glyph and 111 in the gap behind it. An inverted row would swap the
    // two colours.
    EXPECT_EQ(Pixel(105, 100 + row * 16 + 8), kText) << row;
    EXPECT_EQ(Pixel(111, 100 + row * 16 + 8), kBack) << row;
  }
}

TEST_F(ListBoxTest, TheSelectedRowIsPaintedInverted) {
  ListBox* b = Box({"ab", "cd"}, 64);
  // The message redraws the rows by itself; no MSG_PAINT is sent before the pixels are read.
  SendMessage(b, MSG_SETSTATE, 1, 0);
  EXPECT_EQ(Pixel(111, 100 + 8), kBack);
  EXPECT_EQ(Pixel(111, 116 + 8), kText);  // the gap between glyphs
  EXPECT_EQ(Pixel(105, 116 + 8), kBack);  // the glyph
  // "cd" ends at x = 124, so this pixel shows that the highlight goes on past the text.
  EXPECT_EQ(Pixel(250, 116 + 8), kText);  // the fill across the row
  EXPECT_EQ(Pixel(250, 132 + 8), kBack);  // an empty row
}

TEST_F(ListBoxTest, PrefixSearchIgnoresCaseAndStartsWhereAsked) {
  ListBox* b = Box({"Alpha", "beta", "Bravo", "charlie"}, 64);
  // The search runs from the given index to the end and does not wrap: from 2 it sees "Bravo" and
  // "charlie" but not "Alpha". A miss leaves the selection alone.
  EXPECT_EQ(SendMessage(b, MSG_LB_FINDPREFIX, 2, reinterpret_cast<MsgArg>("al")), 0);
  EXPECT_EQ(b->selection, -1);
  EXPECT_EQ(SendMessage(b, MSG_LB_FINDPREFIX, 0, reinterpret_cast<MsgArg>("BR")), 1);
  EXPECT_EQ(b->selection, 2);
  // A negative start counts as 0. The search ignores the selection, which is on 2, and finds
  // "beta" at 1 first.
  EXPECT_EQ(SendMessage(b, MSG_LB_FINDPREFIX, -5, reinterpret_cast<MsgArg>("b")), 1);
  EXPECT_EQ(b->selection, 1);
  // The start equals the number of items, so there is nothing to look at, although "charlie" would
  // match.
  EXPECT_EQ(SendMessage(b, MSG_LB_FINDPREFIX, 4, reinterpret_cast<MsgArg>("c")), 0);
}

TEST_F(ListBoxTest, ItemMessagesAddReadCountAndClear) {
  // The box starts without a list; the count is 0 all the same, and the first string added below
  // must find or make one.
  ListBox* b = Box({}, 64);
  EXPECT_EQ(SendMessage(b, MSG_LB_GETCOUNT, 0, 0), 0);
  char buf[16] = "untouched";
  EXPECT_EQ(SendMessage(b, MSG_LB_GETTEXT, 0, reinterpret_cast<MsgArg>(buf)), 0);
  // A failed read must not touch the caller's buffer, not even to empty it.
  EXPECT_STREQ(buf, "untouched");
  for (const char* s : {"one", "two", "three", "four", "five"})
    EXPECT_EQ(SendMessage(b, MSG_LB_ADDSTRING, 0, reinterpret_cast<MsgArg>(s)), 1);
  EXPECT_EQ(SendMessage(b, MSG_LB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(b->scrollBar->count, 5);
  EXPECT_EQ(SendMessage(b, MSG_LB_GETTEXT, 2, reinterpret_cast<MsgArg>(buf)), 1);
  EXPECT_STREQ(buf, "three");
  // MSG_LB_GETITEM answers with a pointer to the item itself, where MSG_LB_GETTEXT copies into a
  // buffer. Past the end the pointer is null.
  EXPECT_STREQ(reinterpret_cast<const char*>(SendMessage(b, MSG_LB_GETITEM, 4, 0)), "five");
  EXPECT_EQ(SendMessage(b, MSG_LB_GETITEM, 5, 0), 0);
  SendMessage(b, MSG_SETSTATE, 4, 0);
  SendMessage(b, MSG_LB_RESET, 0, 0);
  EXPECT_EQ(SendMessage(b, MSG_LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(b->selection, -1);
  EXPECT_EQ(b->scrollBar->position, 0);
  // A new row height re-cuts the rows.
  SendMessage(b, MSG_LB_SETROWHEIGHT, 0, 20);
  // 64 pixels hold three whole rows of 20. The height shrinks to 60 so that no part of a row is
  // left over.
  EXPECT_EQ(b->rows, 3);
  EXPECT_EQ(b->height, 60);
}

TEST_F(ListBoxTest, ReplacingTheListFreesOrHandsBackTheOldOne) {
  ListBox* b = Box({"a", "b"}, 64);
  SendMessage(b, MSG_SETSTATE, 1, 0);
  // The pointer has to be read before the exchange, as the box forgets the old list afterwards.
  List* kept = b->items;
  // With this flag the box lets go of the old list without freeing it, and the caller must destroy
  // it. The new list belongs to the box, and the selection starts again at -1.
  SendMessage(b, MSG_SETCOUNT, LB_KEEP_OLD_LIST, reinterpret_cast<MsgArg>(Items({"x", "y", "z"})));
  EXPECT_EQ(b->count, 3);
  EXPECT_EQ(b->selection, -1);
  EXPECT_EQ(b->scrollBar->count, 3);
  EXPECT_EQ(ListCount(kept), 2);  // still the caller's
  ListDestroy(kept);
  SendMessage(b, MSG_SETCOUNT, 0, 0);  // freed; no list at all now
  EXPECT_EQ(b->count, 0);
  EXPECT_EQ(b->items, nullptr);
}

TEST_F(ListBoxTest, MouseSelectsDoubleClickChoosesRightClickReports) {
  ListBox* b = Box(Numbered(10), 64);
  // 35 pixels below the top edge is 35 / 16, row 2.
  SendMessage(b, MSG_LBUTTONDOWN, 150, 100 + 2 * 16 + 3);
  EXPECT_EQ(b->selection, 2);
  EXPECT_EQ(GetCaptureTop(), b);
  SendMessage(b, MSG_MOUSEMOVE, 150, 100 + 3 * 16 + 3);
  EXPECT_EQ(b->selection, 3);
  // The top item is already 0, so there is none above it and the selection stops at 0.
  SendMessage(b, MSG_MOUSEMOVE, 150, 90);  // above: the item over the top one
  EXPECT_EQ(b->selection, 0);
  SendMessage(b, MSG_LBUTTONUP, 150, 90);
  EXPECT_NE(GetCaptureTop(), b);
  for (int i = 0; i < 2; ++i) {  // the first selects, the second chooses
    // The drag left the selection on 0, so the first double click moves it to 2 and reports a
    // change. The second finds 2 already selected and reports a choice.
    SendMessage(b, MSG_LBUTTONDBLCLK, 150, 100 + 2 * 16 + 3);
    SendMessage(b, MSG_LBUTTONUP, 150, 100 + 2 * 16 + 3);
  }
  // The right click reports the row under the mouse, 3, with no MSG_CHANGED beside it.
  SendMessage(b, MSG_RBUTTONDOWN, 150, 100 + 3 * 16 + 3);
  EXPECT_EQ(owner.notes, (std::vector<Owner::Note>{{MSG_CHANGED, 7, 2},
                                                   {MSG_CHANGED, 7, 3},
                                                   {MSG_CHANGED, 7, 0},
                                                   {MSG_CHANGED, 7, 2},
                                                   {MSG_CLICKED, 7, 2},
                                                   {MSG_RIGHTCLICK, 7, 3}}));
}

TEST_F(ListBoxTest, TheScrollBarDrivesTheSelection) {
  ListBox* b = Box(Numbered(10), 64);
  // The bar's lower arrow, pressed and released.
  int32_t arrowY = b->scrollBar->y + b->scrollBar->height - 8;
  // The press goes to the list box, not to the bar, and the release names no window at all;
  // together they must still make exactly one step.
  SendMessage(b, MSG_LBUTTONDOWN, b->scrollBar->x + 8, arrowY);
  SendMessage(nullptr, MSG_LBUTTONUP, b->scrollBar->x + 8, arrowY);
  // The arrow moves the bar's position from 0 to 1 and the selection takes that value, so item 0
  // is passed over, unlike with the Down key.
  EXPECT_EQ(b->selection, 1);
  EXPECT_EQ(owner.notes, (std::vector<Owner::Note>{{MSG_CHANGED, 7, 1}}));
  SendMessage(b, MSG_MOVE, 50, 60);
  // The bar moves with its box: 17 pixels in from the right edge, 50 + 200 - 17 = 233, and one
  // pixel below the top.
  EXPECT_EQ(b->scrollBar->x, 50 + 200 - 17);
  EXPECT_EQ(b->scrollBar->y, 61);
}

TEST_F(ListBoxTest, OwnerDrawnRowsAreDrawnByTheParent) {
  ListBox* b = Box({"a", "b", "c"}, 64, LBS_OWNERDRAW);
  SendMessage(b, MSG_SETSTATE, 1, 0);
  // Cleared after the selection change, so that the count below covers this one paint.
  owner.drawn.clear();
  SendMessage(b, MSG_PAINT, 0, 0);
  ASSERT_EQ(owner.drawn.size(), 3u);  // the fourth row is empty
  EXPECT_EQ(owner.drawn[1].y, 116);
  // Rows end 18 pixels short of the right edge and the bar starts at 17, so the parent does not
  // draw into it.
  EXPECT_EQ(owner.drawn[1].width, 200 - 18);
  EXPECT_EQ(owner.drawn[1].height, 16);
  EXPECT_EQ(owner.drawn[1].flags, 1);
  EXPECT_EQ(owner.drawn[0].flags, 0);
  EXPECT_STREQ(owner.drawn[2].item, "c");
  EXPECT_EQ(owner.drawn[2].index, 2);
}

// A parent hears MSG_CHANGED only for a real change: a key or a request that
// leaves the selection where it is, or an empty list, says nothing (an
// empty list must never report a selection of -1 as if it were chosen).
TEST_F(ListBoxTest, MovesThatChangeNothingAreNotReported) {
  ListBox* b = Box({"a", "b", "c"}, 80);
  Key(b, 0x50);
  owner.notes.clear();
  for (int scan : {0x47, 0x48, 0x49}) Key(b, scan);  // Home, Up, Page Up at item 0
  // The answer 1 means the index is valid, not that something changed.
  EXPECT_EQ(SendMessage(b, MSG_SETSTATE, 0, 0), 1);
  EXPECT_EQ(SendMessage(b, MSG_LB_FINDPREFIX, 0, reinterpret_cast<MsgArg>("A")), 1);
  EXPECT_TRUE(owner.notes.empty());
  Key(b, 0x4F);
  owner.notes.clear();
  for (int scan : {0x4F, 0x50, 0x51}) Key(b, scan);  // End, Down, Page Down at the last
  EXPECT_TRUE(owner.notes.empty());
  EXPECT_EQ(b->selection, 2);

  // From here on b is gone, as the new box has replaced it.
  ListBox* empty = Box({}, 80);
  for (int scan : {0x50, 0x48, 0x47, 0x4F}) Key(empty, scan);
  EXPECT_EQ(empty->selection, -1);
  EXPECT_TRUE(owner.notes.empty());

  ListBox* scroll = Box(Numbered(10), 64, LBS_SCROLLONLY);
  // The top is already 0 and Up cannot move it, so there is nothing to report.
  Key(scroll, 0x48);
  EXPECT_TRUE(owner.notes.empty());
  Key(scroll, 0x50);
  EXPECT_EQ(owner.notes, (std::vector<Owner::Note>{{MSG_CHANGED, 7, 1}}));
}
