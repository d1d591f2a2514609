// The largest map the file format allows (255 x 255 cells) rendered by
// gridsmith-render at zoom 8, 16 and 32: pictures of 66, 266 and 1065
// million pixels, drawn and written in bands. Each run is timed and its
// peak memory (the child's ru_maxrss) read; the peaks at zoom 16 and 32 may
// be at most 1.5 times the one at zoom 8, since memory follows the band and
// not the picture. Prints the time per million pixels of each zoom too.
//
//   bench_render_render_bands [runs] [scratch-folder]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/timed_command.h"
#include "tests/tools/render_support.h"

namespace {

struct Measure {
  double seconds = 0;
  long peakKb = 0;
};

// One run of the program: wall time and the child's peak resident memory.
Measure RunMeasured(const std::vector<std::string>& args) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(121);
  }
  int st = 0;
  struct rusage ru {};
  ::wait4(pid, &st, 0, &ru);
  Measure m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakKb = ru.ru_maxrss;
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", args[0].c_str(), WEXITSTATUS(st));
    std::exit(1);
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
  std::string root;
  if (argc > 2) {
    root = argv[2];
    ::mkdir(root.c_str(), 0777);
  } else {
    char tmpl[] = "/tmp/gs_render_bands_XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    root = tmpl;
  }
  const std::string data = root + "/data", out = root + "/out", map = root + "/big.mpp";
  ::mkdir(data.c_str(), 0777);
  ::mkdir(out.c_str(), 0777);
  if (!MakeRenderTree(data)) {
    std::fprintf(stderr, "cannot make the data tree in %s\n", data.c_str());
    return 1;
  }
  // Buildings and sprites all over it, so that every band has some.
  FixtureMap m = SmallFixtureMap(50, 255, 255);
  const std::vector<FixtureBuilding> kinds = m.buildings;
  const std::vector<FixtureSprite> walkers = m.sprites;
  for (int x = 12; x < 250; x += 20)
    for (int y = 12; y < 250; y += 20) {
      FixtureBuilding b = kinds[(x + y) / 20 % 2];
      b.mapX = static_cast<int16_t>(x);
      b.mapY = static_cast<int16_t>(y);
      m.buildings.push_back(b);
      FixtureSprite s = walkers[0];
      s.mapX = static_cast<uint8_t>(x + 5);
      s.mapY = static_cast<uint8_t>(y + 5);
      m.sprites.push_back(s);
    }
  std::vector<uint8_t> bytes = MapFileBytes(m);
  FILE* f = std::fopen(map.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", map.c_str());
    return 1;
  }

  struct Row {
    int zoom;
    double pixels;  // millions
    std::vector<double> seconds;
    long peakKb = 0;
  };
  std::vector<Row> rows;
  for (int zoom : {8, 16, 32}) {
    Row r{zoom, 254.0 * 4 * zoom * 256.0 * 4 * zoom / 1e6, {}, 0};
    for (int i = 0; i < runs; ++i) {
      Measure got =
          RunMeasured({RENDER_EXE, "--data", data, "-d", out, "--zoom", std::to_string(zoom), map});
      r.seconds.push_back(got.seconds);
      r.peakKb = std::max(r.peakKb, got.peakKb);
      ::unlink((out + "/big.png").c_str());
    }
    rows.push_back(r);
  }
  bool ok = true;
  for (const Row& r : rows) {
    double t = Median(r.seconds);
    double ratio = static_cast<double>(r.peakKb) / static_cast<double>(rows[0].peakKb);
    bool fine = ratio <= 1.5;
    ok = ok && fine;
    std::printf(
        "zoom %2d: %7.1f Mpx, median %6.2f s, %5.1f ms per Mpx, peak %6.1f MB, %.2f x zoom 8 "
        "(limit 1.50) %s\n",
        r.zoom, r.pixels, t, 1000 * t / r.pixels, r.peakKb / 1024.0, ratio, fine ? "ok" : "LARGE");
  }
  if (argc <= 2) RemoveTree(root);
  return ok ? 0 : 1;
}
