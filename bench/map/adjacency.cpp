// Painting heights: the cost of SetCell with cascade on the standard 71 x 70
// map of a height tileset, for one cell raised by seven levels and for a
// drag across 100 cells.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34til.h"
#include "map/tilwrite.h"

namespace {

void SetUpMap() {
  static bool done = false;
  if (done) return;
  done = true;
  TilesetImage image = MakeTilesetImage(TILESET_HEIGHT, 30);
  TilesetData data;
  data.kind = image.kind;
  data.count = image.count();
  data.pixels = image.pixels;
  data.colours = image.colours;
  data.attributes = image.attributes;
  InstallTileset(GetTilesetSlot(0), data, "hills.til");
  CreateMapGrid(MAP34_NEW_WIDTH, MAP34_NEW_HEIGHT);
}

// The flat map every iteration starts from.
std::vector<MapCell> FlatCells() {
  SetUpMap();
  for (int x = 0; x < MapColumns(); ++x)
    for (int y = -4; y <= MapRows() + 3; ++y) {
      StoreCellTerrain(x, y, MakeTerrain(0, 0, 0));
      StoreCellAttrib(x, y, 0);
    }
  return std::vector<MapCell>(CurrentMap().cells.begin(), CurrentMap().cells.end());
}

void Restore(const std::vector<MapCell>& cells) {
  std::memcpy(CurrentMap().cells.data(), cells.data(), cells.size() * sizeof(MapCell));
}

void BM_RaiseOneCellSevenLevels(benchmark::State& state) {
  std::vector<MapCell> flat = FlatCells();
  for (auto _ : state) {
    state.PauseTiming();
    Restore(flat);
    state.ResumeTiming();
    SetCell(35, 35, MakeTerrain(0, 7, 0), 1, 0);
    benchmark::DoNotOptimize(CurrentMap().cells[0]);
  }
}
BENCHMARK(BM_RaiseOneCellSevenLevels)->Unit(benchmark::kMicrosecond);

void BM_LowerOneCellSevenLevels(benchmark::State& state) {
  SetUpMap();
  for (int x = 0; x < MapColumns(); ++x)
    for (int y = -4; y <= MapRows() + 3; ++y) StoreCellTerrain(x, y, MakeTerrain(0, 7, 0));
  std::vector<MapCell> high(CurrentMap().cells.begin(), CurrentMap().cells.end());
  for (auto _ : state) {
    state.PauseTiming();
    Restore(high);
    state.ResumeTiming();
    SetCell(35, 35, MakeTerrain(0, 0, 0), 1, 0);
    benchmark::DoNotOptimize(CurrentMap().cells[0]);
  }
}
BENCHMARK(BM_LowerOneCellSevenLevels)->Unit(benchmark::kMicrosecond);

// A drag: the brush at level 3 across 100 cells of a wavy line, each cell a
// SetCell with cascade as the mouse passes it. Reported per cell.
void BM_DragHundredCells(benchmark::State& state) {
  std::vector<MapCell> flat = FlatCells();
  for (auto _ : state) {
    state.PauseTiming();
    Restore(flat);
    state.ResumeTiming();
    for (int i = 0; i < 100; ++i) {
      int x = 5 + (i * 60) / 100;
      int y = 10 + (i % 50) + ((i / 10) & 1);
      SetCell(x, y, MakeTerrain(0, 3, 0), 1, 0);
    }
    benchmark::DoNotOptimize(CurrentMap().cells[0]);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_DragHundredCells)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
