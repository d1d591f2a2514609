// The largest map the file format allows (255 x 255 cells, hills and flipped
// ground tiles) drawn to PNG by gridsmith-render, exported with --tmx and
// read back by gridsmith-build, each timed in the same run; prints the
// medians and the ratios of export and read-back to the PNG.
//
//   bench_tmx_tmx_roundtrip [runs] [scratch-folder]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/timed_command.h"
#include "platform/image_write.h"
#include "tests/tools/render_support.h"

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string base = argc > 2 ? argv[2] : "/tmp";
  std::string root = base + "/tmx-bench-XXXXXX";
  if (!::mkdtemp(root.data()) || !MakeRenderTree(root)) {
    std::fprintf(stderr, "could not make the data tree under %s\n", base.c_str());
    return 1;
  }
  // HILLS in slot 0 (heights), GROUND in slot 1 (fixed, tiles 15 .. 39).
  FixtureMap map(255, 255);
  map.names[0] = "HILLS";
  map.names[1] = "GROUND";
  for (int x = 0; x < map.columns; ++x)
    for (int y = -4; y < map.height + 4; ++y) {
      int level = ((x / 9) + (y / 7)) % 4;
      if ((x * 7 + y * 3) % 5 == 0)
        map.cell(x, y) =
            static_cast<uint16_t>(1 | ((15 + (x + y) % 25) << 7) | (((x ^ y) & 3) << 14));
      else
        map.cell(x, y) = static_cast<uint16_t>((level << 4) | ((15 + (x * y) % 15) << 7));
    }
  std::vector<uint8_t> mpp = MapFileBytes(map);
  const std::string mapPath = root + "/BIG.mpp", out = root + "/out";
  ::mkdir(out.c_str(), 0777);
  if (!ReplaceFileContents(mapPath, mpp.data(), mpp.size())) return 1;

  const std::vector<std::string> png = {RENDER_EXE, "--data", root, "-d", out, mapPath};
  const std::vector<std::string> tmx = {RENDER_EXE, "--data", root, "--tmx", "-d", out, mapPath};
  const std::vector<std::string> back = {BUILD_EXE, "--data",          root,
                                         "-o",      out + "/BACK.mpp", out + "/BIG.tmx"};
  TimedCommand(png, {"", true});
  TimedCommand(tmx, {"", true});
  TimedCommand(back, {"", true});
  std::vector<double> a, b, c;
  for (int i = 0; i < runs; ++i) {
    a.push_back(TimedCommand(png, {"", true}));
    b.push_back(TimedCommand(tmx, {"", true}));
    c.push_back(TimedCommand(back, {"", true}));
  }
  double ma = Median(a), mb = Median(b), mc = Median(c);
  std::printf("255 x 255 map (median of %d)\n", runs);
  std::printf("  PNG (gridsmith-render)        %8.1f ms\n", ma * 1e3);
  std::printf("  TMX export (--tmx)            %8.1f ms  ratio %.3f\n", mb * 1e3, mb / ma);
  std::printf("  TMX read-back (gridsmith-build) %6.1f ms  ratio %.3f\n", mc * 1e3, mc / ma);
  RemoveTree(root);
  return 0;
}
