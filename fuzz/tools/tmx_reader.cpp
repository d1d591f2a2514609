// Fuzz target: gridsmith-build's TMX reader on any bytes, read as exported
// maps are (word for word) and as painted ones, against the renderer's
// small data tree. Every input ends in a built map or in one line of error
// text without control bytes, never a crash, a hang or an unbounded
// allocation; a built map is written with the map file writer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz.h"
#include "fuzz/tools/render_tree.h"
#include "map/map34.h"
#include "map/mapfile.h"
#include "map/reset.h"
#include "tests/tools/render_support.h"
#include "tools/mapjson/mapjson.h"
#include "tools/render/render.h"
#include "tools/tmx/tmx.h"

namespace {

RenderTree& TheTree() {
  static RenderTree tree("tmx");
  return tree;
}

void CheckError(const std::string& text) {
  if (text.empty()) __builtin_trap();
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RenderTree& t = TheTree();
  std::string text(reinterpret_cast<const char*>(data), size);
  for (bool painted : {false, true}) {
    ResetMapLayer();
    if (!SetUpRender(t.options, nullptr, t.sink)) std::abort();
    TmxMap tmx;
    std::string error;
    if (!TmxToMapJson(text, painted, &tmx, &error)) {
      CheckError(error);
      continue;
    }
    if (tmx.words.size() != static_cast<size_t>(tmx.columns) * (tmx.rows + 8)) __builtin_trap();
    MapFromJson map;
    MapJsonError jsonError;
    if (MapJsonToMap(tmx.json, &map, &jsonError)) {
      if (WriteMapFile(t.sink, map.comment.c_str()) != 1) __builtin_trap();
      if (painted) PaintedChanges(tmx);
    } else {
      // The reader's JSON is well formed: only a field can be at fault.
      if (jsonError.column != 0) __builtin_trap();
      CheckError(jsonError.text);
    }
  }
  t.Return();
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  RenderTree& t = TheTree();
  ResetMapLayer();
  ResetRenderState();
  if (!SetUpRender(t.options, nullptr, t.sink)) std::abort();
  std::vector<uint8_t> bytes = MapFileBytes(SmallFixtureMap(50));
  RenderOptions o = t.options;
  o.mode = RENDER_TMX;
  if (RenderMapBytes(o, "small.mpp", bytes, t.root + "/small.png", t.sink, t.sink) != 0)
    std::abort();
  std::ifstream in(t.root + "/small.tmx", std::ios::binary);
  std::string tmx((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (tmx.empty()) std::abort();
  t.Return();
  seeds.push_back(tmx);
  // The same layers as CSV and as uncompressed base64, which Tiled also
  // writes; near misses of sizes, gids and flags.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = tmx;
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
    return s;
  };
  seeds.push_back(replaced("compression=\"zlib\"", "compression=\"gzip\""));
  seeds.push_back(replaced("encoding=\"base64\" compression=\"zlib\">",
                           "encoding=\"csv\">1,2,3,2147483650,4294967295,0,"));
  seeds.push_back(
      replaced("encoding=\"base64\" compression=\"zlib\">", "encoding=\"base64\">AAAA"));
  seeds.push_back(replaced("width=\"9\"", "width=\"255\""));
  seeds.push_back(
      replaced("name=\"undrawn\" value=\"", "name=\"undrawn\" value=\"0,-4,15 8,9,65535 "));
  seeds.push_back(replaced("firstgid=\"", "firstgid=\"104857"));
  seeds.push_back(
      "<?xml version=\"1.0\"?><map orientation=\"staggered\" staggeraxis=\"x\" "
      "staggerindex=\"even\" tilewidth=\"64\" tileheight=\"32\" width=\"3\" "
      "height=\"9\"><layer name=\"a\" width=\"3\" height=\"9\"><data "
      "encoding=\"base64\" compression=\"zlib\">eJzt</data></layer></map>");
  seeds.push_back("");
}
