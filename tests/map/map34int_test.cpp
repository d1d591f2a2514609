// Shading marks and regions: the region walk, marking, and region copies in
// every parity case.
#include "map/map34int.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "map34_fixture.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

Cells Walk(MapRegion r) {
  Cells out;
  ForEachCellInRegion(&r, reinterpret_cast<intptr_t>(&out), [](int x, int y, intptr_t v) {
    reinterpret_cast<Cells*>(v)->push_back({x, y});
  });
  return out;
}

TEST(Regions, WalkVisitsStripsInOrder) {
  struct Case {
    MapRegion region;
    Cells cells;
  } cases[] = {
      {{5, 5, 5, 5}, {{5, 5}}},
      {{2, 2, 4, 2}, {{2, 2}, {3, 2}, {3, 3}, {4, 2}}},
      {{2, 2, 6, 4}, {{2, 2}, {3, 3}, {4, 3}, {5, 4}, {6, 4}}},  // a line running south-east
      {{2, 2, 4, 1}, {{2, 2}, {3, 2}, {4, 1}}},                  // a line running north-east
      {{3, 2, 5, 3}, {{3, 2}, {4, 2}, {5, 3}}},                  // odd west corner, south-east
      {{3, 2, 5, 2}, {{3, 2}, {4, 1}, {4, 2}, {5, 2}}},          // odd west corner, 2 x 2
      // Three strips of three.
      {{10, 10, 14, 10},
       {{10, 10}, {11, 10}, {12, 9}, {11, 11}, {12, 10}, {13, 10}, {12, 11}, {13, 11}, {14, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.region.left << "," << c.region.top << " - "
                                    << c.region.right << "," << c.region.bottom);
    EXPECT_EQ(Walk(c.region), c.cells);
  }
}

TEST(Regions, CornersThatSpanNoParallelogramVisitNothing) {
  for (MapRegion r : {MapRegion{5, 5, 4, 5}, MapRegion{5, 5, 5, 4}, MapRegion{2, 2, 4, 5},
                      MapRegion{2, 2, 4, 0}, MapRegion{2, 2, 2, 3}}) {
    EXPECT_TRUE(Walk(r).empty()) << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
  }
}

TEST(Regions, StripsFollowTheGridDirections) {
  // Whatever the parities, consecutive cells of a strip are north-east
  // neighbours and each strip starts south-east of the last one's start.
  for (int x0 = 6; x0 < 8; ++x0) {
    for (int x1 = x0 + 3; x1 < x0 + 7; ++x1) {
      for (int y1 = 4; y1 < 14; ++y1) {
        Cells cells = Walk({x0, 10, x1, y1});
        if (cells.empty()) continue;
        SCOPED_TRACE(testing::Message() << x0 << " " << x1 << " " << y1);
        EXPECT_EQ(cells.front(), std::make_pair(x0, 10));
        EXPECT_EQ(cells.back(), std::make_pair(x1, y1));
        int nx, ny;
        for (size_t i = 1; i < cells.size(); ++i) {
          auto [px, py] = cells[i - 1];
          auto [cx, cy] = cells[i];
          if (cx == px + 1 && (NeighbourOf(px, py, 1, &nx, &ny), nx == cx && ny == cy)) continue;
          // A new strip: south-east of the previous strip's start.
          size_t start = i - 1;
          while (start > 0 && cells[start].first == cells[start - 1].first + 1 &&
                 (NeighbourOf(cells[start - 1].first, cells[start - 1].second, 1, &nx, &ny),
                  nx == cells[start].first && ny == cells[start].second))
            --start;
          NeighbourOf(cells[start].first, cells[start].second, 2, &nx, &ny);
          EXPECT_EQ(std::make_pair(nx, ny), cells[i]) << i;
        }
      }
    }
  }
}

using Marks = MapTest;

TEST_F(Marks, SetRegionMarkChangesOnlyTheMarkBits) {
  ASSERT_GT(CreateMapGrid(20, 20), 0u);
  Fill(0xFFCCFFFF);  // every bit but the marks' set in a pattern
  MapRegion r{2, 2, 6, 4};
  SetRegionMark(nullptr, &r, MAP34_LIGHTEN);
  Cells inside = Walk(r);
  for (int x = 0; x < MapColumns(); ++x) {
    for (int y = -4; y <= MapRows() + 3; ++y) {
      bool in = std::find(inside.begin(), inside.end(), std::make_pair(x, y)) != inside.end();
      EXPECT_EQ(GetCell(x, y), in ? 0xFFCEFFFFu : 0xFFCCFFFFu) << x << "," << y;
    }
  }
  SetRegionMark(nullptr, &r, MAP34_DARKEN);
  EXPECT_EQ(GetCell(3, 3), 0xFFCDFFFFu);
  SetRegionMark(nullptr, &r, 0);
  EXPECT_EQ(GetCell(3, 3), 0xFFCCFFFFu);
  // Regions that reach past the grid mark only what exists.
  MapRegion edge{-3, -8, 1, -7};
  SetRegionMark(nullptr, &edge, MAP34_DARKEN);
  EXPECT_EQ(GetCell(-1, -5), 15u);
}

TEST_F(Marks, AnyOtherMarkIsAProgrammingError) {
  ASSERT_GT(CreateMapGrid(20, 20), 0u);
  MapRegion r{2, 2, 2, 2};
  for (uint32_t bad : {0x30000u, 0x1u, 0x40000u}) {
    try {
      SetRegionMark(nullptr, &r, bad);
      ADD_FAILURE() << bad;
    } catch (const FatalThrown& f) {
      EXPECT_TRUE(f.aborted);
      EXPECT_NE(f.text.find("Assert failure from expression (0 == mark) || (MAP34_LIGHTEN == mark) "
                            "|| (MAP34_DARKEN == mark) in map34int on line "),
                std::string::npos)
          << f.text;
    }
  }
  EXPECT_EQ(GetCell(2, 2), 0u);
}

using Copies = MapTest;

// Every cell of the source gets a word naming its position.
uint32_t Tag(int x, int y) { return static_cast<uint32_t>(0x1000000 | (x << 8) | (y + 8)); }

TEST_F(Copies, TargetsKeepTheStaggeredShapeInEveryParity) {
  struct Case {
    int left, targetX;
  } cases[] = {{4, 20}, {4, 21}, {5, 21}, {5, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << " to " << c.targetX);
    ASSERT_GT(CreateMapGrid(40, 40), 0u);
    for (int x = 0; x < MapColumns(); ++x)
      for (int y = -4; y <= MapRows() + 3; ++y) {
        StoreCellTerrain(x, y, Tag(x, y));
        StoreCellAttrib(x, y, Tag(x, y) ^ 0xFF);
      }
    MapRegionCopy copy{c.left, 10, c.left + 4, 10, c.targetX, 15, c.targetX - c.left, 5};
    MapRegion source{copy.left, copy.top, copy.right, copy.bottom};
    Cells cells = Walk(source);
    ASSERT_EQ(cells.size(), 9u);
    CopyMapRegion(&copy);
    // Every cell moves by the same number of pixels as the top-left one
    // (flat positions: y of the box = 32 Y, plus 16 in even columns).
    auto flatY = [](int x, int y) { return 32 * y + ((x & 1) ? 0 : 16); };
    const int shift = flatY(c.targetX, 15) - flatY(c.left, 10);
    for (auto [x, y] : cells) {
      int cx, cy;
      RegionCopyTarget(&copy, x, y, &cx, &cy);
      EXPECT_EQ(cx - x, copy.deltaX);
      EXPECT_EQ(flatY(cx, cy) - flatY(x, y), shift) << x << "," << y;
      EXPECT_EQ(GetCell(cx, cy), Tag(x, y));
      EXPECT_EQ(GetCellAttrib(cx, cy), Tag(x, y) ^ 0xFF);
    }
  }
}

TEST_F(Copies, ParityRulesMoveTheChangingColumnsByHalfARow) {
  ASSERT_GT(CreateMapGrid(40, 40), 0u);
  struct Case {
    int left, targetX, x, y, tx, ty;
  } cases[] = {
      {4, 20, 5, 10, 21, 15},  // same parity: plain offset
      {4, 21, 5, 10, 22, 14},  // even to odd: odd source columns one row up
      {4, 21, 4, 10, 21, 15},  //   even source columns plain
      {5, 20, 6, 10, 21, 16},  // odd to even: even source columns one row down
      {5, 20, 5, 10, 20, 15},  //   odd source columns plain
  };
  for (const Case& c : cases) {
    MapRegionCopy copy{c.left, 10, c.left + 2, 10, c.targetX, 15, c.targetX - c.left, 5};
    int tx, ty;
    RegionCopyTarget(&copy, c.x, c.y, &tx, &ty);
    EXPECT_EQ(std::make_pair(tx, ty), std::make_pair(c.tx, c.ty))
        << c.left << " to " << c.targetX << ", cell " << c.x;
  }
}

TEST_F(Copies, OverlappingCopiesReadCellsAlreadyWritten) {
  ASSERT_GT(CreateMapGrid(40, 40), 0u);
  for (int x = 0; x < MapColumns(); ++x) StoreCellTerrain(x, 10, Tag(x, 10));
  // The north-east pair (10, 10), (11, 10) moved one column east: (10, 10)
  // goes to (11, 10) first, and (11, 10), now holding that copy, goes on to
  // (12, 9) (even to odd: odd source columns one row up).
  MapRegionCopy copy{10, 10, 11, 10, 11, 10, 1, 0};
  CopyMapRegion(&copy);
  EXPECT_EQ(GetCell(11, 10), Tag(10, 10));
  EXPECT_EQ(GetCell(12, 9), Tag(10, 10));
  // Copies that leave the grid copy what lands on it.
  MapRegionCopy off{0, 0, 4, 1, 38, 0, 38, 0};
  CopyMapRegion(&off);
  EXPECT_EQ(GetCell(-1, 0), 15u);
}

}  // namespace
