// Scene compositing speed.
//
// 1. A 384 x 416 scene with every row dirty and no sprites, against a plain
//    memcpy of the same pixels: composing must stay within 2 times it.
// 2. 200 animated sprites of 3 layers at each zoom: one 10 ms tick
//    (AnimateSprites, then ComposeDirtyIntervals) must cost no more than
//    composing the whole scene from scratch with those sprites on it.
//    Frames last 60 to 120 ms, as the game's walking and idle animations do,
//    so a tick changes a part of the crowd.
// 3. The same crowd with every frame lasting 10 ms, so that every sprite
//    changes on every tick: the tick may cost at most 1.1 times composing the
//    whole scene under that crowd, the two timed in alternation.
//
// Prints the ratios after the benchmark table.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/cel.h"
#include "graphics/celwrite.h"
#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "graphics/sprite.h"
#include "resfiles/resfiles.h"

namespace {

constexpr int W = 384, H = 416;
constexpr int kSet = 9;       // frames of 60-120 ms
constexpr int kFastSet = 10;  // every frame 10 ms
constexpr int kSprites = 200;

std::vector<uint16_t> gScreen(640 * 480);
std::string gRoot;

void MakeData() {
  char tmpl[] = "/tmp/gs_scene_bench_XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  gRoot = tmpl;
  mkdir((gRoot + "/CEL").c_str(), 0755);
  mkdir((gRoot + "/SET").c_str(), 0755);
  // Body 24 x 32 with a transparent outline, shadow 20 x 6 of filter pixels,
  // a weapon 10 x 10; four body frames.
  std::vector<CelDesc> cels;
  for (int f = 0; f < 4; ++f) {
    std::vector<uint16_t> px(24 * 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 24; ++x) {
        bool inside = (x - 12) * (x - 12) * 4 + (y - 16) * (y - 16) < 600 + f * 20;
        px[y * 24 + x] = inside ? static_cast<uint16_t>(0x1000 + x * 32 + y + f) : 0xFFFF;
      }
    cels.push_back(CelFromPicture(px.data(), 24, 32, 12, 30, 2, 0xFFFF));
  }
  std::vector<uint16_t> shadow(20 * 6, 0x8000 | (8 << 10) | (8 << 5) | 8);
  cels.push_back(CelFromPicture(shadow.data(), 20, 6, 10, 3, 0, 0xFFFF));
  std::vector<uint16_t> weapon(10 * 10, 0x5294);
  cels.push_back(CelFromPicture(weapon.data(), 10, 10, 0, 10, 0, 0xFFFF));
  char name[64];
  std::snprintf(name, sizeof name, "/CEL/PAGE%.4d.CEL", kSet);
  WriteBytesToFile(gRoot + name, WriteCelPage(cels));

  for (int number : {kSet, kFastSet}) {
    ActionSetDesc set;
    set.layers = 3;
    ActionDesc walk;
    walk.id = 1;
    // A walk that steps back and forth, so the crowd stays where it is.
    for (int f = 0; f < 4; ++f) {
      int16_t ms = static_cast<int16_t>(number == kSet ? 60 + 20 * f : 10);
      walk.records.push_back(MakeFrame(kSet, static_cast<int16_t>(f), ms, f < 2 ? 1 : -1, 0));
      walk.records.push_back(MakeFrame(kSet, 4, 0, 0, 1, 1, 1, -4));
      walk.records.push_back(MakeFrame(kSet, 5, 0, 6, -14, 2, 1, 4));
    }
    set.actions.push_back(walk);
    std::snprintf(name, sizeof name, "/SET/SET%.4d.BIN", number);
    WriteBytesToFile(gRoot + name, WriteActionSet(set));
  }
  SetDataDirectoriesFor((gRoot + "/prog").c_str(), "");
}

void MakeScene(int zoom) {
  SetPixelLayout(true);
  BuildBrightnessTable();
  SetDrawTarget(gScreen.data(), 640 * 2, 640, 480);
  CreateSceneBuffer(2208, 2240, 2, 22, W, H);
  std::mt19937 rng(7);
  for (int i = 0; i < W * H; ++i) {
    gScene.colour[i] = static_cast<uint16_t>(rng());
    gScene.depth[i] = static_cast<uint8_t>(rng() % 64);
  }
  SetSceneZoom(zoom);
}

struct Crowd {
  std::vector<SPRITE*> sprites;
  explicit Crowd(int set) {
    std::mt19937 rng(11);
    // Spread over what the half-size view shows (768 x 832 scene pixels):
    // every sprite is on screen at zoom 2, fewer at 4 and 8.
    for (int i = 0; i < kSprites; ++i) {
      SPRITE* s = new SPRITE(set);
      SetAction(s, 1, 1, static_cast<int32_t>(rng() % 700), static_cast<int32_t>(20 + rng() % 800),
                static_cast<int32_t>(rng() % 200), SPR_PLAY_FOREVER);
      // Stagger the frames so that ticks are not all alike.
      StepSprite(s, 0);
      s->_timeLeft = static_cast<int16_t>(rng() % 60);
      sprites.push_back(s);
    }
    ComposeDirtyIntervals();
  }
  ~Crowd() {
    for (SPRITE* s : sprites) delete s;
  }
};

void BM_Memcpy(benchmark::State& state) {
  // The same pixels to the same place of the same screen as the compositor.
  std::vector<uint16_t> src(W * H, 0x1234);
  for (auto _ : state) {
    benchmark::DoNotOptimize(src.data());
    for (int y = 0; y < H; ++y) std::memcpy(&gScreen[(22 + y) * 640 + 2], &src[y * W], W * 2);
    benchmark::DoNotOptimize(gScreen.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy);

void BM_ComposeAllDirty(benchmark::State& state) {
  MakeScene(4);
  for (auto _ : state) {
    MarkSceneRectDirty(0, 0, W, H);
    ComposeDirtyIntervals();
    benchmark::ClobberMemory();
  }
  FreeSceneBuffer();
}
BENCHMARK(BM_ComposeAllDirty);

void BM_Tick(benchmark::State& state) {
  MakeScene(static_cast<int>(state.range(0)));
  {
    Crowd crowd(kSet);
    for (auto _ : state) {
      AnimateSprites(10);
      ComposeDirtyIntervals();
      benchmark::ClobberMemory();
    }
  }
  FreeSceneBuffer();
}
BENCHMARK(BM_Tick)->Arg(2)->Arg(4)->Arg(8);

void BM_TickEveryFrame(benchmark::State& state) {
  MakeScene(static_cast<int>(state.range(0)));
  {
    Crowd crowd(kFastSet);
    for (auto _ : state) {
      AnimateSprites(10);
      ComposeDirtyIntervals();
      benchmark::ClobberMemory();
    }
  }
  FreeSceneBuffer();
}
BENCHMARK(BM_TickEveryFrame)->Arg(2)->Arg(4)->Arg(8);

// The tick above without its flush: the sprites' own stepping and the
// relinking of their spans, which no way of composing can save.
void BM_AnimateEveryFrame(benchmark::State& state) {
  MakeScene(static_cast<int>(state.range(0)));
  {
    Crowd crowd(kFastSet);
    for (auto _ : state) {
      AnimateSprites(10);
      ClearDirtyIntervals();
      benchmark::ClobberMemory();
    }
  }
  FreeSceneBuffer();
}
BENCHMARK(BM_AnimateEveryFrame)->Arg(2)->Arg(4)->Arg(8);

void BM_FullCompose(benchmark::State& state) {
  MakeScene(static_cast<int>(state.range(0)));
  {
    Crowd crowd(kSet);
    for (auto _ : state) {
      RenderSceneRect(0, 0, W, H);
      benchmark::ClobberMemory();
    }
  }
  FreeSceneBuffer();
}
BENCHMARK(BM_FullCompose)->Arg(2)->Arg(4)->Arg(8);

// The whole scene under the crowd whose every sprite changes on every tick,
// in the state a tick leaves it.
void BM_FullComposeEveryFrame(benchmark::State& state) {
  MakeScene(static_cast<int>(state.range(0)));
  {
    Crowd crowd(kFastSet);
    for (int i = 0; i < 10; ++i) {
      AnimateSprites(10);
      ComposeDirtyIntervals();
    }
    for (auto _ : state) {
      RenderSceneRect(0, 0, W, H);
      benchmark::ClobberMemory();
    }
  }
  FreeSceneBuffer();
}
BENCHMARK(BM_FullComposeEveryFrame)->Arg(2)->Arg(4)->Arg(8);

// The tick with every sprite changing and the whole-scene compose in
// alternation, each timed on its own, so that a busy machine slows both
// alike; the ratio of their sums is the "ratio" counter.
void BM_TickEveryFrameAgainstWhole(benchmark::State& state) {
  MakeScene(static_cast<int>(state.range(0)));
  {
    Crowd crowd(kFastSet);
    for (int i = 0; i < 10; ++i) {
      AnimateSprites(10);
      ComposeDirtyIntervals();
    }
    double tick = 0, whole = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
      auto a = Clock::now();
      AnimateSprites(10);
      ComposeDirtyIntervals();
      benchmark::ClobberMemory();
      auto b = Clock::now();
      RenderSceneRect(0, 0, W, H);
      benchmark::ClobberMemory();
      auto c = Clock::now();
      tick += std::chrono::duration<double>(b - a).count();
      whole += std::chrono::duration<double>(c - b).count();
    }
    state.counters["ratio"] = whole > 0 ? tick / whole : 0;
  }
  FreeSceneBuffer();
}
BENCHMARK(BM_TickEveryFrameAgainstWhole)->Arg(2)->Arg(4)->Arg(8);

class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  std::map<std::string, double> ratios;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      ns[r.benchmark_name()] = r.GetAdjustedRealTime();
      auto ratio = r.counters.find("ratio");
      if (ratio != r.counters.end()) ratios[r.benchmark_name()] = ratio->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MakeData();
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  auto& t = collector.ns;
  bool ok = true;
  if (t.count("BM_Memcpy") && t.count("BM_ComposeAllDirty")) {
    double r = t["BM_ComposeAllDirty"] / t["BM_Memcpy"];
    std::printf("compose every row dirty / memcpy: %.2f (limit 2.00) %s\n", r,
                r <= 2 ? "ok" : "SLOW");
    ok = ok && r <= 2;
  }
  for (int z : {2, 4, 8}) {
    std::string tick = "BM_Tick/" + std::to_string(z), full = "BM_FullCompose/" + std::to_string(z);
    if (!t.count(tick) || !t.count(full)) continue;
    double r = t[tick] / t[full];
    std::printf("zoom %d: 10 ms tick of %d sprites / whole-scene compose: %.2f (limit 1.00) %s\n",
                z, kSprites, r, r <= 1 ? "ok" : "SLOW");
    ok = ok && r <= 1;
  }
  for (int z : {2, 4, 8}) {
    std::string both = "BM_TickEveryFrameAgainstWhole/" + std::to_string(z);
    if (!collector.ratios.count(both)) continue;
    double r = collector.ratios[both];
    std::printf(
        "zoom %d: tick with every sprite changing / whole-scene compose: %.2f (limit 1.10) %s\n", z,
        r, r <= 1.1 ? "ok" : "SLOW");
    ok = ok && r <= 1.1;
    std::string full = "BM_FullComposeEveryFrame/" + std::to_string(z),
                animate = "BM_AnimateEveryFrame/" + std::to_string(z);
    if (t.count(animate) && t.count(full))
      std::printf(
          "zoom %d:   of a whole compose, the stepping and relinking without a flush: %.2f\n", z,
          t[animate] / t[full]);
  }
  ResetSpriteState();
  ResetCelState();
  std::string cmd = "rm -rf '" + gRoot + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", gRoot.c_str());
  benchmark::Shutdown();
  return ok ? 0 : 1;
}
