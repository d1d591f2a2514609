// Scroll bars: geometry, pictures, keys, paging with auto-repeat, the thumb.
#include "toolkit/scroll.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "res_helpers.h"
#include "system/event.h"

namespace {

using Owner = NotifyOwner;

// In the stored 5:5:5 layout. Halving for the greyed look shifts each channel down and masks off
// the bit that falls into its neighbour: 0x0123 becomes 0x0081.
constexpr uint16_t kBack = 0x0123;

class ScrollTest : public ResTest {
 protected:
  // Builds a shown bar with id 5 and forgets whatever it notified on the way, so owner.notes holds
  // only what the test itself causes. The new bar is constructed before the old one is deleted,
  // and a pointer from an earlier call is dead afterwards.
  ScrollBar* Bar(int32_t x, int32_t y, int32_t w, int32_t h, int32_t count, int32_t page,
                 uint32_t style = 0) {
    bar.reset(new ScrollBar(&owner, 5, x, y, w, h, style, 0x7FFF, kBack, count, page));
    SendMessage(bar.get(), MSG_INIT, 0, 0);
    bar->Show(1);
    owner.notes.clear();
    return bar.get();
  }
  // The bar has to go while the toolkit still stands. Left to the fixture's destructor, it would
  // be destroyed after the base class has taken everything down.
  void TearDown() override {
    bar.reset();
    ResTest::TearDown();
  }
  // Declared before bar, so it is destroyed after the bar that holds its address.
  Owner owner;
  std::unique_ptr<ScrollBar> bar;
};

}  // namespace

TEST_F(ScrollTest, SizesHaveTheirMinimumAndTheThumbFollowsThePosition) {
  ScrollBar* b = Bar(100, 100, 10, 30, 1, 1);
  EXPECT_EQ(b->width, 16);
  EXPECT_EQ(b->height, 64);
  EXPECT_EQ(b->highArrow->y, 100 + 64 - 16);
  SendMessage(b, MSG_SETSTATE, 0, 0);
  // With a single position there is nowhere to travel, so the thumb rests right behind the
  // 16-pixel low arrow.
  EXPECT_EQ(b->thumbOffset, 16);
  Bar(100, 100, 20, 5, 0, 1, SBS_HORIZONTAL);
  EXPECT_EQ(bar->width, 64);
  EXPECT_EQ(bar->height, 16);
  EXPECT_EQ(bar->count, 1);
  EXPECT_EQ(bar->highArrow->x, 100 + 64 - 16);

  b = Bar(100, 100, 16, 208, 11, 3);
  SendMessage(b, MSG_SETSTATE, 5, 0);
  // Of 208 pixels the two arrows and the thumb take 48, which leaves 160 of travel for positions 0
  // to 10. Position 5 gives 16 + 160 * 5 / 10 = 96.
  EXPECT_EQ(b->thumbOffset, 96);
  EXPECT_TRUE(owner.notes.empty());  // set from outside: no notification
  // Arrows, track and thumb from the picture file.
  EXPECT_EQ(Pixel(108, 108), ScrollColour(0, 0));
  EXPECT_EQ(Pixel(108, 100 + 208 - 8), ScrollColour(2, 0));
  EXPECT_EQ(Pixel(108, 100 + 96 + 8), ScrollColour(4, 0));
  EXPECT_EQ(Pixel(108, 100 + 40), kBack);
  SendMessage(b, MSG_DISABLE, 0, 0);
  EXPECT_EQ(Pixel(108, 100 + 96 + 8), ScrollColour(4, 3));
  EXPECT_EQ(Pixel(108, 100 + 40), (kBack >> 1) & 0x3DEF);
}

TEST_F(ScrollTest, KeysMoveByTheirDirectionOnly) {
  // Count is 20 and page 4, so a page from 5 lands on 1 or 9, and a page from 18 is cut to the
  // last position, 19. Left control turns a vertical step into a page but leaves the horizontal
  // step at one. A key for the other axis returns 0 and moves nothing.
  struct Case {
    uint32_t style;
    MsgArg key;
    int32_t from;
    int32_t to;
    MsgArg result;
  } cases[] = {
      {0, 0x47, 5, 0, 1},
      {0, 0x4F, 5, 19, 1},
      {0, 0x49, 5, 1, 1},
      {0, 0x51, 5, 9, 1},
      {0, 0x48, 5, 4, 1},
      {0, 0x50, 5, 6, 1},
      {0, 0x50 | MOD_LCTRL, 5, 9, 1},
      {0, 0x4B, 5, 5, 0},
      {SBS_HORIZONTAL, 0x4B, 5, 4, 1},
      {SBS_HORIZONTAL, 0x4D | MOD_LCTRL, 5, 6, 1},
      {SBS_HORIZONTAL, 0x48, 5, 5, 0},
      {0, 0x51, 18, 19, 1},
  };
  for (const Case& c : cases) {
    ScrollBar* b = Bar(100, 100, 100, 100, 20, 4, c.style);
    SendMessage(b, MSG_SETSTATE, c.from, 0);
    EXPECT_EQ(SendMessage(b, MSG_KEYDOWN, c.key, 0), c.result) << c.key;
    EXPECT_EQ(b->position, c.to) << c.key;
    if (c.from != c.to) {
      EXPECT_EQ(owner.notes, (std::vector<Owner::Note>{{MSG_CHANGED, 5, c.to}})) << c.key;
    }
  }
  SendMessage(bar.get(), MSG_KEYDOWN, 0x1C, 13);
  // The bar is still the one from the last case, so the note carries its position, 19.
  EXPECT_EQ(owner.notes.back(), (Owner::Note{MSG_CLICKED, 5, 19}));
  EXPECT_EQ(SendMessage(bar.get(), MSG_KEYDOWN, 0x1E, 'a'), 0);
}

TEST_F(ScrollTest, PagingRepeatsWhileTheButtonIsHeld) {
  ScrollBar* b = Bar(100, 100, 16, 208, 11, 2);
  HeadlessSetClock(1000);
  SendMessage(b, MSG_LBUTTONDOWN, 108, 250);  // below the thumb
  EXPECT_EQ(b->position, 2);
  // The first repeat needs more than 140 ms after the press at 1000, and later ones more than 70
  // ms after the previous repeat: 1141, 1212, 1283. Mouse moves drive the check here. Even at
  // position 8 the thumb covers only y 244 to 259, so the pointer at 280 stays below it.
  struct Step {
    uint32_t at;
    int32_t position;
  } steps[] = {{1100, 2}, {1140, 2}, {1141, 4}, {1200, 4}, {1212, 6}, {1283, 8}};
  for (const Step& s : steps) {
    HeadlessSetClock(s.at);
    SendMessage(b, MSG_MOUSEMOVE, 108, 280);
    EXPECT_EQ(b->position, s.position) << s.at;
  }
  SendMessage(b, MSG_LBUTTONUP, 108, 280);
  HeadlessSetClock(2000);
  // Long past the repeat interval, yet nothing moves, because the release ended the paging.
  SendMessage(b, MSG_MOUSEMOVE, 108, 280);
  EXPECT_EQ(b->position, 8);
  // Above the thumb pages back.
  SendMessage(b, MSG_LBUTTONDOWN, 108, 120);
  EXPECT_EQ(b->position, 6);
}

TEST_F(ScrollTest, DraggingTheThumbSetsThePositionFromThePointer) {
  ScrollBar* b = Bar(100, 100, 16, 208, 11, 2);
  SendMessage(b, MSG_LBUTTONDOWN, 108, 100 + 16 + 4);  // on the thumb
  EXPECT_EQ(GetCaptureTop(), b);
  EXPECT_EQ(Sounds().back(), "click1");
  // The thumb's centre starts at y 124, so 204 is 80 pixels along: 80 / 160 * 10 gives position 5.
  SendMessage(b, MSG_MOUSEMOVE, 108, 100 + 16 + 8 + 80);  // 80 of 160 pixels
  EXPECT_EQ(b->position, 5);
  EXPECT_EQ(b->thumbOffset, 96);
  EXPECT_EQ(Pixel(108, 100 + 96 + 8), ScrollColour(4, 2));  // the pressed look
  // Far beyond the bar's end, the position is held at the last one.
  SendMessage(b, MSG_MOUSEMOVE, 108, 900);
  EXPECT_EQ(b->position, 10);
  SendMessage(b, MSG_LBUTTONUP, 108, 900);
  EXPECT_NE(GetCaptureTop(), b);
  EXPECT_EQ(Sounds().back(), "click2");
  EXPECT_EQ(owner.notes, (std::vector<Owner::Note>{{MSG_CHANGED, 5, 5}, {MSG_CHANGED, 5, 10}}));
}

TEST_F(ScrollTest, ArrowClicksStepByOne) {
  ScrollBar* b = Bar(100, 100, 16, 100, 5, 2);
  SendMessage(b, MSG_LBUTTONDOWN, 108, 100 + 100 - 8);
  // A null target goes to the window holding the capture, which is the arrow and not the bar.
  SendMessage(nullptr, MSG_LBUTTONUP, 108, 100 + 100 - 8);  // to the pressed arrow
  EXPECT_EQ(b->position, 1);
  SendMessage(b, MSG_LBUTTONDOWN, 108, 104);
  SendMessage(nullptr, MSG_LBUTTONUP, 108, 104);
  // The bar is already at 0, so this second click changes nothing and adds no note.
  SendMessage(b, MSG_LBUTTONDOWN, 108, 104);
  SendMessage(nullptr, MSG_LBUTTONUP, 108, 104);
  EXPECT_EQ(b->position, 0);
  EXPECT_EQ(owner.notes, (std::vector<Owner::Note>{{MSG_CHANGED, 5, 1}, {MSG_CHANGED, 5, 0}}));
}

TEST_F(ScrollTest, ANewCountKeepsThePositionOrMovesToTheLast) {
  ScrollBar* b = Bar(100, 100, 16, 100, 10, 2);
  SendMessage(b, MSG_SETSTATE, 4, 0);
  // Position 4 is still valid among 0 to 5, so the owner hears nothing. A count of 0 is raised to
  // 1, which forces the position from 4 to 0 and is reported.
  SendMessage(b, MSG_SETCOUNT, 6, 3);
  EXPECT_EQ(b->position, 4);
  EXPECT_EQ(b->page, 3);
  EXPECT_TRUE(owner.notes.empty());
  SendMessage(b, MSG_SETCOUNT, 0, 3);
  EXPECT_EQ(b->count, 1);
  EXPECT_EQ(b->position, 0);
  EXPECT_EQ(owner.notes, (std::vector<Owner::Note>{{MSG_CHANGED, 5, 0}}));
}

TEST_F(ScrollTest, MovingTheBarTakesItsArrowsAlong) {
  ScrollBar* b = Bar(100, 100, 16, 100, 10, 2);
  SendMessage(b, MSG_MOVE, 300, 50);
  EXPECT_EQ(b->x, 300);
  EXPECT_EQ(b->lowArrow->x, 300);
  EXPECT_EQ(b->lowArrow->y, 50);
  EXPECT_EQ(b->highArrow->y, 50 + 100 - 16);
}

TEST_F(ScrollTest, SinglePicturesStandInWhenTheStripIsMissing) {
  std::filesystem::remove(dataDir + "/bin/scroll.img");
  // Has to come before the next bar is built, so that the pictures are looked for again without
  // the strip.
  ResetScrollState();
  WriteDataFile("UpArw16.bin", MakePictureFile(16, 16, SolidFrames(16, 16, {0x0042})));
  WriteDataFile("DnArw16.bin", MakePictureFile(16, 16, SolidFrames(16, 16, {0x0084})));
  WriteDataFile("YnYng16.bin", MakePictureFile(16, 16, SolidFrames(16, 16, {0x0108})));
  ScrollBar* b = Bar(100, 100, 16, 100, 10, 2);
  EXPECT_TRUE(ScrollGlobals().single);
  EXPECT_EQ(Pixel(108, 104), 0x0042);
  EXPECT_EQ(Pixel(108, 100 + 100 - 4), 0x0084);
  EXPECT_EQ(Pixel(108, 100 + 16 + 4), 0x0108);
  SendMessage(b, MSG_DISABLE, 0, 0);
  EXPECT_EQ(Pixel(108, 100 + 16 + 4), 0x0084);  // half brightness when greyed
  // A horizontal bar needs pictures the fallback set does not have.
  CatchFatal();
  SetToolkitStringOverride(32002, "Could not load %s.");
  try {
    // The constructor itself throws, so h never exists and no destructor runs for it.
    ScrollBar h(&owner, 6, 0, 0, 100, 16, SBS_HORIZONTAL, 0, 0, 5, 1);
    FAIL() << "no stop";
  } catch (const FatalThrown& e) {
    EXPECT_STREQ(e.what(), "Could not load RtArw16.bin.");
  }
  SetToolkitStringOverride(32002, nullptr);
}
