// Undo and redo from the main screen of the real program: the keys, the
// menu items, and maps saved after undoing that equal the map before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "map/mapfile.h"
#include "program_run.h"

namespace {

// Builds script lines for a key pressed while Ctrl, and on request Shift, is held. Shift goes down
// after Ctrl and comes up before it, so no modifier stays held for the lines that follow. The text
// ends in a newline, so calls can be joined with +.
std::string Ctrl(const char* key, bool shift = false) {
  std::string s = "after 50 key down lctrl\n";
  if (shift) s += "after 10 key down lshift\n";
  s += std::string("after 20 press ") + key + "\n";
  if (shift) s += "after 10 key up lshift\n";
  return s + "after 20 key up lctrl\n";
}

// The pointer out of the view, then a screenshot.
std::string Snap(const char* name) {
  // At (630, 470) the pointer is beyond the view's right edge (2 + 384 = 386) and bottom edge (22
  // + 416 = 438), so nothing drawn at the pointer counts when two shots are compared.
  return std::string("after 50 move 630 470\nafter 300 screenshot ") + name + "\n";
}

// Each save answers the second prompt with the same word, so that text cannot make two saved files
// differ when their bytes are compared.
std::string SaveAs(const char* name) {
  return Menu('f', 'a') + "after 300 type " + name +
         "\nafter 50 press enter\nafter 300 type same\nafter 50 press enter\n";
}

// The rectangle the shots are compared in. The slots and page buttons clicked at x = 470 and
// beyond lie outside it, so a change in their look does not count.
constexpr int VIEW_X = 2, VIEW_Y = 22, VIEW_W = 384, VIEW_H = 416;

// One painted cell is undone and redone three times: by Ctrl+Y, by Ctrl+Shift+Z and by the menu
// item. Each redo starts from an undone state, so the Ctrl+Z before it is needed.
TEST(UndoMainTest, CtrlZPutsTheViewBackAndCtrlYBringsTheChangeAgain) {
  EditorTree tree;
  std::string script = StartScript() + Snap("before.tga") +
                       // Slot 1 (a blend) painted on one cell.
                       "after 200 click 470 224\n"
                       "after 50 click " +
                       At(5, 5) + "\n" + Snap("painted.tga") + Ctrl("z") + Snap("undone.tga") +
                       Ctrl("y") + Snap("redone.tga") + Ctrl("z") + Ctrl("z", true) +
                       Snap("redone2.tga") +
                       // Undo again, then the Edit menu's Redo item.
                       Ctrl("z") + Menu('e', 'r') + Snap("menuredo.tga") + "after 500 quit\n";
  EditorRun run = RunEditor(tree, script);
  ASSERT_EQ(run.status, 1) << run.output;
  ::Shot before = ReadShot(tree.path("before.tga")), painted = ReadShot(tree.path("painted.tga")),
         undone = ReadShot(tree.path("undone.tga")), redone = ReadShot(tree.path("redone.tga")),
         redone2 = ReadShot(tree.path("redone2.tga")),
         menuRedo = ReadShot(tree.path("menuredo.tga"));
  // A missing shot ends the test here, as the comparisons below would say nothing about undo.
  ASSERT_FALSE(before.empty() || painted.empty() || undone.empty() || redone.empty() ||
               redone2.empty() || menuRedo.empty())
      << run.output;
  // Shows that the click really painted; otherwise the undone shot would equal the first one even
  // if undo did nothing.
  EXPECT_GT(painted.Differences(before, VIEW_X, VIEW_Y, VIEW_W, VIEW_H), 500);
  EXPECT_EQ(undone.Differences(before, VIEW_X, VIEW_Y, VIEW_W, VIEW_H), 0);
  EXPECT_EQ(redone.Differences(painted, VIEW_X, VIEW_Y, VIEW_W, VIEW_H), 0);
  EXPECT_EQ(redone2.Differences(painted, VIEW_X, VIEW_Y, VIEW_W, VIEW_H), 0);
  EXPECT_EQ(menuRedo.Differences(painted, VIEW_X, VIEW_Y, VIEW_W, VIEW_H), 0);
}

// The edits are expected to make four steps: the drag over three cells as one, two hill clicks and
// the pasted region. The fifth Ctrl+Z therefore has nothing left to take back and must do no harm,
// and four Ctrl+Y must reach the edited map again. The save between them must not drop the steps
// waiting to be redone.
TEST(UndoMainTest, AMapSavedAfterUndoingEveryActionEqualsTheMapBefore) {
  EditorTree tree;
  std::string script = StartScript() + SaveAs("fresh") +
                       // A blend painted along a drag, then a hill raised on the
                       // heights page, then a region copy.
                       "after 200 click 470 224\n"
                       "after 50 down " +
                       At(3, 6) +
                       "\n"
                       "after 20 move " +
                       At(4, 6) +
                       "\n"
                       "after 20 move " +
                       At(5, 6) +
                       "\n"
                       "after 20 up " +
                       At(5, 6) +
                       "\n"
                       "after 50 click 470 199\n"
                       "after 50 click 580 175\n"
                       "after 50 click " +
                       At(10, 9) +
                       "\n"
                       "after 50 click " +
                       At(10, 9) +
                       "\n"
                       "after 50 click 475 175\n" +
                       Menu('r', 'c') + "after 100 down " + At(3, 6) + "\n" + "after 20 move " +
                       At(5, 6) + "\n" + "after 20 up " + At(5, 6) + "\n" + Menu('r', 'o') +
                       "after 100 click " + At(3, 12) + "\n" + Menu('r', 'f') + SaveAs("edited") +
                       Ctrl("z") + Ctrl("z") + Ctrl("z") + Ctrl("z") + Ctrl("z") +
                       SaveAs("undone") + Ctrl("y") + Ctrl("y") + Ctrl("y") + Ctrl("y") +
                       SaveAs("redone") + "after 500 quit\n";
  EditorRun run = RunEditor(tree, script);
  ASSERT_EQ(run.status, 1) << run.output;
  std::vector<uint8_t> fresh = ReadBytes(tree.path("mpp/fresh.mpp")),
                       edited = ReadBytes(tree.path("mpp/edited.mpp")),
                       undone = ReadBytes(tree.path("mpp/undone.mpp")),
                       redone = ReadBytes(tree.path("mpp/redone.mpp"));
  // A file no longer than its header would hold no map data to compare.
  ASSERT_GT(fresh.size(), MAP_HEADER_SIZE) << run.output;
  ASSERT_FALSE(edited.empty() || undone.empty() || redone.empty()) << run.output;
  // Guards the two checks below, which would also pass if none of the edits had reached the map.
  EXPECT_TRUE(fresh != edited);
  EXPECT_TRUE(undone == fresh) << "the map saved after undoing differs from the one before";
  EXPECT_TRUE(redone == edited) << "the map saved after redoing differs from the edited one";
}

}  // namespace
