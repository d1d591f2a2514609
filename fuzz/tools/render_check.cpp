// Fuzz target: gridsmith-render --check on a map file of any bytes, against
// a small data tree with tilesets, buildings, cel pages and an action set.
// Every map of the editor's reader must end in a clear status, never a
// crash, a hang or an unbounded allocation.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz.h"
#include "fuzz/tools/render_tree.h"
#include "map/reset.h"
#include "tests/tools/render_support.h"
#include "tools/render/render.h"

namespace {

// The tree in check mode, set up once.
struct CheckTree : RenderTree {
  CheckTree() : RenderTree("render") {
    options.mode = RENDER_CHECK;
    if (!SetUpRender(options, nullptr, sink)) std::abort();
  }
};

RenderTree& TheTree() {
  static CheckTree tree;
  return tree;
}

std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RenderTree& t = TheTree();
  // Every input starts from a fresh process's state (the picture and
  // action set caches would otherwise grow with every name tried), and
  // ends back in the starting directory, which loading a building changes
  // and where the fuzzer keeps its corpus.
  ResetMapLayer();
  if (!SetUpRender(t.options, nullptr, t.sink)) std::abort();
  std::vector<uint8_t> bytes(data, data + size);
  int status = RenderMapBytes(t.options, "fuzz.mpp", bytes, "", t.sink, t.sink);
  if (status != RENDER_OK && status != RENDER_PROBLEMS && status != RENDER_FAILED) __builtin_trap();
  t.Return();
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  for (int v : {20, 35, 39, 42, 50}) seeds.push_back(Str(MapFileBytes(SmallFixtureMap(v))));
  // Near misses: grids larger than the file, huge building and sprite
  // counts, tiles and heights out of range, a missing tileset.
  FixtureMap m = SmallFixtureMap(50);
  std::vector<uint8_t> b = MapFileBytes(m);
  std::vector<uint8_t> wide = b;
  wide[46] = 0xFF;
  wide[47] = 0xFF;
  seeds.push_back(Str(wide));
  std::vector<uint8_t> many = b;
  size_t buildings = 176 + 2 * 9 * 14;
  many[buildings] = many[buildings + 1] = 0xFF;
  seeds.push_back(Str(many));
  FixtureMap odd = m;
  for (uint16_t& c : odd.cells) c = static_cast<uint16_t>(c ^ 0xFF7F);
  odd.names[4] = "NOSUCH";
  odd.names[1] = "HILLS";
  odd.buildings.push_back(FixtureBuilding{"ZZZZZZZ0", 200, -300});
  FixtureSprite s;
  s.mapX = 255;
  s.offX = 200;
  s.actionSet = 0xFFFFFFFF;
  odd.sprites.push_back(s);
  seeds.push_back(Str(MapFileBytes(odd)));
  seeds.push_back(Str(std::vector<uint8_t>(b.begin(), b.begin() + 300)));
}
