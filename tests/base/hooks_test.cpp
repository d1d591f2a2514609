#include "base/hooks.h"

#include <gtest/gtest.h>

#include "base/fatal.h"
#include "base/reset.h"
#include "tests/support/fatal_throw.h"

namespace {

int level = 0;  // the pointer's show level as the hooks see it
void Hide() { --level; }
void Show() { ++level; }

class Hooked : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBaseLayer();
    level = 0;
    gHooks.hideMouse = Hide;
    gHooks.showMouse = Show;
    gHooks.fatalBox = [](const char*, const char*) {};
    ThrowFatalEnds();
  }
  void TearDown() override { ResetBaseLayer(); }
};

// Drawing that fails fatally half-way (a test observing the fatal path goes
// on afterwards) must not leave the pointer hidden, nested guards included.
TEST_F(Hooked, PointerComesBackOnEveryWayOut) {
  {
    PointerHidden outer;
    EXPECT_EQ(level, -1);
    {
      PointerHidden inner;
      EXPECT_EQ(level, -2);
    }
    EXPECT_EQ(level, -1);
  }
  EXPECT_EQ(level, 0);

  int seen = 1;
  EXPECT_THROW(
      {
        PointerHidden hidden;
        PointerHidden nested;
        seen = level;
        FatalExit("drawing failed");
      },
      FatalThrown);
  EXPECT_EQ(seen, -2);
  EXPECT_EQ(level, 0);

  {
    PointerHidden notAsked(false);  // the caller draws nothing this time
    EXPECT_EQ(level, 0);
  }
  EXPECT_EQ(level, 0);
}

// Until start-up fills them in, the lower layers may call every field.
TEST_F(Hooked, DefaultsAreHarmless) {
  ResetHooks();
  PointerHidden hidden;
  gHooks.cursorReset();
  gHooks.releaseScreen();
  gHooks.excludeMouse(0, 0, 640, 480);
  gHooks.endExclude();
  EXPECT_TRUE(gHooks.refreshScreen());  // the flush draws into the current target
  EXPECT_EQ(gHooks.messageText(30002), nullptr);
  EXPECT_EQ(gHooks.outOfMemoryText(), nullptr);
  gHooks.progressOpen("Loading", 10);
  gHooks.progressStep(5);
  gHooks.progressClose();
  EXPECT_EQ(gHooks.playSound("s\\booom__1.wav"), 0);
  EXPECT_EQ(gHooks.toolkitText(32002), nullptr);
}

}  // namespace
