// The main screen as a modder uses it, through the real program on the
// headless backend: saving through the file selector, loading through the
// map chooser, and what a failed save leaves.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "map/mapfile.h"
#include "map/tilwrite.h"
#include "program_run.h"

namespace {

std::string FileMenu(char item) { return Menu('f', item); }

std::string Comment(const std::vector<uint8_t>& file) {
  if (file.size() < MAP_COMMENT_BYTES) return "";
  std::string c(file.end() - MAP_COMMENT_BYTES, file.end());
  return c.substr(0, c.find('\0'));
}

TEST(MainScreenTest, SaveAsAsksForANameSaveReusesItAndAFailedSaveSaysSo) {
  EditorTree tree;
  // A link where the map should go: saving never writes through a link.
  ASSERT_EQ(::symlink("/nonexistent/elsewhere.mpp", tree.path("mpp/broken.mpp").c_str()), 0);
  const size_t mapsBefore = tree.dir().list("mpp").size();
  EditorRun run = RunEditor(tree, StartScript() +
                                      // Save as: the selector starts in mpp.
                                      FileMenu('a') +
                                      "after 300 type first\n"
                                      "after 50 press enter\n"
                                      "after 300 type one\n"  // the comment question
                                      "after 50 press enter\n"
                                      "after 500 screenshot saved.tga\n"
                                      // Save: the same file again, no name asked.
                                      + FileMenu('s') +
                                      "after 300 type two\n"
                                      "after 50 press enter\n"
                                      "after 500 screenshot resaved.tga\n"
                                      // Save as a name that cannot be written.
                                      + FileMenu('a') +
                                      "after 300 type broken\n"
                                      "after 50 press enter\n"
                                      "after 500 screenshot failed.tga\n"
                                      "after 50 press enter\n"
                                      "after 500 screenshot after.tga\n");
  EXPECT_EQ(run.status, 1) << run.output;
  std::vector<uint8_t> saved = ReadBytes(tree.path("mpp/first.mpp"));
  MapFileHeader header;
  ASSERT_TRUE(ParseMapHeader(saved.data(), saved.size(), &header)) << run.output;
  EXPECT_EQ(header.columns, 71);
  EXPECT_STREQ(header.names[0], "ARIDIM");
  EXPECT_EQ(Comment(saved), "two");

  // The failed save changed nothing on disk and showed a box over the map.
  struct stat st;
  ASSERT_EQ(::lstat(tree.path("mpp/broken.mpp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(tree.dir().list("mpp").size(), mapsBefore + 1);
  for (const std::string& name : tree.dir().list("mpp"))
    EXPECT_EQ(name.find(".new"), std::string::npos) << name;
  Shot resaved = ReadShot(tree.path("resaved.tga")), failed = ReadShot(tree.path("failed.tga")),
       after = ReadShot(tree.path("after.tga"));
  ASSERT_FALSE(resaved.empty() || failed.empty() || after.empty());
  EXPECT_GT(failed.Differences(resaved, 100, 150, 440, 150), 5000);
  EXPECT_LT(after.Differences(resaved, 100, 150, 440, 150), 200);
}

// Where the chooser lists the map with that comment: it shows the maps of
// mpp with a 140 x 140 preview, sorted by comment without regard to case.
int ChooserRow(const EditorTree& tree, const std::string& comment) {
  std::vector<std::string> comments;
  for (const std::string& name : tree.dir().list("mpp")) {
    std::vector<uint8_t> b = ReadBytes(tree.path("mpp/" + name));
    if (b.size() < MAP_TRAILER_SIZE) continue;
    const uint8_t* t = b.data() + b.size() - MAP_TRAILER_SIZE;
    uint32_t w = t[0] | (t[1] << 8) | (t[2] << 16) | (static_cast<uint32_t>(t[3]) << 24);
    uint32_t h = t[4] | (t[5] << 8) | (t[6] << 16) | (static_cast<uint32_t>(t[7]) << 24);
    if (w * 2 != MAP_CHOOSER_PREVIEW || h * 2 != MAP_CHOOSER_PREVIEW) continue;
    std::string c(reinterpret_cast<const char*>(t + 8), MAP_COMMENT_BYTES);
    comments.push_back(c.substr(0, c.find('\0')));
  }
  std::stable_sort(comments.begin(), comments.end(),
                   [](const std::string& a, const std::string& b) {
                     return strcasecmp(a.c_str(), b.c_str()) < 0;
                   });
  for (size_t i = 0; i < comments.size(); ++i)
    if (comments[i] == comment) return static_cast<int>(i);
  return -1;
}

// Loads the map with that comment through File, Load map: the first row is
// clicked, Down moves to the map's row, OK loads it.
std::string LoadByComment(const EditorTree& tree, const std::string& comment) {
  std::string choose = FileMenu('l') + "after 400 click 200 76\n";
  for (int i = ChooserRow(tree, comment); i > 0; --i) choose += "after 30 press down\n";
  return choose + "after 100 click 360 372\n";
}

TEST(MainScreenTest, LoadThroughTheChooserReadsTheMapSavedBefore) {
  EditorTree tree;
  EditorRun first = RunEditor(tree, StartScript() + FileMenu('a') +
                                        "after 300 type mine\n"
                                        "after 50 press enter\n"
                                        "after 300 type my map\n"
                                        "after 50 press enter\n"
                                        "after 500 quit\n");
  ASSERT_EQ(first.status, 1) << first.output;
  std::vector<uint8_t> mine = ReadBytes(tree.path("mpp/mine.mpp"));
  ASSERT_GT(mine.size(), MAP_HEADER_SIZE);
  // Load it (the chooser lists the maps by comment: the first row is
  // clicked, then Down moves to "my map"), then save it under a new name.
  EditorRun second = RunEditor(tree, StartScript() + LoadByComment(tree, "my map") +
                                         "after 800 screenshot loaded.tga\n" + FileMenu('a') +
                                         "after 300 type copy\n"
                                         "after 50 press enter\n"
                                         "after 300 press enter\n"
                                         "after 500 quit\n");
  ASSERT_EQ(second.status, 1) << second.output;
  std::vector<uint8_t> copy = ReadBytes(tree.path("mpp/copy.mpp"));
  ASSERT_EQ(copy.size(), mine.size());
  EXPECT_TRUE(std::equal(mine.begin(), mine.end(), copy.begin()));
}

}  // namespace

namespace {

int Slot(int w) { return w & 15; }
int Height(int w) { return (w >> 4) & 7; }

// The kind of a tileset file in the tree.
int TilesetKind(const EditorTree& tree, const std::string& name) {
  std::vector<uint8_t> b = ReadBytes(tree.path("til/" + name));
  return b.size() >= 37 ? b[33] | (b[34] << 8) : -1;
}

TEST(MainScreenTest, PaintsTilesHeightsExactTilesVariantsAndCopiesARegion) {
  EditorTree tree;
  const int kind0 = TilesetKind(tree, "ARIDIM.TIL");
  const int firstListTile = kind0 == 2 ? 30 : 45;
  std::string script = StartScript() +
                       // Slot 1 (WTRARID) painted on one cell, then dragged along a row.
                       "after 200 click 470 224\n"
                       "after 50 click " +
                       At(3, 5) +
                       "\n"
                       "after 50 down " +
                       At(3, 6) +
                       "\n"
                       "after 20 move " +
                       At(4, 6) +
                       "\n"
                       "after 20 move " +
                       At(5, 6) +
                       "\n"
                       "after 20 move " +
                       At(6, 6) +
                       "\n"
                       "after 20 up " +
                       At(6, 6) +
                       "\n"
                       // Exact tile: a right click on slot 0 fills the tile list and turns
                       // exact tiles on; the list's second tile is chosen, painted, then
                       // turned to its variant.
                       "after 50 click 470 199 right\n"
                       "after 200 screenshot exact.tga\n"
                       "after 50 click 500 430\n"
                       "after 50 click " +
                       At(9, 3) +
                       "\n"
                       "after 50 click " +
                       At(9, 5) +
                       "\n"
                       "after 50 click " +
                       At(9, 5) +
                       " right\n"
                       // Back to plain painting on slot 0, then heights: one cell raised,
                       // a drag raising a row, lowering at level 0 doing nothing.
                       "after 50 click 470 199\n"
                       "after 50 click 580 175\n"
                       "after 50 click " +
                       At(11, 2) +
                       "\n"
                       "after 50 down " +
                       At(3, 11) +
                       "\n"
                       "after 20 move " +
                       At(4, 11) +
                       "\n"
                       "after 20 move " +
                       At(5, 11) +
                       "\n"
                       "after 20 up " +
                       At(5, 11) +
                       "\n"
                       "after 50 click " +
                       At(8, 12) +
                       " right\n"
                       "after 50 click 475 175\n"
                       // Region: the diamond of (3, 5), (4, 4), (4, 5), (5, 5), chosen by
                       // dragging from its west to its east corner, copied with (3, 5) on
                       // (3, 9) with Shift held, which keeps Copy armed, then again with
                       // (3, 5) on (9, 9), which disarms it: a third click paints.
                       + Menu('r', 'c') + "after 100 down " + At(3, 5) +
                       "\n"
                       "after 20 move " +
                       At(4, 5) +
                       "\n"
                       "after 20 move " +
                       At(5, 5) +
                       "\n"
                       "after 20 up " +
                       At(5, 5) + "\n" + Menu('r', 'o') + "after 50 key down lshift\n" +
                       "after 100 click " + At(3, 9) +
                       "\n"
                       "after 50 key up lshift\n"
                       "after 100 click " +
                       At(9, 9) +
                       "\n"
                       "after 100 click " +
                       At(15, 9) + "\n" + Menu('r', 'f') + Menu('f', 'a') +
                       "after 300 type painted\n"
                       "after 50 press enter\n"
                       "after 300 type paint test\n"
                       "after 50 press enter\n"
                       "after 500 quit\n";
  EditorRun run = RunEditor(tree, script);
  ASSERT_EQ(run.status, 1) << run.output;
  std::vector<uint8_t> map = ReadBytes(tree.path("mpp/painted.mpp"));
  ASSERT_GT(map.size(), MAP_HEADER_SIZE) << run.output;

  // Tile painting: the clicked cell and every cell of the drag, nothing else.
  EXPECT_EQ(Slot(SavedTerrain(map, 3, 5)), 1);
  for (int x = 3; x <= 6; ++x) EXPECT_EQ(Slot(SavedTerrain(map, x, 6)), 1) << x;
  EXPECT_EQ(Slot(SavedTerrain(map, 7, 6)), 0);
  EXPECT_EQ(Slot(SavedTerrain(map, 3, 4)), 0);
  // Exact tile and its variant.
  EXPECT_EQ(SavedTerrain(map, 9, 3) & 0xFF8F, (firstListTile + 1) << 7);
  EXPECT_EQ(SavedTerrain(map, 9, 5) & 0xFF8F, (firstListTile + 1 + 128) << 7);
  // Heights: the clicked cell at level 1, and the drag gave the cells it
  // passed the first one's new height, once each (never a second step; a
  // raised cell moves up from under the pointer, so the cell below it can
  // be passed too); their neighbours stay at 0 (one level apart is
  // allowed), and the lowering at level 0 changed nothing.
  EXPECT_EQ(Height(SavedTerrain(map, 11, 2)), 1);
  EXPECT_EQ(Height(SavedTerrain(map, 3, 11)), 1);
  EXPECT_EQ(Height(SavedTerrain(map, 4, 11)), 1);
  int raised = 0;
  for (int y = 10; y <= 13; ++y)
    for (int x = 2; x <= 8; ++x) {
      int h = Height(SavedTerrain(map, x, y));
      EXPECT_LE(h, 1) << x << "," << y;
      raised += h;
    }
  EXPECT_GE(raised, 3) << [&] {
    std::string rows;
    for (int y = 8; y <= 13; ++y, rows += "\n")
      for (int x = 0; x <= 12; ++x) rows += std::to_string(Height(SavedTerrain(map, x, y)));
    return rows;
  }();
  EXPECT_EQ(Height(SavedTerrain(map, 8, 12)), 0);
  // The region's four cells, twice, and not a third time.
  for (int dx : {0, 6}) {
    EXPECT_EQ(Slot(SavedTerrain(map, 3 + dx, 9)), 1) << dx;
    EXPECT_EQ(SavedTerrain(map, 3 + dx, 9), SavedTerrain(map, 3, 5)) << dx;
    EXPECT_EQ(SavedTerrain(map, 4 + dx, 8), SavedTerrain(map, 4, 4)) << dx;
    EXPECT_EQ(SavedTerrain(map, 5 + dx, 9), SavedTerrain(map, 5, 5)) << dx;
  }
  EXPECT_NE(Slot(SavedTerrain(map, 16, 8)), 1);

  // The exact-tile slot button is framed red.
  Shot exact = ReadShot(tree.path("exact.tga"));
  ASSERT_FALSE(exact.empty());
  EXPECT_EQ(exact.at(470, 190 - 1), ShotColour(0x7C00));
}

}  // namespace

namespace {

// The main view's rectangle.
constexpr int kViewX = 2, kViewY = 22, kViewW = 384, kViewH = 416;

TEST(MainScreenTest, ZoomStopsAtHalfAndDoubleSizeAndScrollingComesBack) {
  EditorTree tree;
  std::string script = StartScript() +
                       // Something to see: a raised block on the height page.
                       "after 100 click 580 175\n"
                       "after 50 click " +
                       At(5, 5) +
                       "\n"
                       "after 50 click " +
                       At(5, 5) +
                       "\n"
                       "after 50 click " +
                       At(8, 6) +
                       "\n"
                       "after 50 move 630 470\n"
                       "after 300 screenshot z0.tga\n"
                       "after 50 click 604 89\n"
                       "after 300 screenshot z1.tga\n"
                       "after 50 click 604 89\n"
                       "after 300 screenshot z2.tga\n"
                       "after 50 click 570 89\n"
                       "after 50 click 570 89\n"
                       "after 300 screenshot z3.tga\n"
                       "after 50 click 570 89\n"
                       "after 300 screenshot z4.tga\n"
                       "after 50 press right\n"
                       "after 50 press down\n"
                       "after 300 screenshot s1.tga\n"
                       "after 50 press left\n"
                       "after 50 press up\n"
                       "after 300 screenshot s2.tga\n";
  EditorRun run = RunEditor(tree, script);
  ASSERT_EQ(run.status, 1) << run.output;
  Shot z0 = ReadShot(tree.path("z0.tga")), z1 = ReadShot(tree.path("z1.tga")),
       z2 = ReadShot(tree.path("z2.tga")), z3 = ReadShot(tree.path("z3.tga")),
       z4 = ReadShot(tree.path("z4.tga")), s1 = ReadShot(tree.path("s1.tga")),
       s2 = ReadShot(tree.path("s2.tga"));
  for (const Shot* s : {&z0, &z1, &z2, &z3, &z4, &s1, &s2}) ASSERT_FALSE(s->empty());
  const int area = kViewW * kViewH;
  // Half size, and a second press stays there.
  EXPECT_GT(z1.Differences(z0, kViewX, kViewY, kViewW, kViewH), area / 10);
  EXPECT_EQ(z2.Differences(z1, kViewX, kViewY, kViewW, kViewH), 0);
  // Two presses the other way reach double size, a third stays there.
  EXPECT_GT(z3.Differences(z0, kViewX, kViewY, kViewW, kViewH), area / 10);
  EXPECT_EQ(z4.Differences(z3, kViewX, kViewY, kViewW, kViewH), 0);
  // A step right and down and back again shows the same picture.
  EXPECT_GT(s1.Differences(z4, kViewX, kViewY, kViewW, kViewH), area / 10);
  EXPECT_EQ(s2.Differences(z4, kViewX, kViewY, kViewW, kViewH), 0);
  // The scroll bars follow: the horizontal thumb moved and came back.
  EXPECT_GT(s1.Differences(z4, 2, 440, 384, 16), 0);
  EXPECT_EQ(s2.Differences(z4, 2, 440, 384, 16), 0);
}

}  // namespace

namespace {

TEST(MainScreenTest, MapSpritesAnimateTriggerAndRestart) {
  EditorTree tree;
  if (!tree.demo()) GTEST_SKIP() << "the demo maps are not built";
  // "Green valley and river" (first by comment) has windmills, a flag and a
  // fire around (42, 33): a click on the overview brings them into view.
  ASSERT_GE(ChooserRow(tree, "Green valley and river"), 0);
  std::string script = StartScript() + LoadByComment(tree, "Green valley and river") +
                       "after 800 click 492 89\n"
                       "after 50 move 630 470\n"
                       "after 500 screenshot a0.tga\n"
                       "after 200 screenshot a1.tga\n"
                       "after 50 click 580 111\n"  // Anim: the triggered state
                       "after 50 move 630 470\n"
                       "after 300 screenshot t0.tga\n"
                       "after 1500 screenshot t1.tga\n"
                       "after 50 click 580 111\n"  // released: everything starts again
                       "after 50 move 630 470\n"
                       "after 300 screenshot r0.tga\n"
                       "after 200 screenshot r1.tga\n";
  EditorRun run = RunEditor(tree, script);
  ASSERT_EQ(run.status, 1) << run.output;
  Shot a0 = ReadShot(tree.path("a0.tga")), a1 = ReadShot(tree.path("a1.tga")),
       t0 = ReadShot(tree.path("t0.tga")), t1 = ReadShot(tree.path("t1.tga")),
       r0 = ReadShot(tree.path("r0.tga")), r1 = ReadShot(tree.path("r1.tga"));
  for (const Shot* s : {&a0, &a1, &t0, &t1, &r0, &r1}) ASSERT_FALSE(s->empty());
  // The sprites move on the map by themselves, 10 ms at a time.
  EXPECT_GT(a1.Differences(a0, kViewX, kViewY, kViewW, kViewH), 20);
  // The triggered state looks different from the running one, and the
  // button shows that it is held.
  EXPECT_GT(t0.Differences(a0, kViewX, kViewY, kViewW, kViewH), 20);
  EXPECT_GT(t0.Differences(a0, 555, 102, 64, 18), 0);
  // Released: the start actions run again and the button is back.
  EXPECT_GT(r1.Differences(r0, kViewX, kViewY, kViewW, kViewH), 20);
  EXPECT_EQ(r0.Differences(a0, 555, 102, 64, 18), 0);
}

}  // namespace

namespace {

TEST(MainScreenTest, CtrlClickOnASlotLoadsATilesetAndABrokenOneIsOnlyReported) {
  EditorTree tree;
  // A blend tileset under another name, a file that is no tileset at all,
  // and a height tileset, which belongs in slot 0 only.
  tree.dir().put("til/MYWATER.TIL", ReadBytes(tree.path("til/WTRARID.TIL")));
  tree.dir().put("til/BROKEN.TIL", std::string("not a tileset"));
  tree.dir().put("til/HILLS.TIL", BuildTilesetFile(MakeTilesetImage(TILESET_HEIGHT, 31)));
  auto ctrlClick = [](int x, int y) {
    return "after 50 key down lctrl\nafter 20 click " + std::to_string(x) + " " +
           std::to_string(y) + "\nafter 20 key up lctrl\nafter 300 move 630 470\n";
  };
  std::string script = StartScript() +
                       // Slot 4: cancelled, then broken (reported), then loaded.
                       ctrlClick(470, 299) + "after 300 press esc\n" + ctrlClick(470, 299) +
                       "after 300 type broken\nafter 50 press enter\n"
                       "after 500 screenshot broken.tga\nafter 50 press enter\n" +
                       ctrlClick(470, 299) + "after 300 type mywater\nafter 50 press enter\n" +
                       // Slot 5 refuses a height tileset.
                       ctrlClick(470, 324) +
                       "after 300 type hills\nafter 50 press enter\n"
                       "after 500 screenshot refused.tga\nafter 50 press enter\n" +
                       // Paint with slot 4, then save.
                       "after 100 click " + At(6, 6) + "\n" + FileMenu('a') +
                       "after 300 type slots\nafter 50 press enter\n"
                       "after 300 press enter\nafter 500 quit\n";
  EditorRun run = RunEditor(tree, script);
  ASSERT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(run.output.find("Exiting"), std::string::npos) << run.output;
  std::vector<uint8_t> map = ReadBytes(tree.path("mpp/slots.mpp"));
  MapFileHeader header;
  ASSERT_TRUE(ParseMapHeader(map.data(), map.size(), &header)) << run.output;
  EXPECT_STREQ(header.names[4], "MYWATER");
  EXPECT_STREQ(header.names[5], "!empty!");
  EXPECT_EQ(Slot(SavedTerrain(map, 6, 6)), 4);
  // Both refusals showed a box over the screen.
  Shot broken = ReadShot(tree.path("broken.tga")), refused = ReadShot(tree.path("refused.tga"));
  ASSERT_FALSE(broken.empty() || refused.empty());
  EXPECT_GT(broken.Colours(200, 200, 240, 80), 3);
  EXPECT_GT(refused.Colours(200, 200, 240, 80), 3);
}

}  // namespace

namespace {

TEST(MainScreenTest, PlusKeyRepeatsTheLastPaintOnTheRowAbove) {
  EditorTree tree;
  // Slot 1 painted on (5, 8); with the pointer there, "+" paints (5, 7),
  // and again with the pointer on (5, 7) paints (5, 6).
  std::string script = StartScript() +
                       "after 200 click 470 224\n"
                       "after 50 click " +
                       At(5, 8) +
                       "\n"
                       "after 50 type +\n"
                       "after 50 move " +
                       At(5, 7) +
                       "\n"
                       "after 50 type +\n"
                       "after 50 move 630 470\n" +
                       FileMenu('a') +
                       "after 300 type plus\nafter 50 press enter\n"
                       "after 300 press enter\nafter 500 quit\n";
  EditorRun run = RunEditor(tree, script);
  ASSERT_EQ(run.status, 1) << run.output;
  std::vector<uint8_t> map = ReadBytes(tree.path("mpp/plus.mpp"));
  ASSERT_GT(map.size(), MAP_HEADER_SIZE) << run.output;
  for (int y = 6; y <= 8; ++y) EXPECT_EQ(Slot(SavedTerrain(map, 5, y)), 1) << y;
  EXPECT_EQ(Slot(SavedTerrain(map, 5, 5)), 0);
  EXPECT_EQ(Slot(SavedTerrain(map, 5, 9)), 0);
}

TEST(MainScreenTest, BuildingsHideAndShowAndTheWholeMapOpensAndCloses) {
  EditorTree tree;
  if (!tree.demo()) GTEST_SKIP() << "the demo maps are not built";
  ASSERT_GE(ChooserRow(tree, "Green valley and river"), 0);
  std::string script = StartScript() + LoadByComment(tree, "Green valley and river") +
                       "after 800 click 492 89\n"  // houses and windmills in view
                       "after 50 click 580 111\n"  // sprites held still, triggered
                       "after 50 move 630 470\n"
                       "after 2000 screenshot shown.tga\n" +
                       Menu('v', 'b') + "after 300 screenshot hidden.tga\n" + Menu('v', 'b') +
                       "after 300 screenshot again.tga\n" + Menu('v', 'w') +
                       "after 500 screenshot whole.tga\n"
                       "after 50 press enter\n"
                       "after 500 screenshot closed.tga\n";
  EditorRun run = RunEditor(tree, script);
  ASSERT_EQ(run.status, 1) << run.output;
  Shot shown = ReadShot(tree.path("shown.tga")), hidden = ReadShot(tree.path("hidden.tga")),
       again = ReadShot(tree.path("again.tga")), whole = ReadShot(tree.path("whole.tga")),
       closed = ReadShot(tree.path("closed.tga"));
  for (const Shot* s : {&shown, &hidden, &again, &whole, &closed}) ASSERT_FALSE(s->empty());
  EXPECT_GT(hidden.Differences(shown, kViewX, kViewY, kViewW, kViewH), 1000);
  // The map view itself is the same with the buildings back; sprites may
  // have moved on meanwhile, so only most of it is compared.
  EXPECT_LT(again.Differences(shown, kViewX, kViewY, kViewW, kViewH), 1000);
  // The whole map: the dialog's view (180, 50, 280 x 280) over the screen.
  EXPECT_GT(whole.Differences(again, 180, 50, 280, 280), 280 * 280 / 2);
  // Closed, the screen under it is back (the right column of slot buttons;
  // slot 0 lost its pressed frame with the click on Anim, as it should at
  // the next repaint).
  EXPECT_EQ(closed.Differences(again, 530, 185, 100, 180), 0);
}

}  // namespace

namespace {

TEST(MainScreenTest, ASlotWithoutTilesToChooseLeavesExactTilesOff) {
  EditorTree tree;
  // Slot 0's list has tiles: exact tiles on, framed red. Slot 1 is a blend
  // tileset of 16 tiles, none of them chosen by hand: a right click leaves
  // exact tiles off (framed white) and a click paints it normally.
  std::string script = StartScript() +
                       "after 200 click 470 199 right\n"
                       "after 300 screenshot red.tga\n"
                       "after 50 click 470 224 right\n"
                       "after 300 screenshot white.tga\n"
                       "after 50 click " +
                       At(6, 6) +
                       "\n"
                       "after 50 move 630 470\n" +
                       FileMenu('a') +
                       "after 300 type blend\nafter 50 press enter\n"
                       "after 300 press enter\nafter 500 quit\n";
  EditorRun run = RunEditor(tree, script);
  ASSERT_EQ(run.status, 1) << run.output;
  Shot red = ReadShot(tree.path("red.tga")), white = ReadShot(tree.path("white.tga"));
  ASSERT_FALSE(red.empty() || white.empty());
  EXPECT_EQ(red.at(470, 190 - 1), ShotColour(0x7C00));
  EXPECT_EQ(white.at(470, 215 - 1), ShotColour(0x7FFF));
  EXPECT_EQ(white.at(470, 190 - 1), ShotColour(0x3DEF));
  std::vector<uint8_t> map = ReadBytes(tree.path("mpp/blend.mpp"));
  ASSERT_GT(map.size(), MAP_HEADER_SIZE) << run.output;
  EXPECT_EQ(Slot(SavedTerrain(map, 6, 6)), 1);
}

}  // namespace
