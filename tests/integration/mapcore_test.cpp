// The map core as the editor drives it: a 71 x 70 map on a height tileset
// read from the data tree, height edits that spread and are reported to an
// open view, map sprites from the tree's action set animated on the virtual
// clock, a region copied and shaded; the grid words after the whole sequence
// are pinned by a digest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "graphics/celwrite.h"
#include "graphics/sprite.h"
#include "integration_support.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34int.h"
#include "map/map34til.h"
#include "map/tilwrite.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "system/display.h"

namespace {

// A view that only notes which cells the map core asked it to redraw.
std::set<std::pair<int, int>> g_redrawn;
int g_dirtyFlushes = 0;
const MapViewOps kRecordingView = {
    nullptr,
    [](MapView*, int x, int y, int) {
      g_redrawn.insert({x, y});
    },
    [](MapView*) { ++g_dirtyFlushes; },
};

std::vector<uint32_t> GridWords() {
  std::vector<uint32_t> words;
  for (int x = 0; x < MapColumns(); ++x)
    for (int y = -4; y <= MapRows() + 3; ++y) {
      words.push_back(GetCell(x, y));
      words.push_back(GetCellAttrib(x, y));
    }
  return words;
}

class MapCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEveryLayer();
    g_redrawn.clear();
    g_dirtyFlushes = 0;
  }
  void TearDown() override {
    RemoveMapViewEntry(reinterpret_cast<MapView*>(&viewToken));
    ClearMapSprites();
    TearDownEditor();
  }
  // Advances the virtual clock in 10 ms steps, animating as the editor's
  // tick does with the time that really passed.
  void Run(uint32_t ms) {
    for (uint32_t done = 0; done < ms; done += 10) {
      uint32_t before = PlatTicks();
      HeadlessAdvanceClock(10);
      AnimateSprites(static_cast<int>(PlatTicks() - before));
    }
  }
  ScratchDir tree;
  int viewToken = 0;
};

TEST_F(MapCoreTest, EditsSpritesAndRegionsGiveTheExpectedGrid) {
  CopyBuiltData(tree);
  TilesetImage hills = MakeTilesetImage(TILESET_HEIGHT, 45);
  for (int t = 0; t < 45; ++t) hills.attributes[t] = static_cast<uint8_t>(t & 0xF0);
  hills.attributes[29] = 0x40;  // the flat top
  tree.dir("til");
  ASSERT_TRUE(WriteTilesetFile(tree.path("til/HILLS.TIL"), hills));

  // Set 3: a two-frame idle loop, a three-frame "play" and a "then" action.
  std::vector<CelDesc> cels;
  for (int i = 0; i < 3; ++i) {
    std::vector<uint16_t> px(12, static_cast<uint16_t>(0x1000 + i));
    cels.push_back(CelFromPicture(px.data(), 4, 3, 2, 2, 0, 0xFFFF));
  }
  tree.dir("CEL");
  ASSERT_TRUE(WriteBytesToFile(tree.path("CEL/PAGE0003.CEL"), WriteCelPage(cels)));
  ActionSetDesc set;
  set.actions = {{0, {MakeFrame(0, 0, 30), MakeFrame(0, 1, 30)}},
                 {1, {MakeFrame(0, 2, 20, 1, 0), MakeFrame(0, 1, 20, 1, 0), MakeFrame(0, 2, 20)}},
                 {2, {MakeFrame(0, 0, 50)}}};
  tree.dir("SET");
  ASSERT_TRUE(WriteBytesToFile(tree.path("SET/SET0003.BIN"), WriteActionSet(set)));

  BringUpEditor(tree);
  ClearSlotNames();
  ASSERT_EQ(LoadTileset(GetTilesetSlot(0), "hills.til", 0), 1);
  ASSERT_EQ(TilesetKind(GetTilesetSlot(0)), TILESET_HEIGHT);
  ASSERT_GT(CreateMapGrid(MAP34_NEW_WIDTH, MAP34_NEW_HEIGHT), 0u);
  ASSERT_EQ(MapColumns(), 71);
  ASSERT_EQ(MapRows(), 70);
  AddMapViewEntry(reinterpret_cast<MapView*>(&viewToken), &kRecordingView);
  const int pointerLevel = gCursor.showLevel;

  // Height edits, each reported cell by cell to the open view.
  struct Edit {
    int x, y, level;
  } edits[] = {{10, 10, 3}, {12, 11, 4}, {30, 40, 2}, {50, 20, 5}, {50, 20, 1}, {0, 0, 2}};
  for (const Edit& e : edits) {
    SCOPED_TRACE(testing::Message() << "edit " << e.x << "," << e.y << " to " << e.level);
    std::vector<uint32_t> before = GridWords();
    g_redrawn.clear();
    SetCell(e.x, e.y, MakeTerrain(0, e.level, 0), 1, 1);
    EXPECT_EQ(CellHeightLevel(GetCell(e.x, e.y)), e.level);
    std::vector<uint32_t> after = GridWords();
    int unreported = 0;
    for (size_t i = 0; i < after.size(); i += 2) {
      int x = static_cast<int>(i / 2) / (MapRows() + 8),
          y = static_cast<int>(i / 2) % (MapRows() + 8) - 4;
      if (before[i] != after[i] && !g_redrawn.count({x, y})) ++unreported;
    }
    EXPECT_EQ(unreported, 0) << "cells changed without a redraw";
    EXPECT_EQ(gCursor.showLevel, pointerLevel);  // hidden and shown again
  }
  // The spreading left no two neighbours more than a level apart.
  int steep = 0;
  for (int x = 0; x < MapColumns(); ++x)
    for (int y = -4; y <= MapRows() + 3; ++y)
      for (int d = 0; d < 8; ++d) {
        int nx, ny;
        NeighbourOf(x, y, d, &nx, &ny);
        if (CellSlot(GetCell(x, y)) != 15 && CellSlot(GetCell(nx, ny)) != 15 &&
            std::abs(CellHeightLevel(GetCell(x, y)) - CellHeightLevel(GetCell(nx, ny))) > 1)
          ++steep;
      }
  EXPECT_EQ(steep, 0);
  // The hill's top is the flat tile and lends its attribute byte.
  EXPECT_EQ(GetCellAttrib(12, 11) & 0x40, 0x40u);

  // Map sprites at two cells; the first one's cell takes its class.
  MapSprite* a = CreateMapSprite(nullptr, 3, 0, 1, 2, 10, 10, 8, 4, 3, 0, 0, 0, 0, 0);
  MapSprite* b = CreateMapSprite(nullptr, 3, 0, 1, -1, 33, 44, 0, 0, -1, 0, 0, 0, 0, 0);
  ASSERT_NE(a->instance, nullptr);
  EXPECT_EQ(GetCellAttrib(10, 10) & 7, 3u);
  Run(70);  // the idle loop: 30 + 30 + 10 ms
  EXPECT_EQ(a->instance->_action, 0);
  EXPECT_EQ(a->instance->_parts[0].celNumber, 0);
  TriggerAllMapSprites();
  Run(40);
  ASSERT_NE(a->instance, nullptr);
  EXPECT_EQ(a->instance->_action, 1);
  EXPECT_EQ(a->instance->_parts[0].celNumber, 1);
  Run(100);
  // a went on to its "then" action for ever; b had none and is gone.
  ASSERT_NE(a->instance, nullptr);
  EXPECT_EQ(a->instance->_action, 2);
  EXPECT_EQ(a->instance->_parts[0].celNumber, 0);
  EXPECT_EQ(b->instance, nullptr);
  // Each play frame moved it a pixel; the then action starts where it stood.
  EXPECT_EQ(a->instance->X(), a->screenX + 2);

  // A region of the hill copied into flat ground, and a shaded band.
  MapRegionCopy copy = {8, 9, 14, 12, 40, 50, 32, 41};
  CopyMapRegion(&copy);
  int tx = 0, ty = 0;
  RegionCopyTarget(&copy, 12, 11, &tx, &ty);
  EXPECT_EQ(GetCell(tx, ty), GetCell(12, 11));
  MapRegion band = {20, 30, 26, 28};
  SetRegionMark(nullptr, &band, MAP34_DARKEN);
  EXPECT_EQ(GetCell(20, 30) & MAP34_MARK_MASK, MAP34_DARKEN);

  std::vector<uint32_t> words = GridWords();
  for (MapSprite* m = FirstMapSprite(); m; m = m->next) {
    words.push_back(static_cast<uint32_t>(m->screenX));
    words.push_back(static_cast<uint32_t>(m->screenY));
    words.push_back(m->instance ? static_cast<uint32_t>(m->instance->_action) : 0xFFFFFFFFu);
  }
  EXPECT_EQ(DigestWords(words), "3e77ff04d24cd430");
}

}  // namespace
