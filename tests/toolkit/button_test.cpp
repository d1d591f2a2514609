/*
 * Tests push buttons, static labels and bitmask controls through the messages they receive. A
 * control is placed on a recording parent, SendMessage drives it, and the test checks return
 * values, notifications, capture, sounds and pixels. Two tests run a modal dialog with scripted
 * input instead, where Proc does the recording. Parent and Proc both append to g_notes, which
 * SetUp clears and some tests clear again between steps.
 */
#include "toolkit/button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "toolkit/dialog.h"
#include "toolkit_support.h"

namespace {

// One notification as it arrived: the control's id in a, its value in b, and the virtual time. The
// record is filled only for owner-draw messages.
struct Note {
  uint32_t message;
  MsgArg a;
  MsgArg b;
  uint32_t time;
  OwnerDrawRecord record;
};
std::vector<Note> g_notes;

// The parent of the controls under test: keeps every notification.
class Parent : public Window {
 public:
  using Window::Window;
  MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) override {
    if (message == MSG_CHANGED || message == MSG_CLICKED || message == MSG_OWNERDRAW) {
      Note n{message, a, b, PlatTicks(), {}};
      // For owner drawing b is a pointer to the sender's record, so the contents are copied while
      // the message is being handled.
      if (message == MSG_OWNERDRAW) n.record = *reinterpret_cast<OwnerDrawRecord*>(b);
      g_notes.push_back(n);
      return 1;
    }
    // Paints are counted and still go on to the base class.
    if (message == MSG_PAINT) ++paints;
    return Window::Handle(window, message, a, b);
  }
  int paints = 0;
};

// Collects the values of one kind of notification in order of arrival, whichever control sent
// them.
std::vector<MsgArg> Values(uint32_t message) {
  std::vector<MsgArg> out;
  for (const Note& n : g_notes) {
    if (n.message == message) out.push_back(n.b);
  }
  return out;
}

// The dialog's counterpart of Parent::Handle. A click from id 99 ends the dialog, so a test
// running DoModal needs a control with that id to get out.
MsgArg Proc(Dialog* d, uint32_t message, MsgArg a, MsgArg b) {
  if (message == MSG_CHANGED || message == MSG_CLICKED) {
    g_notes.push_back({message, a, b, PlatTicks(), {}});
    if (message == MSG_CLICKED && a == 99) EndDialog(d, 0);
  }
  return 0;
}

class ButtonTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    g_notes.clear();
    parent.Show(0);
    SetBevelColours(0x7FFF, 0x0421, 0x3DEF);
  }
  // Lies at 0, 0 and covers 640 x 480, so the controls' positions are also the screen positions
  // that Pixel reads.
  Parent parent{nullptr, 1, 0, 0, 640, 480, 0, 0, 0};
};

TEST_F(ButtonTest, PressAndReleaseClickAndReport) {
  Button b(&parent, 5, 100, 100, 60, 30, 0, 0x7FFF, 0x10, "OK", nullptr);
  b.Show(0);
  EXPECT_EQ(SendMessage(&b, MSG_LBUTTONDOWN, 110, 110), 1);
  EXPECT_EQ(GetCaptureTop(), &b);
  EXPECT_TRUE(b.state & CONTROL_PRESSED);
  // Sent to no window, the release still reaches the button through the capture that the press
  // took.
  EXPECT_EQ(SendMessage(nullptr, MSG_LBUTTONUP, 110, 110), 1) << "the capture routes the release";
  EXPECT_EQ(Values(MSG_CLICKED), std::vector<MsgArg>{0});
  EXPECT_EQ(g_notes.back().a, 5);
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click1", "click2"}));
  // With no control holding the capture, the root window is on top.
  EXPECT_EQ(GetCaptureTop(), GetRootWindow());

  // Released away from the button: sounds, but no report.
  g_notes.clear();
  SendMessage(&b, MSG_LBUTTONDOWN, 110, 110);
  SendMessage(&b, MSG_LBUTTONUP, 300, 300);
  EXPECT_TRUE(g_notes.empty());
  // Sounds adds up over the whole test: two from the first click and two from this one.
  EXPECT_EQ(Sounds().size(), 4u);
  // A release without a press does nothing.
  EXPECT_EQ(SendMessage(&b, MSG_LBUTTONUP, 110, 110), 0);
  EXPECT_EQ(Sounds().size(), 4u);
}

TEST_F(ButtonTest, SpaceAndEnterPressTheKeyUpAlwaysReports) {
  Button b(&parent, 5, 100, 100, 60, 30, 0, 0x7FFF, 0x10, "OK", nullptr);
  b.Show(0);
  EXPECT_EQ(SendMessage(&b, MSG_KEYDOWN, 0x1E, 'a'), 0) << "other keys are not a press";
  // Both keys are sent with the same scan code, so the button must go by the character in the last
  // argument.
  for (MsgArg key : {MsgArg{13}, MsgArg{32}}) {
    g_notes.clear();
    EXPECT_EQ(SendMessage(&b, MSG_KEYDOWN, 0x39, key), 1);
    // A key-up has no position to compare with the button, so unlike a mouse release it reports
    // every time.
    EXPECT_EQ(SendMessage(&b, MSG_KEYUP, 0x39, key), 1);
    EXPECT_EQ(Values(MSG_CLICKED), std::vector<MsgArg>{0}) << key;
  }
}

TEST_F(ButtonTest, CyclingButtonsAdvanceOnPress) {
  Button b(&parent, 6, 100, 100, 60, 30, BS_CYCLE, 0x7FFF, 0x10, "A", "B");
  b.Show(0);
  SendMessage(&b, MSG_SETCOUNT, 3);
  for (int i = 0; i < 4; ++i) {
    SendMessage(&b, MSG_LBUTTONDOWN, 110, 110);
    SendMessage(&b, MSG_LBUTTONUP, 500, 500);  // cycling buttons report wherever released
  }
  // With three states the press moves 0 to 1, 2, back to 0, then 1. The press sends the change,
  // and the release repeats the same value as a click.
  EXPECT_EQ(Values(MSG_CHANGED), (std::vector<MsgArg>{1, 2, 0, 1}));
  EXPECT_EQ(Values(MSG_CLICKED), (std::vector<MsgArg>{1, 2, 0, 1}));
  EXPECT_EQ(SendMessage(&b, MSG_GETSTATE), 1);
  EXPECT_EQ(SendMessage(&b, MSG_SETSTATE, 2), 1);
  EXPECT_EQ(SendMessage(&b, MSG_GETSTATE), 2);
  // Initialising puts the cycle back to its first state.
  SendMessage(&b, MSG_INIT);
  EXPECT_EQ(SendMessage(&b, MSG_GETSTATE), 0);

  Button plain(&parent, 7, 200, 100, 60, 30, 0, 0, 0, "P", nullptr);
  EXPECT_EQ(SendMessage(&plain, MSG_SETSTATE, 1), 0) << "only cycling buttons take a state";
}

TEST_F(ButtonTest, CancellingReleasesQuietly) {
  Button b(&parent, 5, 100, 100, 60, 30, 0, 0x7FFF, 0x10, "OK", nullptr);
  b.Show(0);
  for (uint32_t cancel :
       {static_cast<uint32_t>(MSG_KILLFOCUS), static_cast<uint32_t>(MSG_CANCELPRESS)}) {
    SendMessage(&b, MSG_SETFOCUS);
    EXPECT_TRUE(b.style & WS_FOCUSMARK);
    SendMessage(&b, MSG_LBUTTONDOWN, 110, 110);
    // Counted after the press, so that the press sound does not hide one made by the cancel.
    size_t sounds = Sounds().size();
    SendMessage(&b, cancel, 0, 0);
    EXPECT_EQ(GetCaptureTop(), GetRootWindow());
    EXPECT_FALSE(b.state & CONTROL_PRESSED);
    EXPECT_FALSE(b.style & WS_FOCUSMARK);
    EXPECT_EQ(Sounds().size(), sounds);
    // Returns 0 because the pressed bit is already gone; otherwise this release would report a
    // click.
    EXPECT_EQ(SendMessage(&b, MSG_LBUTTONUP, 110, 110), 0) << "nothing left to release";
  }
  EXPECT_TRUE(g_notes.empty());

  BitmaskControl m(&parent, 8, 300, 100, 2, 2, 0, nullptr);
  m.Show(0);
  SendMessage(&m, MSG_LBUTTONDOWN, 300, 100);
  EXPECT_EQ(SendMessage(&m, MSG_CANCELPRESS, 0, 0), 0) << "a bitmask keeps its press";
  EXPECT_EQ(GetCaptureTop(), &m);
  // Losing the focus does end a bitmask's press, unlike the cancel message above.
  SendMessage(&m, MSG_KILLFOCUS);
  EXPECT_EQ(GetCaptureTop(), GetRootWindow());
}

TEST_F(ButtonTest, HoldingAButtonRepeatsOnTheVirtualClock) {
  Dialog d;
  ConstructDialog(&d, nullptr, 1, 0, 0, 640, 480, 0, 0, 0);
  Button repeat(&d, 3, 100, 100, 60, 30, 0, 0x7FFF, 0x10, "+", nullptr);
  Button done(&d, 99, 300, 100, 60, 30, 0, 0x7FFF, 0x10, "Done", nullptr);
  AddControl(&d, &repeat);
  AddControl(&d, &done);
  // The press comes 100 ms after this, and the times below are counted from the press by taking
  // both away.
  uint32_t start = PlatTicks();
  // Held 700 ms over the button, then 200 ms beside it, then released.
  Script(
      "at 100 down 120 120\nafter 700 move 400 400\nafter 200 up 400 400\n"
      "after 100 click 320 110");
  // Runs until the scripted click on Done. Repeats depend on the pointer being over the button, so
  // the move away at 700 ms must stop them while the button is still held.
  EXPECT_EQ(DoModal(&d, Proc), 0);
  std::vector<uint32_t> times;
  for (const Note& n : g_notes) {
    if (n.message == MSG_CHANGED && n.a == 3) times.push_back(n.time - start - 100);
  }
  ASSERT_GE(times.size(), 3u);
  EXPECT_GE(times[0], 401u);
  EXPECT_LT(times[0], 401u + 12u) << "the idle mouse report comes every 11 ms";
  // The gap may exceed 76 ms by up to one mouse report, because the repeat is noticed only when an
  // event arrives. Without delay the reports fall at 401, 477, 553 and 629; a fifth would be at
  // 705, after the pointer has left.
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GE(times[i] - times[i - 1], 76u);
    EXPECT_LT(times[i] - times[i - 1], 76u + 12u);
  }
  EXPECT_LT(times.back(), 700u) << "no repeat reported while the pointer is away";
  // 401, then every 76 ms until 700: four reports.
  EXPECT_EQ(times.size(), 4u);
  // The release came beside the button, so it must not count as a click.
  for (const Note& n : g_notes) EXPECT_FALSE(n.message == MSG_CLICKED && n.a == 3);
  // The buttons were declared after the dialog and are destructed before it, so the dialog is
  // taken down while they still exist.
  d.Destroy(0);
}

TEST_F(ButtonTest, CaptionFacePixels) {
  Button b(&parent, 5, 100, 100, 60, 30, 0, 0x7C00, 0x0010, "AB", nullptr);
  b.Show(0);
  ASSERT_EQ(SendMessage(&b, MSG_PAINT), 1);
  // Two 10 x 16 glyphs, 12 apart, centred: 24 wide from x 118, 16 high from y 107.
  EXPECT_EQ(Pixel(100, 100), 0x0010);
  // Checks both sides of each edge: 117 is face and 118 text, and the glyph's last column is 127
  // and its last row 122.
  EXPECT_EQ(Pixel(117, 107), 0x0010);
  EXPECT_EQ(Pixel(118, 107), 0x7C00);
  EXPECT_EQ(Pixel(127, 122), 0x7C00);
  EXPECT_EQ(Pixel(128, 107), 0x0010) << "the gap between the glyphs";
  EXPECT_EQ(Pixel(130, 107), 0x7C00);
  EXPECT_EQ(Pixel(130, 123), 0x0010);

  // Hot-key mark: the marked character in the toolkit's hot-key colour.
  SetHotKeyColour(0x03E0);
  // The tilde marks the next character and takes no width, so A still starts 18 pixels in, at x
  // 218.
  Button hot(&parent, 6, 200, 100, 60, 30, 0, 0x7C00, 0x0010, "~AB", nullptr);
  hot.Show(0);
  SendMessage(&hot, MSG_PAINT);
  EXPECT_EQ(Pixel(218, 107), 0x03E0);
  EXPECT_EQ(Pixel(230, 107), 0x7C00);
  EXPECT_EQ(SendMessage(&hot, MSG_GETHOTKEY), 'A');

  // Greyed: every colour at half brightness.
  hot.style |= WS_GREYED;
  SendMessage(&hot, MSG_PAINT);
  EXPECT_EQ(Pixel(200, 100), 0x0008);
  EXPECT_EQ(Pixel(218, 107), 0x01E0);
  // Each five-bit channel is halved by itself: red 31 becomes 15, giving 0x3C00. Shifting the
  // whole value would give 0x3E00 and spill a red bit into green.
  EXPECT_EQ(Pixel(230, 107), 0x3C00);
}

TEST_F(ButtonTest, SwappingCyclerUsesTheSecondFaceAndSwapsColours) {
  Button b(&parent, 5, 100, 100, 60, 30, BS_CYCLESWAP, 0x7C00, 0x0010, "A", "B");
  b.Show(0);
  // No paint message follows, so setting the state must repaint the button by itself.
  SendMessage(&b, MSG_SETSTATE, 1);
  EXPECT_EQ(Pixel(100, 100), 0x7C00) << "face filled in the text colour";
  // One character takes 12 pixels, so centring in 60 puts it 24 in, at x 124.
  EXPECT_EQ(Pixel(124, 107), 0x0010) << "caption in the face colour";
  EXPECT_EQ(SendMessage(&b, MSG_GETHOTKEY), 0);
}

TEST_F(ButtonTest, FrameBevelsFollowPressAndFocus) {
  Button b(&parent, 5, 100, 100, 60, 30, 0, 0x7C00, 0x0010, "A", nullptr);
  b.Show(0);
  // Reads the two columns just left of the button, x 99 and then x 98. Focus alone changes the
  // second; a press also changes the first.
  auto frame = [&] { return std::vector<uint16_t>{Pixel(99, 110), Pixel(98, 110)}; };
  SendMessage(&b, MSG_DRAW);
  EXPECT_EQ(frame(), (std::vector<uint16_t>{0x7FFF, 0x0421})) << "raised, inner sunken";
  SendMessage(&b, MSG_SETFOCUS);
  EXPECT_EQ(frame(), (std::vector<uint16_t>{0x7FFF, 0x7FFF})) << "focus inverts the inner bevel";
  SendMessage(&b, MSG_LBUTTONDOWN, 110, 110);
  EXPECT_EQ(frame(), (std::vector<uint16_t>{0x0421, 0x0421})) << "pressed and focused";
  // Losing the focus drops the press as well, so both columns return to their first look.
  SendMessage(&b, MSG_KILLFOCUS);
  EXPECT_EQ(frame(), (std::vector<uint16_t>{0x7FFF, 0x0421}));

  Button flat(&parent, 6, 200, 100, 60, 30, BS_NOINNER, 0, 0, "A", nullptr);
  flat.Show(0);
  // A known background, so that a column the button leaves alone can be recognised.
  FillRect(190, 90, 100, 100, 0x1234 & 0x7FFF);
  SendMessage(&flat, MSG_DRAW);
  EXPECT_EQ(Pixel(198, 110), 0x1234 & 0x7FFF) << "no inner bevel";
}

TEST_F(ButtonTest, PictureOwnerDrawAndMissingFaces) {
  std::vector<uint16_t> pixels(4 * 2, ToDisplayColour(0x03E0));  // pictures are in display layout
  Button pic(&parent, 5, 100, 100, 4, 2, BS_PICTURE, 0, 0, pixels.data(), nullptr);
  pic.Show(0);
  EXPECT_EQ(SendMessage(&pic, MSG_PAINT), 1);
  // The last pixel of the 4 x 2 picture, which shows that the whole of it was copied.
  EXPECT_EQ(Pixel(103, 101), 0x03E0);
  pic.style |= WS_GREYED;
  SendMessage(&pic, MSG_PAINT);
  EXPECT_EQ(Pixel(103, 101), 0x01E0);

  Button owner(&parent, 6, 200, 100, 30, 20, BS_OWNERDRAW, 0, 0, nullptr, nullptr);
  owner.Show(0);
  owner.style |= WS_GREYED;
  SendMessage(&owner, MSG_SETSTATE, 1);
  // Leaves only what the paint itself sends, in case the change of state notified the parent too.
  g_notes.clear();
  EXPECT_EQ(SendMessage(&owner, MSG_PAINT), 1);
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0].a, 6);
  EXPECT_EQ(g_notes[0].record.x, 200);
  EXPECT_EQ(g_notes[0].record.width, 30);
  // The parent does the drawing, so the greyed look and the state reach it through the record.
  EXPECT_EQ(g_notes[0].record.shade, 2);
  EXPECT_EQ(g_notes[0].record.state, 1);

  Button empty(&parent, 7, 300, 100, 30, 20, 0, 0, 0x7C00, nullptr, nullptr);
  empty.Show(0);
  FillRect(300, 100, 30, 20, 0x1F);
  EXPECT_EQ(SendMessage(&empty, MSG_PAINT), 0);
  EXPECT_EQ(Pixel(305, 105), 0x1F) << "no face: nothing drawn";

  // Enable/disable may bring a new face.
  const char* fresh = "New";
  SendMessage(&empty, MSG_DISABLE, 1, reinterpret_cast<MsgArg>(fresh));
  // The button keeps the caller's pointer, so a face must live as long as the button shows it.
  EXPECT_EQ(empty.face1, fresh);
  EXPECT_EQ(empty.style & (WS_DISABLED | WS_GREYED), WS_DISABLED | WS_GREYED);
}

TEST_F(ButtonTest, StaticTextHotKeysAndNumbers) {
  StaticControl label(&parent, 9, 100, 100, 120, 20, SS_LEFT, 0x7C00, 0x0010, "~Name");
  EXPECT_EQ(label.style & 0x7800u, 0x7800u);
  EXPECT_EQ(SendMessage(&label, MSG_GETHOTKEY), 'N');
  EXPECT_EQ(SendMessage(&label, MSG_INIT), 1);
  label.Show(0);
  SendMessage(&label, MSG_PAINT);
  EXPECT_EQ(Pixel(100, 102), 0x00FF) << "left-aligned, the marked N in the hot-key colour";
  EXPECT_EQ(Pixel(112, 102), 0x7C00);
  // The last column of the label: the text ends long before it, and the rest is filled with the
  // face colour.
  EXPECT_EQ(Pixel(219, 102), 0x0010);

  StaticControl framed(&parent, 10, 300, 100, 50, 20, SS_FRAME, 0, 0, "x");
  EXPECT_FALSE(framed.style & WS_NODRAW) << "framed statics draw their frame";

  StaticControl right(&parent, 11, 100, 200, 120, 20, SS_RIGHT, 0x7C00, 0x0010, "");
  right.Show(0);
  EXPECT_EQ(SendMessage(&right, MSG_SETCOUNT, 42, 0), 1);
  EXPECT_STREQ(static_cast<const char*>(right.content), "42");
  // Two characters take 24 pixels, 196 to 219. The last glyph covers 208 to 217, and its two-pixel
  // gap fills the right edge.
  EXPECT_EQ(Pixel(217, 202), 0x7C00) << "right-aligned";
  EXPECT_EQ(Pixel(219, 202), 0x0010);
  EXPECT_EQ(Pixel(100, 202), 0x0010);
  // A format longer than any text buffer a dialog gave it is still safe.
  SendMessage(&right, MSG_SETCOUNT, 7, reinterpret_cast<MsgArg>("%0200d"));
  // The format asks for 200 digits, and the text is cut to 63 characters.
  EXPECT_EQ(std::string(static_cast<const char*>(right.content)).size(), 63u);
  // A format from a damaged resource never reads arguments that are not there.
  SendMessage(&right, MSG_SETCOUNT, 5, reinterpret_cast<MsgArg>("%s %n%d"));
  // Only the number is put in; the other two directives are copied as plain text.
  EXPECT_STREQ(static_cast<const char*>(right.content), "%s %n5");

  const char* next = "Other";
  SendMessage(&right, MSG_SETSTATE, 0, reinterpret_cast<MsgArg>(next));
  // The content is the caller's pointer again, no longer the text made from a number.
  EXPECT_EQ(right.content, next);
}

TEST_F(ButtonTest, TransparentStaticRepaintsThroughItsParent) {
  StaticControl label(&parent, 9, 100, 100, 120, 20, 0, 0x7C00, STATIC_TRANSPARENT, "Hi");
  label.Show(0);
  FillRect(100, 100, 120, 20, 0x1F);
  parent.paints = 0;
  SendMessage(&label, MSG_SETSTATE, 0, reinterpret_cast<MsgArg>("Yo"));
  // A transparent label has no background of its own to erase the old text with, so the parent
  // must paint that area.
  EXPECT_EQ(parent.paints, 1);
  // Painting itself never fills the background.
  FillRect(100, 100, 120, 20, 0x1F);
  SendMessage(&label, MSG_PAINT);
  EXPECT_EQ(Pixel(101, 101), 0x1F);
  // Centred: (120 - 24) / 2 = 48 pixels in, and 2 pixels down.
  EXPECT_EQ(Pixel(148, 102), 0x7C00);
}

TEST_F(ButtonTest, BitmaskFrameChoice) {
  // Each state has three frames: normal, focused, pressed. State 2 with focus is 2 * 3 + 1 = 7,
  // and state 1 pressed is 1 * 3 + 2 = 5. Pressed wins over focused. The greyed frame is 3 for a
  // plain control, 5 for a toggle, and for a state set it follows all the states: 3 * 3 = 9.
  struct Case {
    uint32_t style;
    uint32_t state;
    uint32_t extra;  // style bits added: focus mark, greyed
    int32_t stateCount;
    int32_t frame;
  } cases[] = {
      {0, 0, 0, 2, 0},
      {0, 0, WS_FOCUSMARK, 2, 1},
      {0, CONTROL_PRESSED, WS_FOCUSMARK, 2, 2},
      {0, 0, WS_GREYED, 2, 3},
      {BMS_TOGGLE, 1, 0, 2, 3},
      {BMS_TOGGLE, 1 | CONTROL_PRESSED, 0, 2, 5},
      {BMS_TOGGLE, 0, WS_GREYED, 2, 5},
      {BMS_STATESET, 2, 0, 3, 6},
      {BMS_STATESET, 2, WS_FOCUSMARK, 3, 7},
      {BMS_STATESET, 1 | CONTROL_PRESSED, 0, 3, 5},
      {BMS_STATESET, 1, WS_GREYED, 3, 9},
  };
  for (const Case& k : cases) {
    BitmaskControl m(&parent, 1, 0, 0, 2, 2, k.style | k.extra, nullptr);
    // The low bits hold the state number next to the pressed bit, so both can be given in one
    // value.
    m.state = k.state;
    m.stateCount = k.stateCount;
    EXPECT_EQ(m.CurrentFrame(), k.frame) << k.style << "/" << k.state << "/" << k.extra;
  }
}

TEST_F(ButtonTest, BitmaskPaintsItsFrameAndHitsOnlyPaintedPixels) {
  // Frame 0 has a transparent left column; frames are solid colours otherwise.
  std::vector<uint16_t> strip = SolidFrames(
      4, 4, {ToDisplayColour(0x0010), ToDisplayColour(0x0200), ToDisplayColour(0x4000), 0x0011});
  // A pixel with the layout's flag bit is transparent; this marks column 0 of frame 0 in each row.
  for (int y = 0; y < 4; ++y) strip[y * 4] = gPixelLayout.flagMask;
  BitmaskControl m(&parent, 4, 100, 100, 4, 4, 0, strip.data(), 4);
  m.Show(0);
  FillRect(100, 100, 4, 4, 0x1F);
  SendMessage(&m, MSG_PAINT);
  EXPECT_EQ(Pixel(100, 100), 0x1F) << "transparent pixel left alone";
  EXPECT_EQ(Pixel(101, 100), 0x0010);
  // The hit test reads the same strip: the clear column misses, its neighbour hits, and x 104 is
  // one past the right edge.
  EXPECT_EQ(SendMessage(&m, MSG_HITTEST, 100, 101), 0);
  EXPECT_EQ(SendMessage(&m, MSG_HITTEST, 101, 101), 1);
  EXPECT_EQ(SendMessage(&m, MSG_HITTEST, 104, 101), 0);
  SendMessage(&m, MSG_LBUTTONDOWN, 101, 101);
  EXPECT_EQ(Pixel(101, 100), 0x4000) << "pressed frame";
  SendMessage(&m, MSG_LBUTTONUP, 101, 101);
  EXPECT_EQ(Values(MSG_CLICKED), std::vector<MsgArg>{0});

  // A look beyond the strip falls back to its first frame.
  m.style |= WS_GREYED | BMS_TOGGLE;  // frame 5
  // The strip has four frames, so 5 would read beyond its end.
  SendMessage(&m, MSG_PAINT);
  EXPECT_EQ(Pixel(101, 100), 0x0010);
  // So does one before it (a negative state count of a greyed frame-set control).
  m.style = (m.style & ~BMS_TOGGLE) | BMS_STATESET;
  // The greyed frame is three times the count, here -3, which would read before the strip.
  SendMessage(&m, MSG_SETCOUNT, -1);
  // Covers the previous paint, which had left the same colour that is expected now.
  FillRect(100, 100, 4, 4, 0x1F);
  SendMessage(&m, MSG_PAINT);
  EXPECT_EQ(Pixel(101, 100), 0x0010);
}

TEST_F(ButtonTest, CyclingBitmaskAdvancesOnRelease) {
  BitmaskControl m(&parent, 4, 100, 100, 2, 2, BMS_TOGGLE, nullptr);
  m.Show(0);
  for (int i = 0; i < 3; ++i) {
    SendMessage(&m, MSG_LBUTTONDOWN, 100, 100);
    // Before each release there is one change for each finished round; a button with BS_CYCLE
    // would already have sent the next one.
    EXPECT_TRUE(Values(MSG_CHANGED).size() == static_cast<size_t>(i)) << "nothing on the press";
    SendMessage(&m, MSG_LBUTTONUP, 500, 500);
  }
  EXPECT_EQ(Values(MSG_CHANGED), (std::vector<MsgArg>{1, 0, 1}));
  EXPECT_EQ(Values(MSG_CLICKED), (std::vector<MsgArg>{1, 0, 1}));
  // Disabling twice is ignored the second time (no repaint, no new strip).
  std::vector<uint16_t> other(8, 0);
  SendMessage(&m, MSG_DISABLE, 1);
  SendMessage(&m, MSG_DISABLE, 1, reinterpret_cast<MsgArg>(other.data()));
  // Still the null strip from the constructor: the second disable did not take the new one.
  EXPECT_EQ(m.frames, nullptr);
}

TEST_F(ButtonTest, AClickOnATransparentPixelFallsThroughToTheControlBelow) {
  Dialog d;
  ConstructDialog(&d, nullptr, 1, 0, 0, 640, 480, 0, 0, 0);
  std::vector<uint16_t> strip(40 * 40 * 3, 0x0010);
  for (int y = 0; y < 40; ++y) {
    // Clears columns 0 to 19 of the first frame only, which is the one shown while nothing is
    // pressed.
    for (int x = 0; x < 20; ++x) strip[y * 40 + x] = gPixelLayout.flagMask;  // left half clear
  }
  BitmaskControl shape(&d, 98, 100, 100, 40, 40, 0, strip.data(), 3);
  Button under(&d, 99, 100, 100, 40, 40, 0, 0, 0, "U", nullptr);
  // Added first, so the bitmask is asked before the button that covers the same square.
  AddControl(&d, &shape);
  AddControl(&d, &under);
  // x 105 is column 5 of the bitmask, inside its clear half.
  Script("at 50 click 105 120");
  EXPECT_EQ(DoModal(&d, Proc), 0);
  // A single note, from the button: the bitmask neither took the click nor reported it as well.
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0].a, 99);
  d.Destroy(0);
}

}  // namespace
