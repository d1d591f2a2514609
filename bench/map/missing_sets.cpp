// A map whose sprites name 4,096 action sets that are not there, loaded
// from a data tree whose SET folder holds 0, 1,000 or 4,000 other files.
// Each missing set is looked for loose (its name, then every spelling) and
// in SET.MUK; with the folder listings kept for the load, a look-up costs
// the same however full the folder is. One run times all three trees and
// reports the time per look-up and its ratio to the empty folder's (flat:
// under 1.5). The last benchmark shows the same look-ups without kept
// listings, where each one reads the folder again.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "base/hooks.h"
#include "bench/map/map_bench_files.h"
#include "graphics/sprite.h"
#include "map/map34.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "map/tilwrite.h"
#include "mapui/mapfileui.h"
#include "resfiles/resfiles.h"

namespace {

constexpr int kSets = 4096;
constexpr int kFolderSizes[] = {0, 1000, 4000};

std::string g_root;

std::string TreeFor(int others) { return g_root + "/tree" + std::to_string(others); }

// One tree per folder size, made once: a tileset and SET/ with unrelated
// files (none of them a set the map names).
void SetUpTrees() {
  if (!g_root.empty()) return;
  g_root = ScratchTree("sets");
  TilesetImage image = MakeTilesetImage(TILESET_FIXED, 45);
  for (int others : kFolderSizes) {
    const std::string tree = TreeFor(others);
    mkdir(tree.c_str(), 0755);
    mkdir((tree + "/til").c_str(), 0755);
    mkdir((tree + "/SET").c_str(), 0755);
    WriteTilesetFile(tree + "/til/GRASS.til", image);
    for (int i = 0; i < others; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "/SET/OTHER%04d.DAT", i);
      if (FILE* f = std::fopen((tree + name).c_str(), "wb")) std::fclose(f);
    }
  }
  // A folder is listed for keeps only once it has been still for a moment
  // (platform/fs.cpp); a data tree is never this new when a map loads.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  gHooks.notice = [](const char*) {};
  gBuildings.message = [](const char*) {};
}

// Loads the map from the tree with `others` unrelated files; seconds taken.
double TimedLoad(std::vector<uint8_t>& bytes, int others) {
  SetDataDirectoriesFor((TreeFor(others) + "/gridsmith").c_str(), "");
  // Every set is looked for on disk again, as on the first load.
  ClearMapSprites();
  ResetSpriteState();
  CloseArchives();
  auto start = std::chrono::steady_clock::now();
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  MapReadReport report;
  ReadMapFile(f, 0, &report);
  std::fclose(f);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MissingSetsByFolderSize(benchmark::State& state) {
  SetUpTrees();
  std::vector<uint8_t> bytes = SpriteMap(kSets);
  double total[std::size(kFolderSizes)] = {};
  for (auto _ : state)
    for (size_t k = 0; k < std::size(kFolderSizes); ++k)
      total[k] += TimedLoad(bytes, kFolderSizes[k]);
  const double loads = static_cast<double>(state.iterations());
  for (size_t k = 0; k < std::size(kFolderSizes); ++k) {
    const std::string n = std::to_string(kFolderSizes[k]);
    state.counters["us_per_lookup_" + n] = total[k] / loads / kSets * 1e6;
    if (k > 0) state.counters["ratio_" + n + "_to_0"] = total[k] / total[0];
  }
}
BENCHMARK(BM_MissingSetsByFolderSize)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same look-ups one at a time with nothing kept between them: each open
// reads the folder again (what every load did before listings were kept).
void BM_MissingSetsWithoutKeptListings(benchmark::State& state) {
  SetUpTrees();
  const int others = static_cast<int>(state.range(0));
  SetDataDirectoriesFor((TreeFor(others) + "/gridsmith").c_str(), "");
  CloseArchives();
  int i = 0;
  for (auto _ : state) {
    char name[32];
    std::snprintf(name, sizeof name, "SET\\SET%.4d.BIN", i++ % kSets);
    std::vector<uint8_t> out;
    benchmark::DoNotOptimize(ReadArchivedFile(name, &out));
  }
}
BENCHMARK(BM_MissingSetsWithoutKeptListings)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
