// Loading maps: the standard 71 x 70 map written by the editor, and maps
// whose sprite block names many distinct action sets (as a damaged or
// hostile file may). The second must grow linearly with the sprite count;
// the complexity fit printed at the end says whether it does.
#include "map/mapfile.h"

#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/hooks.h"
#include "bench/map/map_bench_files.h"
#include "graphics/sprite.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "map/tilwrite.h"
#include "resfiles/resfiles.h"

namespace {

std::string g_root;

// A data tree with one tileset, made once.
void SetUpTree() {
  if (!g_root.empty()) return;
  g_root = ScratchTree("map");
  mkdir((g_root + "/til").c_str(), 0755);
  TilesetImage image = MakeTilesetImage(TILESET_FIXED, 45);
  WriteTilesetFile(g_root + "/til/GRASS.til", image);
  SetDataDirectoriesFor((g_root + "/gridsmith").c_str(), "");
  gHooks.notice = [](const char*) {};
  gBuildings.message = [](const char*) {};
}

void Load(std::vector<uint8_t>& bytes) {
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  ReadMapFile(f, 0, nullptr);
  std::fclose(f);
}

void BM_LoadStandardMap(benchmark::State& state) {
  SetUpTree();
  CreateMapGrid(70, 70);
  LoadTileset(GetTilesetSlot(0), "GRASS.til", 0);
  FILE* out = std::tmpfile();
  WriteMapFile(out, "bench");
  std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(out)));
  std::rewind(out);
  if (std::fread(bytes.data(), 1, bytes.size(), out) != bytes.size()) std::abort();
  std::fclose(out);
  for (auto _ : state) Load(bytes);
}
BENCHMARK(BM_LoadStandardMap)->Unit(benchmark::kMillisecond);

void BM_LoadSpritesOfDistinctSets(benchmark::State& state) {
  SetUpTree();
  std::vector<uint8_t> bytes = SpriteMap(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Every set is looked for on disk again, as on the first load.
    state.PauseTiming();
    ClearMapSprites();
    ResetSpriteState();
    state.ResumeTiming();
    Load(bytes);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadSpritesOfDistinctSets)
    ->RangeMultiplier(4)
    ->Range(1024, 65535)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
