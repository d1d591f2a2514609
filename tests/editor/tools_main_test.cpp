// The building and sprite tools used from the main screen as a user does:
// menu keys, clicks on the map, the dialogs they open, and a save through
// the file selector after each sequence. What the saved map holds is read
// back with the map file reader.
#include <gtest/gtest.h>

#include "tools_fixture.h"

using namespace tools_test;

namespace {

Point ClassRow(int row) { return RowButton(20, 50, row); }
Point DestroyableRow(int row) { return RowButton(370, 50, row); }

// The centre of cell (X, Y) on the main view as the program opens it
// (full size, scrolled to the top-left, every cell at height 0).
Point CellPoint(int x, int y) {
  MapViewGeometry g;
  g.x = 2, g.y = 22, g.width = 384, g.height = 416;
  int32_t px = 0, py = 0;
  CellToViewPixel(g, x, y, &px, &py);
  return {px + 32, py + 16};
}

// A menu command by its keys: Alt and the title's letter, then the item's.
Script& Menu(Script& s, const std::string& title, const std::string& item) {
  return s.Line("key down lalt").Press(title).Line("key up lalt").Press(item);
}

// A name typed into the file selector's name field and chosen. The field
// is clicked first: the focus follows the pointer, which may rest over the
// selector's lists after a click on the map.
Script& ChooseFile(Script& s, const std::string& name) {
  return s.Retype({320, 88}, name).Press("enter");
}

// Save as: the file selector in save mode (it opens in mpp), the name, the
// comment.
Script& SaveAs(Script& s, const std::string& name) {
  ChooseFile(Menu(s, "f", "a"), name);
  return s.Wait(300).Press("enter");
}

Script& Quit(Script& s) { return Menu(s, "f", "q"); }

struct SavedBuilding {
  std::string name;
  int x, y;
  uint32_t cellClass, destroyedClass, destroyable, flags, set, action, extra;
};
struct SavedSprite {
  int x, y, offX, offY;
  uint32_t set;
  int32_t start, play, then, cellClass, value1, value2;
  int byte1, byte2, byte3;
};
struct SavedMap {
  bool read = false;
  std::vector<SavedBuilding> buildings;
  std::vector<SavedSprite> sprites;
  // The building anchored at (x, y); a blank one with the name "none".
  SavedBuilding At(int x, int y) const {
    for (const SavedBuilding& b : buildings)
      if (b.x == x && b.y == y) return b;
    return SavedBuilding{"none", x, y, 0, 0, 0, 0, 0, 0, 0};
  }
};

class ToolsMainTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    // The building module's notices are taken here instead of in a box.
    gBuildings.message = [](const char* text) { Notices().push_back(text); };
    Notices().clear();
  }
  static std::vector<std::string>& Notices() {
    static std::vector<std::string> texts;
    return texts;
  }

  void Run(Script& s) {
    Quit(s);
    s.Load();
    RunMainDialog();
  }

  // Reads a saved map into the map core (replacing what the run left) and
  // lists its buildings and sprites.
  SavedMap Read(const std::string& name) {
    SavedMap out;
    FILE* f = OpenMapForReading(("mpp\\" + name + ".mpp").c_str());
    if (!f) return out;
    MapReadReport report;
    int failures = ReadMapFile(f, 0, &report);
    std::fclose(f);
    EXPECT_EQ(failures, 0) << report.text;
    out.read = !report.refused;
    for (Building* b = FirstBuilding(); b; b = b->next)
      out.buildings.push_back({b->picture ? b->picture->name : "", b->mapX, b->mapY, b->cellClass,
                               b->destroyedClass, b->destroyable, b->flags, b->destroyActionSet,
                               b->destroyAction, b->extra});
    for (MapSprite* m = FirstMapSprite(); m; m = m->next)
      out.sprites.push_back({m->_mapX, m->_mapY, m->_offX, m->_offY, m->actionSet, m->startAction,
                             m->playAction, m->thenAction, m->cellClass, m->gameValue1,
                             m->gameValue2, m->gameByte1, m->gameByte2, m->gameByte3});
    return out;
  }
};

TEST_F(ToolsMainTest, PlaceConfirmPlaceCancelAndEditMarks) {
  const Point ok = ControlCentre("MarkBuild", 1005);
  Script s;
  // "Place again" before any building was chosen asks for one.
  ChooseFile(Menu(s, "b", "a"), "cottage0");
  s.Click(CellPoint(4, 4)).Click(ClassRow(3)).Click(ok);
  // Now it arms at once; cancelling the marks still leaves the new building.
  Menu(s, "b", "a").Click(CellPoint(8, 6)).Press("esc");
  Menu(s, "b", "e").Click(CellPoint(4, 4)).Click(DestroyableRow(3)).Click(ok);
  SaveAs(s, "marks");
  Run(s);
  // Each placement and the edit are one step of the undo history each.
  EXPECT_EQ(UndoStepCount(), 3u);
  ASSERT_TRUE(Undo());  // the edit
  ASSERT_NE(FindBuildingAt(4, 4), nullptr);
  EXPECT_EQ(FindBuildingAt(4, 4)->destroyable, 0u);
  ASSERT_TRUE(Undo());  // the second placement
  EXPECT_EQ(BuildingCount(), 1);
  EXPECT_EQ(FindBuildingAt(8, 6), nullptr);

  SavedMap map = Read("marks");
  ASSERT_TRUE(map.read);
  ASSERT_EQ(map.buildings.size(), 2u);
  const SavedBuilding cancelled = map.At(8, 6);
  EXPECT_EQ(cancelled.name, "COTTAGE0");
  EXPECT_EQ(cancelled.cellClass, 0u);
  EXPECT_EQ(cancelled.set, 993u);
  EXPECT_EQ(cancelled.destroyable, 0u);
  const SavedBuilding edited = map.At(4, 4);
  EXPECT_EQ(edited.name, "COTTAGE0");
  EXPECT_EQ(edited.cellClass, 3u);
  EXPECT_EQ(edited.destroyable, 3u);
  // Both were stamped: their cells carry the building's height.
  EXPECT_EQ((GetCell(8, 6) & MAP34_BUILDING_HEIGHT_MASK) >> MAP34_BUILDING_HEIGHT_SHIFT, 2u);
}

TEST_F(ToolsMainTest, DestroyWithAndWithoutADestroyedVersionThenRestore) {
  const Point ok = ControlCentre("MarkBuild", 1005);
  Script s;
  // A hut whose destruction is loud (class 5) and a tower that has no
  // destroyed version; both marked as having one.
  ChooseFile(Menu(s, "b", "p"), "cottage0");
  s.Click(CellPoint(4, 4)).Click(ClassRow(5)).Click(DestroyableRow(3)).Click(ok);
  ChooseFile(Menu(s, "b", "p"), "watchtw0");
  s.Click(CellPoint(8, 4)).Click(DestroyableRow(3)).Click(ok);
  Menu(s, "b", "d").Click(CellPoint(4, 4));
  Menu(s, "b", "d").Click(CellPoint(8, 4));
  SaveAs(s, "destroyed");
  Menu(s, "b", "s");
  SaveAs(s, "restored");
  Run(s);

  EXPECT_EQ(BoomCount(), 1);
  ASSERT_EQ(Notices().size(), 1u);
  EXPECT_EQ(Notices()[0], "There is no destroyed building bdg\\WATCHTW1.bdg!");

  SavedMap destroyed = Read("destroyed");
  ASSERT_EQ(destroyed.buildings.size(), 2u);
  // The tower stays as it was (a map read drops its destroyable mark, as
  // there is no destroyed version to swap in).
  EXPECT_EQ(destroyed.At(8, 4).name, "WATCHTW0");
  EXPECT_EQ(destroyed.At(4, 4).name, "COTTAGE1");
  EXPECT_EQ(destroyed.At(4, 4).destroyable, 0u);
  EXPECT_EQ(destroyed.At(4, 4).cellClass, 0u);  // its class when destroyed

  SavedMap restored = Read("restored");
  ASSERT_EQ(restored.buildings.size(), 2u);
  EXPECT_EQ(restored.At(4, 4).name, "COTTAGE0");
  EXPECT_EQ(restored.At(4, 4).destroyable, 3u);
  // Back with the class it had before it was destroyed.
  EXPECT_EQ(restored.At(4, 4).cellClass, 5u);
}

// F12 edits one building of each kind; then "Delete all" after its question.
TEST_F(ToolsMainTest, MarksByKindThenDeleteAll) {
  ASSERT_GT(CreateMapGrid(70, 70), 0u);
  for (int i = 0; i < 5; ++i) {
    Building* b = CreateBuilding(nullptr, i < 3 ? "COTTAGE0" : "WATCHTW0", 2 + 2 * i, 10);
    ASSERT_NE(b, nullptr);
    StampBuilding(b, 1);
  }
  const Point ok = ControlCentre("MarkBuild", 1005);
  Script s;
  s.Press("f12");
  s.Click(ClassRow(4)).Click(ok);            // the newest: a tower
  s.Wait(300).Click(ClassRow(1)).Click(ok);  // then a hut
  SaveAs(s, "bykind");
  Menu(s, "b", "l").Wait(300).Press("enter");
  SaveAs(s, "none");
  Run(s);

  EXPECT_EQ(FullScreenDialogs(), 3);  // "Main" and two marks dialogs
  SavedMap byKind = Read("bykind");
  ASSERT_EQ(byKind.buildings.size(), 5u);
  for (const SavedBuilding& b : byKind.buildings) {
    EXPECT_EQ(b.cellClass, b.name == "WATCHTW0" ? 4u : 1u) << b.name << " at " << b.x;
    EXPECT_EQ(b.flags, 0u) << b.name << " at " << b.x;
  }
  SavedMap none = Read("none");
  ASSERT_TRUE(none.read);
  EXPECT_TRUE(none.buildings.empty());
}

// Where a sprite placed by a click on the centre of cell (X, Y) shows: its
// picture stands above the point clicked.
Point SpritePoint(int x, int y) {
  Point p = CellPoint(x, y);
  return {p.x, p.y - 8};
}

TEST_F(ToolsMainTest, PlaceEditCancelAndDeleteSprites) {
  const Point ok = ControlCentre("EditSprite", 1005);
  auto askSet = [](Script& s, const char* number) {
    Menu(s, "s", "p").Retype(ControlCentre("GetPageNo", 200), number).Press("enter");
  };
  Script s;
  askSet(s, "1001");
  s.Click(CellPoint(4, 6));
  s.Click(ListRow("EditSprite", 7000, 1)).Click(ListRow("EditSprite", 7001, 3));
  s.Click(RowButton(20, 50, 2)).Click(RowButton(180, 50, 1)).Click(DestroyableRow(2));
  s.Click(RowButton(20, 230, 1)).Retype(ControlCentre("EditSprite", 7012), "7").Click(ok);
  // The same set again: the dialog shows what the first one got.
  Menu(s, "s", "a").Click(CellPoint(6, 6)).Click(ok);
  // Another set starts afresh: no start action, which OK refuses.
  askSet(s, "1002");
  s.Click(CellPoint(8, 6)).Click(ok).Wait(300).Press("enter");
  s.Wait(300).Click(ListRow("EditSprite", 7000, 2)).Click(ok);
  Menu(s, "s", "a").Click(CellPoint(8, 9)).Click(ok);
  // Edit the first: only its offsets move it. Cancel an edit of the third;
  // delete the fourth.
  Menu(s, "s", "e").Click(SpritePoint(4, 6));
  s.Retype(ControlCentre("EditSprite", 7010), "20").Click(ok);
  Menu(s, "s", "e").Click(SpritePoint(8, 6));
  s.Click(RowButton(20, 50, 5)).Click(ControlCentre("EditSprite", 203));
  Menu(s, "s", "d").Click(SpritePoint(8, 9));
  SaveAs(s, "sprites");
  Run(s);
  // Four placements, one edit, one removal; the cancelled edit is none.
  EXPECT_EQ(UndoStepCount(), 6u);

  SavedMap map = Read("sprites");
  ASSERT_TRUE(map.read);
  ASSERT_EQ(map.sprites.size(), 3u);
  auto at = [&map](int x, int y) {
    for (const SavedSprite& m : map.sprites)
      if (m.x == x && m.y == y) return m;
    ADD_FAILURE() << "no sprite at " << x << ", " << y;
    return SavedSprite{};
  };
  SavedSprite first = at(4, 6), second = at(6, 6), third = at(8, 6);
  EXPECT_EQ(first.set, static_cast<uint32_t>(kFlagSet));
  EXPECT_EQ(first.start, 0);
  EXPECT_EQ(first.play, 2);
  EXPECT_EQ(first.then, -1);
  EXPECT_EQ(first.cellClass, 2);
  EXPECT_EQ(first.value1, 1);
  EXPECT_EQ(first.value2, 2);
  EXPECT_EQ(first.byte1, 2);
  EXPECT_EQ(first.byte2, 7);
  EXPECT_EQ(first.offX, 20);
  EXPECT_EQ(first.offY, 16);  // the click, half a cell down its box
  // The second has the first's values as they were confirmed, and the
  // offsets of its own click.
  EXPECT_EQ(second.set, first.set);
  EXPECT_EQ(second.start, first.start);
  EXPECT_EQ(second.play, first.play);
  EXPECT_EQ(second.cellClass, first.cellClass);
  EXPECT_EQ(second.value1, first.value1);
  EXPECT_EQ(second.byte2, first.byte2);
  EXPECT_EQ(second.offX, 32);
  // The third: another set, fresh values; the cancelled edit left them.
  EXPECT_EQ(third.set, static_cast<uint32_t>(kBannerSet));
  EXPECT_EQ(third.start, 5);
  EXPECT_EQ(third.play, -1);
  EXPECT_EQ(third.cellClass, -1);
  EXPECT_EQ(third.value1, -1);
  EXPECT_EQ(third.value2, 0);
  EXPECT_EQ(third.byte2, 0);
}

}  // namespace

namespace {

// An animation on the map that no map sprite owns (an explosion's) is left
// alone by the sprite tools; one that claims a map sprite the map does not
// hold stops the editor with the assertion that names it.
TEST_F(ToolsMainTest, SpriteToolsOnAnimationsOfNoMapSprite) {
  ASSERT_GT(CreateMapGrid(70, 70), 0u);
  MapSprite stray;  // never linked into the map's list
  auto animationAt = [](int x, int y, void* owner) {
    int px = 0, py = 0;
    CellToMapPixel(x, y, &px, &py);
    SPRITE* s = new SPRITE(kFlagSet);
    s->userData = owner;
    SetAction(s, 0, 1, px, py, 0, SPR_PLAY_FOREVER);
    for (int i = 0; i < s->_partCount; ++i) s->_parts[i].flags |= PART_PICKABLE;
    return s;
  };
  animationAt(4, 6, nullptr);
  animationAt(8, 6, &stray);
  Script s;
  Menu(s, "s", "e").Click(SpritePoint(4, 6));
  Menu(s, "s", "d").Click(SpritePoint(4, 6));
  Menu(s, "s", "e").Click(SpritePoint(8, 6));
  try {
    Run(s);
    ADD_FAILURE() << "the broken owner went unnoticed";
  } catch (const FatalThrown& end) {
    EXPECT_STREQ(end.what(), "Assert failure from expression tempMapSpr in gridsmith on line 962.");
    // The program would end here; the test takes down what the main
    // screen left.
    for (MapView* view : {gGridsmith.mainView, gGridsmith.overview})
      if (view) view->Destroy(2);
    if (gGridsmith.dialog) gGridsmith.dialog->Destroy(2);
    gGridsmith.mainView = gGridsmith.overview = nullptr;
    gGridsmith.dialog = nullptr;
  }
  EXPECT_EQ(FullScreenDialogs(), 1);  // "Main" only: no sprite dialog opened
  int animations = 0;
  for (SPRITE* p = SPRITE::GetFirstSprite(); p; p = p->GetNext()) ++animations;
  EXPECT_EQ(animations, 2);
}

}  // namespace

namespace {

// On the demo data: a house placed, marked as burning and destroyable, and
// destroyed; a flag placed beside it; the map saved.
class DemoToolsTest : public ToolsMainTest {
 protected:
  void MakeTree(const ScratchDir& tree) override { CopyDemoTree(tree); }
};

TEST_F(DemoToolsTest, HouseDestroyedAndAFlagPlaced) {
  const Point ok = ControlCentre("MarkBuild", 1005);
  Script s;
  ChooseFile(Menu(s, "b", "p"), "house__0");
  s.Click(CellPoint(4, 5)).Click(ClassRow(6)).Click(DestroyableRow(3)).Click(ok);
  Menu(s, "b", "d").Click(CellPoint(4, 5)).Wait(400);
  Menu(s, "s", "p").Retype(ControlCentre("GetPageNo", 200), "1001").Press("enter");
  s.Click(CellPoint(9, 8))
      .Click(ListRow("EditSprite", 7000, 1))
      .Click(ControlCentre("EditSprite", 1005));
  if (std::getenv("TOOLS_SHOTS")) s.Wait(500).Line("screenshot /tmp/tools_demo.png");
  SaveAs(s, "demo");
  Run(s);

  EXPECT_EQ(BoomCount(), 1);
  EXPECT_TRUE(Notices().empty());
  SavedMap map = Read("demo");
  ASSERT_TRUE(map.read);
  ASSERT_EQ(map.buildings.size(), 1u);
  EXPECT_EQ(map.buildings[0].name, "HOUSE__1");
  EXPECT_EQ(map.buildings[0].cellClass, 0u);  // the class when destroyed
  ASSERT_EQ(map.sprites.size(), 1u);
  EXPECT_EQ(map.sprites[0].set, 1001u);
  EXPECT_EQ(map.sprites[0].start, 0);
  EXPECT_EQ(map.sprites[0].x, 9);
}

}  // namespace
