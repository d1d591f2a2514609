/*
 * Drives the caret with the headless clock and compares the whole screen with a snapshot taken
 * before the caret was first drawn. The blinking tests change the suspend count through
 * ResumeCaret and SuspendCaret, let Run advance the clock and poll, then ask ScreenUnchanged or
 * CaretShown for the result. The caret is expected on the screen only at a count of one, and its
 * phase changes every 200 ms.
 */
#include <vector>

#include "tests/system/plat_fixture.h"

namespace {

class CaretTest : public PlatFixture {
 protected:
  void SetUp() override {
    PlatFixture::SetUp();
    ASSERT_TRUE(StartDisplay());
    PlatScreen s = Screen();
    for (int i = 0; i < 640 * 480; ++i) s.pixels[i] = static_cast<uint16_t>(i * 37);
    before.assign(s.pixels, s.pixels + 640 * 480);
    SetCaretPos(100, 50);
    // Height comes first: this is 8 wide and 16 high, as the CaretShown calls expect.
    SetCaretSize(16, 8);
    SetCaretColour(0x7C00);
  }

  // Blinks at every millisecond for ms milliseconds of clock.
  void Run(uint32_t ms) {
    // One poll per millisecond, so a phase change lands on its exact millisecond; a single large
    // step would give BlinkCaret just one call.
    for (uint32_t i = 0; i < ms; ++i) {
      HeadlessAdvanceClock(1);
      BlinkCaret();
    }
  }

  bool ScreenUnchanged() {
    PlatScreen s = Screen();
    return std::equal(before.begin(), before.end(), s.pixels);
  }

  // The caret rectangle is filled with its colour and everything else is as before.
  bool CaretShown(int x, int y, int w, int h, uint16_t colour) {
    PlatScreen s = Screen();
    for (int yy = 0; yy < 480; ++yy) {
      for (int xx = 0; xx < 640; ++xx) {
        bool in = xx >= x && xx < x + w && yy >= y && yy < y + h;
        uint16_t want = in ? ToDisplayColour(colour) : before[yy * 640 + xx];
        if (s.pixels[yy * 640 + xx] != want) return false;
      }
    }
    return true;
  }

  std::vector<uint16_t> before;
};

TEST_F(CaretTest, BlinksOnlyWithASuspendCountOfOne) {
  Run(1000);  // count 0
  EXPECT_TRUE(ScreenUnchanged());
  // Starts the period afresh, so the 1000 ms spent at count 2 are what makes the caret overdue at
  // the poll below.
  gCaret.lastToggle = HeadlessClock();
  ResumeCaret();
  ResumeCaret();  // count 2
  Run(1000);
  EXPECT_TRUE(ScreenUnchanged());
  SuspendCaret();  // count 1: the next poll shows it
  BlinkCaret();
  EXPECT_TRUE(CaretShown(100, 50, 8, 16, 0x7C00));
  Run(199);
  EXPECT_TRUE(CaretShown(100, 50, 8, 16, 0x7C00));
  Run(1);
  EXPECT_TRUE(ScreenUnchanged());
  Run(200);
  EXPECT_TRUE(CaretShown(100, 50, 8, 16, 0x7C00));
}

TEST_F(CaretTest, SuspendingAShownCaretPutsThePixelsBack) {
  ResumeCaret();
  Run(200);
  ASSERT_TRUE(gCaret.visible);
  SuspendCaret();
  EXPECT_FALSE(gCaret.visible);
  EXPECT_TRUE(ScreenUnchanged());
  Run(1000);
  EXPECT_TRUE(ScreenUnchanged());
}

TEST_F(CaretTest, ResetGivesASmallBarThatWaitsForResume) {
  ResumeCaret();
  Run(200);
  ResetCaret();
  EXPECT_TRUE(ScreenUnchanged());  // a caret that was shown is taken away first
  Run(1000);
  EXPECT_TRUE(ScreenUnchanged());
  ResumeCaret();  // a period has long passed: shown at once
  EXPECT_TRUE(CaretShown(100, 50, 8, 2, 15));
}

TEST_F(CaretTest, RestoreErasesTheShownCaretAndTakesTheSavedValues) {
  CaretState saved;
  SaveCaret(&saved);
  SetCaretPos(300, 300);
  ResumeCaret();
  Run(200);
  ASSERT_TRUE(gCaret.visible);
  // The caret is drawn at (300, 300) while the saved position is (100, 50), so it must be erased
  // before the saved values are taken.
  RestoreCaret(&saved);
  EXPECT_TRUE(ScreenUnchanged());
  EXPECT_EQ(gCaret.x, 100);
  EXPECT_EQ(gCaret.suspendCount, 0);
}

TEST_F(CaretTest, MovingAShownCaretPutsThePixelsBackWhereTheyCameFrom) {
  ResumeCaret();
  Run(200);
  SetCaretPos(400, 400);
  // This period ends the shown phase, so the pixels saved at the old position must go back there,
  // not to (400, 400).
  Run(200);
  EXPECT_TRUE(ScreenUnchanged());
  Run(200);
  EXPECT_TRUE(CaretShown(400, 400, 8, 16, 0x7C00));
}

std::vector<int> gPhases;
void RecordPhase(int visible) { gPhases.push_back(visible); }

TEST_F(CaretTest, ACallbackReplacesTheFill) {
  gPhases.clear();
  SetCaretCallback(RecordPhase);
  ResumeCaret();
  // The phase changes at 200, 400 and 600 ms, giving 1, 0, 1.
  Run(600);
  EXPECT_EQ(gPhases, (std::vector<int>{1, 0, 1}));
  EXPECT_TRUE(ScreenUnchanged());
}

TEST_F(CaretTest, CellAndShapeFollowTheFontCell) {
  // The cell is 12 x 16 with the default metrics.
  SetCaretSize(2, 8);
  // x is 3 * 12 = 36; the bar, 2 high, sits at the bottom of row 2, so y is 2 * 16 + 16 - 2 = 46.
  SetCaretCell(3, 2);
  EXPECT_EQ(gCaret.x, 36);
  EXPECT_EQ(gCaret.y, 46);
  SetCaretShape(true);
  EXPECT_EQ(gCaret.width, 12);
  EXPECT_EQ(gCaret.height, 16);
  EXPECT_EQ(gCaret.y, 32);  // same baseline
  SetCaretShape(false);
  EXPECT_EQ(gCaret.height, 4);
  EXPECT_EQ(gCaret.y, 44);
}

TEST_F(CaretTest, BlinkingUnderThePointerLeavesNoTraces) {
  ASSERT_TRUE(InitMouseCursor(8192));
  // From here the pointer's 32 x 32 picture covers the caret's whole rectangle.
  MoveMouse(95, 45);
  ShowMouse();
  PlatScreen s = Screen();
  std::vector<uint16_t> withPointer(s.pixels, s.pixels + 640 * 480);
  ResumeCaret();
  Run(400);  // shown and taken away again, under the pointer
  EXPECT_TRUE(std::equal(withPointer.begin(), withPointer.end(), s.pixels));
  Run(200);  // shown
  SuspendCaret();
  HideMouse();
  EXPECT_TRUE(ScreenUnchanged());
}

}  // namespace
