// The main screen's aids for a modder, through the real program on the
// headless backend: the status box, the modes the prompt line names and
// Escape, zooming about the centre, the F1 help, region copies that leave
// no open side, brushes and fill with their undo.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "map/mapfile.h"
#include "program_run.h"

namespace {

int Slot(int w) { return w & 15; }
int Height(int w) { return (w >> 4) & 7; }

const uint32_t kBack = ShotColour(0x0421);

// Pixels of the rectangle that are not the screen's background colour.
int Inked(const Shot& s, int x, int y, int w, int h) {
  int n = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) n += s.at(i, j) != kBack;
  return n;
}

std::string SaveAs(const std::string& name) {
  return Menu('f', 'a') + "after 300 type " + name +
         "\n"
         "after 50 press enter\n"
         "after 300 type " +
         name +
         "\n"
         "after 50 press enter\n";
}

std::string Ctrl(const std::string& key) {
  return "after 50 key down lctrl\nafter 20 press " + key + "\nafter 20 key up lctrl\n";
}

// The cells of a saved map for which pick(terrain) holds.
std::vector<std::pair<int, int>> CellsWhere(const std::vector<uint8_t>& map, bool (*pick)(int)) {
  std::vector<std::pair<int, int>> out;
  for (int x = 0; x < 71; ++x)
    for (int y = 0; y < 70; ++y) {
      int w = SavedTerrain(map, x, y);
      if (w >= 0 && pick(w)) out.push_back({x, y});
    }
  return out;
}

constexpr int kStatusX = 555, kStatusY = 54, kStatusW = 64;
constexpr int kPromptX = 2, kPromptY = 460, kPromptW = 300, kPromptH = 18;

TEST(ModderScreenTest, StatusBoxFitsAndModesAreNamedUntilEscapeLeavesThem) {
  EditorTree tree;
  std::string script = StartScript() +
                       // (3, 5) one level up, then back on the tile page.
                       "after 100 click 580 175\n"
                       "after 50 click " +
                       At(3, 5) +
                       "\n"
                       "after 50 click 475 175\n"
                       "after 50 move " +
                       At(3, 5) +
                       "\n"
                       "after 300 screenshot high.tga\n"
                       "after 50 move " +
                       At(8, 8) +
                       "\n"
                       "after 300 screenshot flat.tga\n"
                       "after 50 press ]\n"
                       "after 300 screenshot brush.tga\n"
                       // Exact tiles, choosing a region, a building tool: each named
                       // while it lasts, each left with Escape.
                       "after 50 click 470 199 right\n"
                       "after 300 screenshot exact.tga\n"
                       "after 50 press esc\n"
                       "after 300 screenshot exactesc.tga\n" +
                       Menu('r', 'c') + "after 300 screenshot choose.tga\n" +
                       "after 50 press esc\n"
                       "after 300 screenshot chooseesc.tga\n" +
                       Menu('b', 'r') + "after 300 screenshot tool.tga\n" +
                       "after 50 press esc\n"
                       "after 300 screenshot toolesc.tga\n"
                       // No mode: Escape ends the editor, once the raised cell
                       // is given up.
                       "after 50 press esc\n"
                       "after 400 press tab\nafter 50 press enter\n"
                       "after 500 screenshot gone.tga\n";
  EditorRun run = RunEditor(tree, script);
  EXPECT_EQ(run.status, 0) << run.output;
  Shot high = ReadShot(tree.path("high.tga")), flat = ReadShot(tree.path("flat.tga")),
       brush = ReadShot(tree.path("brush.tga"));
  ASSERT_FALSE(high.empty() || flat.empty() || brush.empty()) << run.output;
  for (const Shot* s : {&high, &flat, &brush}) {
    // Both lines hold text, and both end before the box's right edge.
    EXPECT_GT(Inked(*s, kStatusX, kStatusY, kStatusW, 10), 20);
    EXPECT_GT(Inked(*s, kStatusX, kStatusY + 10, kStatusW, 10), 20);
    EXPECT_EQ(Inked(*s, kStatusX + kStatusW - 2, kStatusY, 2, 20), 0);
  }
  // The terrain height shows on the first line; the brush on the second.
  EXPECT_GT(high.Differences(flat, kStatusX, kStatusY, kStatusW, 10), 0);
  EXPECT_EQ(brush.Differences(flat, kStatusX, kStatusY, kStatusW, 10), 0);
  EXPECT_GT(brush.Differences(flat, kStatusX, kStatusY + 10, kStatusW, 10), 0);

  for (const char* mode : {"exact", "choose", "tool"}) {
    SCOPED_TRACE(mode);
    Shot on = ReadShot(tree.path(std::string(mode) + ".tga")),
         off = ReadShot(tree.path(std::string(mode) + "esc.tga"));
    ASSERT_FALSE(on.empty() || off.empty());
    EXPECT_GT(Inked(on, kPromptX, kPromptY, kPromptW, kPromptH), 50);
    EXPECT_EQ(Inked(off, kPromptX, kPromptY, kPromptW, kPromptH), 0);
  }
  // Leaving exact tiles takes the red frame off the slot button.
  Shot exact = ReadShot(tree.path("exact.tga")), exactEsc = ReadShot(tree.path("exactesc.tga"));
  EXPECT_EQ(exact.at(470, 190 - 1), ShotColour(0x7C00));
  EXPECT_NE(exactEsc.at(470, 190 - 1), ShotColour(0x7C00));
  // The prompts differ from one another.
  EXPECT_GT(
      ReadShot(tree.path("choose.tga"))
          .Differences(ReadShot(tree.path("tool.tga")), kPromptX, kPromptY, kPromptW, kPromptH),
      0);
}

TEST(ModderScreenTest, ZoomKeepsTheCellAtTheCentre) {
  EditorTree tree;
  std::string scroll;
  for (int i = 0; i < 20; ++i) scroll += "after 20 press right\nafter 20 press down\n";
  const std::string centre = "after 50 click 194 230\n";
  std::string script = StartScript() + scroll +
                       // Water on the cell at the middle of the view.
                       "after 100 click 470 224\n" + centre + SaveAs("full") +
                       // Double size: slot 0 on the middle paints that cell back.
                       "after 100 click 570 89\n"
                       "after 100 click 470 199\n" +
                       centre + SaveAs("double") +
                       // Half size: lava on the middle, which may fall between cells.
                       "after 100 click 604 89\n"
                       "after 100 click 604 89\n"
                       "after 100 click 470 249\n" +
                       centre +
                       // Full size again: water lands on the first cell, no drift.
                       "after 100 click 570 89\n"
                       "after 100 click 470 224\n" +
                       centre + SaveAs("back");
  EditorRun run = RunEditor(tree, script);
  ASSERT_EQ(run.status, 1) << run.output;
  auto water = [](int w) { return Slot(w) == 1; };
  std::vector<uint8_t> full = ReadBytes(tree.path("mpp/full.mpp")),
                       twice = ReadBytes(tree.path("mpp/double.mpp")),
                       back = ReadBytes(tree.path("mpp/back.mpp"));
  auto painted = CellsWhere(full, water);
  ASSERT_EQ(painted.size(), 1u) << run.output;
  EXPECT_GT(painted[0].first, 10);  // the view was scrolled
  EXPECT_EQ(CellsWhere(twice, water).size(), 0u);
  EXPECT_EQ(CellsWhere(back, water), painted);
  auto lava = CellsWhere(back, [](int w) { return Slot(w) == 2; });
  ASSERT_LE(lava.size(), 1u);
  for (auto [x, y] : lava) {
    EXPECT_LE(std::abs(x - painted[0].first), 1);
    EXPECT_LE(std::abs(y - painted[0].second), 1);
  }
}

TEST(ModderScreenTest, HelpListsTheKeysAndEscapeClosesIt) {
  EditorTree tree;
  std::string script = StartScript() +
                       "after 50 move 630 470\n"
                       "after 300 screenshot before.tga\n"
                       "after 50 press f1\n"
                       "after 300 screenshot help.tga\n"
                       "after 50 press esc\n"
                       "after 300 screenshot after.tga\n"
                       // The editor goes on: a click still paints.
                       "after 50 click " +
                       At(4, 4) + "\n" + SaveAs("afterhelp");
  EditorRun run = RunEditor(tree, script);
  ASSERT_EQ(run.status, 1) << run.output;
  Shot before = ReadShot(tree.path("before.tga")), help = ReadShot(tree.path("help.tga")),
       after = ReadShot(tree.path("after.tga"));
  ASSERT_FALSE(before.empty() || help.empty() || after.empty());
  EXPECT_GT(help.Differences(before, 30, 16, 580, 448), 580 * 448 / 2);
  // Closed, it gives the screen back (the pointer aside).
  EXPECT_LT(after.Differences(before, 0, 0, 640, 480), 20);
  // One band of light text per line of the help, all within the screen.
  int bands = 0;
  bool inBand = false;
  for (int y = 16; y < 430; ++y) {
    bool white = false;
    for (int x = 40; x < 600 && !white; ++x) {
      uint32_t c = help.at(x, y);
      white = (c >> 16) > 0xB0 && ((c >> 8) & 0xFF) > 0xB0 && (c & 0xFF) > 0xB0;
    }
    if (white && !inBand) ++bands;
    inBand = white;
  }
  EXPECT_GE(bands, 18);
  std::vector<uint8_t> map = ReadBytes(tree.path("mpp/afterhelp.mpp"));
  EXPECT_EQ(Slot(SavedTerrain(map, 4, 4)), 0);
  EXPECT_GT(map.size(), 0u);
}

// gridsmith-render --check on a saved map: its problem lines.
std::string Check(const EditorTree& tree, const std::string& map) {
  std::string command = std::string(GS_PROGRAM_DIR) + "/gridsmith-render --data '" + tree.path("") +
                        "' --check '" + map + "' 2>/dev/null";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

TEST(ModderScreenTest, ARegionCopiedFromASlopeLeavesNoOpenSide) {
  EditorTree tree;
  // A hill two levels high at (5, 5); the region from (2, 5) to (8, 5)
  // cuts through its slopes and is copied with (2, 5) on (2, 10).
  std::string script = StartScript() +
                       "after 100 click 580 175\n"
                       "after 50 click " +
                       At(5, 5) +
                       "\n"
                       // The raised cell stands 16 pixels higher.
                       "after 50 click 162 166\n" +
                       SaveAs("hill") + Menu('r', 'c') + "after 100 down " + At(2, 5) +
                       "\n"
                       "after 20 move " +
                       At(4, 5) +
                       "\n"
                       "after 20 move " +
                       At(8, 5) +
                       "\n"
                       "after 20 up " +
                       At(8, 5) + "\n" + Menu('r', 'o') + "after 100 click " + At(2, 10) + "\n" +
                       SaveAs("copied");
  EditorRun run = RunEditor(tree, script);
  ASSERT_EQ(run.status, 1) << run.output;
  std::vector<uint8_t> hill = ReadBytes(tree.path("mpp/hill.mpp")),
                       copied = ReadBytes(tree.path("mpp/copied.mpp"));
  ASSERT_EQ(Height(SavedTerrain(copied, 5, 5)), 2) << run.output;
  EXPECT_EQ(Check(tree, tree.path("mpp/hill.mpp")), "");
  EXPECT_EQ(Check(tree, tree.path("mpp/copied.mpp")), "");
  // The pasted cells are the source's words as they were.
  for (auto [x, y] : {std::pair{5, 5}, {4, 5}, {6, 5}, {5, 6}, {8, 5}})
    EXPECT_EQ(SavedTerrain(copied, x, y + 5), SavedTerrain(hill, x, y)) << x << "," << y;
}

TEST(ModderScreenTest, BrushesAndFillAreOneUndoStepEach) {
  EditorTree tree;
  std::string ctrlShiftClick =
      "after 50 key down lctrl\nafter 20 key down lshift\n"
      "after 20 click " +
      At(1, 1) +
      "\n"
      "after 20 key up lshift\nafter 20 key up lctrl\n";
  std::string script = StartScript() +
                       // Water, three cells across, twice; the second stroke undone.
                       "after 100 click 470 224\n"
                       "after 50 press ]\n"
                       "after 50 press ]\n"
                       "after 50 press ]\n"  // three is the largest
                       "after 50 click " +
                       At(5, 5) +
                       "\n"
                       "after 50 click " +
                       At(9, 9) + "\n" + Ctrl("z") +
                       // Heights, two across: four cells one level up.
                       "after 50 press [\n"
                       "after 50 click 580 175\n"
                       "after 50 click " +
                       At(10, 3) +
                       "\n"
                       // A drag with it: every cell under the brush takes the first
                       // cell's new height once, never a second step.
                       "after 50 down " +
                       At(2, 12) +
                       "\n"
                       "after 20 move " +
                       At(3, 12) +
                       "\n"
                       "after 20 move " +
                       At(4, 12) +
                       "\n"
                       "after 20 move " +
                       At(5, 12) +
                       "\n"
                       "after 20 up " +
                       At(5, 12) +
                       "\n"
                       "after 50 click 475 175\n"
                       // Lava filled over the plain ground, saved, undone, saved.
                       "after 100 click 470 249\n" +
                       ctrlShiftClick + SaveAs("filled") + Ctrl("z") + SaveAs("unfilled");
  EditorRun run = RunEditor(tree, script);
  ASSERT_EQ(run.status, 1) << run.output;
  std::vector<uint8_t> filled = ReadBytes(tree.path("mpp/filled.mpp")),
                       unfilled = ReadBytes(tree.path("mpp/unfilled.mpp"));
  ASSERT_GT(unfilled.size(), MAP_HEADER_SIZE) << run.output;

  auto water = CellsWhere(unfilled, [](int w) { return Slot(w) == 1; });
  ASSERT_EQ(water.size(), 9u);
  for (auto [x, y] : water) {
    EXPECT_LE(std::abs(x - 5), 2) << x << "," << y;
    EXPECT_LE(std::abs(y - 5), 2) << x << "," << y;
  }
  EXPECT_EQ(Slot(SavedTerrain(unfilled, 5, 5)), 1);
  auto raised = CellsWhere(unfilled, [](int w) { return Height(w) > 0; });
  int clicked = 0, dragged = 0;
  for (auto [x, y] : raised) {
    EXPECT_EQ(Height(SavedTerrain(unfilled, x, y)), 1) << x << "," << y;
    if (y < 8) {
      EXPECT_GE(x, 10);
      EXPECT_LE(x, 12);
      ++clicked;
    } else {
      EXPECT_LE(x, 8) << x << "," << y;
      ++dragged;
    }
  }
  EXPECT_EQ(clicked, 4);
  EXPECT_GE(dragged, 8);  // two cells across, four steps
  EXPECT_TRUE(CellsWhere(unfilled, [](int w) { return Slot(w) == 2; }).empty());

  // The fill took every plain cell joined to (1, 1): not the water, not the
  // raised cells, everything else of slot 0 at level 0.
  int lava = 0;
  for (int x = 0; x < 71; ++x)
    for (int y = 0; y < 70; ++y) {
      int before = SavedTerrain(unfilled, x, y), after = SavedTerrain(filled, x, y);
      bool plain = Slot(before) == 0 && Height(before) == 0;
      EXPECT_EQ(Slot(after), plain ? 2 : Slot(before)) << x << "," << y;
      EXPECT_EQ(Height(after), Height(before));
      lava += plain;
    }
  // Every cell but the water and the raised ones was plain: the fill reached
  // all of the map.
  EXPECT_EQ(lava, static_cast<int>(71 * 70 - water.size() - raised.size()));
}

}  // namespace
