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
  char tmpl[] = "/tmp/gs-bench-map-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_root = tmpl;
  mkdir((g_root + "/til").c_str(), 0755);
  TilesetImage image = MakeTilesetImage(TILESET_FIXED, 45);
  WriteTilesetFile(g_root + "/til/GRASS.til", image);
  SetDataDirectoriesFor((g_root + "/gridsmith").c_str(), "");
  gHooks.notice = [](const char*) {};
  gBuildings.message = [](const char*) {};
  std::atexit([] {
    nftw(
        g_root.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
  });
}

// A 9 x 6 map of version 50 whose sprites name sets 0 .. count - 1.
std::vector<uint8_t> SpriteMap(int count) {
  ByteWriter w;
  std::vector<uint8_t> sig(MAP_SIGNATURE_FIELD, 0);
  std::memcpy(sig.data(), MAP_FILE_SIGNATURE, sizeof MAP_FILE_SIGNATURE);
  w.bytes(sig.data(), sig.size());
  w.u16(MAP_FILE_VERSION);
  w.u32(9 * 14 + 176);
  w.u16(9);
  w.u16(14);
  for (int i = 0; i < MAX_TILESETS; ++i) w.name(i == 0 ? "GRASS" : "!empty!", 9);
  for (int i = 0; i < 9 * 14; ++i) w.u16(static_cast<uint16_t>(MakeTerrain(0, 0, 20)));
  w.u16(0);
  w.u16(static_cast<uint16_t>(count));
  for (int i = 0; i < count; ++i) {
    for (uint8_t v : {2, 2, 0, 0}) w.u8(v);
    w.u32(static_cast<uint32_t>(i));
    for (int32_t v : {0, -1, -1, -1, -1, 0}) w.s32(v);
    for (int k = 0; k < 3; ++k) w.u8(0);
  }
  return w.buffer();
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
