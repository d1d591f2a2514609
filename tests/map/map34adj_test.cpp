// Tile adjacency: the rule of every tileset kind, SetCell's steps, and the
// spreading of heights with its pit test, window and redraw reports.
#include "map/map34adj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "map34_fixture.h"

namespace {

// Slots: 0 height, 1 height and blend, 2 blend, 3 fixed, 4 a kind the format
// does not know, 5 empty.
class Adjacency : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    InstallKind(0, TILESET_HEIGHT);
    InstallKind(1, TILESET_HEIGHT_BLEND);
    InstallKind(2, TILESET_BLEND, 16);
    InstallKind(3, TILESET_FIXED);
    InstallKind(4, 7);
    ASSERT_GT(CreateMapGrid(70, 70), 0u);
  }

  // Every cell at level 1 of slot, then the listed neighbours of (20, 20)
  // changed, then the centre's tile chosen.
  struct Neighbour {
    int direction, slot, level;
  };
  int TileAfter(int slot, std::initializer_list<Neighbour> around, int startTile = 0) {
    Fill(MakeTerrain(slot, 1, 0));
    for (const Neighbour& n : around) {
      int nx, ny;
      NeighbourOf(20, 20, n.direction, &nx, &ny);
      StoreCellTerrain(nx, ny, MakeTerrain(n.slot, n.level, 0));
    }
    StoreCellTerrain(20, 20, MakeTerrain(slot, 1, startTile));
    RecomputeTile(20, 20, 0);
    return CellTileCode(GetCell(20, 20));
  }

  // Every cell holds the tile its rule gives, and no two neighbours are more
  // than one level apart.
  static void ExpectConsistent() {
    for (int x = 0; x < MapColumns(); ++x) {
      for (int y = -4; y <= MapRows() + 3; ++y) {
        uint32_t t = GetCell(x, y);
        if (CellSlot(t) == 15) continue;  // border cells are not ground
        int rule = ChooseTile(x, y);
        if (rule >= 0) {
          ASSERT_EQ(CellTileCode(t), rule) << x << "," << y;
        }
        for (int d = 0; d < 8; ++d) {
          int nx, ny;
          NeighbourOf(x, y, d, &nx, &ny);
          uint32_t n = GetCell(nx, ny);
          if (CellSlot(n) == 15) continue;
          ASSERT_LE(std::abs(CellHeightLevel(n) - CellHeightLevel(t)), 1)
              << x << "," << y << " direction " << d;
        }
      }
    }
  }
};

TEST_F(Adjacency, EveryKindChoosesItsTile) {
  struct Case {
    const char* what;
    int slot;
    std::vector<Neighbour> around;
    int tile;
  } cases[] = {
      {"height: north corner higher", 0, {{5, 0, 2}}, 2},
      {"height: and north-west edge", 0, {{5, 0, 2}, {0, 0, 2}}, 3},
      {"height: all four corners", 0, {{4, 0, 2}, {5, 0, 2}, {6, 0, 2}, {7, 0, 2}}, 15},
      {"height: south-east edge lower", 0, {{2, 0, 0}}, 18},
      {"height: two edges lower", 0, {{0, 0, 0}, {3, 0, 0}}, 14 + 9},
      {"height: a lower corner counts for nothing", 0, {{4, 0, 0}}, 0},
      {"height: higher beats lower", 0, {{7, 0, 2}, {1, 0, 0}}, 8},
      {"height: foreign slots do not blend", 0, {{6, 3, 1}}, 0},
      {"height: border neighbours do not count", 0, {{6, 15, 0}}, 0},
      {"blend and height: foreign east corner", 1, {{6, 3, 1}}, 29 + 4},
      {"blend and height: foreign edge", 1, {{1, 3, 1}}, 29 + 6},
      {"blend and height: higher wins", 1, {{6, 3, 1}, {5, 1, 2}}, 2},
      {"blend and height: blend before lower", 1, {{6, 3, 1}, {2, 1, 0}}, 29 + 4},
      {"blend and height: lower", 1, {{2, 1, 0}}, 18},
      {"blend: surrounded by its own slot", 2, {}, 0},
      {"blend: heights do not matter", 2, {{5, 2, 3}}, 0},
      {"blend: foreign west corner and edge", 2, {{4, 0, 1}, {0, 3, 1}}, 1 | 3},
      {"blend: foreign everywhere", 2, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}}, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(MakeTerrain(c.slot, 1, 0));
    for (const Neighbour& n : c.around) {
      int nx, ny;
      NeighbourOf(20, 20, n.direction, &nx, &ny);
      StoreCellTerrain(nx, ny, MakeTerrain(n.slot, n.level, 0));
    }
    StoreCellTerrain(20, 20, MakeTerrain(c.slot, 1, 9));
    RecomputeTile(20, 20, 0);
    EXPECT_EQ(CellTileCode(GetCell(20, 20)), c.tile);
  }
  // Fixed, unknown and empty tilesets keep what the editor put there.
  for (int slot : {3, 4, 5}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(TileAfter(slot, {{5, 0, 3}, {6, 2, 1}}, 37), 37);
  }
}

TEST_F(Adjacency, RecomputeReplacesOnlyTheTileBits) {
  Fill(MakeTerrain(0, 1, 0));
  uint32_t word =
      MakeTerrain(0, 1, 0x100 | 5) | MAP34_LIGHTEN | MAP34_RAISED | (3u << 20) | 0xAB000000u;
  StoreCellTerrain(20, 20, word);
  RecomputeTile(20, 20, 0);
  EXPECT_EQ(GetCell(20, 20), (word & ~0xFF80u));
  // Border cells are never recomputed.
  StoreCellTerrain(21, 20, 15);
  RecomputeTile(21, 20, 0);
  EXPECT_EQ(GetCell(21, 20), 15u);
}

struct Log {
  std::vector<std::string> calls;
} gLog;

void LogCell(MapView*, int x, int y, int now) {
  gLog.calls.push_back("cell " + std::to_string(x) + "," + std::to_string(y) + " " +
                       std::to_string(now));
}
void LogDirty(MapView*) { gLog.calls.push_back("dirty"); }
void LogHide() { gLog.calls.push_back("hide"); }
void LogShow() { gLog.calls.push_back("show"); }
const MapViewOps kOps = {nullptr, LogCell, LogDirty};

TEST_F(Adjacency, SetCellStoresRecomputesAndReports) {
  Fill(MakeTerrain(1, 2, 0));
  AddMapViewEntry(nullptr, &kOps);
  gHooks.hideMouse = LogHide;
  gHooks.showMouse = LogShow;

  gLog.calls.clear();
  SetCell(20, 20, MakeTerrain(3, 2, 40), 1, 1);  // a foreign slot, same height
  std::vector<std::string> expected = {"hide", "cell 20,20 1"};
  for (int d = 0; d < 8; ++d) {
    int nx, ny;
    NeighbourOf(20, 20, d, &nx, &ny);
    expected.push_back("cell " + std::to_string(nx) + "," + std::to_string(ny) + " 1");
    // Each neighbour now blends toward the fixed tile in the middle.
    EXPECT_EQ(CellTileCode(GetCell(nx, ny)), 29 + kCornerMask[(d + 2) % 4 + (d < 4 ? 0 : 4)]) << d;
  }
  expected.push_back("show");
  EXPECT_EQ(gLog.calls, expected);
  EXPECT_EQ(CellTileCode(GetCell(20, 20)), 40);

  gLog.calls.clear();
  SetCell(30, 30, MakeTerrain(3, 2, 41), 0, 1);
  SetCell(31, 30, MakeTerrain(3, 2, 41), 0, 0);
  SetCell(30, 30, MakeTerrain(3, 2, 41), 1, 1);  // unchanged: nothing to report
  EXPECT_EQ(gLog.calls, (std::vector<std::string>{"cell 30,30 1"}));
  EXPECT_EQ(CellTileCode(GetCell(29, 30)), 0);  // no cascade, no blend
}

TEST_F(Adjacency, SetCellAccumulatesAttributesAndLeavesBorderCells) {
  InstallKind(3, TILESET_FIXED, 45, 0);
  Fill(MakeTerrain(3, 0, 0));
  SetCell(5, 5, MakeTerrain(3, 0, 1), 0, 0);
  SetCell(5, 5, MakeTerrain(3, 0, 2), 0, 0);
  EXPECT_EQ(GetCellAttrib(5, 5), 3u);
  StoreCellAttrib(5, 5, 0);
  SetCell(5, 5, MakeTerrain(3, 0, 2), 0, 0);  // the same word still adds its byte
  EXPECT_EQ(GetCellAttrib(5, 5), 2u);
  SetCell(5, 5, MakeTerrain(3, 0, 100), 0, 0);  // beyond the count: nothing
  SetCell(5, 5, MakeTerrain(5, 0, 4), 0, 0);    // empty slot: nothing
  EXPECT_EQ(GetCellAttrib(5, 5), 2u);

  StoreCellTerrain(6, 6, 15);
  SetCell(6, 6, MakeTerrain(3, 2, 7), 1, 1);
  EXPECT_EQ(GetCell(6, 6), 15u);
  EXPECT_EQ(GetCellAttrib(6, 6), 0u);
  // Off the grid altogether.
  SetCell(-1, 0, 0, 1, 1);
  SetCell(71, 0, 0, 1, 1);
  SetCell(0, -5, 0, 1, 1);
  EXPECT_EQ(GetCell(-1, 0), 15u);
  EXPECT_EQ(GetCell(0, -5), 15u);
}

TEST_F(Adjacency, RaisingOneCellBuildsASlopedHill) {
  Fill(MakeTerrain(0, 0, 0));
  SetCell(20, 20, MakeTerrain(0, 3, 0), 1, 0);
  std::set<std::pair<int, int>> ring1, ring2;
  for (int d = 0; d < 8; ++d) {
    int nx, ny;
    NeighbourOf(20, 20, d, &nx, &ny);
    ring1.insert({nx, ny});
  }
  for (auto [x, y] : ring1) {
    for (int d = 0; d < 8; ++d) {
      int nx, ny;
      NeighbourOf(x, y, d, &nx, &ny);
      if (!ring1.count({nx, ny}) && !(nx == 20 && ny == 20)) ring2.insert({nx, ny});
    }
  }
  for (int x = 0; x < 71; ++x) {
    for (int y = -4; y <= 73; ++y) {
      int level = CellHeightLevel(GetCell(x, y));
      int expected = (x == 20 && y == 20)  ? 3
                     : ring1.count({x, y}) ? 2
                     : ring2.count({x, y}) ? 1
                                           : 0;
      ASSERT_EQ(level, expected) << x << "," << y;
    }
  }
  // The top is flat and the foot of the hill slopes down and out.
  EXPECT_EQ(CellTileCode(GetCell(20, 20)), 14 + 15);
  int nx, ny;
  NeighbourOf(20, 20, 5, &nx, &ny);  // north corner: the top is its south corner
  EXPECT_EQ(CellTileCode(GetCell(nx, ny)), 8);
  ExpectConsistent();
}

TEST_F(Adjacency, HeightEditsLeaveEveryCellConsistent) {
  Fill(MakeTerrain(1, 0, 0));
  struct Edit {
    int x, y, level, slot;
  } edits[] = {
      {20, 20, 7, 1}, {23, 21, 7, 1}, {21, 23, 0, 1}, {30, 10, 5, 3}, {20, 20, 0, 1},
      {0, -4, 7, 1},  {70, 73, 7, 1}, {1, 35, 6, 1},  {40, 40, 7, 1}, {40, 40, 2, 1},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y << " to " << e.level);
    SetCell(e.x, e.y, MakeTerrain(e.slot, e.level, 0), 1, 0);
    EXPECT_EQ(CellHeightLevel(GetCell(e.x, e.y)), e.level);
    ExpectConsistent();
  }
}

TEST_F(Adjacency, LoweringCutsAPitIntoAPlateau) {
  Fill(MakeTerrain(0, 7, 0));
  SetCell(30, 30, MakeTerrain(0, 0, 0), 1, 0);
  // The lowered cell is a pit at once (its corners were pulled down to one
  // level above it), so its neighbours come down to its level; from there
  // the ground climbs one level per step back to the plateau.
  EXPECT_EQ(CellHeightLevel(GetCell(30, 30)), 0);
  for (int d = 0; d < 8; ++d) {
    int nx, ny;
    NeighbourOf(30, 30, d, &nx, &ny);
    EXPECT_EQ(CellHeightLevel(GetCell(nx, ny)), 0) << d;
  }
  // Columns 20 .. 40, rows 22 .. 38. The order of the passes shows in
  // the result, so keep this picture exact.
  const char* expected[] = {
      "777777777777777777777", "777777777767777777777", "777777776656677777777",
      "777777665545566777777", "777766554434455667777", "776655443323344556677",
      "665544332212233445566", "554433221101122334455", "443322110000011223344",
      "544332211000112233445", "655443322111223344556", "766554433222334455667",
      "777665544333445566777", "777776655444556677777", "777777766555667777777",
      "777777777666777777777", "777777777777777777777",
  };
  for (int y = 22; y <= 38; ++y) {
    std::string row;
    for (int x = 20; x <= 40; ++x) row += static_cast<char>('0' + CellHeightLevel(GetCell(x, y)));
    EXPECT_EQ(row, expected[y - 22]) << "row " << y;
  }
  EXPECT_EQ(CellHeightLevel(GetCell(30, 20)), 7);
  ExpectConsistent();
}

TEST_F(Adjacency, PitTestLiftsACellWhoseCornersAreAllHigher) {
  Fill(MakeTerrain(0, 3, 0));
  // A hole of level 0 whose edges step down to level 2.
  for (int d = 0; d < 4; ++d) {
    int nx, ny;
    NeighbourOf(20, 20, d, &nx, &ny);
    StoreCellTerrain(nx, ny, MakeTerrain(0, 2, 0));
  }
  StoreCellTerrain(20, 20, MakeTerrain(0, 0, 0));
  SetCell(20, 20, MakeTerrain(0, 1, 0), 1, 0);
  EXPECT_EQ(CellHeightLevel(GetCell(20, 20)), 3);
  ExpectConsistent();

  // Lowering a cell inside a ring of higher corners flattens them to it.
  Fill(MakeTerrain(0, 2, 0));
  SetCell(20, 20, MakeTerrain(0, 1, 0), 1, 0);
  for (int d = 0; d < 8; ++d) {
    int nx, ny;
    NeighbourOf(20, 20, d, &nx, &ny);
    EXPECT_EQ(CellHeightLevel(GetCell(nx, ny)), 1) << d;
  }
  EXPECT_EQ(CellHeightLevel(GetCell(20, 20)), 1);
}

TEST_F(Adjacency, ABorderCellInsideTheWindowDoesNotStopPropagationEnding) {
  Fill(MakeTerrain(0, 2, 0));
  // A hole a map file can hold: a border word, its corners all higher.
  StoreCellTerrain(20, 20, 15);
  SetCell(21, 20, MakeTerrain(0, 3, 0), 1, 0);
  EXPECT_EQ(GetCell(20, 20), 15u);
  EXPECT_EQ(CellHeightLevel(GetCell(21, 20)), 3);
  // Nothing else needs to move, so one pass finds that out; a pit test that
  // counted the hole as a change would run to the last-resort limit.
  EXPECT_EQ(gAdjacency.lastPasses, 1);

  // The same hole while a real slope spreads through it.
  Fill(MakeTerrain(0, 2, 0));
  StoreCellTerrain(20, 20, 15);
  SetCell(22, 20, MakeTerrain(0, 7, 0), 1, 0);
  EXPECT_EQ(GetCell(20, 20), 15u);
  EXPECT_LT(gAdjacency.lastPasses, 10);
  ExpectConsistent();
}

TEST_F(Adjacency, HeightChangeMarksRecomputesAndRedrawsOnce) {
  Fill(MakeTerrain(0, 0, 0));
  AddMapViewEntry(nullptr, &kOps);
  gHooks.hideMouse = LogHide;
  gHooks.showMouse = LogShow;
  gLog.calls.clear();
  SetCell(20, 20, MakeTerrain(0, 1, 0), 1, 1);
  // The cell, its 8 neighbours and their neighbours are recomputed (marked
  // dirty, not drawn), column by column, then the dirty cells are drawn.
  ASSERT_GE(gLog.calls.size(), 4u);
  EXPECT_EQ(gLog.calls.front(), "hide");
  EXPECT_EQ(gLog.calls[gLog.calls.size() - 2], "dirty");
  EXPECT_EQ(gLog.calls.back(), "show");
  std::vector<std::pair<int, int>> cells;
  for (size_t i = 1; i + 2 < gLog.calls.size(); ++i) {
    int x, y, now;
    ASSERT_EQ(std::sscanf(gLog.calls[i].c_str(), "cell %d,%d %d", &x, &y, &now), 3);
    EXPECT_EQ(now, 0);
    cells.push_back({x, y});
  }
  EXPECT_TRUE(std::is_sorted(cells.begin(), cells.end()));
  // Marked 2: the cell; marked 1: its neighbours.
  EXPECT_EQ(cells.size(), 9u);
}

}  // namespace

// ---- the rules written out once more, plainly, on a grid of their own ------

namespace {

// A second, deliberately naive reading of the rules: saved maps compare
// byte for byte, so the order of every step matters, and this model pins it.
class ReferenceMap {
 public:
  ReferenceMap(int width, int height, const int kinds[16])
      : w_(width), h_(height), cells_(static_cast<size_t>(width) * (height + 8), 0) {
    for (int i = 0; i < 16; ++i) kinds_[i] = kinds[i];
  }
  uint32_t Get(int x, int y) const {
    if (x < 0 || x >= w_ || y < -4 || y > h_ + 3) return 15;
    return cells_[static_cast<size_t>(x) * (h_ + 8) + (y + 4)];
  }
  void Put(int x, int y, uint32_t t) { cells_[static_cast<size_t>(x) * (h_ + 8) + (y + 4)] = t; }

  void Set(int x, int y, uint32_t t, bool cascade) {
    if (x < 0 || x >= w_ || y < -4 || y > h_ + 3) return;
    uint32_t old = Get(x, y);
    if (old == 15 || t == old) return;
    Put(x, y, t);
    if (!cascade) return;
    int oldH = (old >> 4) & 7, newH = (t >> 4) & 7;
    if (oldH == newH) {
      Recompute(x, y);
      for (int d = 0; d < 8; ++d) Recompute(x + kDx[d], y + Dy(x, d));
    } else {
      Propagate(x, y, newH - oldH);
    }
  }

 private:
  static constexpr int kDx[8] = {-1, 1, 1, -1, -2, 0, 2, 0};
  static constexpr int kDyEven[8] = {0, 0, 1, 1, 0, -1, 0, 1};
  static constexpr int kDyOdd[8] = {-1, -1, 0, 0, 0, -1, 0, 1};
  static constexpr int kCorner[8] = {3, 6, 12, 9, 1, 2, 4, 8};
  static constexpr int kEdge[8] = {1, 2, 4, 8, 0, 0, 0, 0};
  static int Dy(int x, int d) { return (x % 2 == 0) ? kDyEven[d] : kDyOdd[d]; }
  static int Height(uint32_t t) { return (t >> 4) & 7; }
  static bool Valid(uint32_t t) { return (t & 15) != 15; }

  void Recompute(int x, int y) {
    uint32_t t = Get(x, y);
    if (!Valid(t)) return;
    int kind = kinds_[t & 15];
    int up = 0, down = 0, foreign = 0;
    for (int d = 0; d < 8; ++d) {
      uint32_t n = Get(x + kDx[d], y + Dy(x, d));
      if (!Valid(n)) continue;
      if (Height(n) > Height(t)) up |= kCorner[d];
      if (Height(n) < Height(t)) down |= kEdge[d];
      if ((n & 15) != (t & 15)) foreign |= kCorner[d];
    }
    int tile;
    if (kind == 0) {
      tile = foreign;
    } else if (kind == 2) {
      tile = up ? up : down ? 14 + down : 0;
    } else if (kind == 3) {
      tile = up;
      if (tile == 0 && foreign) tile = 29 + foreign;
      if (tile == 0 && down) tile = 14 + down;
    } else {
      return;
    }
    uint32_t next = (t & ~0xFF80u) | (static_cast<uint32_t>(tile) << 7);
    if (next != t) Set(x, y, next, false);
  }

  void Propagate(int x, int y, int change) {
    uint8_t marks[41][21] = {};
    int left = std::max(0, x - 20), right = std::min(x - 20 + 41, w_);       // exclusive
    int top = std::max(-4, y - 10), bottom = std::min(y - 10 + 21, h_ + 4);  // exclusive
    auto inside = [&](int cx, int cy) {
      return cx >= left && cx < right && cy >= top && cy < bottom;
    };
    auto mark = [&](int cx, int cy, uint8_t v) {
      if (inside(cx, cy)) marks[cx - left][cy - top] = v;
    };
    int dir = change >= 0 ? 1 : -1;
    mark(x, y, 2);
    int c0 = std::max(x - 1, left), c1 = std::min(x + 1, right - 1);
    int r0 = std::max(y - 1, top), r1 = std::min(y + 1, bottom - 1);
    for (bool changed = true; changed;) {
      changed = false;
      for (int cx = c0; cx <= c1; ++cx) {
        for (int cy = r0; cy <= r1; ++cy) {
          int h = Height(Get(cx, cy));
          for (int d = 0; d < 8; ++d) {
            int nx = cx + kDx[d], ny = cy + Dy(cx, d);
            uint32_t n = Get(nx, ny);
            if (!Valid(n)) continue;
            int nh = Height(n);
            if ((dir > 0 && h - nh > 1) || (dir < 0 && h - nh < -1)) {
              Set(nx, ny, (n & ~0x70u) | (static_cast<uint32_t>(h - dir) << 4), false);
              mark(nx, ny, 2);
              changed = true;
            }
          }
          int higher = 0;
          for (int d = 0; d < 8; ++d) {
            uint32_t n = Get(cx + kDx[d], cy + Dy(cx, d));
            if (Valid(n) && Height(n) > h) higher |= kCorner[d];
          }
          if (higher != 15) continue;
          if (dir > 0) {
            if (Get(cx, cy) == 15) continue;  // a border word never rises
            Set(cx, cy, (Get(cx, cy) & ~0x70u) | (static_cast<uint32_t>(h + 1) << 4), false);
            mark(cx, cy, 2);
          } else {
            for (int d = 0; d < 8; ++d) {
              int nx = cx + kDx[d], ny = cy + Dy(cx, d);
              uint32_t n = Get(nx, ny);
              if (!Valid(n)) continue;
              Set(nx, ny, (n & ~0x70u) | (static_cast<uint32_t>(h) << 4), false);
              mark(nx, ny, 2);
            }
          }
          changed = true;
        }
      }
      if (changed) {
        c0 = std::max(c0 - 2, left);
        c1 = std::min(c1 + 2, right - 1);
        r0 = std::max(r0 - 1, top);
        r1 = std::min(r1 + 1, bottom - 1);
      }
    }
    for (int cx = c0; cx <= c1; ++cx)
      for (int cy = r0; cy <= r1; ++cy) {
        if (marks[cx - left][cy - top] != 2) continue;
        for (int d = 0; d < 8; ++d) {
          int nx = cx + kDx[d], ny = cy + Dy(cx, d);
          if (inside(nx, ny) && marks[nx - left][ny - top] == 0) marks[nx - left][ny - top] = 1;
        }
      }
    for (int cx = left; cx < right; ++cx)
      for (int cy = top; cy < bottom; ++cy)
        if (marks[cx - left][cy - top] != 0) Recompute(cx, cy);
  }

  int w_, h_;
  std::vector<uint32_t> cells_;
  int kinds_[16];
};

TEST_F(Adjacency, EditsGiveTheSameTerrainAsAPlainReadingOfTheRules) {
  // Slot kinds as the fixture installs them; 14 and 15 hold nothing.
  const int kinds[16] = {2, 3, 0, 1, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  unsigned seed = 20261218;
  auto next = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>(((seed >> 16) & 0x7FFF) % n);
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_GT(CreateMapGrid(40, 30), 0u);
    ReferenceMap ref(MapColumns(), MapRows(), kinds);
    // Rolling ground of the height slots with patches of the others and a
    // few border words a map file may hold.
    for (int x = 0; x < MapColumns(); ++x) {
      for (int y = -4; y <= MapRows() + 3; ++y) {
        int r = next(40);
        uint32_t t =
            r == 0   ? 15u
            : r == 1 ? MakeTerrain(15, next(8), 0)
                     : MakeTerrain(r < 30 ? r % 2 : 2 + r % 4, (x / 5 + y / 4 + next(2)) % 8, 0);
        StoreCellTerrain(x, y, t);
        ref.Put(x, y, t);
      }
    }
    for (int edit = 0; edit < 60; ++edit) {
      int x = next(MapColumns()), y = next(MapRows() + 8) - 4;
      uint32_t old = GetCell(x, y);
      uint32_t t = next(3) == 0 ? MakeTerrain(next(4), CellHeightLevel(old), 0)
                                : WithHeightLevel(WithTileCode(old, 0), next(8));
      SetCell(x, y, t, 1, 0);
      ref.Set(x, y, t, true);
      for (int cx = 0; cx < MapColumns(); ++cx)
        for (int cy = -4; cy <= MapRows() + 3; ++cy)
          ASSERT_EQ(GetCell(cx, cy), ref.Get(cx, cy))
              << "edit " << edit << " at " << x << "," << y << ": cell " << cx << "," << cy;
    }
  }
}

}  // namespace
