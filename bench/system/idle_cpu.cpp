// Idle cost of the event loop: runs GetEvent on the SDL backend, with the
// pointer shown and a 10 ms timer as the main screen has, for a few seconds
// with no input, and reports the processor time it took.
//   bench_system_idle_cpu [seconds]      (needs a display: xvfb-run works)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/fatal.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/platform.h"
#include "system/display.h"
#include "system/event.h"

namespace {

double CpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!std::getenv("DISPLAY") || !PlatInit("sdl") || !PlatCreateWindow("idle", 640, 480)) {
    std::printf("idle_cpu: no display, nothing measured\n");
    return 0;
  }
  static const uint8_t empty[4] = {};
  gDisplay.mainFont = ParseFont(empty, sizeof empty);
  if (!InitDisplay(nullptr, false, nullptr)) return 1;
  FillRect(0, 0, 640, 480, 0x1234);
  EventQueue* q = CreateEventQueue();
  static int self;
  hMain = &self;
  ShowMouse();
  TimerRecord timer;
  AddTimer(&timer, &self, 10);

  // Warm up first: the first picture shown may compile the renderer's
  // shaders, which is start-up cost, not idle cost.
  PlatPresent();
  for (uint32_t t0 = PlatTicks(); PlatTicks() - t0 < 500;) {
    void* target;
    uint32_t message;
    int32_t x, y;
    GetEvent(q, &target, &message, &x, &y);
  }

  long events = 0, timers = 0, moves = 0;
  auto wallStart = std::chrono::steady_clock::now();
  double cpuStart = CpuSeconds();
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count() <
         seconds) {
    void* target;
    uint32_t message;
    int32_t x, y;
    if (GetEvent(q, &target, &message, &x, &y)) {
      ++events;
      if (message == EV_TIMER) ++timers;
      if (message == EV_MOUSEMOVE) ++moves;
    }
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  double cpu = CpuSeconds() - cpuStart;
  std::printf(
      "idle_cpu: %.1f s, %ld events (%.0f timer/s, %.0f mouse reports/s), %.2f %% of one core\n",
      wall, events, timers / wall, moves / wall, 100.0 * cpu / wall);
  RemoveTimer(&timer);
  ResetDisplayState();
  PlatShutdown();
  return 0;
}
