// The editor program from start to end on the headless backend: the main
// screen comes up, the ways out end with their statuses, and losing the
// screen holds every drawing back until a paint of an active, 640-wide
// window brings it all back.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"

namespace {

// Slot button 3 (left column, fourth row) and a point on it.
constexpr int kSlot3X = 430, kSlot3Y = 265;

TEST(StartupTest, MainScreenComesUpInBothPixelLayoutsAndQuitEndsWithStatusZero) {
  EditorTree tree;
  for (const char* pixels : {"565", "555"}) {
    SCOPED_TRACE(pixels);
    const bool wide = std::string(pixels) == "565";
    EditorRun run = RunEditor(tree,
                              StartScript() +
                                  "after 500 screenshot main.tga\n"
                                  "after 100 syskey down lalt\n"
                                  "after 20 syskey down f\n"
                                  "after 20 syskey up f\n"
                                  "after 20 syskey up lalt\n"
                                  "after 200 press q\n",
                              pixels);
    EXPECT_EQ(run.status, 0) << run.output;
    Shot s = ReadShot(tree.path("main.tga"));
    ASSERT_FALSE(s.empty());
    // The slot buttons the screen draws itself: ARIDIM in slot 0 framed
    // white (pressed), an empty slot with the toolkit's bevel.
    EXPECT_EQ(s.at(430, 190 - 1), ShotColour(0x7FFF, wide));
    EXPECT_EQ(s.at(kSlot3X + 40, kSlot3Y - 1), ShotColour(0x3DEF, wide));
    EXPECT_EQ(s.at(kSlot3X + 2, kSlot3Y + 2), ShotColour(0x0421, wide));
    EXPECT_GT(s.Colours(430, 190, 90, 18), 2);  // a name is written on it
    // The prompt line is empty with no tool armed.
    EXPECT_EQ(s.Colours(2, 460, 300, 18), 1);
    EXPECT_EQ(s.at(100, 470), ShotColour(0x0421, wide));
    // The main view shows the map and the current-tile box a tile.
    EXPECT_GT(s.Colours(2, 22, 384, 416), 4);
    EXPECT_GT(s.Colours(555, 22, 64, 32), 4);
  }
}

TEST(StartupTest, ClosingTheWindowOrAnEndedScriptEndsWithStatusOne) {
  EditorTree tree;
  EXPECT_EQ(RunEditor(tree, StartScript() + "after 200 close\n").status, 1);
  EXPECT_EQ(RunEditor(tree, StartScript()).status, 1);
}

TEST(StartupTest, LosingTheScreenHoldsDrawingBackUntilAnActiveFullWidthPaint) {
  EditorTree tree;
  // Pressing slot 3 frames it white; the frame's right part is compared,
  // away from the pointer at the click.
  const int fx = kSlot3X + 60, fy = kSlot3Y - 1, fw = 30, fh = 1;
  EditorRun run = RunEditor(tree, StartScript() +
                                      "after 500 screenshot before.tga\n"
                                      "after 50 activate 0\n"
                                      "after 50 click 440 270\n"
                                      "after 200 screenshot away.tga\n"
                                      "after 50 activate 1\n"
                                      "after 200 screenshot active.tga\n"
                                      "after 50 paint\n"
                                      "after 300 screenshot back.tga\n"
                                      // Resized away from 640: the same as losing the focus.
                                      "after 50 size 800 600\n"
                                      "after 50 click 440 220\n"
                                      "after 50 paint\n"
                                      "after 200 screenshot wide.tga\n"
                                      "after 50 size 640 480\n"
                                      "after 200 screenshot narrow.tga\n"
                                      "after 50 paint\n"
                                      "after 300 screenshot again.tga\n");
  EXPECT_EQ(run.status, 1) << run.output;
  Shot before = ReadShot(tree.path("before.tga")), away = ReadShot(tree.path("away.tga")),
       active = ReadShot(tree.path("active.tga")), back = ReadShot(tree.path("back.tga")),
       wide = ReadShot(tree.path("wide.tga")), narrow = ReadShot(tree.path("narrow.tga")),
       again = ReadShot(tree.path("again.tga"));
  ASSERT_FALSE(before.empty() || away.empty() || active.empty() || back.empty() || wide.empty() ||
               narrow.empty() || again.empty());
  EXPECT_EQ(before.at(fx, fy), ShotColour(0x3DEF));
  EXPECT_EQ(away.Differences(before, fx, fy, fw, fh), 0);
  EXPECT_EQ(active.Differences(before, fx, fy, fw, fh), 0);
  EXPECT_EQ(back.at(fx, fy), ShotColour(0x7FFF));
  // Slot 1 (y 215) pressed while the window was too wide shows only once a
  // paint comes with the width back at 640.
  EXPECT_EQ(wide.Differences(back, fx, 215 - 1, fw, fh), 0);
  EXPECT_EQ(narrow.Differences(back, fx, 215 - 1, fw, fh), 0);
  EXPECT_EQ(again.at(fx, 215 - 1), ShotColour(0x7FFF));
  EXPECT_EQ(again.at(fx, fy), ShotColour(0x3DEF));
}

}  // namespace
