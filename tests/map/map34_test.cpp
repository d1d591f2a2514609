// The map model: grid geometry and guards, neighbours, pixel positions,
// cell attribute operations, off-map marking, the view table, the map
// sprites with their trigger and restart logic, and the Map value.
#include "map/map34.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/bytes.h"
#include "graphics/sprite.h"
#include "map/mapstate.h"
#include "map34_fixture.h"
#include "resfiles/resfiles.h"

namespace {

using Grid = MapTest;

TEST_F(Grid, StandardSizeHasGuardsAroundThePlayingArea) {
  for (int width : {70, 71}) {
    SCOPED_TRACE(width);
    ASSERT_EQ(CreateMapGrid(width, 70), 72u * 80u);
    EXPECT_EQ(MapColumns(), 71);
    EXPECT_EQ(MapRows(), 70);
    EXPECT_EQ(CurrentMap().storedRows, 78);
  }
  // The guard column and the guard cell at each end of every column.
  for (int y = -5; y <= 74; ++y) EXPECT_EQ(GetCell(-1, y), 15u) << y;
  for (int x = 0; x < 71; ++x) {
    EXPECT_EQ(GetCell(x, -5), 15u) << x;
    EXPECT_EQ(GetCell(x, 74), 15u) << x;
    EXPECT_EQ(GetCell(x, -4), 0u) << x;
    EXPECT_EQ(GetCell(x, 73), 0u) << x;
  }
  // Reads beyond the block see border cells too.
  for (auto [x, y] : {std::pair{-3, 0}, {-2, 0}, {71, 0}, {72, 10}, {5, -6}, {5, 75}})
    EXPECT_EQ(GetCell(x, y), 15u) << x << "," << y;
  // Writes never reach the guards.
  StoreCellTerrain(-1, 0, 0x123);
  StoreCellTerrain(3, -5, 0x123);
  SetCellOffMap(3, 74);
  SetCellClass(-1, 3, 5);
  EXPECT_EQ(GetCell(-1, 0), 15u);
  EXPECT_EQ(GetCell(3, -5), 15u);
  EXPECT_EQ(GetCell(3, 74), 15u);
  EXPECT_EQ(GetCellAttrib(-1, 3), 0u);
}

TEST_F(Grid, RecreatingStartsFromZeroAndImpossibleSizesLeaveNoGrid) {
  ASSERT_GT(CreateMapGrid(10, 10), 0u);
  StoreCellTerrain(3, 3, 0x55);
  ASSERT_EQ(CreateMapGrid(12, 11), 14u * 21u);
  EXPECT_EQ(MapColumns(), 13);
  EXPECT_EQ(GetCell(3, 3), 0u);
  // Rows - 8 of a header with eight rows: only the edge rows.
  ASSERT_EQ(CreateMapGrid(4, 0), 6u * 10u);
  EXPECT_EQ(MapRows(), 0);
  EXPECT_EQ(GetCell(2, 3), 0u);
  EXPECT_EQ(GetCell(2, 4), 15u);
  for (auto [w, h] : {std::pair{-1, 10}, {10, -1}, {10, -8}, {0x10000, 10}, {10, 0x10000}}) {
    EXPECT_EQ(CreateMapGrid(w, h), 0u) << w << "x" << h;
    EXPECT_FALSE(HaveMapGrid());
    EXPECT_EQ(MapColumns(), 0);
    EXPECT_EQ(GetCell(0, 0), 15u);
  }
}

TEST_F(Grid, NeighboursLieWhereTheirDiamondsTouch) {
  ASSERT_GT(CreateMapGrid(70, 70), 0u);
  // Screen offset of each neighbour's box from the cell's, at full size.
  const int dpx[8] = {-32, 32, 32, -32, -64, 0, 64, 0};
  const int dpy[8] = {-16, -16, 16, 16, 0, -32, 0, 32};
  const int opposite[8] = {2, 3, 0, 1, 6, 7, 4, 5};
  for (int x : {10, 11}) {
    for (int d = 0; d < 8; ++d) {
      SCOPED_TRACE(testing::Message() << "x " << x << " direction " << d);
      int nx, ny, bx, by, px, py, qx, qy;
      NeighbourOf(x, 20, d, &nx, &ny);
      CellToMapPixel(x, 20, &px, &py);
      CellToMapPixel(nx, ny, &qx, &qy);
      EXPECT_EQ(qx - px, dpx[d]);
      EXPECT_EQ(qy - py, dpy[d]);
      NeighbourOf(nx, ny, opposite[d], &bx, &by);
      EXPECT_EQ(bx, x);
      EXPECT_EQ(by, 20);
      // A corner neighbour touches one corner, an edge neighbour two.
      EXPECT_EQ(__builtin_popcount(kCornerMask[d]), d < 4 ? 2 : 1);
      EXPECT_EQ(kEdgeMask[d], d < 4 ? 1 << d : 0);
    }
  }
  int nx, ny;
  NeighbourOf(4, 10, 2, &nx, &ny);
  EXPECT_EQ(nx, 5);
  EXPECT_EQ(ny, 11);
  NeighbourOf(5, 10, 2, &nx, &ny);
  EXPECT_EQ(nx, 6);
  EXPECT_EQ(ny, 10);
}

TEST_F(Grid, PixelPositionFollowsStaggerHeightAndSlopeLift) {
  ASSERT_GT(CreateMapGrid(70, 70), 0u);
  int px, py;
  CellToMapPixel(0, 0, &px, &py);
  EXPECT_EQ(px, 0);
  EXPECT_EQ(py, 16);
  CellToMapPixel(1, 0, &px, &py);
  EXPECT_EQ(px, 32);
  EXPECT_EQ(py, 0);
  StoreCellTerrain(4, 3, MakeTerrain(0, 2, 20));
  CellToMapPixel(4, 3, &px, &py);
  EXPECT_EQ(py, 32 * 3 + 16 - 32);
  StoreCellTerrain(4, 3, MakeTerrain(0, 1, 7));
  CellToMapPixel(4, 3, &px, &py);
  EXPECT_EQ(py, 32 * 3 + 16 - 16 - 8);
  // Tiles 0 and 15 are not lifted.
  for (int tile : {0, 15}) {
    StoreCellTerrain(4, 3, MakeTerrain(0, 0, tile));
    CellToMapPixel(4, 3, &px, &py);
    EXPECT_EQ(py, 32 * 3 + 16) << tile;
  }
  EXPECT_EQ(GetCellHeight(4, 3), 0);
  StoreCellTerrain(4, 3, MakeTerrain(0, 5, 0));
  EXPECT_EQ(GetCellHeight(4, 3), 80);
}

TEST_F(Grid, AttributeAndOffMapOperationsTouchOnlyTheirBits) {
  ASSERT_GT(CreateMapGrid(70, 70), 0u);
  StoreCellAttrib(2, 2, 0xFFFFFFFF);
  SetCellClass(2, 2, 3);
  EXPECT_EQ(GetCellAttrib(2, 2), 0xFFFFFFFBu);
  StoreCellAttrib(2, 2, 0xFFF0000F);
  SetCellPart(2, 2, 0x1234);
  EXPECT_EQ(GetCellAttrib(2, 2), 0xFFF0000Fu | (0x1234u << 4) | 0x80000u);
  SetCellPart(2, 2, 0);  // still "a part stands here"
  EXPECT_EQ(GetCellAttrib(2, 2), 0xFFF0000Fu | 0x80000u);
  StoreCellTerrain(2, 2, 0xFF3FFFFF);
  SetCellOffMap(2, 2);
  EXPECT_EQ(GetCell(2, 2), 0xFFFFFFFFu);
  StoreCellTerrain(2, 2, 0x00500123);
  SetCellOffMap(2, 2);
  EXPECT_EQ(GetCell(2, 2), 0x00F00123u);
}

bool Blocked(int x, int y) {
  return (GetCellAttrib(x, y) & 7) == 5 && ((GetCell(x, y) >> 20) & 15) == 15;
}

TEST_F(Grid, OffMapMarkingBlocksEdgesAndRowsThatCannotShow) {
  ASSERT_GT(CreateMapGrid(70, 70), 0u);
  StoreCellTerrain(10, 0, MakeTerrain(0, 1, 0));   // lifted into the top edge
  StoreCellTerrain(12, 1, MakeTerrain(0, 3, 0));   // off screen, but row 0 ends the walk
  StoreCellTerrain(14, 71, MakeTerrain(0, 7, 0));  // raised above the bottom edge
  MarkOffMapCells();
  for (int y = -4; y <= 73; ++y) {
    EXPECT_TRUE(Blocked(0, y)) << y;
    EXPECT_TRUE(Blocked(70, y)) << y;
  }
  // Column by column: the rows blocked at the top and at the bottom.
  struct Case {
    int x, lastTop, firstBottom;
  } cases[] = {
      {2, -1, 70},   // flat even column
      {3, 0, 70},    // flat odd column, lifted half a row
      {10, 0, 70},   // row 0 raised one level
      {12, -1, 70},  // row 1 stays: the walk stopped at row 0
      {14, -1, 72},  // row 71 at level 7 shows, so only 72 and 73 are blocked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    for (int y = -4; y <= 73; ++y) {
      bool expected = y <= c.lastTop || y >= c.firstBottom;
      EXPECT_EQ(Blocked(c.x, y), expected) << y;
    }
  }
  EXPECT_EQ(GetCell(5, -5), 15u);
  EXPECT_EQ(GetCell(5, 74), 15u);
}

TEST_F(Grid, NamesAndCommentStartEmptyAndAreCut) {
  for (int i = 0; i < MAX_TILESETS; ++i) EXPECT_STREQ(GetSlotName(i), "!empty!");
  EXPECT_STREQ(GetSlotName(14), "");
  EXPECT_STREQ(GetSlotName(-1), "");
  SetMapComment("abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_STREQ(GetMapComment(), "abcdefghijklmnopqrstuvwxy");
  SetMapComment(nullptr);
  EXPECT_STREQ(GetMapComment(), "");
}

// ---- view table ----------------------------------------------------------------

struct Calls {
  std::vector<std::string> log;
} gCalls;

void LogDraw(MapView* v, int present) {
  gCalls.log.push_back("draw " + std::to_string(reinterpret_cast<intptr_t>(v)) + " " +
                       std::to_string(present));
}
void LogCell(MapView* v, int x, int y, int now) {
  gCalls.log.push_back("cell " + std::to_string(reinterpret_cast<intptr_t>(v)) + " " +
                       std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(now));
}
void LogDirty(MapView* v) {
  gCalls.log.push_back("dirty " + std::to_string(reinterpret_cast<intptr_t>(v)));
}
const MapViewOps kLogOps = {LogDraw, LogCell, LogDirty};

MapView* FakeView(intptr_t n) { return reinterpret_cast<MapView*>(n); }

TEST_F(Grid, ViewTableReachesEveryViewAndRefusesAnEleventh) {
  gCalls.log.clear();
  for (int i = 1; i <= 3; ++i) AddMapViewEntry(FakeView(i), &kLogOps);
  RedrawCellInViews(4, 5, 1);
  EXPECT_EQ(gCalls.log, (std::vector<std::string>{"cell 1 4,5 1", "cell 2 4,5 1", "cell 3 4,5 1"}));
  RemoveMapViewEntry(FakeView(1));  // the last one takes its place
  EXPECT_EQ(MapViewCount(), 2);
  EXPECT_EQ(MapViewAt(0), FakeView(3));
  EXPECT_EQ(MapViewAt(1), FakeView(2));
  gCalls.log.clear();
  DrawAllMapViews(0);
  RedrawDirtyInViews();
  EXPECT_EQ(gCalls.log, (std::vector<std::string>{"draw 3 0", "draw 2 0", "dirty 3", "dirty 2"}));

  for (int i = 10; i < 18; ++i) AddMapViewEntry(FakeView(i), nullptr);
  EXPECT_EQ(MapViewCount(), 10);
  EXPECT_THROW(AddMapViewEntry(FakeView(99), &kLogOps), FatalThrown);
  RedrawCellInViews(0, 0, 0);  // entries without operations are passed over
}

// ---- map sprites -----------------------------------------------------------------

// An action set file: actions 0, 3 and 5 of one frame each (20 ms, two
// layers, no pictures) and action 7 of two frames.
std::vector<uint8_t> SpriteSetFile() {
  struct Action {
    int id, frames;
  } actions[] = {{0, 1}, {3, 1}, {5, 1}, {7, 2}};
  ByteWriter w;
  w.bytes(ACTION_SET_SIGNATURE, ACTION_SET_SIGNATURE_SIZE);
  int records = 0;
  for (const Action& a : actions) records += 2 * a.frames;
  w.u16(static_cast<uint16_t>(records));
  w.u16(4);
  w.u16(2);
  for (const Action& a : actions) {
    w.u32(0);
    w.u32(static_cast<uint32_t>(a.id));
  }
  for (const Action& a : actions) {
    w.u16(static_cast<uint16_t>(2 * a.frames));
    w.u16(0);
    for (int f = 0; f < a.frames; ++f) {
      for (int layer = 0; layer < 2; ++layer) {
        w.s16(0);                    // page: the set's own
        w.s16(-1);                   // no picture
        w.s16(layer == 0 ? 20 : 0);  // duration
        w.s16(1);                    // facing
        w.s16(0);
        w.s16(0);
        w.u8(static_cast<uint8_t>(layer));
        w.u8(0);
        w.s16(0);
      }
    }
  }
  return w.buffer();
}

class MapSprites : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    std::filesystem::create_directories(dir_.path() + "/SET");
    std::vector<uint8_t> set = SpriteSetFile();
    FILE* f = std::fopen((dir_.path() + "/SET/SET0001.BIN").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(set.data(), 1, set.size(), f);
    std::fclose(f);
    SetDataDirectoriesFor((dir_.path() + "/gridsmith").c_str(), "");
    ASSERT_GT(CreateMapGrid(70, 70), 0u);
  }
  static MapSprite* Make(int x, int y, int play, int then, int cellClass = -1) {
    return CreateMapSprite(nullptr, 1, 0, play, then, x, y, 10, 20, cellClass, 11, 12, 1, 2, 3);
  }
  static int SpriteCount() {
    int n = 0;
    for (SPRITE* s = SPRITE::GetFirstSprite(); s; s = s->GetNext()) ++n;
    return n;
  }
  TempDir dir_;
};

TEST_F(MapSprites, CreationPlacesLinksAndStartsTheSprite) {
  StoreCellTerrain(6, 8, MakeTerrain(0, 2, 0));
  StoreCellAttrib(6, 8, 0xF0);
  MapSprite* a = Make(6, 8, -1, -1, 3);
  MapSprite* b = Make(7, 8, -1, -1);
  EXPECT_EQ(FirstMapSprite(), b);
  EXPECT_EQ(b->next, a);
  // px 192, py 32 * 8 + 16 - 32 = 240.
  EXPECT_EQ(a->screenX, 192 + 10 - 32);
  EXPECT_EQ(a->screenY, 240 + 20 - 16);
  EXPECT_EQ(GetCellAttrib(6, 8), 0xF3u);
  EXPECT_EQ(GetCellAttrib(7, 8) & 7, 0u);
  EXPECT_EQ(a->gameValue1, 11);
  EXPECT_EQ(a->gameByte3, 3);
  ASSERT_NE(a->instance, nullptr);
  EXPECT_EQ(a->instance->_action, 0);
  EXPECT_EQ(a->instance->_repeat, 1);
  EXPECT_EQ(a->instance->Mode() & SPR_PLAY_MASK, SPR_PLAY_FOREVER);
  EXPECT_EQ(a->instance->X(), a->screenX);
  EXPECT_EQ(a->instance->Y(), a->screenY);
  ASSERT_EQ(a->instance->_partCount, 2);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(a->instance->_parts[i].flags & PART_PICKABLE) << i;
  EXPECT_EQ(SpriteCount(), 2);

  for (auto [x, y, ox, oy] :
       {std::array{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 127, 0}, {0, 0, 0, 127}}) {
    EXPECT_THROW(CreateMapSprite(nullptr, 1, 0, -1, -1, x, y, ox, oy, -1, 0, 0, 0, 0, 0),
                 FatalThrown);
  }
}

TEST_F(MapSprites, NegativeActionsAreNeverStarted) {
  // A fresh template of the placing tool carries -1 for every action, and
  // map files can hold anything: the sprite module would stop the program.
  MapSprite* m = CreateMapSprite(nullptr, 1, -1, -7, 3, 4, 4, 0, 0, -1, -1, 0, 0, 0, 0);
  ASSERT_NE(m->instance, nullptr);
  EXPECT_TRUE(m->instance->Stopped());
  TriggerMapSprite(m);
  EXPECT_TRUE(m->instance->Stopped());
  RestartMapSprites();
  EXPECT_TRUE(m->instance->Stopped());
}

TEST_F(MapSprites, FindRemoveAndClear) {
  MapSprite* a = Make(3, 4, -1, -1);
  MapSprite* b = Make(3, 4, -1, -1);
  Make(5, 4, -1, -1);
  EXPECT_EQ(FindMapSprite(3, 4), b);  // the newest
  EXPECT_EQ(FindMapSprite(4, 4), nullptr);
  RemoveMapSprite(b);
  EXPECT_EQ(FindMapSprite(3, 4), a);
  EXPECT_EQ(SpriteCount(), 2);
  ClearMapSprites();
  EXPECT_EQ(FirstMapSprite(), nullptr);
  EXPECT_EQ(SpriteCount(), 0);
}

TEST_F(MapSprites, TriggerStartsPlayThenOrNothing) {
  MapSprite* none = Make(1, 1, -1, -1);
  MapSprite* thenOnly = Make(2, 1, -1, 5);
  MapSprite* both = Make(3, 1, 3, 5);
  TriggerAllMapSprites();

  EXPECT_EQ(none->instance, nullptr);
  EXPECT_EQ(SpriteCount(), 2);
  TriggerMapSprite(none);  // nothing left to trigger

  SPRITE* s = thenOnly->instance;
  EXPECT_EQ(s->_action, 5);
  EXPECT_EQ(s->_repeat, 128);
  EXPECT_EQ(s->Mode() & SPR_PLAY_MASK, SPR_PLAY_FOREVER);
  EXPECT_EQ(s->_callback, nullptr);

  s = both->instance;
  EXPECT_EQ(s->_action, 3);
  EXPECT_EQ(s->_repeat, 1);
  EXPECT_EQ(s->Mode() & SPR_PLAY_MASK, 0u);
  EXPECT_EQ(s->_callback, &MapSpriteEndHandler);
  EXPECT_EQ(s->userData, both);
  EXPECT_EQ(s->X(), both->screenX);
}

TEST_F(MapSprites, EndHandlerMovesOnToThenActionOrLetsTheSpriteGo) {
  MapSprite* both = Make(3, 1, 3, 5);
  MapSprite* playOnly = Make(4, 1, 3, -1);
  TriggerAllMapSprites();
  EXPECT_EQ(MapSpriteEndHandler(both->instance, SPR_CB_EVENT, 1), 0);
  EXPECT_EQ(MapSpriteEndHandler(both->instance, SPR_CB_AFTER, 1), 0);

  // The whole way through the animation: the first tick shows the one
  // 20 ms frame of play action 3, the next one ends it.
  AnimateSprites(10);
  ASSERT_EQ(both->instance->_action, 3);
  AnimateSprites(25);
  ASSERT_NE(both->instance, nullptr);
  EXPECT_EQ(both->instance->_action, 5);
  EXPECT_EQ(both->instance->_repeat, 128);
  EXPECT_EQ(both->instance->Mode() & SPR_PLAY_MASK, SPR_PLAY_FOREVER);
  EXPECT_FALSE(both->instance->Stopped());
  EXPECT_EQ(both->instance->X(), both->screenX);
  EXPECT_EQ(playOnly->instance, nullptr);
  EXPECT_EQ(SpriteCount(), 1);
}

TEST_F(MapSprites, RestartGivesEveryRecordItsStartActionAgain) {
  MapSprite* none = Make(1, 1, -1, -1);
  MapSprite* thenOnly = Make(2, 1, -1, 7);
  TriggerAllMapSprites();
  ASSERT_EQ(none->instance, nullptr);
  SPRITE* kept = thenOnly->instance;
  RestartMapSprites();
  ASSERT_NE(none->instance, nullptr);
  EXPECT_EQ(thenOnly->instance, kept);
  for (MapSprite* m : {none, thenOnly}) {
    EXPECT_EQ(m->instance->_action, 0);
    EXPECT_EQ(m->instance->_repeat, 1);
    EXPECT_EQ(m->instance->Mode() & SPR_PLAY_MASK, SPR_PLAY_FOREVER);
    EXPECT_EQ(m->instance->_callback, nullptr);
  }
  // The part flags are left as they were: a new instance is not pickable.
  EXPECT_FALSE(none->instance->_parts[0].flags & PART_PICKABLE);
  EXPECT_TRUE(kept->_parts[1].flags & PART_PICKABLE);
  EXPECT_EQ(SpriteCount(), 2);
}

// ---- the map value -------------------------------------------------------------

// A copy owns everything it holds: a live copy runs sprite instances of its
// own, a held one (CaptureMap, the undo history) runs none; equality sees
// every part of the map and no instance; assigning keeps the destination's
// kind and starts or drops instances to match.
TEST_F(MapSprites, MapValuesCopyDeeplyAndCompareByContent) {
  StoreCellTerrain(4, 4, MakeTerrain(0, 2, 0));
  SetMapComment("first");
  Make(3, 3, 1, -1, 2);
  Make(5, 6, -1, -1);
  ASSERT_EQ(SpriteCount(), 2);

  Map held = CaptureMap();
  EXPECT_FALSE(held.liveSprites);
  EXPECT_TRUE(held == CurrentMap());
  EXPECT_EQ(held.sprites->instance, nullptr);
  EXPECT_EQ(SpriteCount(), 2);
  {
    Map live = CurrentMap();
    EXPECT_TRUE(live == held);
    EXPECT_EQ(SpriteCount(), 4);
    EXPECT_NE(live.sprites, CurrentMap().sprites);
    EXPECT_EQ(live.sprites->instance->userData, live.sprites);
  }
  EXPECT_EQ(SpriteCount(), 2);

  struct Change {
    const char* what;
    void (*edit)(Map& m);
  } changes[] = {
      {"a cell's attribute", [](Map& m) { m.RealCell(4, 4)->attrib ^= 8; }},
      {"a slot name", [](Map& m) { m.slotNames[3][0] = 'X'; }},
      {"the comment", [](Map& m) { m.comment[0] = 'F'; }},
      {"a sprite's field", [](Map& m) { m.sprites->next->gameByte2 ^= 1; }},
      {"a sprite less", [](Map& m) { m.sprites = m.sprites->next; }},
      {"the grid's size", [](Map& m) { m.cells.pop_back(); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    Map other = held;
    MapSprite* first = other.sprites;
    c.edit(other);
    EXPECT_FALSE(other == held);
    if (other.sprites != first) {
      first->next = nullptr;  // the one taken off the list is ours to free
      delete first;
    }
  }

  // Back into the live map: equal again, with instances started.
  ClearMapSprites();
  StoreCellTerrain(4, 4, 0);
  ASSERT_EQ(SpriteCount(), 0);
  CurrentMap() = held;
  EXPECT_TRUE(CurrentMap() == held);
  EXPECT_TRUE(CurrentMap().liveSprites);
  EXPECT_EQ(SpriteCount(), 2);
  EXPECT_NE(FirstMapSprite()->instance, nullptr);
  EXPECT_STREQ(GetMapComment(), "first");
}

}  // namespace
