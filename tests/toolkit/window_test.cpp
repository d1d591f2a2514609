/*
 * Checks the window layer by sending messages to real windows and then looking at which windows
 * received what, what reached the screen and what state was left behind. Probe windows write every
 * message that reaches their class procedure into the shared g_log before handling it as the base
 * class would, so the log keeps the order of arrival across parents and children. Constructing,
 * showing and activating windows can add entries too, which is why tests clear the log right
 * before the step they examine.
 */
#include "toolkit/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/gfx.h"
#include "resfiles/resfiles.h"
#include "system/display.h"
#include "toolkit_support.h"
// The resource compiler, built into this test to turn the shipped toolkit
// texts into the "win.res" the editor loads.
// NOLINTNEXTLINE(bugprone-suspicious-include): compiled into this program on purpose
#include "tools/rescomp/rescomp.cpp"

namespace {

struct Received {
  Window* to;
  uint32_t message;
  MsgArg a;
  MsgArg b;
  // Copied at the time of the call, since the sender's rectangle may be gone when the test looks.
  WindowRect clip;  // the rectangle b pointed to, for painting messages with a = 1
};

std::vector<Received> g_log;

// Records every message, then does what the base class does.
class Probe : public Window {
 public:
  using Window::Window;
  MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) override {
    // The window passed in is recorded, not this object. They differ when one window's procedure
    // paints on behalf of another, as a move does for the parent.
    Received r{window, message, a, b, {}};
    // Only with a = 1 is b read as a pointer to a rectangle; otherwise clip stays all zero.
    if ((message == MSG_PAINT) && a == 1 && b) r.clip = *reinterpret_cast<WindowRect*>(b);
    g_log.push_back(r);
    return Window::Handle(window, message, a, b);
  }
};

// Keeps order and repeats, so comparing with a list also proves that nothing extra arrived.
std::vector<uint32_t> MessagesTo(Window* w) {
  std::vector<uint32_t> out;
  for (const Received& r : g_log) {
    if (r.to == w) out.push_back(r.message);
  }
  return out;
}

bool SameRect(const WindowRect& a, const WindowRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

class WindowTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    // The log is global and outlives each test, so entries from the previous one are dropped here.
    g_log.clear();
  }
};

TEST_F(WindowTest, LayoutUnitsFollowTheScreenAndTheCell) {
  // Values from 10000 up count low-resolution pixels, doubled on this 640-wide screen: 100 becomes
  // 200. Values from 20000 up count character cells, 12 wide and 16 high. Small and negative
  // values pass through unchanged.
  EXPECT_EQ(ToLayoutX(10100), 200);
  EXPECT_EQ(ToLayoutY(10100), 200);
  EXPECT_EQ(ToLayoutX(20003), 3 * 12);
  EXPECT_EQ(ToLayoutY(20003), 3 * 16);
  EXPECT_EQ(ToLayoutX(5000), 5000);
  EXPECT_EQ(ToLayoutX(-7), -7);
  // A cell count that lands above 5000 is then read as low-resolution pixels.
  gFont.cellWidth = 600;
  // 17 cells of 600 make 10200, which is then read as 200 low-resolution pixels and doubled to
  // 400.
  EXPECT_EQ(ToLayoutX(20017), (17 * 600 - 10000) * 2);
  gFont.cellWidth = 12;
  // Absurd values from a damaged resource stay absurd but never wrap around.
  EXPECT_EQ(ToLayoutX(INT32_MAX), INT32_MAX);
  EXPECT_EQ(ToLayoutY(2000000000), INT32_MAX);

  // At 320 x 200 low-resolution pixels are the real ones, so nothing is doubled.
  ASSERT_TRUE(SetScreenMode(320, 200, 16));
  EXPECT_EQ(ToLayoutX(10100), 100);
  EXPECT_EQ(ToLayoutY(10100), 100);
}

TEST_F(WindowTest, ConstructionConvertsUnitsAndTakesTheActiveWindowAsParent) {
  Probe owner(nullptr, 1, 0, 0, 10, 10, 0, 0, 0);
  SetActiveWindow(&owner);
  Probe w(nullptr, 7, 10010, 10020, 10030, 10040, 0, 0x1F, 0x3E0);
  EXPECT_EQ(w.parent, &owner);
  // All four values are low-resolution units: 10, 20, 30 and 40 doubled.
  EXPECT_TRUE(SameRect(w.Rect(), WindowRect{20, 40, 60, 80}));
  EXPECT_EQ(w.shown, 0);
  EXPECT_FALSE(IsVisible(&w));
  // Registry: root, then the windows in creation order.
  EXPECT_EQ(GetRootWindow()->nextWindow, &owner);
  EXPECT_EQ(owner.nextWindow, &w);
  {
    // Lives only in this block, so the check after it sees the chain with its tail removed.
    Probe last(nullptr, 8, 0, 0, 1, 1, 0, 0, 0);
    EXPECT_EQ(w.nextWindow, &last);
  }
  EXPECT_EQ(w.nextWindow, nullptr);  // destruction unlinks
  EXPECT_STREQ(w.ClassName(), "NORMAL");
}

TEST_F(WindowTest, SendMessageRoutesUntargetedMessagesToCaptureThenActive) {
  Probe active(nullptr, 1, 0, 0, 10, 10, 0, 0, 0);
  Probe button(nullptr, 2, 0, 0, 10, 10, 0, 0, 0);
  GetRootWindow()->handler = nullptr;
  ToolkitGlobals().active = nullptr;
  EXPECT_EQ(SendMessage(nullptr, MSG_GETHOTKEY), 0);  // nobody to receive it

  SetActiveWindow(&active);
  g_log.clear();
  SendMessage(nullptr, MSG_KEYDOWN, 30, 'a');
  EXPECT_EQ(MessagesTo(&active), std::vector<uint32_t>{MSG_KEYDOWN});

  PushCapture(&button);
  g_log.clear();
  // The active window is still set, but the capture comes first.
  SendMessage(nullptr, MSG_LBUTTONUP, 3, 4);
  EXPECT_EQ(MessagesTo(&button), std::vector<uint32_t>{MSG_LBUTTONUP});
  EXPECT_TRUE(MessagesTo(&active).empty());

  // Capture is a stack; popping a window that is not on top changes nothing.
  PopCapture(&active);
  EXPECT_EQ(GetCaptureTop(), &button);
  PopCapture(&button);
  EXPECT_EQ(GetCaptureTop(), GetRootWindow());
  EXPECT_EQ(button.captureLink, nullptr);

  // Pushing a window that is already on the stack (not on top) leaves the
  // stack as it is, so popping everything reaches the root again.
  PushCapture(&active);
  PushCapture(&button);
  // A window has a single captureLink. Pushing it again would overwrite that link and could turn
  // the stack into a loop, so the call is ignored.
  PushCapture(&active);
  EXPECT_EQ(GetCaptureTop(), &button);
  PopCapture(&button);
  PopCapture(&active);
  EXPECT_EQ(GetCaptureTop(), GetRootWindow());
}

TEST_F(WindowTest, NumberFormatsUseOnlyTheirIntegerConversion) {
  // Only the first integer conversion is replaced by the number; all other text, including %s and
  // %n, is copied as it stands. This keeps a format taken from a resource from reading arguments
  // that were not passed. The absurd width is one more than INT32_MAX. A null format prints the
  // plain number.
  struct Case {
    const char* format;
    long value;
    const char* text;
  } cases[] = {
      {"%d%%", 25, "25%"},
      {nullptr, -7, "-7"},
      {"[%3d]", 5, "[  5]"},
      {"%-4ld|", 12, "12  |"},
      {"%u", 3, "3"},
      {"%02i:%d", 4, "04:%d"},  // one number only: the second conversion is text
      {"%s%n%d", 9, "%s%n9"},
      {"%2147483648d", 1, "%2147483648d"},  // an absurd width is text too
      {"%5.1f", 1, "%5.1f"},
      {"50%", 1, "50%"},
  };
  for (const Case& k : cases) {
    char out[64];
    int n = FormatToolkitNumber(out, sizeof out, k.format, k.value);
    EXPECT_STREQ(out, k.text) << (k.format ? k.format : "null");
    EXPECT_EQ(n, static_cast<int>(std::strlen(k.text)));
  }
  char small[4];
  // Unlike snprintf, the result is the number of characters stored, 3, and not the 6 the full
  // number would need.
  EXPECT_EQ(FormatToolkitNumber(small, sizeof small, "%d", 123456), 3);
  EXPECT_STREQ(small, "123") << "cut to the buffer, always terminated";
}

TEST_F(WindowTest, PaintingMessagesToInvisibleWindowsAreDropped) {
  Probe w(nullptr, 1, 10, 10, 20, 20, 0, 0x7C00, 0);
  // The result is 0 and the class procedure is never called, so the log stays empty.
  EXPECT_EQ(SendMessage(&w, MSG_DRAW), 0);
  EXPECT_EQ(SendMessage(&w, MSG_PAINT), 0);
  EXPECT_TRUE(g_log.empty());

  w.Show(0);
  FillRect(0, 0, 640, 480, 0x1F);
  EXPECT_EQ(SendMessage(&w, MSG_DRAW), 1);
  EXPECT_EQ(Pixel(10, 10), 0x7C00);  // the outline in frameColour
  // The last pixel inside: 10 + 20 - 1.
  EXPECT_EQ(Pixel(29, 29), 0x7C00);
  EXPECT_EQ(Pixel(15, 15), 0x1F);  // inside untouched
  EXPECT_EQ(SendMessage(&w, MSG_PAINT), 1);
  EXPECT_EQ(Pixel(15, 15), 0);  // the base face is black

  w.style |= WS_NODRAW;
  FillRect(0, 0, 640, 480, 0x1F);
  EXPECT_EQ(SendMessage(&w, MSG_DRAW), 0);
  EXPECT_EQ(Pixel(10, 10), 0x1F);
}

TEST_F(WindowTest, FramePainterHookReplacesTheClassDraw) {
  // Static because the lambda is passed as a plain function and so can't capture a local.
  static std::vector<int32_t> got;
  got.clear();
  SetFramePainter([](int32_t l, int32_t t, int32_t r, int32_t b, int32_t d) {
    got = {l, t, r, b, d};
  });
  Probe w(nullptr, 1, 10, 20, 30, 40, 0, 0x7C00, 0);
  w.Show(0);
  FillRect(0, 0, 640, 480, 0x1F);
  EXPECT_EQ(SendMessage(&w, MSG_DRAW), 1);
  // The hook gets edges, not a size: right is 10 + 30 and bottom 20 + 40.
  EXPECT_EQ(got, (std::vector<int32_t>{10, 20, 40, 60, 0}));
  EXPECT_EQ(Pixel(10, 20), 0x1F);
}

TEST_F(WindowTest, PerWindowHandlerReplacesTheClassProcedure) {
  Probe w(nullptr, 1, 0, 0, 10, 10, 0, 0, 0);
  w.handler = [](Window*, uint32_t message, MsgArg a, MsgArg) -> MsgArg {
    return message == MSG_GETHOTKEY ? 99 : a;
  };
  EXPECT_EQ(SendMessage(&w, MSG_GETHOTKEY), 99);
  EXPECT_EQ(SendMessage(&w, MSG_SETHOTKEY, 5), 5);
  // The log stays empty because a handler is called instead of Probe's Handle, not in addition to
  // it.
  EXPECT_TRUE(g_log.empty());
}

TEST_F(WindowTest, BaseMessages) {
  Probe parent(nullptr, 1, 0, 0, 100, 100, 0, 0, 0);
  Probe w(&parent, 42, 10, 10, 20, 20, 0, 0, 0);
  EXPECT_EQ(SendMessage(&w, MSG_SETHOTKEY, 'K'), 1);
  EXPECT_EQ(SendMessage(&w, MSG_GETHOTKEY), 'K');
  // The message answers 1, but this helper returns the key it replaced.
  EXPECT_EQ(SetHotKeyValue(&w, 'Q'), 'K');

  EXPECT_EQ(SendMessage(&w, MSG_HITTEST, 10, 10), 1);
  EXPECT_EQ(SendMessage(&w, MSG_HITTEST, 30, 10), 0);  // right edge is outside
  w.style |= WS_HIDDEN;
  EXPECT_EQ(SendMessage(&w, MSG_HITTEST, 15, 15), 0);
  w.style &= ~WS_HIDDEN;

  g_log.clear();
  SendMessage(&w, MSG_RBUTTONDOWN, 12, 12);
  // A right press on the child reaches the parent as a MSG_RIGHTCLICK whose first argument is the
  // child's id, 42.
  ASSERT_EQ(MessagesTo(&parent), std::vector<uint32_t>{MSG_RIGHTCLICK});
  EXPECT_EQ(g_log.back().a, 42);

  EXPECT_EQ(SendMessage(&w, MSG_DISABLE, 1), 1);
  // Disabling sets both bits and enabling clears both, so neither may be tested or changed as if
  // it stood alone.
  EXPECT_EQ(GetStyle(&w) & (WS_DISABLED | WS_GREYED), WS_DISABLED | WS_GREYED);
  EXPECT_EQ(SendMessage(&w, MSG_ENABLE, 1), 1);
  EXPECT_EQ(GetStyle(&w) & (WS_DISABLED | WS_GREYED), 0u);
  // Both style helpers return the flags as they are after the change, not before it.
  EXPECT_EQ(SetStyle(&w, 0x10), 0x10u);
  EXPECT_EQ(ClearStyle(&w, 0x10), 0u);

  void* block = AllocExtra(&w, 16);
  ASSERT_NE(block, nullptr);
  // The extra block comes zero-filled; the last of its 16 bytes is checked.
  EXPECT_EQ(static_cast<uint8_t*>(block)[15], 0);
}

TEST_F(WindowTest, ShowAndHideThroughMessages) {
  Probe parent(nullptr, 1, 0, 0, 200, 200, 0, 0, 0);
  parent.Show(0);
  Probe w(&parent, 2, 50, 60, 20, 10, 0, 0, 0);

  g_log.clear();
  SendMessage(&w, MSG_SHOW, 1, 0);
  EXPECT_TRUE(IsVisible(&w));
  EXPECT_EQ(MessagesTo(&w), (std::vector<uint32_t>{MSG_SHOW, MSG_PAINT, MSG_DRAW}));

  // Showing a visible window does not redraw it.
  g_log.clear();
  SendMessage(&w, MSG_SHOW, 1, 0);
  EXPECT_EQ(MessagesTo(&w), std::vector<uint32_t>{MSG_SHOW});

  // Hiding repaints the parent under the area the window covered, frame included.
  g_log.clear();
  SendMessage(&w, MSG_SHOW, 0, 0);
  EXPECT_FALSE(IsVisible(&w));
  EXPECT_TRUE(w.style & WS_HIDDEN);
  ASSERT_EQ(MessagesTo(&parent), std::vector<uint32_t>{MSG_PAINT});
  // The covered area is grown by two pixels on each side to take in the frame: 50 - 2, 60 - 2, 20
  // + 4 and 10 + 4.
  EXPECT_TRUE(SameRect(g_log.back().clip, WindowRect{48, 58, 24, 14}));

  // 0xFEDC: show without redrawing, hide without repainting the parent.
  g_log.clear();
  SendMessage(&w, MSG_SHOW, 1, MSG_SHOW_NO_REPAINT);
  EXPECT_TRUE(IsVisible(&w));
  EXPECT_EQ(MessagesTo(&w), std::vector<uint32_t>{MSG_SHOW});
  g_log.clear();
  SendMessage(&w, MSG_SHOW, 0, MSG_SHOW_NO_REPAINT);
  EXPECT_TRUE(MessagesTo(&parent).empty());
  EXPECT_FALSE(IsVisible(&w));
}

TEST_F(WindowTest, MoveErasesTheOldAreaAndRepaintsAtTheNewOne) {
  Probe parent(nullptr, 1, 0, 0, 300, 300, 0, 0, 0);
  parent.Show(0);
  Probe w(&parent, 2, 100, 100, 20, 20, 0, 0x7C00, 0);
  w.Show(0);
  FillRect(0, 0, 640, 480, 0x1F);
  g_log.clear();
  // The two coordinates are converted separately: 10005 is 5 low-resolution pixels, doubled to 10,
  // while 7 is taken as it is.
  SendMessage(&w, MSG_MOVE, 10005, 7);
  EXPECT_EQ(w.x, 10);
  EXPECT_EQ(w.y, 7);
  // The window's own procedure painted, for the parent, under the old area.
  ASSERT_GE(g_log.size(), 2u);
  EXPECT_EQ(g_log[1].to, &parent);
  EXPECT_EQ(g_log[1].message, static_cast<uint32_t>(MSG_PAINT));
  EXPECT_TRUE(SameRect(g_log[1].clip, WindowRect{98, 98, 24, 24}));
  EXPECT_EQ(Pixel(250, 250), 0x1F) << "the erase stays inside its clip";
  EXPECT_EQ(Pixel(10, 7), 0x7C00) << "redrawn at the new place";

  SendMessage(&w, MSG_SIZE, 30, 10040);
  EXPECT_EQ(w.width, 30);
  EXPECT_EQ(w.height, 80);
}

TEST_F(WindowTest, ActiveWindowStackAndDepth) {
  Probe a(nullptr, 1, 0, 0, 10, 10, 0, 0, 0);
  EXPECT_EQ(a.depth, 0);
  g_log.clear();
  // Returns the window that was active before. It is null here because the root doesn't count as
  // an active window until it is restored as one.
  EXPECT_EQ(SetActiveWindow(&a), nullptr);
  ASSERT_EQ(MessagesTo(&a), std::vector<uint32_t>{MSG_SETFOCUS});
  // Both focus messages carry the window that becomes active in b, so a window losing the focus
  // learns who takes it.
  EXPECT_EQ(g_log.back().b, reinterpret_cast<MsgArg>(&a));

  Probe b(nullptr, 2, 0, 0, 10, 10, 0, 0, 0);
  EXPECT_EQ(b.depth, 1);  // made while a (not the root) was active, no stack yet
  g_log.clear();
  EXPECT_EQ(SetActiveWindow(&b), &a);
  ASSERT_EQ(MessagesTo(&a), std::vector<uint32_t>{MSG_KILLFOCUS});
  EXPECT_EQ(g_log.front().b, reinterpret_cast<MsgArg>(&b));
  Probe c(nullptr, 3, 0, 0, 10, 10, 0, 0, 0);
  EXPECT_EQ(c.depth, 2);  // a on the stack, parent is the active b

  g_log.clear();
  // Takes a off the stack again. With flags 0, the window being left gets its kill-focus and the
  // restored one its set-focus.
  RestoreActiveWindow(0);
  EXPECT_EQ(GetActiveWindow(), &a);
  EXPECT_EQ(MessagesTo(&b), std::vector<uint32_t>{MSG_KILLFOCUS});
  EXPECT_EQ(MessagesTo(&a), std::vector<uint32_t>{MSG_SETFOCUS});
  g_log.clear();
  // The stack is empty now, so the root becomes active.
  RestoreActiveWindow(1);
  EXPECT_EQ(GetActiveWindow(), GetRootWindow());
  EXPECT_TRUE(MessagesTo(&a).empty()) << "flags 1: no kill-focus";
}

TEST_F(WindowTest, DestroyedWindowsLeaveNoDanglingState) {
  Probe keep(nullptr, 1, 0, 0, 10, 10, 0, 0, 0);
  Window* w = new Probe(nullptr, 2, 0, 0, 10, 10, 0, 0, 0);
  SetActiveWindow(w);
  SetActiveWindow(&keep);  // w now on the window stack
  PushCapture(w);
  // By now w is in the registry, on the window stack and on the capture stack, and it owns a child
  // list. Destroy has to undo all of these, or later calls would follow a dead pointer.
  w->children = ListCreate();
  w->Destroy(2);
  EXPECT_EQ(GetCaptureTop(), GetRootWindow());
  // Only w was on the stack below keep. Had it stayed there, this call would make it active
  // instead of the root.
  RestoreActiveWindow(1);
  EXPECT_EQ(GetActiveWindow(), GetRootWindow()) << "the destroyed window left the stack";
  EXPECT_EQ(keep.nextWindow, nullptr);
}

TEST_F(WindowTest, SubtractRectPieces) {
  WindowRect a{10, 10, 100, 50};
  // Pieces come in the order top, bottom, left, right, and empty ones are left out. Top and bottom
  // take the full width, while left and right cover only the rows of the overlap, so no pixel
  // belongs to two pieces. In the middle case the areas are 1000 + 3000 + 300 + 600 = 4900, which
  // is 5000 less the 100 cut out.
  struct Case {
    WindowRect b;
    std::vector<WindowRect> expect;
  } cases[] = {
      {{200, 200, 5, 5}, {{10, 10, 100, 50}}},  // apart: a itself
      {{110, 10, 5, 5}, {{10, 10, 100, 50}}},   // touching is not overlapping
      {{0, 0, 200, 200}, {}},                   // covered entirely
      {{40, 20, 10, 10},                        // in the middle: all four
       {{10, 10, 100, 10}, {10, 30, 100, 30}, {10, 20, 30, 10}, {50, 20, 60, 10}}},
      {{0, 0, 50, 30}, {{10, 30, 100, 30}, {50, 10, 60, 20}}},  // over the top-left corner
  };
  for (const Case& k : cases) {
    // Four is the most one subtraction can yield.
    WindowRect out[4];
    int n = SubtractRect(a, k.b, out);
    ASSERT_EQ(n, static_cast<int>(k.expect.size())) << k.b.x << "," << k.b.y;
    for (int i = 0; i < n; ++i) EXPECT_TRUE(SameRect(out[i], k.expect[i])) << "piece " << i;
  }
}

TEST_F(WindowTest, RectangleHelpers) {
  WindowRect a{0, 0, 10, 10}, b{5, 5, 10, 10}, out;
  // Rectangles are half open: 0 to 9 are inside and 10 is not, so neighbours that merely touch
  // don't intersect.
  EXPECT_TRUE(PointInRect(a, 0, 9));
  EXPECT_FALSE(PointInRect(a, 10, 0));
  EXPECT_TRUE(RectsIntersect(a, 9, 9, 1, 1));
  EXPECT_FALSE(RectsIntersect(a, 10, 0, 5, 5));
  EXPECT_TRUE(IntersectRect(a, b, &out));
  EXPECT_TRUE(SameRect(out, WindowRect{5, 5, 5, 5}));
  EXPECT_FALSE(IntersectRect(a, WindowRect{20, 20, 1, 1}, &out));
  // With no overlap the output is still written, as an empty rectangle, so no stale values remain.
  EXPECT_TRUE(SameRect(out, WindowRect{0, 0, 0, 0}));
  UnionRect(a, b, &out);
  // The union is the smallest rectangle around both, including corners that neither covers.
  EXPECT_TRUE(SameRect(out, WindowRect{0, 0, 15, 15}));
}

TEST_F(WindowTest, RepaintRegionPaintsEachWindowOnlyWhereNothingCoversIt) {
  Probe bottom(nullptr, 1, 0, 0, 200, 200, 0, 0, 0);
  Probe middle(nullptr, 2, 50, 50, 100, 100, 0, 0, 0);
  Probe top(nullptr, 3, 120, 0, 60, 60, 0, 0, 0);
  for (Probe* p : {&bottom, &middle, &top}) p->Show(0);
  SetActiveWindow(&bottom);
  SetActiveWindow(&middle);
  SetActiveWindow(&top);  // stack: bottom, middle; active: top

  // Activating the windows logged messages of its own, which must not be counted below.
  g_log.clear();
  WindowRect r{0, 0, 200, 100};
  RepaintRegion(&r);
  std::vector<WindowRect> paintsOf[3];
  Probe* order[3] = {&bottom, &middle, &top};
  for (const Received& rec : g_log) {
    for (int i = 0; i < 3; ++i) {
      if (rec.to == order[i] && rec.message == MSG_PAINT) paintsOf[i].push_back(rec.clip);
    }
  }
  ASSERT_EQ(paintsOf[2].size(), 1u);
  EXPECT_TRUE(SameRect(paintsOf[2][0], r)) << "the active window gets the whole region";
  // middle (50,50)-(150,100) within the region, less top's (120,0)-(180,60).
  int middleArea = 0;
  for (const WindowRect& p : paintsOf[1]) {
    middleArea += p.width * p.height;
    EXPECT_FALSE(RectsIntersect(p, 120, 0, 60, 60));
  }
  // The window covers 100 x 50 inside the region, and top hides 30 x 10 of that, leaving 4700.
  // Together with the overlap checks, the exact sum shows that no part is missing or painted
  // twice.
  EXPECT_EQ(middleArea, 100 * 50 - 30 * 10);
  // bottom: the region less middle and top.
  int bottomArea = 0;
  for (const WindowRect& p : paintsOf[0]) {
    bottomArea += p.width * p.height;
    EXPECT_FALSE(RectsIntersect(p, 50, 50, 100, 100));
    EXPECT_FALSE(RectsIntersect(p, 120, 0, 60, 60));
  }
  // The part under both middle and top may be subtracted only once: 20000 - 5000 - (3600 - 300) =
  // 11700.
  EXPECT_EQ(bottomArea, 200 * 100 - 100 * 50 - (60 * 60 - 30 * 10));
  EXPECT_EQ(ListCount(ToolkitGlobals().windowStack), 2) << "the stack is left as it was";
}

// Widths are in pixels, so 12 * 8 holds eight characters. "hello world" breaks after the space,
// which still counts towards its line: six characters, 72 pixels. A line takes at least one
// character even if that is too wide, since otherwise wrapping would never advance.
TEST_F(WindowTest, WrapTextBreaksAtSpacesAndHonoursMarks) {
  // Block font: every character advances 12 pixels.
  struct Case {
    const char* text;
    int32_t maxWidth;
    int maxLines;
    int keepSpaces;
    std::vector<std::string> lines;  // the characters each line counts
    int32_t widest;
  } cases[] = {
      {"hello world", 12 * 8, 15, 0, {"hello ", "world"}, 72},
      {"hello world", 12 * 20, 15, 0, {"hello world"}, 132},
      {"~File", 12 * 4, 15, 0, {"~File"}, 48},  // the mark takes no room
      {"one\r\ntwo\nthree", 500, 15, 0, {"one", "two", "three"}, 60},
      {"abcdefgh", 12 * 3, 15, 0, {"abc", "def", "gh"}, 36},  // no space: cut hard
      {"a b c d e", 12 * 2, 2, 0, {"a ", "b "}, 24},          // stops after maxLines
      {"ab   cd", 12 * 3, 15, 0, {"ab ", "cd"}, 36},          // leading spaces skipped
      {"ab   cd", 12 * 3, 15, 1, {"ab ", "  ", "cd"}, 36},    // ... unless kept
      {"x", 5, 15, 0, {"x"}, 12},                             // wider than the line still moves on
  };
  for (const Case& k : cases) {
    TextLine lines[16];
    int32_t widest = -1;
    int n = WrapText(k.text, lines, k.maxWidth, k.maxLines, &widest, font, k.keepSpaces);
    ASSERT_EQ(n, static_cast<int>(k.lines.size())) << k.text;
    for (int i = 0; i < n; ++i) {
      std::string got;
      // Lines point into the original text, and their length leaves out '~' marks. The pointer
      // therefore moves on every turn but the count only for real characters; using length as a
      // byte count would cut "~File" to "~Fil".
      const char* p = lines[i].start;
      for (int c = 0; c < lines[i].length; ++p) {
        got += *p;
        if (*p != '~') ++c;
      }
      EXPECT_EQ(got, k.lines[i]) << k.text << " line " << i;
    }
    EXPECT_EQ(widest, k.widest) << k.text;
  }
  TextLine none[2];
  // Empty text gives no lines at all, and the widest result may be omitted.
  EXPECT_EQ(WrapText("", none, 100, 2, nullptr, font, 0), 0);
}

TEST_F(WindowTest, BevelAndShade) {
  FillRect(0, 0, 100, 100, 0x0210);
  // The rectangle ends at pixel 29, so at distance 2 the edges lie on 18 and 31. Corners where
  // light meets dark get the third colour.
  DrawBevel(20, 20, 10, 10, 0x7FFF, 0x0001, 0x7C00, 2);
  EXPECT_EQ(Pixel(18, 25), 0x7FFF);  // left edge, two pixels out
  EXPECT_EQ(Pixel(25, 18), 0x7FFF);  // top
  EXPECT_EQ(Pixel(25, 31), 0x0001);  // bottom
  EXPECT_EQ(Pixel(31, 25), 0x0001);  // right
  EXPECT_EQ(Pixel(18, 31), 0x7C00);  // bottom-left corner
  EXPECT_EQ(Pixel(31, 18), 0x7C00);  // top-right corner
  EXPECT_EQ(Pixel(19, 25), 0x0210);  // distance 1 untouched

  FillRect(0, 0, 10, 10, 0x7BDE);
  // Each channel is halved: 0x7BDE is 30, 30, 30 and becomes 15, 15, 15, or 0x3DEF. The width of 5
  // ends at x = 4.
  EXPECT_EQ(ShadeRect(0, 0, 5, 10, nullptr), 1);
  EXPECT_EQ(Pixel(0, 0), 0x3DEF);
  EXPECT_EQ(Pixel(5, 0), 0x7BDE);
}

TEST_F(WindowTest, ToolkitStringsComeFromTheTableOrNull) {
  // An unknown id gives the text "(null)" and not a null pointer, so the result can be printed or
  // compared directly.
  EXPECT_STREQ(ToolkitString(31001), "(null)");
  SetToolkitStringOverride(31001, "That control is not available.");
  EXPECT_STREQ(ToolkitString(31001), "That control is not available.");
  SetToolkitStringOverride(31001, nullptr);
  EXPECT_STREQ(ToolkitString(31001), "(null)");
}

TEST_F(WindowTest, TheShippedToolkitTextsLoad) {
  std::ifstream in(std::string(GS_SOURCE_DIR) + "/data/win.rc");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> bytes;
  std::string errors;
  ASSERT_TRUE(rescomp::CompileText(text.str(), "win.rc", &bytes, &errors)) << errors;
  WriteDataFile("win.res", bytes);
  ASSERT_TRUE(LoadToolkitStrings("win.res"));
  EXPECT_STRNE(ToolkitString(31001), "(null)");
  EXPECT_STRNE(ToolkitString(32001), "(null)");
  EXPECT_STREQ(ToolkitString(31006), "%d%%");
  EXPECT_STREQ(ToolkitString(12345), "(null)");
  // A failed load also drops the strings loaded before it, as the next check shows.
  EXPECT_FALSE(LoadToolkitStrings("missing.res"));
  EXPECT_STREQ(ToolkitString(31001), "(null)");
}

TEST_F(WindowTest, ToolkitFontDoublesAtHighResolution) {
  WriteDataFile("CHAR1216.FNT", MakeBlockFont());
  // The size is given in low-resolution units. On this 640 x 480 screen, 6 x 8 doubles to 12 x 16,
  // which picks the file name.
  SetToolkitFont(6, 8);  // cell height 16: "CHAR1216"
  ASSERT_NE(GetToolkitFont(), nullptr);
  EXPECT_EQ(FontHeight(GetToolkitFont()), 16);
}

}  // namespace

// Start-up loads the strings and sets the colours before the root window is
// built; building it must not throw them away.
TEST_F(WindowTest, BuildingTheRootKeepsStringsColoursAndFont) {
  static StringTable table;
  table.strings = {{31001, "That choice is not available."}};
  ToolkitGlobals().strings = &table;
  ToolkitGlobals().hotKeyColour = 0x1234;
  ToolkitGlobals().smallFont = font;
  // SetUp has already built a root once, so this is a second build with the globals filled in.
  InitWindowSystem();
  EXPECT_STREQ(ToolkitString(31001), "That choice is not available.");
  EXPECT_EQ(ToolkitGlobals().hotKeyColour, 0x1234u);
  EXPECT_EQ(ToolkitGlobals().smallFont, font);
  ASSERT_NE(ToolkitGlobals().root, nullptr);
  EXPECT_EQ(ToolkitGlobals().active, nullptr);
  // The table belongs to this test, so the toolkit lets go of it before teardown.
  ToolkitGlobals().strings = nullptr;
}
