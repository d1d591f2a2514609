/*
 * Drives toolkit dialogs with scripted keyboard and mouse input, or with messages sent directly,
 * and checks the outcome through message logs, focus pointers, screen pixels and the sound log.
 * The fixture builds one dialog at (100, 100), 300 by 200, and a test adds controls to it before
 * running it. Recording controls write to one global log and the recording procedure to another,
 * so a test can tell what the dialog passed on from what it reported. The procedure then hands the
 * message to a reaction set by the test, which usually decides when the modal loop ends. Input has
 * to be scripted before the blocking modal call, and a dialog that has ended must be re-armed
 * before it runs again.
 */
#include "toolkit/dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/tga_disp.h"
#include "platform/headless/headless.h"
#include "system/event.h"
#include "toolkit/button.h"
#include "toolkit/msgbox.h"
#include "toolkit_support.h"

namespace {

// One delivered message. The receiver is only compared by address here, and b may carry a pointer,
// so an entry says nothing about whether what it points to still exists.
struct Seen {
  Window* to;
  uint32_t message;
  MsgArg a;
  MsgArg b;
};

std::vector<Seen> g_seen;                                           // messages to controls
std::vector<Seen> g_proc;                                           // messages to the DialogProc
std::function<MsgArg(Dialog*, uint32_t, MsgArg, MsgArg)> g_onProc;  // test's own reaction

// Logs before calling the reaction, so a message that ends the dialog, or starts a nested one, is
// still recorded in order of arrival. Without a reaction the answer is 0, meaning not handled.
MsgArg RecordingProc(Dialog* d, uint32_t message, MsgArg a, MsgArg b) {
  g_proc.push_back({d, message, a, b});
  return g_onProc ? g_onProc(d, message, a, b) : 0;
}

// A control that records what reaches it; its class name and its answer to
// key-downs are the test's choice.
class Fake : public Window {
 public:
  // The size is fixed at 40 by 20, which decides where scripted clicks hit: a control at (200,
  // 110) covers x from 200 to 239. The class name is kept as a pointer, so it must outlive the
  // control; the tests pass literals.
  Fake(Dialog* d, int32_t id, int32_t x, int32_t y, const char* cls = "FAKE", uint32_t style = 0)
      : Window(d, id, x, y, 40, 20, style, 0, 0), className(cls) {}
  // A key-down is answered from keyAnswer alone and never reaches the base class, so a test
  // controls whether the key counts as consumed. A hot key of 0 leaves the question to the base
  // class.
  MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) override {
    g_seen.push_back({this, message, a, b});
    if (message == MSG_KEYDOWN) return keyAnswer;
    if (message == MSG_GETHOTKEY && hot) return hot;
    return Window::Handle(window, message, a, b);
  }
  const char* ClassName() const override { return className; }
  const char* className;
  MsgArg keyAnswer = 0;
  int hot = 0;
};

// Keeps delivery order and repeats, so a test can compare the whole sequence one control received.
std::vector<uint32_t> To(Window* w) {
  std::vector<uint32_t> out;
  for (const Seen& s : g_seen) {
    if (s.to == w) out.push_back(s.message);
  }
  return out;
}

// The default for a is a marker for "any value"; passing a real value, such as a control id,
// narrows the count to messages carrying it.
int Count(const std::vector<Seen>& log, uint32_t message, MsgArg a = -12345) {
  int n = 0;
  for (const Seen& s : log) n += s.message == message && (a == -12345 || s.a == a);
  return n;
}

// A window under the dialogs that records the areas it is asked to repaint.
class Under : public Window {
 public:
  MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) override {
    if (message == MSG_PAINT) {
      paintA.push_back(a);
      // The rectangle is copied out during the call. When a or b is zero an empty rectangle is
      // stored instead, which keeps both vectors the same length.
      paints.push_back(a && b ? *reinterpret_cast<WindowRect*>(b) : WindowRect{});
    }
    return Window::Handle(window, message, a, b);
  }
  std::vector<MsgArg> paintA;
  std::vector<WindowRect> paints;
};

class DialogTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    // The logs and the reaction are globals that outlive the fixture, so leftovers of an earlier
    // test would otherwise be counted in this one.
    g_seen.clear();
    g_proc.clear();
    g_onProc = nullptr;
    ConstructDialog(&dialog, nullptr, 1, 100, 100, 300, 200, 0, 0xFF, 0x0015);
    // Six frames of 40 by 40 stacked in one picture, hence the height of 240.
    WriteDataFile("bin\\DONE.img",
                  MakePictureFile(40, 240, SolidFrames(40, 40, {1, 2, 3, 4, 5, 6})));
  }
  void TearDown() override {
    // Controls are destroyed and freed while their dialog still exists; the dialog goes last
    // because the controls were built with its address.
    for (auto& c : owned) c->Destroy(0);
    owned.clear();
    dialog.Destroy(0);
    g_onProc = nullptr;
    ToolkitTest::TearDown();
  }
  // The fixture owns the control, so the returned pointer stays valid until TearDown. The order of
  // these calls matters: the first usable control gets the starting focus, and Tab follows the
  // same order.
  Fake* Add(int32_t id, int32_t x, int32_t y, const char* cls = "FAKE", uint32_t style = 0) {
    auto* f = new Fake(&dialog, id, x, y, cls, style);
    owned.emplace_back(f);
    AddControl(&dialog, f);
    return f;
  }
  template <typename T>
  T* AddOwned(T* w) {
    // Ownership is taken before the control is attached, so TearDown also covers controls that the
    // test created with new.
    owned.emplace_back(w);
    AddControl(&dialog, w);
    return w;
  }
  // How many dialogs started (each plays "start1") since the sound log had `from` entries.
  int StartsSince(size_t from) {
    // Passing the log size taken before a second run leaves the first run's start out of the
    // count.
    std::vector<std::string> all = Sounds();
    int n = 0;
    for (size_t i = from; i < all.size(); ++i) n += all[i] == "start1";
    return n;
  }
  int32_t Run(const std::string& script) {
    Script(script);
    return DoModal(&dialog, RecordingProc);
  }
  // A dialog ends for good once ended; these tests run the same one again.
  void Rearm() {
    // Only the end state is reset. Position, style, controls and focus carry over from the
    // previous run, so a test that depends on them must set them itself.
    dialog.endCode = 0;
    dialog.ended = false;
  }
  Dialog dialog;
  std::vector<std::unique_ptr<Window>> owned;
};

TEST_F(DialogTest, ResultsOfDoModal) {
  Add(5, 110, 110);
  // Esc ends the dialog with 0, the same result as an explicit end code of 0.
  EXPECT_EQ(Run("at 10 press esc"), 0);

  struct Case {
    int32_t code;
  } cases[] = {{0}, {3}, {-1}};
  for (const Case& k : cases) {
    // A new dialog per case, so no re-arming is needed. The control is declared after it and is
    // therefore destructed first.
    Dialog d;
    ConstructDialog(&d, nullptr, 2, 0, 0, 100, 100, 0, 0, 0);
    Fake f(&d, 1, 10, 10);
    AddControl(&d, &f);
    static int32_t code;
    // Assigned separately because a static is initialised only on the first pass; the lambda
    // captures nothing and reads the code from here.
    code = k.code;
    g_onProc = [](Dialog* dd, uint32_t m, MsgArg, MsgArg) -> MsgArg {
      // Ending during MSG_INIT must already work, with no input scripted at all. The code -1 has
      // to come back unchanged too, not be taken for a failure.
      if (m == MSG_INIT) EndDialog(dd, code);
      return 0;
    };
    EXPECT_EQ(DoModal(&d, RecordingProc), k.code);
  }
}

TEST_F(DialogTest, ADialogWithoutControlsReturnsAtOnceUnshown) {
  // The procedure gets no message at all, not even MSG_INIT, so code that sets things up there
  // does not run for an empty dialog.
  EXPECT_EQ(DoModal(&dialog, RecordingProc), 0);
  EXPECT_TRUE(g_proc.empty());
  EXPECT_EQ(dialog.shown, 0);
}

TEST_F(DialogTest, StartAndEndSequence) {
  // The first control is no tab stop, so the starting focus has to pass over it and land on the
  // second.
  Fake* a = Add(5, 110, 110, "FAKE", WS_NOTABSTOP);
  Fake* b = Add(6, 160, 110);
  Window* before = GetActiveWindow();
  g_onProc = [](Dialog* d, uint32_t m, MsgArg, MsgArg) -> MsgArg {
    // Controls were initialised before the procedure and the focus is not yet set.
    if (m == MSG_INIT) {
      EXPECT_EQ(d->focusControl, nullptr);
    }
    return 0;
  };
  EXPECT_EQ(Run("at 10 press esc"), 0);
  EXPECT_EQ(To(a).front(), static_cast<uint32_t>(MSG_INIT));
  EXPECT_EQ(To(b).front(), static_cast<uint32_t>(MSG_INIT));
  ASSERT_FALSE(g_proc.empty());
  EXPECT_EQ(g_proc.front().message, static_cast<uint32_t>(MSG_INIT));
  // The focus starts at the first tab stop, which got MSG_SETFOCUS.
  EXPECT_EQ(dialog.focusControl, b);
  EXPECT_GE(Count(g_seen, MSG_SETFOCUS), 1);
  for (const Seen& s : g_seen) {
    if (s.message == MSG_SETFOCUS) {
      EXPECT_EQ(s.to, b);
    }
  }
  // The closing notice: kill-focus, then move, both with zeros, last of all.
  ASSERT_GE(g_proc.size(), 2u);
  // The size check above protects this index: with fewer than two entries the unsigned subtraction
  // would wrap round.
  EXPECT_EQ(g_proc[g_proc.size() - 2].message, static_cast<uint32_t>(MSG_KILLFOCUS));
  EXPECT_EQ(g_proc.back().message, static_cast<uint32_t>(MSG_MOVE));
  EXPECT_EQ(g_proc.back().a, 0);
  // With no active window beforehand, the root window is expected to take over after closing.
  EXPECT_EQ(GetActiveWindow(), before ? before : GetRootWindow());
  EXPECT_EQ(dialog.shown, 0);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"start1"});
}

TEST_F(DialogTest, PlacementHookMayMoveTheDialogButNotANoDrawOne) {
  Add(5, 110, 110);
  SetPlacementHook([](int32_t* x, int32_t* y, int32_t*, int32_t*) {
    *x = 7;
    *y = 9;
  });
  Run("at 10 press esc");
  EXPECT_EQ(dialog.x, 7);
  EXPECT_EQ(dialog.y, 9);
  dialog.style |= WS_NODRAW;
  // Only x is put back and only x is checked, since y still holds 9 from the first run. If the
  // hook were applied to a WS_NODRAW dialog, x would become 7 again.
  dialog.x = 100;
  Rearm();
  Run("at 100 press esc");
  EXPECT_EQ(dialog.x, 100);
}

TEST_F(DialogTest, TabMovesTheFocusSkippingControlsThatCannotTakeIt) {
  // Only controls 1 and 4 can take the focus; the three others are each barred by a different
  // style. Focus therefore goes 1, 4, 1 with two forward Tabs, and back to 4 with Shift+Tab.
  Fake* a = Add(1, 110, 110);
  Add(2, 160, 110, "FAKE", WS_DISABLED);
  Add(3, 210, 110, "FAKE", WS_NOTABSTOP);
  Fake* d = Add(4, 110, 150);
  Add(5, 160, 150, "FAKE", WS_HIDDEN);
  std::vector<Window*> focus;
  static std::vector<Window*>* seen;
  seen = &focus;
  g_onProc = [](Dialog* dd, uint32_t m, MsgArg, MsgArg b) -> MsgArg {
    // The procedure sees the key before the dialog moves the focus, so this records where each Tab
    // starts. It returns 0, which leaves the Tab for the dialog to act on.
    if (m == MSG_KEYDOWN && b == 9) seen->push_back(dd->focusControl);
    if (m == MSG_KEYDOWN && b == 'q') EndDialog(dd, 0);
    return 0;
  };
  Run("at 10 press tab\nafter 10 press tab\nafter 10 key down shift\nafter 10 press tab\n"
      "after 10 key up shift\nafter 10 press q");
  // focus before each Tab: a, d (forward wraps to a), a (backwards wraps to d)
  EXPECT_EQ(focus, (std::vector<Window*>{a, d, a}));
  EXPECT_EQ(dialog.focusControl, d);
}

TEST_F(DialogTest, TabWithASingleFocusableControlChangesNothing) {
  Fake* only = Add(1, 110, 110);
  Add(2, 160, 110, "FAKE", WS_DISABLED);
  g_onProc = [](Dialog* dd, uint32_t m, MsgArg, MsgArg b) -> MsgArg {
    if (m == MSG_KEYDOWN && b == 'q') EndDialog(dd, 0);
    return 0;
  };
  Script("at 10 press tab\nafter 10 press tab\nafter 10 press q");
  DoModal(&dialog, RecordingProc);
  // A Tab that wrapped round to the same control and sent it kill-focus and set-focus again would
  // raise this count.
  EXPECT_EQ(Count(g_seen, MSG_KILLFOCUS), 1) << "only the one when the dialog closes";
  EXPECT_EQ(dialog.focusControl, only);
}

TEST_F(DialogTest, LabelHotKeyPassesToTheNextControl) {
  Fake* other = Add(12, 110, 150);  // first: it has the focus at the start
  // The tilde marks N as the hot key. A label cannot use the focus itself, so the control added
  // right after it receives the key.
  auto* label = new StaticControl(&dialog, 10, 110, 110, 60, 20, 0, 0x7FFF, 0, "~Name");
  AddOwned(label);
  Fake* field = Add(11, 180, 110, "EDIT");
  for (const char* keys :
       {"at 10 key down alt\nafter 5 press n\nafter 5 key up alt", "at 10 press n"}) {
    SCOPED_TRACE(keys);
    Rearm();
    // The first pass leaves the focus on the field. Without this reset the second pass could meet
    // the focus check below without the hot key having worked.
    dialog.focusControl = nullptr;
    g_seen.clear();
    g_onProc = [](Dialog* dd, uint32_t m, MsgArg a, MsgArg) -> MsgArg {
      // Ends on the key's release, so the key-down has already had its effect. The match uses the
      // scan bits of a, not the character; the scripted Esc is a fallback that ends the run if no
      // such release arrives.
      if (m == MSG_KEYUP && (a & KEY_SCAN_MASK) == 0x31) EndDialog(dd, 0);
      return 0;
    };
    Script(std::string(keys) + "\nafter 200 press esc");
    DoModal(&dialog, RecordingProc);
    EXPECT_EQ(dialog.focusControl, field);
    // The label is a real control and does not log, so this counts only what the recording
    // controls received.
    EXPECT_EQ(Count(g_seen, MSG_ACTIVATE), 1);
    EXPECT_TRUE(To(other).size() > 0);
    EXPECT_EQ(dialog.hotKeys['N' - 'A'], field);
  }
}

TEST_F(DialogTest, DigitAndLetterHotKeysOfControls) {
  Fake* one = Add(1, 110, 110);
  Fake* two = Add(2, 160, 110);
  two->hot = '7';
  Fake* three = Add(3, 210, 110);
  three->hot = 'x';  // lower case is folded
  g_onProc = [](Dialog* dd, uint32_t m, MsgArg a, MsgArg) -> MsgArg {
    if (m == MSG_ACTIVATE) EndDialog(dd, static_cast<int32_t>(a));
    return 0;
  };
  Run("at 10 type 7\nafter 10 press x\nafter 100 press esc");
  // The table holds letters at 0 to 25 and digits from 26 on: '7' is entry 33, and 'x', folded to
  // 'X', is entry 23.
  EXPECT_EQ(dialog.hotKeys[26 + 7], two);
  EXPECT_EQ(dialog.hotKeys['X' - 'A'], three);
  EXPECT_EQ(Count(g_seen, MSG_ACTIVATE), 2);
  EXPECT_EQ(dialog.focusControl, three);
  (void)one;
}

TEST_F(DialogTest, KeysGoToTheFocusedControlFirst) {
  Fake* a = Add(1, 110, 110);
  // The script has no Esc, so the run relies on the procedure seeing q even though this control
  // claims that key as well.
  a->keyAnswer = 1;  // it wants every key
  Fake* b = Add(2, 160, 110);
  b->hot = 'B';
  g_onProc = [](Dialog* dd, uint32_t m, MsgArg, MsgArg bb) -> MsgArg {
    if (m == MSG_KEYDOWN && bb == 'q') EndDialog(dd, 0);
    return 0;
  };
  Run("at 10 press b\nafter 10 press q");
  EXPECT_EQ(dialog.focusControl, a) << "a took the b, so the hot key did not fire";
  EXPECT_EQ(Count(g_seen, MSG_ACTIVATE), 0);
}

TEST_F(DialogTest, MenuBarTakesAltKeysAndTheFocus) {
  Fake* field = Add(1, 110, 110);
  Fake* menu = Add(2, 100, 100, "MENUBAR");
  menu->keyAnswer = 1;
  g_onProc = [](Dialog* dd, uint32_t m, MsgArg, MsgArg bb) -> MsgArg {
    if (m == MSG_KEYDOWN && bb == 'q') EndDialog(dd, 0);
    return 0;
  };
  // F10 alone must move the focus from the field to the control whose class name is MENUBAR.
  Run("at 10 press f10\nafter 10 press q");
  EXPECT_EQ(dialog.focusControl, menu);
  EXPECT_GE(Count(g_seen, MSG_KILLFOCUS), 1);
  (void)field;

  // Disabled and greyed, it is an unavailable control: the notice box shows.
  menu->style |= WS_DISABLED | WS_GREYED;
  Rearm();
  size_t from = Sounds().size();
  // The Esc closes the notice box, not the dialog; q then ends the dialog itself.
  Run("at 10 press f10\nafter 100 press esc\nafter 100 press q");
  EXPECT_EQ(StartsSince(from), 2) << "the dialog and the notice box";
}

TEST_F(DialogTest, ClickOnAGreyedButtonShowsTheNoticeUnlessTheProcedureTakesIt) {
  SetToolkitStringOverride(31001, "Not available");
  auto* grey = new Button(&dialog, 7, 110, 110, 60, 30, 0, 0x7FFF, 0x10, "Grey", nullptr);
  AddOwned(grey);
  auto* label = new StaticControl(&dialog, 8, 110, 160, 60, 20, 0, 0x7FFF, 0, "Label");
  AddOwned(label);
  Add(9, 200, 110);
  grey->style |= WS_DISABLED | WS_GREYED;

  // First run: the procedure does not handle MSG_UNAVAILABLE: a notice box.
  Run("at 10 click 120 120\nafter 100 press esc\nafter 100 click 120 165\nafter 100 press esc");
  EXPECT_EQ(StartsSince(0), 2) << "a click on the static shows nothing";
  EXPECT_EQ(Count(g_proc, MSG_UNAVAILABLE, 7), 1);

  // Second run: it does; no box.
  Rearm();
  size_t from = Sounds().size();
  g_proc.clear();
  // The comparison yields 1 for MSG_UNAVAILABLE, which tells the dialog that the procedure dealt
  // with it, and 0 for the rest.
  g_onProc = [](Dialog*, uint32_t m, MsgArg, MsgArg) -> MsgArg { return m == MSG_UNAVAILABLE; };
  Run("at 10 click 120 120\nafter 100 press esc");
  EXPECT_EQ(StartsSince(from), 1);
  EXPECT_EQ(Count(g_proc, MSG_UNAVAILABLE, 7), 1);
}

TEST_F(DialogTest, MouseRoutingFocusesAndClicksThroughTheCapture) {
  auto* ok = new Button(&dialog, 20, 110, 110, 60, 30, 0, 0x7FFF, 0x10, "OK", nullptr);
  AddOwned(ok);
  Fake* other = Add(21, 200, 110);
  g_onProc = [](Dialog* dd, uint32_t m, MsgArg a, MsgArg) -> MsgArg {
    if (m == MSG_CLICKED) EndDialog(dd, static_cast<int32_t>(a));
    return 0;
  };
  // The move passes over the second control, then the click lands on the button. The result 20 is
  // the button's id, carried in a of MSG_CLICKED.
  EXPECT_EQ(Run("at 10 move 210 115\nafter 20 click 120 120"), 20);
  EXPECT_EQ(dialog.focusControl, ok);
  EXPECT_GE(Count(g_seen, MSG_MOUSEMOVE), 1) << "the pointer passed over the other control";
  // Pressing the button captures the mouse; a capture left behind would still be on top here in
  // place of the root window.
  EXPECT_EQ(GetCaptureTop(), GetRootWindow());
  (void)other;
}

TEST_F(DialogTest, ClicksOutsideTheDialogReachNoControl) {
  Fake* f = Add(1, 100, 100);
  // The control now spans x from 100 to 500, so a click at 450 is inside it but beyond the
  // dialog's edge at 400. Only the dialog's own bounds can reject that click.
  f->width = 400;  // reaches beyond the dialog's right edge
  g_onProc = [](Dialog* dd, uint32_t m, MsgArg, MsgArg) -> MsgArg {
    if (m == MSG_KEYDOWN) EndDialog(dd, 0);
    return 0;
  };
  Run("at 10 click 450 110\nafter 10 click 400 110\nafter 10 press q");
  // x = 400 is the dialog's right edge, which counts as inside.
  EXPECT_EQ(Count(g_seen, MSG_LBUTTONDOWN), 1);
}

TEST_F(DialogTest, PaintFillsTheBackgroundThenControlsThenTheProcedure) {
  SetBevelColours(0x7FFF, 0x0421, 0x3DEF);
  auto* b = new Button(&dialog, 1, 110, 110, 60, 30, 0, 0x7FFF, 0x7C00, nullptr, nullptr);
  AddOwned(b);
  auto* g = new Button(&dialog, 2, 200, 110, 60, 30, 0, 0x7FFF, 0x7C00, nullptr, nullptr);
  g->style |= WS_GREYED;
  AddOwned(g);
  // No modal loop runs here: the dialog is shown and its procedure set by hand, so a single
  // MSG_PAINT can be observed alone.
  dialog.Show(0);
  std::vector<uint32_t> order;
  static std::vector<uint32_t>* orderp;
  orderp = &order;
  dialog.dialogProc = [](Dialog*, uint32_t m, MsgArg, MsgArg) -> MsgArg {
    orderp->push_back(m);
    return 0;
  };
  FillRect(0, 0, 640, 480, 0);
  SendMessage(&dialog, MSG_PAINT, 0, 0);
  EXPECT_EQ(Pixel(105, 105), 0x0015);
  // The last painted pixel is 100 + 300 - 1 across and 100 + 200 - 1 down. Painting thus stops one
  // pixel short of the edge that mouse hits still count as inside.
  EXPECT_EQ(Pixel(399, 299), 0x0015);
  EXPECT_EQ(Pixel(400, 300), 0) << "nothing outside the dialog";
  EXPECT_EQ(order, (std::vector<uint32_t>{MSG_ERASEBKGND, MSG_PAINT}));
  // A button's frame reaches two pixels out of its rectangle: raised at
  // distance 1, the other way round at distance 2.
  EXPECT_EQ(Pixel(109, 120), 0x7FFF);
  EXPECT_EQ(Pixel(108, 120), 0x0421);

  // ERASEBKGND answered non-zero: the procedure painted the background itself.
  dialog.dialogProc = [](Dialog*, uint32_t m, MsgArg, MsgArg) -> MsgArg {
    return m == MSG_ERASEBKGND;
  };
  // A fill that differs from the dialog's colour 0x0015, so an unwanted background fill would
  // show.
  FillRect(0, 0, 640, 480, 0x1F);
  SendMessage(&dialog, MSG_PAINT, 0, 0);
  EXPECT_EQ(Pixel(105, 105), 0x1F);
  dialog.dialogProc = nullptr;
}

TEST_F(DialogTest, BackgroundPictureFollowsDepthParity) {
  Add(1, 110, 110);
  std::vector<uint16_t> red(8 * 8, 0x7C00), green(8 * 8, 0x03E0);
  std::vector<uint8_t> r = EncodeTga(red.data(), 8, 8, 0), g = EncodeTga(green.data(), 8, 8, 0);
  WriteDataFile("tga/back0.tga", g);
  WriteDataFile("tga/back1.tga", r);
  // The name is given without digit and extension; the dialog adds 0 for an even depth and 1 for
  // an odd one.
  SetDialogBackground((dataDir + "/tga/back").c_str());
  dialog.Show(0);
  dialog.depth = 1;
  SendMessage(&dialog, MSG_PAINT, 0, 0);
  EXPECT_EQ(Pixel(100, 100), 0x7C00);
  // This point is 9 pixels right and 90 down from the corner, beyond the first 8 by 8 tile, so the
  // picture must have been repeated to reach it.
  EXPECT_EQ(Pixel(109, 190), 0x7C00) << "tiled from the dialog's corner";
  dialog.depth = 2;
  SendMessage(&dialog, MSG_PAINT, 0, 0);
  EXPECT_EQ(Pixel(100, 100), 0x03E0);
  // A missing picture falls back to the colour.
  SetDialogBackground((dataDir + "/nothing").c_str());
  SendMessage(&dialog, MSG_PAINT, 0, 0);
  EXPECT_EQ(Pixel(100, 100), 0x0015);
}

TEST_F(DialogTest, ClosingRepaintsTheWindowsUnderneath) {
  Under under;
  ConstructWindow(&under, nullptr, 50, 0, 0, 640, 480, 0, 0, 0);
  under.Show(0);
  // Active before the dialog runs, so it is the window expected to be repainted and to become
  // active again on closing.
  SetActiveWindow(&under);
  Add(1, 110, 110);
  struct Case {
    uint32_t style;
    int paints;
    WindowRect clip;
  } cases[] = {
      {0, 1, {100, 100, 300, 200}},
      {WS_KEEPUNDER, 0, {}},
      {WS_REPAINTALL, 1, {0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    // The style is replaced, not added to, so the flag of one case does not carry over into the
    // next.
    dialog.style = k.style;
    Rearm();
    // The records build up over the runs; each case must count only its own repaints.
    under.paints.clear();
    under.paintA.clear();
    Run("at 10 press esc");
    ASSERT_EQ(static_cast<int>(under.paints.size()), k.paints) << k.style;
    if (k.paints && k.style == 0) {
      EXPECT_EQ(under.paints[0].x, k.clip.x);
      EXPECT_EQ(under.paints[0].width, k.clip.width);
    }
    if (k.paints && k.style == WS_REPAINTALL) {
      EXPECT_EQ(under.paints[0].width, 640) << "the whole window under it";
      EXPECT_EQ(under.paints[0].height, 480);
    }
  }
  EXPECT_EQ(GetActiveWindow(), &under);
}

TEST_F(DialogTest, CtrlTildeWritesAScreenshotWhileAControlHasTheFocus) {
  Fake* f = Add(1, 110, 110);
  // The control claims all key-downs, so the screenshot key only works if the dialog checks for it
  // before asking the control.
  f->keyAnswer = 1;
  g_onProc = [](Dialog* dd, uint32_t m, MsgArg, MsgArg b) -> MsgArg {
    if (m == MSG_KEYDOWN && b == 'q') EndDialog(dd, 0);
    return 0;
  };
  // Removes an older picture first, so that finding the file afterwards proves this run wrote it.
  std::filesystem::remove(dataDir + "/SCREEN.TGA");
  Run("at 10 key down ctrl\nafter 5 key down shift\nafter 5 press 0x29\nafter 5 key up shift\n"
      "after 5 key up ctrl\nafter 10 key down q");
  EXPECT_TRUE(std::filesystem::exists(dataDir + "/SCREEN.TGA"));
  int tildes = 0;
  for (const Seen& k : g_seen) tildes += k.message == MSG_KEYDOWN && k.b == '~';
  EXPECT_EQ(tildes, 0) << "the dialog kept the key for itself";
}

TEST_F(DialogTest, SendItemMessageForFocusAndTheProcedure) {
  Fake* a = Add(1, 110, 110);
  Fake* b = Add(2, 160, 110, "FAKE", WS_NOTABSTOP);
  Fake* c = Add(3, 210, 110);
  dialog.dialogProc = RecordingProc;
  // Outside a modal loop the test sets the focus state itself: the focus pointer, the current
  // control and the child list must agree on the same control. ListFind is called for its effect
  // on the list, as its result is dropped.
  dialog.focusControl = dialog.currentControl = a;
  ListFind(dialog.children, a);

  // Item id 0 addresses the dialog itself; any other id is looked up among its controls, and an
  // unknown one gives 0.
  EXPECT_EQ(SendItemMessage(&dialog, 0, MSG_NEXTFOCUS), 1);
  EXPECT_EQ(dialog.focusControl, c) << "b is no tab stop";
  EXPECT_EQ(To(a), std::vector<uint32_t>{MSG_KILLFOCUS});
  EXPECT_EQ(To(c), std::vector<uint32_t>{MSG_SETFOCUS});

  g_seen.clear();
  // Being no tab stop keeps a control out of the Tab order only; asking for it by id still gives
  // it the focus.
  EXPECT_EQ(SendItemMessage(&dialog, 0, MSG_FOCUSID, 2), 1);
  EXPECT_EQ(dialog.focusControl, b);
  EXPECT_EQ(GetFocusId(&dialog), 2);
  EXPECT_EQ(SendItemMessage(&dialog, 0, MSG_FOCUSID, 2), 0) << "already there";
  EXPECT_EQ(SendItemMessage(&dialog, 0, MSG_FOCUSID, 99), 0);

  g_proc.clear();
  SendItemMessage(&dialog, 0, MSG_CHANGED, 4, 5);
  ASSERT_EQ(g_proc.size(), 1u);
  EXPECT_EQ(g_proc[0].a, 4);
  EXPECT_EQ(SendItemMessage(&dialog, 0, MSG_PAINT), 0) << "the dialog is not visible";
  g_seen.clear();
  SendItemMessage(&dialog, 3, MSG_SETSTATE, 1);
  EXPECT_EQ(To(c), std::vector<uint32_t>{MSG_SETSTATE});
  EXPECT_EQ(SendItemMessage(&dialog, 42, MSG_SETSTATE, 1), 0);
  EXPECT_EQ(GetItem(&dialog, 3), c);
  EXPECT_EQ(GetItem(&dialog, 42), nullptr);
  dialog.dialogProc = nullptr;
}

TEST_F(DialogTest, RadioGroups) {
  Button* r[3];
  for (int i = 0; i < 3; ++i) {
    r[i] = AddOwned(
        new Button(&dialog, 30 + i, 110 + 40 * i, 110, 30, 20, BS_CYCLE, 0, 0, nullptr, nullptr));
  }
  // The arguments are the first id, the last id and the id to select; the others in the range are
  // switched off.
  SetRadioGroup(&dialog, 30, 32, 31);
  EXPECT_EQ(SendMessage(r[0], MSG_GETSTATE), 0);
  EXPECT_EQ(SendMessage(r[1], MSG_GETSTATE), 1);
  EXPECT_EQ(GetRadioGroup(&dialog, 30, 32), 31);
  // An id outside the range selects nothing and clears the group, which is then reported as 0.
  SetRadioGroup(&dialog, 30, 32, 99);
  EXPECT_EQ(GetRadioGroup(&dialog, 30, 32), 0);
}

TEST_F(DialogTest, FullFieldAdvancesToTheNextAutoAdvanceEdit) {
  Fake* first = Add(1, 110, 110, "EDIT");
  // The 0x40 style bit marks a field that accepts the overflow of the field before it; the third
  // field lacks it.
  Fake* next = Add(2, 160, 110, "EDIT", 0x40);
  Fake* plain = Add(3, 210, 110, "EDIT");
  dialog.focusControl = dialog.currentControl = first;
  ListFind(dialog.children, first);
  const char* rest = "EFG";
  // The message carries the id of the full field and the text that no longer fits. The next field
  // first gets that text, then the focus, then a key press and release.
  EXPECT_EQ(SendMessage(&dialog, MSG_SETCOUNT, 1, reinterpret_cast<MsgArg>(rest)), 1);
  EXPECT_EQ(To(next), (std::vector<uint32_t>{MSG_SETSTATE, MSG_SETFOCUS, MSG_KEYDOWN, MSG_KEYUP}));
  // The pointer itself is handed on, so the text must stay alive for the length of the call.
  EXPECT_EQ(g_seen[0].b, reinterpret_cast<MsgArg>(rest));
  EXPECT_EQ(dialog.focusControl, next);
  EXPECT_EQ(dialog.currentControl, next);

  // From there the next field has no auto-advance: refused, focus stays.
  g_seen.clear();
  EXPECT_EQ(SendMessage(&dialog, MSG_SETCOUNT, 2, 0), 0);
  EXPECT_TRUE(To(plain).empty());
  EXPECT_EQ(dialog.currentControl, next);
}

TEST_F(DialogTest, MovingADialogMovesItsControls) {
  Fake* f = Add(1, 110, 120);
  f->Show(0);
  dialog.Show(0);
  // The target is absolute, and the controls move by the difference: 50 right and 30 down, which
  // takes (110, 120) to (160, 150).
  SendMessage(&dialog, MSG_MOVE, 150, 130);
  EXPECT_EQ(dialog.x, 150);
  EXPECT_EQ(dialog.y, 130);
  EXPECT_EQ(f->x, 160);
  EXPECT_EQ(f->y, 150);
  EXPECT_TRUE(IsVisible(f));
}

TEST_F(DialogTest, NestedDialogsAlternateDepthAndRestoreTheOuterFocus) {
  Fake* outerControl = Add(1, 110, 110);
  static Dialog* outer;
  static int32_t innerDepth;
  outer = &dialog;
  innerDepth = -1;
  g_onProc = [](Dialog* dd, uint32_t m, MsgArg, MsgArg b) -> MsgArg {
    // Both dialogs share this reaction, so the check on the dialog stops the inner one from
    // opening another or ending the outer one.
    if (dd == outer && m == MSG_KEYDOWN && b == 'n') {
      Dialog inner(outer, 9, 150, 150, 100, 50, 0, 0, 0);
      Fake f(&inner, 1, 160, 160);
      AddControl(&inner, &f);
      innerDepth = inner.depth;
      // Runs a second modal loop inside the outer dialog's key handling. It reads on in the same
      // script: Esc ends this one, and the later q reaches the outer dialog.
      EXPECT_EQ(DoModal(&inner, RecordingProc), 0);
      EXPECT_EQ(GetActiveWindow(), outer);
      // Both objects live on the stack, so they are taken down before the block ends, the control
      // ahead of its dialog.
      f.Destroy(0);
      inner.Destroy(0);
      return 1;
    }
    if (dd == outer && m == MSG_KEYDOWN && b == 'q') EndDialog(dd, 4);
    return 0;
  };
  EXPECT_EQ(Run("at 10 press n\nafter 100 press esc\nafter 100 press q"), 4);
  // The depth was preset to -1, so 1 also proves that the inner dialog was really opened.
  EXPECT_EQ(innerDepth, 1);
  EXPECT_EQ(dialog.focusControl, outerControl);
}

}  // namespace
