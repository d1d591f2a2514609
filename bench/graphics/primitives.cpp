// Full-screen primitives against a plain memcpy of the same 614400 bytes.
//
// FillRect, CopyToTarget and CopyTransparent (in either pixel layout) of a
// whole 640 x 480 target should cost at most 1.5 times the memcpy; the run
// ends with the ratios measured (medians of seven repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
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

// Keeps each benchmark's time per iteration for the summary.
class Recorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The median of the repetitions: the machine may be busy with other work.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        times[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
            r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Recorder rec;
  benchmark::RunSpecifiedBenchmarks(&rec);
  auto it = rec.times.find("Memcpy");
  if (it == rec.times.end() || it->second <= 0) return 0;
  const double base = it->second;
  struct Limit {
    const char* name;
    double limit;
  } limits[] = {{"Fill", 1.5}, {"Copy", 1.5}, {"Transparent/0", 1.5}, {"Transparent/1", 1.5},
                {"Convert", 0}};
  std::printf("\nagainst memcpy of %d bytes:\n", W * H * 2);
  for (const Limit& l : limits) {
    auto t = rec.times.find(l.name);
    if (t == rec.times.end()) continue;
    double ratio = t->second / base;
    if (l.limit > 0)
      std::printf("  %-14s %.2fx  (at most %.1fx) %s\n", l.name, ratio, l.limit,
                  ratio <= l.limit ? "ok" : "TOO SLOW");
    else
      std::printf("  %-14s %.2fx\n", l.name, ratio);
  }
  return 0;
}
