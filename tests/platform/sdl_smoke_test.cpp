// The SDL backend on a real display (a virtual one in the test run): a
// window, drawing, the pointer, input and sound.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/fatal.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/image_write.h"
#include "platform/platform.h"
#include "system/display.h"
#include "system/reset.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The system's display and driver libraries keep a few allocations for the
// life of the process; what they allocate is not ours to report.
struct SystemAllocations {
  SystemAllocations() { __lsan_disable(); }
  ~SystemAllocations() { __lsan_enable(); }
};
#else
struct SystemAllocations {
  SystemAllocations() {}  // nothing to hide without the leak checker
};
#endif

namespace {

class SdlSmokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display";
    // Never wait for a sound server that is not there.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The plain software renderer: no GL driver to start (or to leak).
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    unsetenv("GRIDSMITH_PIXELS");
    // The window's pixels are read back one for one, on any desktop.
    setenv("GRIDSMITH_SCALE", "1", 1);
    SystemAllocations system;
    if (!PlatInit("sdl")) GTEST_SKIP() << "the display cannot be opened";
    ResetSystemLayer();
    ASSERT_TRUE(PlatCreateWindow("GRIDSMITH smoke test", 640, 480));
    static const uint8_t empty[4] = {};
    static Font* font = ParseFont(empty, sizeof empty);
    gDisplay.mainFont = font;
    ASSERT_TRUE(InitDisplay(nullptr, false, nullptr));
  }
  void TearDown() override {
    ResetSystemLayer();
    SystemAllocations system;
    PlatShutdown();
  }

  // Window pixels that are not the background inside and outside a box.
  static void Count(const std::vector<uint32_t>& px, int w, int x0, int y0, int size, uint32_t bg,
                    int* inside, int* outside) {
    *inside = *outside = 0;
    for (size_t i = 0; i < px.size(); ++i) {
      int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
      bool in = x >= x0 && x < x0 + size && y >= y0 && y < y0 + size;
      if (px[i] != bg) ++(in ? *inside : *outside);
    }
  }

  template <typename Pred>
  static bool WaitForMessage(Pred pred, PlatMessage* out) {
    uint32_t start = PlatTicks();
    while (PlatTicks() - start < 2000) {
      if (PlatPeekMessage(out) && pred(*out)) return true;
      PlatWaitMessage(5);
    }
    return false;
  }
};

TEST_F(SdlSmokeTest, DrawsAndShowsThePointerWhereItMoves) {
  EXPECT_EQ(gDisplay.wideGreen, 1);
  FillRect(0, 0, 640, 480, 0x001F);  // blue
  InitMouseCursor(8192);
  ShowMouse();
  MoveMouse(320, 240);

  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(PlatReadWindowPixels(&px, &w, &h));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  const uint32_t blue = 0x0000FF;
  EXPECT_EQ(px[10 * w + 10], blue);
  int inside, outside;
  Count(px, w, 320, 240, 32, blue, &inside, &outside);
  EXPECT_GT(inside, 20) << "no pointer";
  EXPECT_EQ(outside, 0);
  EXPECT_TRUE(WriteImageFile("sdl_smoke.png", px.data(), w, h));

  MoveMouse(100, 380);
  ASSERT_TRUE(PlatReadWindowPixels(&px, &w, &h));
  Count(px, w, 100, 380, 32, blue, &inside, &outside);
  EXPECT_GT(inside, 20) << "the pointer did not follow";
  EXPECT_EQ(outside, 0) << "the old pointer was left behind";
  EXPECT_TRUE(WriteImageFile("sdl_smoke_moved.png", px.data(), w, h));
}

TEST_F(SdlSmokeTest, SdlInputArrivesAsDesktopMessages) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_RIGHT;
  e.key.repeat = 1;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  PlatMessage m;
  ASSERT_TRUE(WaitForMessage([](const PlatMessage& m) { return m.message == PM_KEYDOWN; }, &m));
  EXPECT_EQ((m.keyData >> PLAT_KEY_SCAN_SHIFT) & 0x7F, 0x4Du);
  EXPECT_TRUE(m.keyData & PLAT_KEY_EXTENDED);
  EXPECT_TRUE(m.keyData & PLAT_KEY_PREVIOUS);
  EXPECT_EQ(m.keyData & PLAT_KEY_REPEAT_MASK, 1u);

  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.clicks = 2;
  e.button.x = 700;  // beyond the right edge: kept on the screen
  e.button.y = 10;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  ASSERT_TRUE(
      WaitForMessage([](const PlatMessage& m) { return m.message == PM_LBUTTONDBLCLK; }, &m));
  EXPECT_EQ(m.x, 639);
  EXPECT_EQ(m.y, 10);

  e = SDL_Event{};
  e.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  ASSERT_TRUE(WaitForMessage([](const PlatMessage& m) { return m.message == PM_QUIT; }, &m));
}

TEST_F(SdlSmokeTest, SoundsPlayToTheEnd) {
  {
    SystemAllocations system;
    if (!PlatSoundOpen()) GTEST_SKIP() << "no audio device";
  }
  std::vector<uint8_t> samples(1103, 0x90);  // 0.1 s
  int id = PlatSoundCreate(samples.data(), samples.size());
  ASSERT_GT(id, 0);
  ASSERT_TRUE(PlatSoundPlay(id, 0, 0));
  uint32_t start = PlatTicks();
  while (PlatSoundPlaying(id) && PlatTicks() - start < 3000) PlatSleep(5);
  EXPECT_FALSE(PlatSoundPlaying(id));
  PlatSoundRelease(id);
  PlatSoundClose();
}

}  // namespace
