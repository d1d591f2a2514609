// gridsmith-build: the round trip with gridsmith-render --json for every demo
// map and every map file version, maps painted from slots and heights, the
// faults of the input, and the JSON Schema against real maps' JSON.
#include "tools/mapbuild/build.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "map/map34.h"
#include "map/map34adj.h"
#include "map/mapfile.h"
#include "map/reset.h"
#include "tests/scratch_dir.h"
#include "tests/support/demo_maps.h"
#include "tests/tools/render_support.h"
#include "tests/tools/tool_run.h"
#include "tools/render/render.h"

namespace {

using Json = nlohmann::ordered_json;

// The JSON without the fields that name the source rather than the map.
Json Content(const std::string& line) {
  Json j = Json::parse(line);
  j.erase("file");
  j.erase("version");
  return j;
}

class BuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEverything();
    ASSERT_TRUE(MakeRenderTree(tree.root()));
    tree.dir("maps");
    tree.dir("out");
  }
  void TearDown() override { ResetEverything(); }

  std::string Map(const std::string& name, const FixtureMap& m) {
    std::string path = tree.path("maps/" + name);
    std::vector<uint8_t> bytes = MapFileBytes(m);
    EXPECT_TRUE(WriteFile(path, std::string(bytes.begin(), bytes.end())));
    return path;
  }
  std::string JsonOf(const std::string& path) {
    std::string out, err;
    EXPECT_EQ(Render(tree.root(), {"--json", path}, &out, &err), RENDER_OK) << err;
    return out;
  }
  // Builds the JSON into out/name and returns the file's bytes.
  std::string Built(const std::string& json, const std::string& name) {
    std::string err, path = tree.path("out/" + name);
    EXPECT_EQ(Build(tree.root(), {"-o", path}, json, &err), BUILD_OK) << err;
    return ReadFile(path);
  }

  ScratchDir tree;
};

// ---- round trip ----------------------------------------------------------------------

// Every demo map, JSON and back, is its own bytes again: cells, buildings and
// sprites in the file's order, the preview and the trailer.
TEST(BuildDemoMaps, ComeBackByteForByte) {
  namespace fs = std::filesystem;
  std::string data = std::string(GS_BINARY_DIR) + "/bin";
  std::vector<std::string> maps = DemoMapPaths();
  if (maps.empty()) GTEST_SKIP() << "no demo data tree in " << data;
  ScratchDir out;
  for (const std::string& map : maps) {
    SCOPED_TRACE(map);
    std::string json, err;
    ASSERT_EQ(Render(data, {"--json", map}, &json, &err), RENDER_OK) << err;
    std::string built = out.path("again.mpp");
    ASSERT_EQ(Build(data, {"-o", built}, json, &err), BUILD_OK) << err;
    std::string want = ReadFile(map), got = ReadFile(built);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "the bytes differ first at offset "
                             << std::distance(
                                    got.begin(),
                                    std::mismatch(got.begin(), got.end(), want.begin()).first);
  }
  ResetEverything();
}

// A map of every version becomes the current-version file of the same
// content: the same file as its twin written in the newest layout, which in
// turn comes back byte for byte, and whose JSON is the old map's.
TEST_F(BuildTest, EveryVersionBecomesTheCurrentFileOfTheSameContent) {
  for (int v : {20, 34, 35, 39, 40, 41, 42, 43, 50}) {
    SCOPED_TRACE("version " + std::to_string(v));
    FixtureMap old = SmallFixtureMap(v), now = SmallFixtureMap(v);
    now.version = MAP_FILE_VERSION;
    std::string oldJson = JsonOf(Map("old.mpp", old));
    std::string fromOld = Built(oldJson, "from-old.mpp");
    std::string fromNow = Built(JsonOf(Map("now.mpp", now)), "from-now.mpp");
    ASSERT_FALSE(fromOld.empty());
    EXPECT_TRUE(fromOld == fromNow);
    EXPECT_EQ(fromOld[MAP_HDR_VERSION], static_cast<char>(MAP_FILE_VERSION));

    std::string builtJson = JsonOf(tree.path("out/from-old.mpp"));
    EXPECT_EQ(Content(builtJson), Content(oldJson));
    EXPECT_TRUE(Built(builtJson, "again.mpp") == fromOld);
  }
}

// Records that overlap, where their order decides what a loaded map's cells
// hold: the built file holds them in the file's order, byte for byte up to
// the preview, and loads as the original does.
TEST_F(BuildTest, OverlappingRecordsKeepTheFilesOrder) {
  FixtureMap m = SmallFixtureMap(50);
  FixtureBuilding tower = m.buildings[0];  // COTTAGE0 again, one cell on
  tower.mapX = 3;
  tower.flags = 0;
  tower.cellClass = 6;
  m.buildings.push_back(tower);
  FixtureSprite second = m.sprites[1];  // on the same cell, another class
  second.cellClass = 1;
  second.startAction = 0;
  m.sprites.push_back(second);
  std::string json = JsonOf(Map("overlap.mpp", m));
  std::string built = Built(json, "overlap.mpp");
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(Content(JsonOf(tree.path("out/overlap.mpp"))), Content(json));
  // The file's own records stand in the file's order: the fixture's bytes
  // up to the preview.
  std::vector<uint8_t> want = MapFileBytes(m);
  size_t body = want.size() - 2 * 16 * 12 - MAP_TRAILER_SIZE;  // the preview is 16 x 12
  ASSERT_GE(built.size(), body);
  auto differ = std::mismatch(want.begin(), want.begin() + static_cast<long>(body),
                              reinterpret_cast<const uint8_t*>(built.data()));
  EXPECT_EQ(differ.first - want.begin(), static_cast<long>(body)) << "of " << body << " bytes";
}

// ---- less to write by hand ---------------------------------------------------------

// Slots and heights only: every tile and slope is the one the adjacency rules
// choose, the hill stands as asked with its foot smoothed, and the map
// checks clean. Buildings and sprites take their defaults.
TEST_F(BuildTest, SlotsAndHeightsArePaintedWithTheTileRules) {
  // The fixed set's strip lies beyond the reach of the hill's spreading
  // (two columns a level): a fixed tile cannot slope, so a step into it
  // would leave its side open.
  const int columns = 19, rows = 10, strip = 16;
  Json slots = Json::array(), heights = Json::array();
  for (int x = 0; x < columns; ++x) {
    Json s = Json::array(), h = Json::array();
    for (int y = 0; y < rows; ++y) {
      s.push_back(x >= strip ? 1 : 0);  // a strip of the fixed set at the east
      int d = std::abs(x - 5) / 2 + std::abs(y - 4);
      h.push_back(x >= strip ? 0 : std::max(0, 3 - d));
    }
    slots.push_back(s);
    heights.push_back(h);
  }
  heights[5][4] = 5;  // steeper than the rules allow: its neighbours follow
  Json map = {{"file", "hill.mpp"},
              {"columns", columns},
              {"rows", rows},
              {"comment", "painted"},
              {"tilesets", {"HILLS", "GROUND"}},
              {"slots", slots},
              {"heights", heights},
              {"buildings", {{{"name", "STORAGE0"}, {"mapX", 9}, {"mapY", 7}}}},
              {"sprites", {{{"mapX", 2}, {"mapY", 2}, {"actionSet", 1}}}}};
  std::string err;
  ASSERT_EQ(Build(tree.root(), {"-d", tree.path("out")}, map.dump() + "\n", &err), BUILD_OK) << err;
  std::string path = tree.path("out/hill.mpp");

  std::string out;
  EXPECT_EQ(Render(tree.root(), {"--check", path}, &out, &err), RENDER_OK) << out << err;

  ResetEverything();
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  MapReadReport report;
  ASSERT_EQ(ReadMapFile(f, 0, &report), 0) << report.text;
  std::fclose(f);
  std::string bytes = ReadFile(path);
  EXPECT_EQ(std::string(bytes.c_str() + bytes.size() - MAP_COMMENT_BYTES), "painted");
  for (int x = 0; x < columns; ++x)
    for (int y = -4; y < rows + 4; ++y) {
      SCOPED_TRACE("column " + std::to_string(x) + ", row " + std::to_string(y));
      uint32_t w = GetCell(x, y);
      int tile = ChooseTile(x, y);
      if (tile >= 0) {
        EXPECT_EQ(CellTileCode(w), tile);
      }
      if (y >= 0 && y < rows) {
        int want = heights[x][y].get<int>();
        EXPECT_GE(CellHeightLevel(w), std::min(want, 7));
        EXPECT_EQ(CellSlot(w), x >= strip ? 1 : 0);
      }
    }
  EXPECT_EQ(CellHeightLevel(GetCell(5, 4)), 5);
  // The spreading lifted the hill's neighbours to within one level.
  int nx, ny;
  NeighbourOf(5, 4, 6, &nx, &ny);
  EXPECT_EQ(CellHeightLevel(GetCell(nx, ny)), 4);
  ASSERT_NE(FirstMapSprite(), nullptr);
  EXPECT_EQ(FirstMapSprite()->_offX, 32);
  EXPECT_EQ(FirstMapSprite()->playAction, -1);
}

// Loads a built map as the editor would; the number of cells whose tile is
// not the one the adjacency rules choose.
int TilesAgainstTheRules(const std::string& data, const std::string& path) {
  ResetEverything();
  RenderOptions o;
  o.dataDirs = {data};
  if (!SetUpRender(o, nullptr, stderr)) return -1;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  MapReadReport report;
  int failures = ReadMapFile(f, 0, &report);
  std::fclose(f);
  if (failures) return -1;
  int wrong = 0;
  for (int x = 0; x < MapColumns(); ++x)
    for (int y = -4; y < MapRows() + 4; ++y) {
      int tile = ChooseTile(x, y);
      if (tile >= 0 && tile != CellTileCode(GetCell(x, y))) ++wrong;
    }
  return wrong;
}

// On the demo tree's blend and height-blend sets: a lake painted into a
// hill, and the oasis map with every hill lowered a level. Beaches and
// slopes are chosen by the rules, and both maps check clean.
TEST(BuildDemoTree, BlendsAndLoweredHillsFollowTheRules) {
  std::string data = std::string(GS_BINARY_DIR) + "/bin";
  if (!std::filesystem::exists(data + "/mpp/oasis.mpp"))
    GTEST_SKIP() << "no demo data tree in " << data;
  ScratchDir out;
  const int columns = 21, rows = 16;
  Json slots = Json::array(), heights = Json::array();
  for (int x = 0; x < columns; ++x) {
    Json s = Json::array(), h = Json::array();
    for (int y = 0; y < rows; ++y) {
      bool lake = std::abs(x - 6) + std::abs(y - 5) < 4;
      s.push_back(lake ? 1 : 0);
      // The hill stands apart from the lake: water cannot slope, so land
      // above it would leave open sides.
      h.push_back(lake ? 0 : std::max(0, 3 - (std::abs(x - 18) / 2 + std::abs(y - 12)) / 2));
    }
    slots.push_back(s);
    heights.push_back(h);
  }
  Json lake = {{"file", "lake.mpp"}, {"columns", columns},
               {"rows", rows},       {"tilesets", {"ARIDIM", "WTRARID"}},
               {"slots", slots},     {"heights", heights}};

  std::string oasis;
  ASSERT_EQ(Render(data, {"--json", data + "/mpp/oasis.mpp"}, &oasis), RENDER_OK);
  Json lower = Json::parse(oasis);
  lower["file"] = "lower.mpp";
  Json levels = Json::array();
  int lowered = 0;
  for (const Json& column : lower["terrain"]) {
    Json h = Json::array();
    for (int y = 4; y < 70 + 4; ++y) {
      uint32_t w = column[y].get<uint32_t>();
      int level = CellHeightLevel(w);
      // Slot 0 is the height set; the others keep their heights.
      bool down = CellSlot(w) == 0 && level > 0;
      lowered += down;
      h.push_back(down ? level - 1 : level);
    }
    levels.push_back(h);
  }
  ASSERT_GT(lowered, 50);
  lower["heights"] = levels;
  lower.erase("attributes");

  std::string err;
  ASSERT_EQ(Build(data, {"-d", out.root()}, lake.dump() + "\n" + lower.dump() + "\n", &err),
            BUILD_OK)
      << err;
  for (const char* name : {"lower.mpp", "lake.mpp"}) {
    SCOPED_TRACE(name);
    std::string path = out.path(name), problems;
    EXPECT_EQ(Render(data, {"--check", path}, &problems, &err), RENDER_OK) << problems << err;
    EXPECT_EQ(TilesAgainstTheRules(data, path), 0);
  }
  // The lake, loaded last, has its beach: land at the water takes blend
  // tiles, the water its edges.
  int beach = 0, edges = 0;
  for (int x = 0; x < columns; ++x)
    for (int y = 0; y < rows; ++y) {
      uint32_t w = GetCell(x, y);
      beach += CellSlot(w) == 0 && CellTileNumber(w) >= 30 && CellTileNumber(w) <= 44;
      edges += CellSlot(w) == 1 && CellTileNumber(w) != 0;
    }
  EXPECT_GT(beach, 4);
  EXPECT_GT(edges, 4);
  ResetEverything();
}

// ---- faults ------------------------------------------------------------------------

// Each fault is named by its field and index, and nothing is written.
TEST_F(BuildTest, FaultsNameTheFieldAndWriteNothing) {
  const Json good = Json::parse(JsonOf(Map("m.mpp", SmallFixtureMap(50))));
  struct Case {
    const char* what;
    void (*breakIt)(Json&);
    const char* message;  // after "standard input:1: "
  } cases[] = {
      {"a word with bits no file holds", [](Json& j) { j["terrain"][12 % 9][10] = 70000; },
       "terrain[3][10]: 70000 is not a cell word"},
      {"a negative word", [](Json& j) { j["terrain"][0][0] = -1; },
       "terrain[0][0]: -1 is not a cell word"},
      {"a column short", [](Json& j) { j["terrain"].erase(8); },
       "terrain: 8 columns; the map has 9"},
      {"a row short", [](Json& j) { j["terrain"][2].erase(0); },
       "terrain[2]: 13 values; a column holds 14 (rows -4 to 9)"},
      {"a tileset name reaching out", [](Json& j) { j["tilesets"][3] = "../x"; },
       "tilesets[3]: ../x is not a tileset name"},
      {"a control byte shown",
       [](Json& j) {
         j["tilesets"][1] =
             "A\x01"
             "B";
       },
       "tilesets[1]: A\\x01B is not a tileset name"},
      {"a missing tileset", [](Json& j) { j["tilesets"][2] = "NOSUCH"; },
       "tilesets[2]: the tileset NOSUCH.til cannot be found"},
      {"a footprint off the grid", [](Json& j) { j["buildings"][1]["mapX"] = 8; },
       "buildings[1]: COTTAGE0 at column 8, row 1 leaves the grid: its footprint covers column "
       "9, row 2"},
      {"a missing building", [](Json& j) { j["buildings"][0]["name"] = "NOSUCH"; },
       "buildings[0]: bdg\\NOSUCH.bdg cannot be found"},
      {"a building field misspelt", [](Json& j) { j["buildings"][0]["flag"] = 1; },
       "buildings[0]: unknown field flag"},
      {"a sprite below the map", [](Json& j) { j["sprites"][0]["mapY"] = 6; },
       "sprites[0]: row 6 cannot hold a sprite (rows 0 to 5)"},
      {"a sprite offset off its cell", [](Json& j) { j["sprites"][1]["offX"] = 127; },
       "sprites[1].offX: 127 is out of range (0 to 126)"},
      {"an even width", [](Json& j) { j["columns"] = 10; },
       "columns: 10 is even; a map has an odd number of columns"},
      {"too many rows", [](Json& j) { j["rows"] = 256; }, "rows: 256 is out of range (1 to 255)"},
      {"a comment too long", [](Json& j) { j["comment"] = std::string(26, 'c'); },
       "comment: cccccccccccccccccccccccccc is longer than 25 characters"},
      {"a comment beyond Latin-1", [](Json& j) { j["comment"] = "\xe2\x82\xac"; },
       "holds a character beyond Latin-1"},
      {"a slot painted over terrain that holds no tileset",
       [](Json& j) {
         j["slots"] = Json::array();
         for (int x = 0; x < 9; ++x) j["slots"].push_back(std::vector<int>(6, 3));
       },
       "slots[0][0]: slot 3 holds no tileset"},
      {"no cells at all", [](Json& j) { j.erase("terrain"); },
       "terrain: missing (give terrain, or slots and heights)"},
      {"a height on a fixed set",
       [](Json& j) {
         Json h = Json::array();
         for (int x = 0; x < 9; ++x) h.push_back(Json(std::vector<int>(6, 0)));
         h[1][1] = 3;
         j["heights"] = h;
       },
       "heights[1][1]: height 3 on a cell of slot 0, whose tileset has no slopes"},
      {"a misspelt field", [](Json& j) { j["colums"] = 9; }, "colums: is not a field of a map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json j = good;
    c.breakIt(j);
    std::string err, path = tree.path("out/bad.mpp");
    EXPECT_EQ(Build(tree.root(), {"-o", path}, j.dump() + "\n", &err), BUILD_FAILED);
    EXPECT_NE(err.find("standard input:1: "), std::string::npos) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

// A syntax error is named by line and column; the maps around it are
// built, into a folder made for them, and the status tells of the failure.
TEST_F(BuildTest, ABadLineLeavesTheOthersBuilt) {
  Json a = Json::parse(JsonOf(Map("a.mpp", SmallFixtureMap(50))));
  Json c = a;
  a["file"] = "maps/a.mpp";
  c["file"] = "c.mpp";
  const std::string broken = "{\"file\": \"b.mpp\",, \"columns\": 9}";
  std::string input = a.dump() + "\n" + broken + "\n\n" + c.dump() + "\n";
  std::string json = tree.path("maps/all.json");
  ASSERT_TRUE(WriteFile(json, input));
  std::string err, dir = tree.path("out/new/folder");
  EXPECT_EQ(Build(tree.root(), {"-d", dir, json}, "", &err), BUILD_FAILED);
  // The second comma, counted from 1.
  std::string where = json + ":2:" + std::to_string(broken.find(",,") + 2) + ": ";
  EXPECT_EQ(err.rfind(where, 0), 0u) << err;
  EXPECT_NE(err.find("syntax error"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(std::filesystem::exists(dir + "/a.mpp"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/b.mpp"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/c.mpp"));

  // Two maps of one name, and two maps for -o: the later one is refused.
  EXPECT_EQ(Build(tree.root(), {"-d", dir}, c.dump() + "\n" + c.dump() + "\n", &err), BUILD_FAILED);
  EXPECT_NE(err.find("standard input:2: file: c.mpp was already built"), std::string::npos) << err;
  EXPECT_EQ(Build(tree.root(), {"-o", dir + "/one.mpp"}, c.dump() + "\n" + c.dump() + "\n", &err),
            BUILD_FAILED);
  EXPECT_NE(err.find("standard input:2: -o writes one map"), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::exists(dir + "/one.mpp"));
}

TEST(BuildArgs, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* error;
  } cases[] = {
      {{"-o", "x.mpp"}, true, ""},
      {{"-d", "out", "a.json", "-"}, true, ""},
      {{"--help"}, true, ""},
      {{"a.json"}, false, "give -o FILE or -d DIR"},
      {{"-o", "x.mpp", "-d", "out"}, false, "cannot be combined"},
      {{"-o"}, false, "-o needs a value"},
      {{"--data", "a", "--data", "b", "--data", "c", "-o", "x"}, false, "at most two"},
      {{"--frobnicate", "-o", "x"}, false, "unknown option"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"gridsmith-build"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    BuildOptions o;
    std::string error;
    EXPECT_EQ(ParseBuildArgs(static_cast<int>(argv.size()), argv.data(), &o, &error), c.ok)
        << c.args[0];
    if (!c.ok) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

// ---- the schema --------------------------------------------------------------------

// The JSON Schema of the reference holds every demo map's JSON and the
// fixture's, and refuses a map with a word out of range.
TEST_F(BuildTest, TheSchemaHoldsRealMaps) {
  // Loading buildings makes the data directory current; an earlier test's
  // may be gone, and Python wants a current directory.
  std::filesystem::current_path(tree.root());
  if (std::system("python3 -c 'import jsonschema' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-jsonschema is not installed; the schema is not checked";
  std::vector<std::string> lines{JsonOf(Map("m.mpp", SmallFixtureMap(50)))};
  std::string data = std::string(GS_BINARY_DIR) + "/bin";
  for (const std::string& map : DemoMapPaths()) {
    std::string out, err;
    ASSERT_EQ(Render(data, {"--json", map}, &out, &err), RENDER_OK) << err;
    lines.push_back(out);
  }
  Json bad = Json::parse(lines[0]);
  bad["terrain"][0][0] = -3;
  std::string check = tree.path("check.py");
  ASSERT_TRUE(WriteFile(check,
                        "import json, sys, jsonschema\n"
                        "schema = json.load(open(sys.argv[1]))\n"
                        "jsonschema.Draft7Validator.check_schema(schema)\n"
                        "for name in sys.argv[2:]:\n"
                        "    for line in open(name):\n"
                        "        jsonschema.validate(json.loads(line), schema)\n"));
  std::string good = tree.path("good.json"), wrong = tree.path("bad.json");
  std::string all;
  for (const std::string& l : lines) all += l;
  ASSERT_TRUE(WriteFile(good, all));
  ASSERT_TRUE(WriteFile(wrong, bad.dump() + "\n"));
  std::string schema = std::string(GS_SOURCE_DIR) + "/docs/map-json.schema.json";
  std::string run = "python3 " + check + " " + schema + " ";
  EXPECT_EQ(std::system((run + good).c_str()), 0);
  EXPECT_NE(std::system((run + wrong + " 2>/dev/null").c_str()), 0);
}

}  // namespace
