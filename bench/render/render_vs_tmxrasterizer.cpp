// Renders the same 71 x 78 map of 64 x 32 tiles to PNG with gridsmith-render
// and with Tiled's tmxrasterizer (an equivalent staggered TMX map), several
// times each, and prints both medians and their ratio. With the demo maps
// beside the programs it also times one call for all of them against one
// call per map.
//
//   bench_render_render_vs_tmxrasterizer [runs] [scratch-folder]
//
// tmxrasterizer comes with Debian's "tiled" package; it runs with
// QT_QPA_PLATFORM=offscreen, so no display is needed.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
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
#include "map/map34til.h"
#include "map/tilwrite.h"
#include "platform/image_write.h"
#include "tests/tools/render_support.h"

namespace {

constexpr int kColumns = 71, kRows = 78;  // the TMX map; ours is 71 x 70 with its 8 edge rows
constexpr int kTiles = 48;                // full diamonds, tile numbers 15 .. 62
constexpr int kFirstTile = 15;

// The stored-layout colour of tile t at (x, y) of its box: shaded diamonds
// of a few hues, so that both programs have real pictures to compress.
uint16_t TilePixel(int t, int x, int y) {
  int r = 8 + (t * 5) % 16, g = 10 + (t * 3) % 14, b = 4 + (t * 7) % 12;
  int shade = (x + 2 * y) % 7 == 0 ? 3 : 0;
  r = std::min(31, r + shade + y / 8);
  g = std::min(31, g + shade);
  return static_cast<uint16_t>((r << 10) | (g << 5) | b);
}

uint32_t ToRgb(uint16_t c) {
  uint32_t r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
}

bool Save(const std::string& path, const std::string& text) {
  return ReplaceFileContents(path, text.data(), text.size());
}

int TileAt(int x, int y) { return (x * 7 + y * 13 + (x * y) % 5) % kTiles; }

bool MakeInputs(const std::string& root) {
  std::string data = root + "/data";
  ::mkdir(data.c_str(), 0777);
  ::mkdir((data + "/til").c_str(), 0777);
  ::mkdir((root + "/out").c_str(), 0777);

  // Our tileset: kind 1 (fixed), tiles 0 .. 14 flat so the numbers used are
  // full diamonds.
  TilesetImage image = MakeTilesetImage(TILESET_FIXED, kFirstTile + kTiles);
  for (int t = 0; t < kFirstTile + kTiles; ++t) {
    PaintTile(image, t, [&](int x, int y) { return TilePixel(t, x, y); });
    image.colours[t] = TilePixel(t, 32, 16);
  }
  if (!WriteTilesetFile(data + "/til/BENCH.til", image)) return false;

  // Our map: the same tiles, on gentle hills (heights within one level of
  // their neighbours), which only our renderer draws.
  FixtureMap map(kColumns, kRows - 8);
  map.names[0] = "BENCH";
  for (int x = 0; x < kColumns; ++x)
    for (int y = -4; y < kRows - 4; ++y) {
      int level = (x / 12 + (y + 4) / 12) % 3;
      map.cell(x, y) = static_cast<uint16_t>((level << 4) | ((kFirstTile + TileAt(x, y + 4)) << 7));
    }
  std::vector<uint8_t> mpp = MapFileBytes(map);
  if (!ReplaceFileContents(root + "/BENCH.mpp", mpp.data(), mpp.size())) return false;

  // Tiled's tileset picture: 8 tiles a row, 64 x 32 each, magenta outside
  // the diamond (the colour key), and the staggered map of the same cells:
  // columns half a tile apart, even columns half a row lower, as ours.
  const int across = 8, down = (kTiles + across - 1) / across;
  std::vector<uint32_t> sheet(static_cast<size_t>(across * 64) * down * 32, 0xFF00FF);
  for (int t = 0; t < kTiles; ++t)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x)
        if (PointInTileShape(x, y, 0))
          sheet[static_cast<size_t>((t / across) * 32 + y) * across * 64 + (t % across) * 64 + x] =
              ToRgb(TilePixel(kFirstTile + t, x, y));
  if (!WriteImageFile(root + "/tiles.png", sheet.data(), across * 64, down * 32)) return false;
  std::string tmx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<map version=\"1.8\" orientation=\"staggered\" renderorder=\"right-down\" width=\"" +
      std::to_string(kColumns) + "\" height=\"" + std::to_string(kRows) +
      "\" tilewidth=\"64\" tileheight=\"32\" staggeraxis=\"x\" staggerindex=\"even\">\n"
      " <tileset firstgid=\"1\" name=\"bench\" tilewidth=\"64\" tileheight=\"32\" tilecount=\"" +
      std::to_string(kTiles) + "\" columns=\"" + std::to_string(across) +
      "\">\n  <image source=\"tiles.png\" trans=\"ff00ff\" width=\"" + std::to_string(across * 64) +
      "\" height=\"" + std::to_string(down * 32) + "\"/>\n </tileset>\n" +
      " <layer id=\"1\" name=\"ground\" width=\"" + std::to_string(kColumns) + "\" height=\"" +
      std::to_string(kRows) + "\">\n  <data encoding=\"csv\">\n";
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      tmx += std::to_string(TileAt(x, y) + 1);
      if (x + 1 < kColumns || y + 1 < kRows) tmx += ',';
    }
    tmx += '\n';
  }
  tmx += "  </data>\n </layer>\n</map>\n";
  return Save(root + "/bench.tmx", tmx);
}

std::vector<std::string> DemoMaps(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && (n.substr(n.size() - 4) == ".mpp" || n.substr(n.size() - 4) == ".MPP"))
        out.push_back(dir + "/" + n);
    }
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::string base = argc > 2 ? argv[2] : "/tmp";
  std::string root = base + "/render-bench-XXXXXX";
  if (!::mkdtemp(root.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  if (!MakeInputs(root)) {
    std::fprintf(stderr, "could not write the inputs in %s\n", root.c_str());
    RemoveTree(root);
    return 1;
  }
  const std::string ours = RENDER_EXE;
  if (::access("/usr/bin/tmxrasterizer", X_OK) != 0 &&
      std::system("command -v tmxrasterizer >/dev/null") != 0) {
    std::fprintf(stderr, "tmxrasterizer is missing: apt-get install tiled\n");
    RemoveTree(root);
    return 1;
  }
  std::vector<std::string> oursArgs = {ours, "--data",      root + "/data",
                                       "-d", root + "/out", root + "/BENCH.mpp"};
  std::vector<std::string> theirArgs = {"tmxrasterizer", root + "/bench.tmx",
                                        root + "/out/tiled.png"};
  // One warm-up each, so both start from a warm file cache.
  TimedCommand(oursArgs, {"", true});
  TimedCommand(theirArgs, {"", true, "QT_QPA_PLATFORM=offscreen"});
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    a.push_back(TimedCommand(oursArgs, {"", true}));
    b.push_back(TimedCommand(theirArgs, {"", true, "QT_QPA_PLATFORM=offscreen"}));
  }
  double ma = Median(a), mb = Median(b);
  std::printf("71 x 78 map, 64 x 32 tiles, to PNG (median of %d)\n", runs);
  std::printf(
      "  gridsmith-render  %8.1f ms\n  tmxrasterizer     %8.1f ms\n  ratio %.3f (target: 0.5 or "
      "less)\n",
      ma * 1e3, mb * 1e3, ma / mb);

  // The demo maps beside the program: one call for all, or one call each.
  std::string exeDir = ours.substr(0, ours.rfind('/'));
  std::vector<std::string> demo = DemoMaps(exeDir + "/mpp");
  if (demo.size() > 1) {
    std::vector<std::string> all = {ours, "-d", root + "/out"};
    all.insert(all.end(), demo.begin(), demo.end());
    TimedCommand(all, {"", true});
    std::vector<double> one, each;
    for (int i = 0; i < runs; ++i) {
      one.push_back(TimedCommand(all, {"", true}));
      double sum = 0;
      for (const std::string& m : demo)
        sum += TimedCommand({ours, "-d", root + "/out", m}, {"", true});
      each.push_back(sum);
    }
    double m1 = Median(one), m2 = Median(each);
    std::printf("%zu demo maps: one call %8.1f ms, one call per map %8.1f ms, ratio %.3f\n",
                demo.size(), m1 * 1e3, m2 * 1e3, m1 / m2);
  } else {
    std::printf("no demo maps in %s/mpp: build the data tree for the batch comparison\n",
                exeDir.c_str());
  }
  RemoveTree(root);
  return 0;
}
