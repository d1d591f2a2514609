// The memory the undo history holds after 1,000 drags of height painting on
// a 71 x 70 map, and what recording a step costs. Each drag raises or lowers
// a run of 12 cells, with everything the height propagation changes around
// them; the drags wander over the map as a user's would.
//
// The history's own count is set against what the heap really grew by in
// the same run (glibc's mallinfo2: every block in use, its header and
// rounding included): heap_vs_count must stay within 10 % of 1, or the
// budget the count is held to says less than the memory it costs.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <random>

#include "base/fatal.h"
#include "editor/undo.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34til.h"
#include "map/tilwrite.h"

namespace {

void SetUpMap() {
  ResetMapState();
  ResetTilesetState();
  ResetAdjacencyState();
  ResetUndoState();
  TilesetImage image = MakeTilesetImage(TILESET_HEIGHT_BLEND, 45);
  TilesetData data;
  data.kind = TILESET_HEIGHT_BLEND;
  data.count = 45;
  data.pixels = image.pixels;
  data.colours = image.colours;
  data.attributes.assign(45, 0);
  InstallTileset(GetTilesetSlot(0), data, "hills.til");
  CreateMapGrid(MAP34_NEW_WIDTH, MAP34_NEW_HEIGHT);
  for (int x = 0; x < MapColumns(); ++x)
    for (int y = -4; y <= MapRows() + 3; ++y) StoreCellTerrain(x, y, MakeTerrain(0, 0, 0));
}

void Drag(std::mt19937& rng) {
  int x = 2 + static_cast<int>(rng() % 60), y = static_cast<int>(rng() % 64);
  int dx = static_cast<int>(rng() % 3) - 1, dy = static_cast<int>(rng() % 3) - 1;
  int level = static_cast<int>(rng() % 5);
  BeginUndoStep();
  for (int i = 0; i < 12; ++i) {
    int cx = x + i * dx, cy = y + i * dy;
    if (cx < 1 || cx >= MapColumns() - 1 || cy < 0 || cy >= MapRows()) break;
    SetCell(cx, cy, WithHeightLevel(GetCell(cx, cy), level), 1, 0);
  }
  EndUndoStep();
}

// Every block in use: the arenas' and those mapped on their own.
size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

struct HeapGrowth {
  size_t grown = 0, counted = 0;
};

// The heap's growth over the 1,000 drags, measured once, before any history
// has been freed: freed blocks wait in the thread's cache, where mallinfo2
// still counts them as in use, and a history built again from them would
// seem to cost less than it does.
HeapGrowth MeasureHeap() {
  static HeapGrowth h = [] {
    HeapGrowth m;
    SetUpMap();
    // The copy of the map a step is compared with is made by the first
    // step; it is one map whatever the history holds, so it is made first.
    BeginUndoStep();
    EndUndoStep();
    std::mt19937 rng(1);
    const size_t before = HeapInUse();
    for (int i = 0; i < 1000; ++i) Drag(rng);
    m.grown = HeapInUse() - before;
    m.counted = UndoHistoryBytes();
    return m;
  }();
  return h;
}

void BM_UndoHistoryAfter1000Drags(benchmark::State& state) {
  const HeapGrowth heap = MeasureHeap();
  size_t bytes = 0, steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetUpMap();
    std::mt19937 rng(1);
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i) Drag(rng);
    bytes = UndoHistoryBytes();
    steps = UndoStepCount();
  }
  state.counters["history_bytes"] = static_cast<double>(bytes);
  state.counters["heap_grown_bytes"] = static_cast<double>(heap.grown);
  state.counters["heap_vs_count"] =
      heap.counted ? static_cast<double>(heap.grown) / static_cast<double>(heap.counted) : 0;
  state.counters["history_KiB"] = static_cast<double>(bytes) / 1024.0;
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["bytes_per_step"] = steps ? static_cast<double>(bytes) / steps : 0;
  state.counters["drags_per_s"] =
      benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_UndoHistoryAfter1000Drags)->Unit(benchmark::kMillisecond);

void BM_UndoRedoOneDrag(benchmark::State& state) {
  SetUpMap();
  std::mt19937 rng(2);
  for (int i = 0; i < 1000; ++i) Drag(rng);
  for (auto _ : state) {
    Undo();
    Redo();
  }
}
BENCHMARK(BM_UndoRedoOneDrag)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
