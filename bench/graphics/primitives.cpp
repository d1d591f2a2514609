// Full-screen primitives against a plain memcpy of the same 614400 bytes.
//
// FillRect, CopyToTarget and CopyTransparent (in either pixel layout) of a
// whole 640 x 480 target should cost at most 1.5 times the memcpy; the run
// ends with the ratios, each timed against the memcpy in alternation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "graphics/gfx.h"

namespace {

constexpr int W = 640, H = 480;

struct Buffers {
  std::vector<uint16_t> screen = std::vector<uint16_t>(W * H, 0);
  std::vector<uint16_t> picture = std::vector<uint16_t>(W * H);
  Buffers() {
    std::mt19937 rng(1);
    for (auto& p : picture) p = static_cast<uint16_t>(rng());  // about half carry the flag
    SetPixelLayout(false);
    SetDrawTarget(screen.data(), W * 2, W, H);
  }
};

Buffers& B() {
  static Buffers b;
  return b;
}

void Memcpy(benchmark::State& state) {
  Buffers& b = B();
  for (auto _ : state) {
    std::memcpy(b.screen.data(), b.picture.data(), W * H * 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * W * H * 2);
}
BENCHMARK(Memcpy)->Repetitions(7)->ReportAggregatesOnly(true);

void Fill(benchmark::State& state) {
  Buffers& b = B();
  SetDrawTarget(b.screen.data(), W * 2, W, H);
  for (auto _ : state) {
    FillRect(0, 0, W, H, 0x1234);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * W * H * 2);
}
BENCHMARK(Fill)->Repetitions(7)->ReportAggregatesOnly(true);

void Copy(benchmark::State& state) {
  Buffers& b = B();
  SetDrawTarget(b.screen.data(), W * 2, W, H);
  for (auto _ : state) {
    CopyToTarget(b.picture.data(), 0, 0, W, H);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * W * H * 2);
}
BENCHMARK(Copy)->Repetitions(7)->ReportAggregatesOnly(true);

void Transparent(benchmark::State& state) {
  Buffers& b = B();
  SetPixelLayout(state.range(0) != 0);
  SetDrawTarget(b.screen.data(), W * 2, W, H);
  for (auto _ : state) {
    CopyTransparent(b.picture.data(), 0, 0, W, H);
    benchmark::ClobberMemory();
  }
  SetPixelLayout(false);
  state.SetBytesProcessed(state.iterations() * W * H * 2);
}
BENCHMARK(Transparent)->Arg(0)->Arg(1)->Repetitions(7)->ReportAggregatesOnly(true);

void Convert(benchmark::State& state) {
  Buffers& b = B();
  SetPixelLayout(true);
  for (auto _ : state) {
    ToDisplayImage(b.screen.data(), W, H);
    benchmark::ClobberMemory();
  }
  SetPixelLayout(false);
  state.SetBytesProcessed(state.iterations() * W * H * 2);
}
BENCHMARK(Convert)->Repetitions(7)->ReportAggregatesOnly(true);

// Each primitive against the memcpy, timed in alternation: on a busy machine
// a ratio of two medians taken minutes apart measures the load as much as
// the code, a ratio of neighbouring runs does not.
double PairedRatio(const std::function<void()>& op) {
  Buffers& b = B();
  auto time = [](const std::function<void()>& f) {
    f();  // once untimed: what the other left in the cache is not counted
    benchmark::ClobberMemory();
    auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < 50; ++k) {
      f();
      benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  auto copy = [&] { std::memcpy(b.screen.data(), b.picture.data(), W * H * 2); };
  std::vector<double> ratios;
  for (int r = 0; r < 31; ++r) {
    double m = time(copy);
    ratios.push_back(time(op) / m);
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios[ratios.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Buffers& b = B();
  struct Limit {
    const char* name;
    double limit;
    std::function<void()> op;
  } limits[] = {
      {"Fill", 1.5, [] { FillRect(0, 0, W, H, 0x1234); }},
      {"Copy", 1.5, [&] { CopyToTarget(b.picture.data(), 0, 0, W, H); }},
      {"Transparent/0", 1.5, [&] { CopyTransparent(b.picture.data(), 0, 0, W, H); }},
      {"Transparent/1", 1.5, [&] { CopyTransparent(b.picture.data(), 0, 0, W, H); }},
      {"Convert", 0, [&] { ToDisplayImage(b.screen.data(), W, H); }},
  };
  std::printf("\nagainst memcpy of %d bytes (median ratio of 31 alternating runs):\n", W * H * 2);
  for (const Limit& l : limits) {
    SetPixelLayout(std::strcmp(l.name, "Transparent/1") == 0 ||
                   std::strcmp(l.name, "Convert") == 0);
    SetDrawTarget(b.screen.data(), W * 2, W, H);
    const double ratio = PairedRatio(l.op);
    SetPixelLayout(false);
    if (l.limit > 0)
      std::printf("  %-14s %.2fx  (at most %.1fx) %s\n", l.name, ratio, l.limit,
                  ratio <= l.limit ? "ok" : "TOO SLOW");
    else
      std::printf("  %-14s %.2fx\n", l.name, ratio);
  }
  return 0;
}
