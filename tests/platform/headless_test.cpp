/*
 * Runs the headless platform backend through the same Plat calls a program makes, with script text
 * as the input and a clock that moves only when told to. HeadlessLoadScript turns lines into timed
 * events, setting the clock or waiting makes them due, and PlatPeekMessage hands them out in order
 * of time. Screenshots and sounds leave files and logs that the tests read back. The backend is
 * reached through free functions and its state outlives a test, so HeadlessReset comes before
 * PlatInit each time.
 */
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/platform.h"

namespace {

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    // A fatal failure here makes the test framework skip the test body, so no test runs without a
    // backend.
    ASSERT_TRUE(PlatInit("headless"));
  }
  void TearDown() override { PlatShutdown(); }

  // Drains only what is due at the current clock; later events stay pending. Tests also call it to
  // throw away messages they don't care about.
  std::vector<PlatMessage> TakeAll() {
    std::vector<PlatMessage> out;
    PlatMessage m;
    while (PlatPeekMessage(&m)) out.push_back(m);
    return out;
  }
};

TEST_F(HeadlessTest, ScriptLinesBecomeMessages) {
  struct Case {
    const char* line;
    std::vector<PlatMessage> want;
  };
  // Builds the expected key message with PlatKeyData, the packing helper from the platform layer,
  // so the table can state scan code, extended flag, repeat count and release separately.
  auto key = [](uint32_t msg, int scan, bool ext, int repeat, bool up) {
    PlatMessage m;
    m.message = msg;
    m.keyData = PlatKeyData(scan, ext, repeat, up);
    return m;
  };
  auto mouse = [](uint32_t msg, int x, int y) {
    PlatMessage m;
    m.message = msg;
    m.x = x;
    m.y = y;
    return m;
  };
  // The script gives a paint as position and size, but the message carries edges: "paint 1 2 3 4"
  // becomes right 1 + 3 = 4 and bottom 2 + 4 = 6.
  PlatMessage paint;
  paint.message = PM_PAINT;
  paint.x = 1;
  paint.y = 2;
  paint.right = 4;
  paint.bottom = 6;
  PlatMessage activate;
  activate.message = PM_ACTIVATEAPP;
  activate.active = 1;
  PlatMessage close;
  close.message = PM_CLOSE;
  // Every case is timed at 0, so it is due without touching the clock. Typing a shifted character
  // wraps its key in shift: "B" is 0x2A down, 0x30 down, 0x30 up, 0x2A up. A "#" inside typed text
  // is a character, while after a complete command it starts a comment.
  const Case cases[] = {
      {"at 0 key down 0x1E", {key(PM_KEYDOWN, 0x1E, false, 1, false)}},
      {"at 0 key up 30", {key(PM_KEYUP, 0x1E, false, 1, true)}},
      {"at 0 key down 0x48 ext repeat 3", {key(PM_KEYDOWN, 0x48, true, 3, false)}},
      {"at 0 syskey down ralt", {key(PM_SYSKEYDOWN, 0x38, true, 1, false)}},
      {"at 0 key down F4", {key(PM_KEYDOWN, 0x3E, false, 1, false)}},
      {"at 0 press left",
       {key(PM_KEYDOWN, 0x4B, true, 1, false), key(PM_KEYUP, 0x4B, true, 1, true)}},
      // "ext" after a name or a character as after a scan code.
      {"at 0 press enter ext",
       {key(PM_KEYDOWN, 0x1C, true, 1, false), key(PM_KEYUP, 0x1C, true, 1, true)}},
      {"at 0 key down / ext", {key(PM_KEYDOWN, 0x35, true, 1, false)}},
      {"at 0 syskey up lctrl ext", {key(PM_SYSKEYUP, 0x1D, true, 1, true)}},
      {"at 0 key down left ext repeat 2", {key(PM_KEYDOWN, 0x4B, true, 2, false)}},
      {"at 0 type aB",
       {key(PM_KEYDOWN, 0x1E, false, 1, false), key(PM_KEYUP, 0x1E, false, 1, true),
        key(PM_KEYDOWN, 0x2A, false, 1, false), key(PM_KEYDOWN, 0x30, false, 1, false),
        key(PM_KEYUP, 0x30, false, 1, true), key(PM_KEYUP, 0x2A, false, 1, true)}},
      {"at 0 move 10 20", {mouse(PM_MOUSEMOVE, 10, 20)}},
      {"at 0 click 5 6", {mouse(PM_LBUTTONDOWN, 5, 6), mouse(PM_LBUTTONUP, 5, 6)}},
      {"at 0 click 5 6 right", {mouse(PM_RBUTTONDOWN, 5, 6), mouse(PM_RBUTTONUP, 5, 6)}},
      {"at 0 dblclick 5 6 middle", {mouse(PM_MBUTTONDBLCLK, 5, 6)}},
      {"at 0 down 1 2", {mouse(PM_LBUTTONDOWN, 1, 2)}},
      {"at 0 size 320 200", {mouse(PM_SIZE, 320, 200)}},
      {"at 0 paint 1 2 3 4", {paint}},
      {"at 0 activate 1", {activate}},
      {"at 0 close", {close}},
      {"   # only a comment", {}},
      {"at 0 move 3 4 # then type a word", {mouse(PM_MOUSEMOVE, 3, 4)}},
      {"at 0 type a#",
       {key(PM_KEYDOWN, 0x1E, false, 1, false), key(PM_KEYUP, 0x1E, false, 1, true),
        key(PM_KEYDOWN, 0x2A, false, 1, false), key(PM_KEYDOWN, 0x04, false, 1, false),
        key(PM_KEYUP, 0x04, false, 1, true), key(PM_KEYUP, 0x2A, false, 1, true)}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    ASSERT_TRUE(HeadlessLoadScript(c.line, &error)) << error;
    std::vector<PlatMessage> got = TakeAll();
    // Must be fatal: the loop below indexes the expected list by the received count.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].message, c.want[i].message) << i;
      EXPECT_EQ(got[i].keyData, c.want[i].keyData) << i;
      EXPECT_EQ(got[i].x, c.want[i].x) << i;
      EXPECT_EQ(got[i].y, c.want[i].y) << i;
      EXPECT_EQ(got[i].right, c.want[i].right) << i;
      EXPECT_EQ(got[i].bottom, c.want[i].bottom) << i;
      EXPECT_EQ(got[i].active, c.want[i].active) << i;
    }
  }
}

TEST_F(HeadlessTest, BadScriptsAreRefusedWholeWithTheLine) {
  const char* bad[] = {
      "key down a",                // no time
      "at -5 key down a",          //
      "at 0 key sideways a",       //
      "at 0 key down nosuchkey",   //
      "at 0 key down 0x80",        // beyond set 1
      "at 0 key down a repeat 0",  //
      "at 0 click 1",              //
      "at 0 click 1 2 fourth",     //
      "at 0 move 1 2 left",        //
      "at 0 type caf\xc3\xa9",     // no key types it
      "at 0 activate 2",           //
      "at 0 screenshot",           //
      "at 0 dance",                //
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    std::string error;
    // The good first line proves two things: the error counts lines from 1 and names the second,
    // and a later mistake also discards events that were already parsed.
    std::string script = std::string("at 0 move 1 1\n") + line + "\n";
    EXPECT_FALSE(HeadlessLoadScript(script, &error));
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind("script line 2: ", 0), 0u) << error;
    EXPECT_EQ(HeadlessPendingScriptEvents(), 0u);
    EXPECT_TRUE(TakeAll().empty());
  }
}

TEST_F(HeadlessTest, ScriptEventsArriveWhenTheirTimeComes) {
  // "after 30" counts from the line before it, giving 120 + 30 = 150. The last line is timed at
  // 100 and must arrive first, so order follows time and not place in the script.
  ASSERT_TRUE(
      HeadlessLoadScript("at 120 key down a\nafter 30 move 1 2\nat 100 move 3 4\n", nullptr));
  EXPECT_TRUE(TakeAll().empty());
  HeadlessSetClock(100);
  std::vector<PlatMessage> got = TakeAll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].x, 3);
  // Waiting wakes up at the next event, not at the end of the wait.
  PlatWaitMessage(50);
  EXPECT_EQ(PlatTicks(), 120u);
  ASSERT_EQ(TakeAll().size(), 1u);
  // Starting at 120, the full wait would end at 220; the move at 150 cuts it short.
  PlatWaitMessage(100);
  EXPECT_EQ(PlatTicks(), 150u);
  got = TakeAll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, PM_MOUSEMOVE);
  int x, y;
  // A scripted move changes the reported pointer position as well as sending a message.
  PlatGetMousePosition(&x, &y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  // With no events left the wait runs its full length, 150 + 100 = 250.
  PlatWaitMessage(100);
  EXPECT_EQ(PlatTicks(), 250u);
}

TEST_F(HeadlessTest, ScriptScreenshotWaitsForIdleAndShowsTheScreen) {
  ASSERT_TRUE(PlatCreateWindow("t", 640, 480));
  // Clears the messages that creating the window queued, so the first one peeked below is the
  // scripted move.
  TakeAll();
  std::string path = ::testing::TempDir() + "headless_shot.tga";
  // A picture left by an earlier run could otherwise pass for this one.
  std::remove(path.c_str());
  ASSERT_TRUE(HeadlessLoadScript("at 10 move 1 1\nat 10 screenshot " + path + "\nat 10 move 2 2\n",
                                 nullptr));
  PlatScreen s;
  ASSERT_TRUE(PlatGetScreen(&s));
  HeadlessSetClock(10);
  PlatMessage m;
  ASSERT_TRUE(PlatPeekMessage(&m));
  EXPECT_FALSE(PlatPeekMessage(&m));  // held back by the screenshot until idle
  s.pixels[0] = 0xF800;               // drawn in reply to the first move: red in 5:6:5
  s.pixels[641] = 0x001F;             // blue
  // Waiting is what counts as idle: it takes the screenshot, with the pixels drawn above, and lets
  // the second move through.
  PlatWaitMessage(5);
  ASSERT_EQ(HeadlessScreenshots().size(), 1u);
  ASSERT_TRUE(PlatPeekMessage(&m));
  EXPECT_EQ(m.x, 2);

  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> tga((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 18 header bytes and three per pixel make 921618. A file that failed to open reads as empty and
  // stops here, before the indexing below.
  ASSERT_EQ(tga.size(), 18u + 640 * 480 * 3);
  EXPECT_EQ(tga[2], 2);
  EXPECT_EQ(tga[12] | (tga[13] << 8), 640);
  const uint8_t* p0 = &tga[18];
  EXPECT_EQ(p0[0], 0);  // B G R
  EXPECT_EQ(p0[2], 255);
  // Pixel 641 is column 1 of the second row, so finding it at 18 + 641 * 3 = 1941 shows that rows
  // are stored top down without padding.
  const uint8_t* p1 = &tga[18 + 641 * 3];
  EXPECT_EQ(p1[0], 255);
  EXPECT_EQ(p1[2], 0);
}

TEST_F(HeadlessTest, SoundDeviceKeepsARecordAndPlaysForTheSoundsLength) {
  ASSERT_TRUE(PlatSoundOpen());
  // Long enough to be still playing after 100 ms and finished by 101.
  uint8_t samples[1103] = {1, 2, 3};
  int id = PlatSoundCreate(samples, sizeof samples);
  ASSERT_GT(id, 0);
  EXPECT_FALSE(PlatSoundPlaying(id));
  ASSERT_TRUE(PlatSoundPlay(id, -300, 100));
  ASSERT_EQ(HeadlessSoundLog().size(), 1u);
  EXPECT_EQ(HeadlessSoundLog()[0].volume, -300);
  EXPECT_EQ(HeadlessSoundLog()[0].samples[2], 3);
  HeadlessAdvanceClock(100);
  EXPECT_TRUE(PlatSoundPlaying(id));
  HeadlessAdvanceClock(1);
  EXPECT_FALSE(PlatSoundPlaying(id));
  PlatSoundRelease(id);
  EXPECT_FALSE(PlatSoundPlay(id, 0, 0));
  HeadlessSetSoundAvailable(false);
  PlatSoundClose();
  EXPECT_FALSE(PlatSoundOpen());
  // Zero is the failure value, which is why a good id is checked to be above 0.
  EXPECT_EQ(PlatSoundCreate(samples, 3), 0);
}

TEST_F(HeadlessTest, WindowStartsWithSizeActivationAndPaint) {
  ASSERT_TRUE(PlatCreateWindow("t", 640, 480));
  std::vector<PlatMessage> got = TakeAll();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message, PM_SIZE);
  EXPECT_EQ(got[0].x, 640);
  EXPECT_EQ(got[1].message, PM_ACTIVATEAPP);
  EXPECT_EQ(got[1].active, 1);
  EXPECT_EQ(got[2].message, PM_PAINT);
  EXPECT_EQ(got[2].right, 640);
  EXPECT_EQ(got[2].bottom, 480);
  // Closing with nobody listening ends the program.
  PlatMessage close;
  close.message = PM_CLOSE;
  // No window procedure has been set, so the default handling of the close queues a quit, which is
  // then read like any other message.
  PlatDispatchMessage(close);
  PlatMessage m;
  ASSERT_TRUE(PlatPeekMessage(&m));
  EXPECT_EQ(m.message, PM_QUIT);
}

}  // namespace

namespace {

// Stands outside the fixture because the script must exist and be named in the environment before
// PlatInit runs.
TEST(HeadlessScriptFileTest, TheEnvironmentNamesTheScriptAndARunAlwaysEnds) {
  std::string path = ::testing::TempDir() + "headless_script.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("# two clicks\nat 100 click 10 10\nafter 400 click 20 20\n", f);
  std::fclose(f);
  setenv("GRIDSMITH_SCRIPT", path.c_str(), 1);
  HeadlessReset();
  ASSERT_TRUE(PlatInit("headless"));
  EXPECT_EQ(HeadlessPendingScriptEvents(), 5u);  // four button messages and the quit
  // The last click is at 100 + 400 = 500 and the added quit comes 1000 ms later, so 1499 is the
  // last tick without it.
  HeadlessSetClock(1499);
  PlatMessage m;
  int n = 0;
  while (PlatPeekMessage(&m)) ++n;
  EXPECT_EQ(n, 4);
  HeadlessSetClock(1500);
  ASSERT_TRUE(PlatPeekMessage(&m));
  EXPECT_EQ(m.message, PM_QUIT);

  f = std::fopen(path.c_str(), "w");
  std::fputs("at 100 click 10\n", f);
  std::fclose(f);
  HeadlessReset();
  EXPECT_FALSE(PlatInit("headless"));
  // The script said why; the program must not blame a display.
  EXPECT_EQ(PlatLastInitFailure(), PlatInitFailure::kScript);
  // Cleared first so that the next failure can only come from the unknown backend name.
  unsetenv("GRIDSMITH_SCRIPT");
  EXPECT_FALSE(PlatInit("nosuchbackend"));
  EXPECT_EQ(PlatLastInitFailure(), PlatInitFailure::kNoDisplay);
  PlatShutdown();
}

}  // namespace
