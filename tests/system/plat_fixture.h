// A fixture for the system layer's tests: the headless backend, a fresh
// display, cursor, event queue, caret and sound, and a fatal path that
// throws instead of ending the process.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "system/caret.h"
#include "system/display.h"
#include "system/event.h"
#include "system/reset.h"
#include "system/sound.h"
#include "tests/support/fatal_throw.h"

inline void NoFatalBox(const char*, const char*) {}

// A font with no glyphs: enough for the display, which only measures it.
inline Font* EmptyTestFont() {
  static const uint8_t bytes[4] = {0, 0, 0, 0};
  static Font* font = ParseFont(bytes, sizeof bytes);
  return font;
}

class PlatFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    ASSERT_TRUE(PlatInit("headless"));
    ResetAll();
    SetFatalEndAction(ThrowOnFatal);
    gHooks.fatalBox = NoFatalBox;
    hMain = this;
  }
  void TearDown() override {
    ResetAll();
    PlatShutdown();
  }

  static void ResetAll() { ResetSystemLayer(); }

  // A 640 x 480 window with the display on it; the window's first messages
  // (size, activation, paint) are thrown away.
  bool StartDisplay() {
    if (!PlatCreateWindow("test", 640, 480)) return false;
    PlatMessage m;
    while (PlatPeekMessage(&m)) {
    }
    gDisplay.mainFont = EmptyTestFont();
    return InitDisplay(this, false, nullptr);
  }

  static PlatScreen Screen() {
    PlatScreen s;
    PlatGetScreen(&s);
    return s;
  }
};
