/*
 * Checks display start-up, the rules for when there is a screen to draw on, and the software
 * cursor. The cursor tests keep a model of what lies beneath the pointer in background;
 * ExpectScreen lays the picture over it and compares the result with the real screen. Code that
 * draws during such a test must therefore change both the screen and background, as DrawInto does.
 * The display has to be started before the cursor, and the background painted while the pointer is
 * off.
 */
#include <cstring>

#include "base/hooks.h"
#include "graphics/scene.h"
#include "resfiles/resfiles.h"
#include "tests/system/plat_fixture.h"

namespace {

// ---- display -------------------------------------------------------------

class DisplayTest : public PlatFixture {};

// The half mask leaves out the top bit of each channel, the place where a bit from the channel
// above lands after a shift right by one. In 5:6:5 bit 5 is left out too, since it serves as the
// flag, giving 0x7BCF; in 5:5:5 the flag is bit 15, which no channel uses.
TEST_F(DisplayTest, PixelLayoutComesFromTheChannelMasks) {
  struct {
    uint32_t r, g, b;
    bool ok;
    int wide;
    uint16_t half, flag;
  } cases[] = {
      {0xF800, 0x07E0, 0x001F, true, 1, 0x7BCF, 0x0020},
      {0x7C00, 0x03E0, 0x001F, true, 0, 0x3DEF, 0x8000},
      {0x001F, 0x07E0, 0xF800, false, 0, 0, 0},  // blue on top
      {0x0F00, 0x00F0, 0x000F, false, 0, 0, 0},  // 4:4:4
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.r);
    ResetAll();
    HeadlessReset();
    // Comes after HeadlessReset, which sets the backend's layout again, and before StartDisplay,
    // which depends on the masks.
    HeadlessSetPixelMasks(c.r, c.g, c.b);
    ASSERT_TRUE(PlatInit("headless"));
    EXPECT_EQ(StartDisplay(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(gDisplay.wideGreen, c.wide);
    EXPECT_EQ(gDisplay.halfMask, c.half);
    EXPECT_EQ(gDisplay.flagBit, c.flag);
    EXPECT_EQ(gPixelLayout.wideGreen, c.wide == 1);
    EXPECT_EQ(gDisplay.screenWidth, 640);
    EXPECT_EQ(gDisplay.screenHeight, 480);
    EXPECT_EQ(gDisplay.pitch, 1280);
    EXPECT_EQ(gGfx.pixels, Screen().pixels);  // the screen is the drawing target
    EXPECT_EQ(gBrightness[0][31], 10);        // the table was built
  }
}

TEST_F(DisplayTest, WithoutA16BitModeOrAWindowTheUserIsTold) {
  // Each mode misses one requirement: the first two have the wrong depth, the third the wrong
  // size.
  HeadlessSetDisplayModes({{640, 480, 8}, {640, 480, 24}, {320, 200, 16}});
  EXPECT_FALSE(StartDisplay());
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0], "Exiting: EnumDisplayModes Failed");

  PlatDestroyWindow();
  gDisplay.mainFont = EmptyTestFont();
  EXPECT_FALSE(InitDisplay(this, false, nullptr));
  EXPECT_EQ(HeadlessMessageBoxes().back(), "Exiting: DirectDrawCreate Failed");
}

TEST_F(DisplayTest, ScreenModeClearsTheScreen) {
  ASSERT_TRUE(StartDisplay());
  PlatScreen s = Screen();
  s.pixels[1000] = 0x1234;
  ASSERT_TRUE(SetScreenMode(640, 480, 16));
  // Asks for the screen again, so the check does not rely on s after the mode change.
  EXPECT_EQ(Screen().pixels[1000], 0);
  EXPECT_FALSE(SetScreenMode(640, 480, 8));
}

TEST_F(DisplayTest, SuspensionClipAndLostSurfaceYieldNoScreen) {
  ASSERT_TRUE(StartDisplay());
  uint16_t* screen = RefreshScreenPointer();
  ASSERT_NE(screen, nullptr);

  ClipRecord suspension;
  PushClip(&suspension, 2000, 2000, 0, 0);
  PushNewClip(0, 0, 10, 10);  // anything above it is empty as well
  EXPECT_EQ(RefreshScreenPointer(), nullptr);
  EXPECT_EQ(gDisplay.screenPixels, screen);  // left as it was
  // Takes off the suspension and the clip pushed above it in one call.
  PopClipTo(&suspension);
  EXPECT_EQ(RefreshScreenPointer(), screen);

  HeadlessSetScreenLost(true);
  EXPECT_EQ(RefreshScreenPointer(), nullptr);
  EXPECT_EQ(gGfx.pixels, nullptr);  // drawing is off meanwhile
  HeadlessSetScreenLost(false);
  EXPECT_EQ(RefreshScreenPointer(), screen);

  ShutdownDisplay();
  EXPECT_EQ(RefreshScreenPointer(), nullptr);
}

// ---- software cursor -------------------------------------------------------

constexpr int kW = 640, kH = 480;

// A picture whose every pixel is different and whose column 3 and row 5 are
// transparent, so a wrong offset or a missed transparency shows.
class CursorTest : public PlatFixture {
 protected:
  void SetUp() override {
    PlatFixture::SetUp();
    ASSERT_TRUE(StartDisplay());
    ASSERT_TRUE(InitMouseCursor(8192));
    // Opaque picture pixels run from 0x4000 to 0x47DF and the background stays at or below 0x3FFF,
    // so a leftover of one can never pass for the other.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        picture[y * 32 + x] = (x == 3 || y == 5)
                                  ? gDisplay.flagBit
                                  : static_cast<uint16_t>(0x4000 + y * 64 + x) & ~0x0020;
    SetMouseImage(picture, 32, 32, 0, 0);
    background.resize(kW * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        background[y * kW + x] = static_cast<uint16_t>((x * 7 + y * 131) & 0x3FFF);
    PaintBackground(0, 0, kW, kH);
  }

  void PaintBackground(int x0, int y0, int w, int h) {
    // Writes to the screen without telling the cursor, so the pointer must be off: pixels it had
    // saved would otherwise be put back over the new ones.
    PlatScreen s = Screen();
    for (int y = y0; y < y0 + h; ++y)
      std::memcpy(s.pixels + y * kW + x0, background.data() + y * kW + x0, w * 2);
  }

  // What the screen must show: the background, and the picture where it is
  // opaque when the cursor is visible.
  void ExpectScreen(bool visible, const char* where) {
    SCOPED_TRACE(where);
    PlatScreen s = Screen();
    int bad = 0;
    for (int y = 0; y < kH && bad < 5; ++y) {
      for (int x = 0; x < kW && bad < 5; ++x) {
        uint16_t want = background[y * kW + x];
        // The picture's corner is the position less the hot spot: at x 5 with hotX 10 the corner
        // is at -5, and screen column 0 shows picture column 5.
        int px = x - (gCursor.x - gCursor.hotX), py = y - (gCursor.y - gCursor.hotY);
        if (visible && px >= 0 && py >= 0 && px < gCursor.width && py < gCursor.height) {
          uint16_t p = gCursor.picture[py * gCursor.width + px];
          if (!(p & gDisplay.flagBit)) want = p;
        }
        if (s.pixels[y * kW + x] != want) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << s.pixels[y * kW + x]
                        << ", want " << want;
          ++bad;
        }
      }
    }
  }

  uint16_t picture[32 * 32];
  std::vector<uint16_t> background;
};

TEST_F(CursorTest, ShowAndHideFollowTheLevel) {
  MoveMouse(100, 100);
  ExpectScreen(false, "level 0");
  ShowMouse();
  ExpectScreen(true, "shown");
  HideMouse();
  // The level goes 1, 0, -1, so it takes two shows to get back to 1, where the pointer appears.
  HideMouse();
  EXPECT_EQ(gCursor.showLevel, -1);
  ExpectScreen(false, "hidden twice");
  ShowMouse();
  ExpectScreen(false, "one show after two hides");
  ShowMouse();
  ExpectScreen(true, "shown again");
}

TEST_F(CursorTest, MovesLeaveNoTraceAnywhere) {
  ShowMouse();
  // The steps mix overlapping moves, long jumps and the edges: (639, 479) leaves one pixel on the
  // screen, (-31, 200) one column, (5, -31) one row, and (700, 100) nothing.
  const struct {
    int x, y;
  } path[] = {
      {100, 100}, {101, 100}, {101, 101}, {99, 99},  {120, 90},  {140, 140}, {400, 300},
      {410, 305}, {639, 479}, {630, 470}, {-10, -5}, {-31, 200}, {5, -31},   {0, 0},
      {700, 100}, {20, 20},   {40, 21},   {21, 40},  {30, 30},   {300, 200},
  };
  for (auto p : path) {
    MoveMouse(p.x, p.y);
    ExpectScreen(true, (std::to_string(p.x) + "," + std::to_string(p.y)).c_str());
  }
  HideMouse();
  ExpectScreen(false, "hidden at the end");
}

TEST_F(CursorTest, AHotSpotMovesThePicture) {
  // With this hot spot the corner is at (-5, -7) for a position of (5, 5) and at (290, 288) for
  // (300, 300).
  SetMouseImage(picture, 32, 32, 10, 12);
  ShowMouse();
  MoveMouse(5, 5);  // the corner lies beyond the left and top edges
  ExpectScreen(true, "cut at the top left");
  MoveMouse(300, 300);
  ExpectScreen(true, "in the middle");
}

TEST_F(CursorTest, AOnePixelMoveRestoresAOnePixelStrip) {
  ShowMouse();
  MoveMouse(200, 200);
  // Drops the changes recorded so far, so that the next take holds those of the single move.
  HeadlessTakeChanges();
  MoveMouse(201, 200);
  std::vector<HeadlessRect> changes = HeadlessTakeChanges();
  ASSERT_EQ(changes.size(), 2u);  // the uncovered strip, then the cursor in one copy
  EXPECT_EQ(changes[0].x, 200);
  EXPECT_EQ(changes[0].width, 1);
  EXPECT_EQ(changes[0].height, 32);
  EXPECT_EQ(changes[1].x, 201);
  EXPECT_EQ(changes[1].width, 32);
  ExpectScreen(true, "after the move");
}

TEST_F(CursorTest, OffScreenTargetLeavesTheCursorAlone) {
  ShowMouse();
  uint16_t buffer[16];
  RedirectRecord r;
  RedirectTarget(&r, buffer, 4, 4);
  // With the target off screen, shows and hides do not count, so the level stays at 1 and the
  // pointer is still up once the target is back.
  HideMouse();
  HideMouse();
  EXPECT_EQ(gCursor.showLevel, 1);
  ShowMouse();
  EXPECT_EQ(gCursor.showLevel, 1);
  RestoreTarget(&r);
  ExpectScreen(true, "still shown");
}

// Draws a new colour into the rectangle, straight to the screen, as a
// drawing operation inside an exclusion would.
void DrawInto(std::vector<uint16_t>& background, int x, int y, int w, int h, uint16_t colour,
              std::vector<uint16_t>* block) {
  PlatScreen s;
  PlatGetScreen(&s);
  // The block holds the same pixels row after row, w to a row, for handing to EndMouseExclude.
  if (block) block->assign(w * h, colour);
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx) s.pixels[yy * kW + xx] = background[yy * kW + xx] = colour;
}

TEST_F(CursorTest, ExclusionsKeepTheCursorOverNewDrawing) {
  struct Case {
    const char* what;
    int exX, exY;
    bool hideNow;
    bool useSource;
    int moveX, moveY;  // a move while the drawing goes on, or -1
    int state;
  } cases[] = {
      {"clear of the cursor", 300, 300, false, false, -1, -1, 1},
      {"under the cursor, from the screen", 95, 95, false, false, -1, -1, 3},
      {"under the cursor, from the block", 95, 95, false, true, -1, -1, 3},
      {"under the cursor, hidden at once", 95, 95, true, false, -1, -1, 4},
      {"under the cursor, which moves within", 95, 95, false, true, 105, 110, 3},
      {"clear, then the cursor moves in", 150, 150, false, false, 160, 160, 1},
  };
  // The pointer covers 100 to 131 both ways. The rectangle at (95, 95) covers 95 to 134 by 95 to
  // 114 and overlaps it, so the state is 3, or 4 when hidden at once; those at 300 and 150 are
  // clear of it and give 1. The last case still gives 1 because its move comes after the state is
  // read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes the pointer off before the background is repainted, and ends any exclusion left
    // running.
    ResetMouse();
    PaintBackground(0, 0, kW, kH);
    MoveMouse(100, 100);
    ShowMouse();
    ExcludeMouseRect(c.exX, c.exY, 40, 20, c.hideNow);
    EXPECT_EQ(gCursor.exclusion, c.state);
    if (c.hideNow) ExpectScreen(false, "hidden for the drawing");
    if (c.moveX >= 0) MoveMouse(c.moveX, c.moveY);
    std::vector<uint16_t> block;
    DrawInto(background, c.exX, c.exY, 40, 20, 0x1111, &block);
    ShowMouse();  // ignored while the exclusion runs
    HideMouse();
    EndMouseExclude(c.useSource ? block.data() : nullptr);
    EXPECT_EQ(gCursor.exclusion, 0);
    EXPECT_EQ(gCursor.showLevel, 1);
    ExpectScreen(true, "after the exclusion");
    // Leaving uncovers the pixels kept for the old place, which must be the new colour 0x1111
    // inside the rectangle and not what was there before the drawing.
    MoveMouse(500, 400);
    ExpectScreen(true, "moved away: nothing stale left behind");
    // Restore the background for the next case.
    for (int y = c.exY; y < c.exY + 20; ++y)
      for (int x = c.exX; x < c.exX + 40; ++x)
        background[y * kW + x] = static_cast<uint16_t>((x * 7 + y * 131) & 0x3FFF);
  }
}

TEST_F(CursorTest, AnExclusionAlwaysEndsSoThePointerKeepsWorking) {
  struct Case {
    const char* what;
    bool loseScreen;  // the screen goes away while the drawing runs
    bool reset;       // the fatal path forces the pointer off meanwhile
  } cases[] = {
      {"screen lost during the exclusion", true, false},
      {"pointer reset during the exclusion", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetMouse();
    MoveMouse(100, 100);
    ShowMouse();
    ExcludeMouseRect(95, 95, 40, 20, false);
    ASSERT_EQ(gCursor.exclusion, 3);
    if (c.loseScreen) {
      HeadlessSetScreenLost(true);
      EXPECT_EQ(RefreshScreenPointer(), nullptr);
      gDisplay.screenPixels = nullptr;  // what a failed lock leaves
      // There is no screen to redraw on, yet the end must still clear the exclusion, or later
      // shows and hides would be ignored.
      EndMouseExclude(nullptr);
      HeadlessSetScreenLost(false);
      EXPECT_EQ(gCursor.exclusion, 0);
      HideMouse();  // must not be ignored as if the exclusion still ran
      EXPECT_EQ(gCursor.showLevel, 0);
    }
    if (c.reset) {
      ResetMouse();
      EXPECT_EQ(gCursor.exclusion, 0);
      EXPECT_EQ(gCursor.showLevel, 0);
      EndMouseExclude(nullptr);  // the drawing's own end comes later
    }
    ExpectScreen(false, "the pointer is off");
    ShowMouse();
    ExpectScreen(true, "and comes back with the next show");
  }
}

TEST_F(CursorTest, TheSceneBufferReachesThePointerThroughItsHooks) {
  // Starting the display and cursor has replaced the default hooks; the checks at the end expect
  // them back after ResetDisplayState.
  ASSERT_NE(gHooks.refreshScreen, kDefaultHooks.refreshScreen);
  ASSERT_NE(gHooks.excludeMouse, kDefaultHooks.excludeMouse);
  ASSERT_NE(gHooks.endExclude, kDefaultHooks.endExclude);
  MoveMouse(100, 100);
  ShowMouse();
  // A composed row across the pointer, written whole into the screen.
  EXPECT_TRUE(gHooks.refreshScreen());
  // Rows 90 to 139 in steps of 7: those at 104, 111, 118 and 125 cross the pointer's rows 100 to
  // 131, the other four miss it.
  for (int row = 90; row < 140; row += 7) {
    gHooks.excludeMouse(80, row, 60, 1);
    DrawInto(background, 80, row, 60, 1, static_cast<uint16_t>(0x2222 + row), nullptr);
    gHooks.endExclude();
    EXPECT_EQ(gCursor.exclusion, 0);
  }
  ExpectScreen(true, "over the new rows");
  MoveMouse(400, 300);
  ExpectScreen(true, "moved away: the rows are intact");

  HeadlessSetScreenLost(true);
  EXPECT_FALSE(gHooks.refreshScreen());  // the flush is dropped
  HeadlessSetScreenLost(false);

  ResetDisplayState();
  EXPECT_EQ(gHooks.refreshScreen, kDefaultHooks.refreshScreen);
  EXPECT_EQ(gHooks.excludeMouse, kDefaultHooks.excludeMouse);
}

TEST_F(CursorTest, ResetAndRestoreStateBringTheLevelBack) {
  MoveMouse(50, 60);
  ShowMouse();
  ShowMouse();
  ShowMouse();
  MouseState saved;
  SaveMouseState(&saved);
  EXPECT_EQ(saved.showLevel, 3);
  ResetMouse();
  EXPECT_EQ(gCursor.showLevel, 0);
  ExpectScreen(false, "reset");

  DefaultMouseImage();
  EXPECT_EQ(gCursor.picture, gCursor.defaultPicture);
  // Brings back the picture as well as the level, so the default image set above is replaced.
  RestoreMouseState(&saved);
  EXPECT_EQ(gCursor.showLevel, 3);
  EXPECT_EQ(gCursor.picture, picture);
  ExpectScreen(true, "restored");
  // The resumption after a lost screen brings back a bare level the same way.
  ResetMouse();
  RestoreMouseLevel(2);
  EXPECT_EQ(gCursor.showLevel, 2);
  ExpectScreen(true, "level 2 again");

  ShutdownMouseCursor();
  ExpectScreen(false, "shut down");
  ShowMouse();
  EXPECT_EQ(gCursor.showLevel, 0);  // nothing works any more
}

TEST_F(CursorTest, MissingPointerFileStillGivesAVisiblePointer) {
  DefaultMouseImage();
  int opaque = 0;
  // Counts the pixels without the flag bit, which are the ones drawn.
  for (int i = 0; i < 32 * 32; ++i) opaque += !(gCursor.defaultPicture[i] & gDisplay.flagBit);
  EXPECT_GT(opaque, 40);
  EXPECT_FALSE(gCursor.defaultPicture[0] & gDisplay.flagBit);  // its tip is the hot spot
  ShowMouse();
  MoveMouse(320, 240);
  ExpectScreen(true, "the default pointer");
}

TEST_F(CursorTest, ThePointerFileIsReadAndConverted) {
  // MOUSE.MSK: a 12-byte header and 32 x 32 stored-layout pixels.
  std::string dir = ::testing::TempDir() + "cursor_msk";
  ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
  std::vector<uint8_t> file(12 + 2048, 0);
  // The first 512 pixels are the top 16 rows; each pixel is stored low byte first.
  for (int i = 0; i < 1024; ++i) {
    uint16_t p = i < 512 ? 0x7FFF : 0x8000;  // white top half, transparent bottom
    file[12 + 2 * i] = static_cast<uint8_t>(p);
    file[13 + 2 * i] = static_cast<uint8_t>(p >> 8);
  }
  FILE* f = fopen((dir + "/MOUSE.MSK").c_str(), "wb");
  ASSERT_TRUE(f);
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  std::string cwd = PlatGetCurrentDirectory();
  ASSERT_TRUE(PlatSetCurrentDirectory(dir));
  SetDataDirectoriesFor((dir + "/gridsmith").c_str(), "");
  bool ok = InitMouseCursor(8192);
  // The directory and the resource layer are put back before the assertion, so a failed load does
  // not carry over into other tests.
  PlatSetCurrentDirectory(cwd);
  ResetResFiles();
  ASSERT_TRUE(ok);
  // 0x7FFF becomes 0xFFFF in 5:6:5, less bit 5 for the flag: 0xFFDF. Pixel 600 below lies in row
  // 18, in the transparent half.
  EXPECT_EQ(gCursor.defaultPicture[0], 0xFFDF);    // white in 5:6:5, no flag
  EXPECT_EQ(gCursor.defaultPicture[600], 0x0020);  // the flag in bit 5
}

}  // namespace
