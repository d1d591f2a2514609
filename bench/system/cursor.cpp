// The software pointer: the cost of one move, for short moves (the rectangle
// overlaps the old one, so only the uncovered strips are put back) and for
// jumps (no overlap), sweeping the whole 640 x 480 screen.
#include <benchmark/benchmark.h>

#include "base/fatal.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "system/display.h"

namespace {

void Start() {
  HeadlessReset();
  PlatInit("headless");
  ResetGfxState();
  ResetDisplayState();
  PlatCreateWindow("bench", 640, 480);
  static const uint8_t empty[4] = {};
  gDisplay.mainFont = ParseFont(empty, sizeof empty);
  InitDisplay(nullptr, false, nullptr);
  FillRect(0, 0, 640, 480, 0x1234);
  InitMouseCursor(8192);
  ShowMouse();
}

// Moves step pixels at a time along every fourth row, right and back.
void Sweep(benchmark::State& state) {
  Start();
  const int step = static_cast<int>(state.range(0));
  int x = 0, y = 0, dx = step;
  int64_t moves = 0;
  for (auto _ : state) {
    x += dx;
    if (x < 0 || x >= 640) {
      dx = -dx;
      x += 2 * dx;
      y = (y + 4) % 480;
    }
    MoveMouse(x, y);
    ++moves;
  }
  state.SetItemsProcessed(moves);
  ShutdownMouseCursor();
  PlatShutdown();
}
BENCHMARK(Sweep)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kNanosecond);

// ShowMouse and HideMouse around a drawing, as every toolkit repaint does.
void HideShow(benchmark::State& state) {
  Start();
  MoveMouse(300, 200);
  for (auto _ : state) {
    HideMouse();
    ShowMouse();
  }
  ShutdownMouseCursor();
  PlatShutdown();
}
BENCHMARK(HideShow);

}  // namespace

BENCHMARK_MAIN();
