// Drawing the map: the 384 x 416 working view redrawn completely at zooms 4,
// 8 and 16 (through the scene buffer, buildings included), the 140 x 140
// overview, and one height edit drawn through the dirty marks. The ratios
// are measured inside one run against a plain per-pixel brightness look-up
// over as many pixels as the view has: redraw_vs_lookup (a zoom 8 redraw
// against the look-up loop) and edit_vs_redraw (a height edit with all it
// changes in the map and its redraw through the dirty marks, against the
// zoom 8 redraw; edit_draw_only_vs_redraw is its drawing alone).
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "graphics/cel.h"
#include "graphics/celwrite.h"
#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "map/tilwrite.h"
#include "mapui/mapview.h"

namespace {

constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kViewW = 384, kViewH = 416;
std::vector<uint16_t> gScreen;
MapView* gMain = nullptr;
MapView* gOverview = nullptr;

void Install(int slot, int kind, int count, int seed) {
  TilesetImage image = MakeTilesetImage(kind, count);
  for (int t = 0; t < count; ++t) {
    PaintTile(image, t, [&](int x, int y) {
      return static_cast<uint16_t>(((seed + t) * 613 + x * 37 + (y + 16) * 1021) & 0x7FFF);
    });
    image.colours[t] = static_cast<uint16_t>(0x0421 * ((seed + t) % 31 + 1));
  }
  TilesetData data;
  data.kind = kind;
  data.count = count;
  data.pixels = image.pixels;
  data.colours = image.colours;
  data.attributes = image.attributes;
  InstallTileset(GetTilesetSlot(slot), data, "bench.til");
}

// A building made in memory: one 64 x 56 cel, a 2 x 2 footprint.
void AddBuildings() {
  std::vector<uint16_t> px(64 * 56);
  for (int i = 0; i < 64 * 56; ++i) px[i] = static_cast<uint16_t>((i * 7) & 0x7FFF);
  std::vector<uint8_t> page = WriteCelPage({CelFromPicture(px.data(), 64, 56, 0, 0, 0, 0xFFFF)});
  ParseCelPage(900, page.data(), page.size());
  BuildingPicture* pic = new BuildingPicture;
  std::strcpy(pic->name, "BENCH__0");
  pic->width = 64;
  pic->height = 56;
  pic->hotX = 0;
  pic->hotY = 24;
  BuildingPart part;
  part.page = 900;
  part.cel = GetCel(900, 0, CEL_CACHE_ONLY);
  pic->parts = {part};
  for (int dx = 0; dx < 2; ++dx)
    for (int dy = 0; dy < 2; ++dy) {
      FootprintCell c;
      c.dx = static_cast<int16_t>(dx);
      c.dy = static_cast<int16_t>(dy);
      c.height = 3;
      c.partCode = 1;
      pic->footprint.push_back(c);
    }
  pic->next = gBuildings.pictures;
  gBuildings.pictures = pic;
  for (int i = 0; i < 12; ++i) {
    Building* b = new Building;
    b->mapX = static_cast<int16_t>(2 + (i * 5) % 12);
    b->mapY = static_cast<int16_t>(2 + (i * 3) % 12);
    b->picture = pic;
    b->flags = BUILDING_RAISED;
    b->next = CurrentMap().buildings;
    CurrentMap().buildings = b;
    StampBuilding(b, 1);
  }
}

void SetUp() {
  if (gMain) return;
  BuildBrightnessTable();
  SetPixelLayout(true);
  gScreen.assign(kScreenW * kScreenH, 0);
  SetDrawTarget(gScreen.data(), kScreenW * 2, kScreenW, kScreenH);
  Install(0, TILESET_HEIGHT_BLEND, 45, 0);
  Install(1, TILESET_BLEND, 16, 7);
  CreateMapGrid(MAP34_NEW_WIDTH, MAP34_NEW_HEIGHT);
  for (int x = 0; x < MapColumns(); ++x)
    for (int y = -4; y <= MapRows() + 3; ++y) StoreCellTerrain(x, y, MakeTerrain(0, 1, 0));
  // Hills, a patch of the blend tileset and some shading, as a worked map.
  for (int i = 0; i < 40; ++i) {
    int x = 1 + (i * 17) % 30, y = 1 + (i * 11) % 30;
    SetCell(x, y, MakeTerrain(0, 1 + i % 4, 0), 1, 0);
  }
  for (int x = 8; x < 12; ++x)
    for (int y = 6; y < 10; ++y)
      SetCell(x, y, WithHeightLevel(MakeTerrain(1, 0, 0), CellHeightLevel(GetCell(x, y))), 1, 0);
  for (int x = 0; x < 14; ++x)
    for (int y = 0; y < 14; y += 3)
      if (MapCell* c = MapCellAt(x, y)) c->terrain |= (x & 1) ? MAP34_DARKEN : MAP34_LIGHTEN;
  AddBuildings();
  gMain = CreateMapView(nullptr, nullptr, 1, 8, 32, kViewW, kViewH, MV_SCENE, 32, nullptr);
  gMain->shown = 1;
  gOverview = CreateMapView(nullptr, nullptr, 2, 480, 32, 140, 140, MV_OUTLINE, 2, gMain);
  gOverview->shown = 1;
}

void Zoom(int z) {
  SetMapViewZoom(gMain, z, 0);
  ScrollMapViewTo(gMain, 0, 0, 1);
}

// The look-up loop: every pixel of the view through one brightness level.
void Lookup(const std::vector<uint16_t>& in, std::vector<uint16_t>& out) {
  const uint8_t* t = gBrightness[8];
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    uint16_t p = in[i];
    out[i] = static_cast<uint16_t>((t[p >> 11] << 11) | (t[(p >> 6) & 31] << 6) | t[p & 31]);
  }
  benchmark::DoNotOptimize(out.data());
}

// One height edit, drawn as the editor draws it: call 2k raises a cell one
// level and call 2k + 1 lowers it again; the cells go round places spread
// over the view (among the buildings, on shaded cells, on the blend patch
// and on open ground).
void Edit(int i) {
  static const int places[][2] = {{6, 6},   {3, 3}, {9, 4}, {4, 10},
                                  {10, 11}, {7, 2}, {2, 8}, {11, 7}};
  const int x = places[(i / 2) % 8][0], y = places[(i / 2) % 8][1];
  uint32_t t = GetCell(x, y);
  int h = CellHeightLevel(t);
  SetCell(x, y, WithHeightLevel(t, (i & 1) ? h - 1 : h + 1), 1, 0);
}

// What SetCell with redraw does last: every view draws the cells the edit
// marked.
void RedrawEdit() { RedrawDirtyInViews(); }

void BM_FullRedraw(benchmark::State& state) {
  SetUp();
  Zoom(static_cast<int>(state.range(0)));
  uint32_t before = gMapDraw.cellsDrawn;
  int n = 0;
  for (auto _ : state) {
    ++n;
    DrawMapView(gMain, 1, nullptr);
    benchmark::DoNotOptimize(gScreen.data());
  }
  state.SetItemsProcessed(state.iterations() * kViewW * kViewH);
  state.counters["cells"] = static_cast<double>(gMapDraw.cellsDrawn - before) / (n ? n : 1);
  Zoom(8);
}
BENCHMARK(BM_FullRedraw)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_Overview(benchmark::State& state) {
  SetUp();
  for (auto _ : state) {
    DrawMapView(gOverview, 1, nullptr);
    benchmark::DoNotOptimize(gScreen.data());
  }
}
BENCHMARK(BM_Overview)->Unit(benchmark::kMicrosecond);

void BM_HeightEdit(benchmark::State& state) {
  SetUp();
  Zoom(8);
  int i = 0;
  uint32_t before = gMapDraw.cellsDrawn;
  for (auto _ : state) {
    Edit(i++);
    RedrawEdit();
    benchmark::DoNotOptimize(gScreen.data());
  }
  state.counters["cells_per_edit"] =
      static_cast<double>(gMapDraw.cellsDrawn - before) / static_cast<double>(i ? i : 1);
  if (i & 1) {
    Edit(i);
    RedrawEdit();
  }
}
BENCHMARK(BM_HeightEdit)->Unit(benchmark::kMicrosecond);

void BM_BrightnessLookup(benchmark::State& state) {
  SetUp();
  std::vector<uint16_t> in(kViewW * kViewH), out(kViewW * kViewH);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint16_t>(i * 40503u);
  for (auto _ : state) Lookup(in, out);
  state.SetItemsProcessed(state.iterations() * kViewW * kViewH);
}
BENCHMARK(BM_BrightnessLookup)->Unit(benchmark::kMicrosecond);

double ThreadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The two ratios, each of its parts timed in turn inside the same run so
// that load and frequency changes hit all of them alike.
void BM_Ratios(benchmark::State& state) {
  SetUp();
  Zoom(8);
  // The thread's own processor time: a share of the processor lost to other
  // programs is not charged to whichever part happened to be running.
  std::vector<uint16_t> in(kViewW * kViewH), out(kViewW * kViewH);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint16_t>(i * 40503u);
  double lookup = 0, redraw = 0, edit = 0, model = 0, clock = 0;
  int i = 0;
  for (auto _ : state) {
    double t0 = ThreadSeconds();
    Lookup(in, out);
    double t1 = ThreadSeconds();
    DrawMapView(gMain, 1, nullptr);
    benchmark::DoNotOptimize(gScreen.data());
    double t2 = ThreadSeconds();
    Edit(i++);
    double t3 = ThreadSeconds();
    RedrawEdit();
    benchmark::DoNotOptimize(gScreen.data());
    double t4 = ThreadSeconds();
    // Reading the thread's clock is a system call of about a microsecond,
    // as much as a fifth of an edit: what an empty interval costs is taken
    // off every part.
    double t5 = ThreadSeconds();
    lookup += t1 - t0;
    redraw += t2 - t1;
    model += t3 - t2;
    edit += t4 - t3;
    clock += t5 - t4;
  }
  lookup -= clock;
  redraw -= clock;
  model -= clock;
  edit -= clock;
  if (i & 1) {
    Edit(i);
    RedrawEdit();
  }
  state.counters["redraw_vs_lookup"] = lookup > 0 ? redraw / lookup : 0;
  // What the user waits for after an edit: the change of the map (heights,
  // tiles, the cells it marks) and the drawing of what changed. The drawing
  // alone is shown beside it.
  state.counters["edit_vs_redraw"] = redraw > 0 ? (model + edit) / redraw : 0;
  state.counters["edit_draw_only_vs_redraw"] = redraw > 0 ? edit / redraw : 0;
}
BENCHMARK(BM_Ratios)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
BENCHMARK_MAIN();
