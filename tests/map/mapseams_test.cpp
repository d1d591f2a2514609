// Open sides, and the cells around a pasted region settling so that none
// is left.
#include "map/mapseams.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/map/map34_fixture.h"

namespace {

class Seams : public MapTest {};

TEST_F(Seams, ARaisedFlatCellIsOpenOnEverySideItsNeighboursDoNotMeet) {
  ASSERT_GT(CreateMapGrid(11, 10), 0u);
  InstallKind(0, TILESET_HEIGHT);
  Fill(MakeTerrain(0, 0, 0));
  EXPECT_TRUE(FindOpenSides().empty());
  // One level up with no slopes around: its four edges stand open.
  StoreCellTerrain(4, 4, MakeTerrain(0, 1, 0));
  std::vector<OpenSide> open = FindOpenSides();
  ASSERT_EQ(open.size(), 4u);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(open[d].x, 4);
    EXPECT_EQ(open[d].y, 4);
    EXPECT_EQ(open[d].direction, d);
  }
  // The tiles the rules choose around it close every side.
  for (int d = 0; d < 8; ++d) {
    int nx, ny;
    NeighbourOf(4, 4, d, &nx, &ny);
    RecomputeTile(nx, ny, 0);
  }
  RecomputeTile(4, 4, 0);
  EXPECT_TRUE(FindOpenSides().empty());
}

struct CopyCase {
  const char* what;
  int ground;  // the level of the whole map
  int peak;    // the level painted at (5, 5) before copying
  int targetX, targetY;
  int left = 2;  // the region runs from (left, 5) to (left + 6, 5)
};

TEST_F(Seams, CellsAroundAPasteFollowItAndThePasteStaysAsCopied) {
  const CopyCase cases[] = {
      {"a hill pasted on flat ground", 0, 2, 2, 14},
      {"a dip cut through, pasted on high ground", 2, 1, 14, 14, 5},
      {"a deep dip pasted on high ground", 3, 1, 14, 14},
      {"a hill pasted onto an odd column", 0, 3, 15, 13},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetMapLayer();
    ASSERT_GT(CreateMapGrid(31, 30), 0u);
    InstallKind(0, TILESET_HEIGHT);
    Fill(MakeTerrain(0, c.ground, 0));
    SetCell(5, 5, MakeTerrain(0, c.peak, 0), 1, 0);
    ASSERT_TRUE(FindOpenSides().empty());
    // The region cuts through the slopes.
    MapRegionCopy copy{c.left,    5,         c.left + 6,         5,
                       c.targetX, c.targetY, c.targetX - c.left, c.targetY - 5};
    std::vector<std::pair<int, int>> targets;
    std::vector<uint32_t> words;
    struct Collect {
      const MapRegionCopy* copy;
      std::vector<std::pair<int, int>>* targets;
      std::vector<uint32_t>* words;
    } collect{&copy, &targets, &words};
    MapRegion r{c.left, 5, c.left + 6, 5};
    ForEachCellInRegion(&r, reinterpret_cast<intptr_t>(&collect), [](int x, int y, intptr_t v) {
      Collect* k = reinterpret_cast<Collect*>(v);
      int tx, ty;
      RegionCopyTarget(k->copy, x, y, &tx, &ty);
      k->targets->push_back({tx, ty});
      k->words->push_back(GetCell(x, y));
    });
    CopyMapRegion(&copy);
    EXPECT_FALSE(FindOpenSides().empty());  // what a bare copy leaves
    SettleAroundRegionCopy(&copy);
    std::vector<OpenSide> open = FindOpenSides();
    EXPECT_TRUE(open.empty()) << open.size() << " open, the first at " << open[0].x << ","
                              << open[0].y;
    for (size_t i = 0; i < targets.size(); ++i)
      EXPECT_EQ(GetCell(targets[i].first, targets[i].second), words[i]) << i;
    // The source is left as it was.
    EXPECT_EQ(CellHeightLevel(GetCell(5, 5)), c.peak);
  }
}

}  // namespace
