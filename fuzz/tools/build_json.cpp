// Fuzz target: gridsmith-build's JSON reader on a line of any bytes, against
// the renderer's small data tree. Every input ends in a built map or in one
// line of error text without control bytes, never a crash, a hang or an
// unbounded allocation; a built map is written with the map file writer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/fuzz.h"
#include "fuzz/tools/render_tree.h"
#include "map/map34.h"
#include "map/mapfile.h"
#include "map/reset.h"
#include "resfiles/resfiles.h"
#include "tests/tools/render_support.h"
#include "tools/mapjson/mapjson.h"
#include "tools/render/render.h"

namespace {

RenderTree& TheTree() {
  static RenderTree tree("build");
  return tree;
}

using Json = nlohmann::ordered_json;

Json Column(int n, int value) { return Json(std::vector<int>(static_cast<size_t>(n), value)); }

Json Grid(int columns, int rows, int value) {
  Json g = Json::array();
  for (int x = 0; x < columns; ++x) g.push_back(Column(rows, value));
  return g;
}

Json SmallMap() {
  Json terrain = Grid(9, 14, 15 << 7);
  terrain[3][6] = (1 << 4) | (20 << 7);
  return {{"file", "small.mpp"},
          {"version", 50},
          {"columns", 9},
          {"rows", 6},
          {"comment", "fuzz \u00e9"},
          {"tilesets", {"GROUND", "!empty!"}},
          {"terrain", terrain},
          {"buildings",
           {{{"name", "COTTAGE0"}, {"mapX", 2}, {"mapY", 1}, {"destroyable", 3}, {"flags", 4}},
            {{"name", "STORAGE0"}, {"mapX", 5}, {"mapY", 3}}}},
          {"sprites",
           {{{"mapX", 1}, {"mapY", 2}, {"actionSet", 1}, {"thenAction", 5}},
            {{"mapX", 7}, {"mapY", 4}, {"offX", 10}, {"offY", 12}, {"actionSet", 1}}}}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RenderTree& t = TheTree();
  // Every input starts from a fresh process's state, and ends back in the
  // starting directory, which loading a building changes.
  ResetMapLayer();
  if (!SetUpRender(t.options, nullptr, t.sink)) std::abort();
  std::string text(reinterpret_cast<const char*>(data), size);
  MapFromJson map;
  MapJsonError error;
  if (MapJsonToMap(text, &map, &error)) {
    if (!HaveMapGrid() || MapColumns() < 3) __builtin_trap();
    if (WriteMapFile(t.sink, map.comment.c_str()) != 1) __builtin_trap();
  } else {
    if (error.text.empty() || error.column > size + 1) __builtin_trap();
    for (char c : error.text)
      if (static_cast<unsigned char>(c) < 32 || c == 127) __builtin_trap();
  }
  t.Return();
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  const Json small = SmallMap();
  seeds.push_back(small.dump());
  Json painted = small;
  painted.erase("terrain");
  painted["tilesets"] = {"HILLS", "GROUND"};
  painted["slots"] = Grid(9, 6, 0);
  painted["heights"] = Grid(9, 6, 0);
  painted["heights"][4][3] = 7;
  painted["attributes"] = Grid(9, 14, 5);
  seeds.push_back(painted.dump());
  // Near misses: sizes that disagree, words and numbers out of range, names
  // that reach out, a cut line, deep nesting, control bytes.
  Json wide = small;
  wide["columns"] = 255;
  wide["rows"] = 255;
  seeds.push_back(wide.dump());
  Json bad = small;
  bad["terrain"][0][0] = 70000;
  bad["tilesets"][1] = "../\u0001x";
  bad["sprites"][0]["mapY"] = 255;
  seeds.push_back(bad.dump());
  Json off = small;
  off["buildings"][0]["mapX"] = -32768;
  off["comment"] = "\u20ac";
  seeds.push_back(off.dump());
  std::string whole = small.dump();
  seeds.push_back(whole.substr(0, whole.size() / 2));
  seeds.push_back("{\"columns\":" + std::string(5000, '[') + std::string(5000, ']') + "}");
  seeds.push_back("{\"file\":\"\\u0000\\u001f\x7f\",\"columns\":9,,}");
  seeds.push_back("");
}

void GsFuzzRegressions(std::vector<std::string>& inputs) {
  // A deep list where a number belongs: naming it in the error wrote it out
  // recursively, past the end of the stack.
  inputs.push_back("{\"columns\":" + std::string(100000, '[') + std::string(100000, ']') + "}");
}
