// Maps in Tiled and back: the TMX of gridsmith-render --tmx, drawn by
// Tiled's own rasterizer (when it is installed), is the picture
// gridsmith-render draws, pixel for pixel; read back by gridsmith-build it
// is the map file again, byte for byte; its slots and heights layers,
// painted, come back through the adjacency rules as the same edit made in
// the map model; and a broken TMX is named on one line with nothing written.
#include "tools/tmx/tmx.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34til.h"
#include "map/reset.h"
#include "tests/scratch_dir.h"
#include "tests/support/demo_maps.h"
#include "tests/tools/render_support.h"
#include "tests/tools/tool_run.h"
#include "tools/mapbuild/build.h"
#include "tools/mapjson/mapjson.h"
#include "tools/render/render.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct Rgba {
  int width = 0, height = 0;
  std::vector<uint8_t> px;
};

bool ReadPng(const std::string& path, Rgba* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->px.resize(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, out->px.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool HaveRasterizer() { return std::system("command -v tmxrasterizer >/dev/null 2>&1") == 0; }

// Tiled's picture of the TMX, without the sprites' points and, unless
// asked for, the buildings.
bool Rasterize(const std::string& tmx, const std::string& png, bool buildings = false) {
  std::string cmd = std::string("QT_QPA_PLATFORM=offscreen tmxrasterizer --no-smoothing ") +
                    (buildings ? "" : "--hide-layer buildings ") + "--hide-layer sprites '" + tmx +
                    "' '" + png + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// The pixels of ours that differ from Tiled's at the offset; Tiled leaves
// uncovered pixels transparent where ours are black. Writes what differs
// beside the pictures when anything does.
long DifferingPixels(const Rgba& ours, const Rgba& tiled, int dx, int dy, std::string* where) {
  long differ = 0;
  for (int y = 0; y < ours.height; ++y)
    for (int x = 0; x < ours.width; ++x) {
      const uint8_t* a = &ours.px[(static_cast<size_t>(y) * ours.width + x) * 4];
      int tx = x + dx, ty = y + dy;
      uint8_t t[4] = {0, 0, 0, 0};
      if (tx >= 0 && ty >= 0 && tx < tiled.width && ty < tiled.height)
        std::memcpy(t, &tiled.px[(static_cast<size_t>(ty) * tiled.width + tx) * 4], 4);
      if (t[3] == 0) t[0] = t[1] = t[2] = 0;
      if (a[0] != t[0] || a[1] != t[1] || a[2] != t[2]) {
        if (differ == 0) *where = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        ++differ;
      }
    }
  return differ;
}

// Exports map to out, draws it both ways, compares; reads the TMX back and
// compares the map file. Returns the differing pixels (-1 not drawn).
long ExportDrawAndReadBack(const std::string& data, const std::string& map, const ScratchDir& out,
                           bool rasterizer, bool saved = true, bool buildings = false) {
  std::string err;
  EXPECT_EQ(Render(data, {"--tmx", "-d", out.path(""), map}, nullptr, &err), RENDER_OK) << err;
  const int lift = TmxHighestLevel();
  const int columns = MapColumns(), rows = MapRows();
  const std::string stem = fs::path(map).stem().string();
  const std::string tmx = out.path(stem + ".tmx");
  EXPECT_TRUE(fs::exists(tmx));
  long differ = -1;
  if (rasterizer) {
    EXPECT_EQ(
        Render(data, {"--zoom", "8", "--no-buildings", "--no-sprites", "-d", out.path(""), map},
               nullptr, &err),
        RENDER_OK)
        << err;
    Rgba ours, tiled;
    EXPECT_TRUE(Rasterize(tmx, out.path(stem + "-tiled.png")));
    EXPECT_TRUE(ReadPng(out.path(stem + ".png"), &ours));
    EXPECT_TRUE(ReadPng(out.path(stem + "-tiled.png"), &tiled));
    int dx, dy;
    TmxPictureOffset(columns, rows, tiled.width, tiled.height, &dx, &dy);
    std::printf("%s: Tiled's picture %d x %d, ours %d x %d at (%d, %d), highest level %d\n",
                stem.c_str(), tiled.width, tiled.height, ours.width, ours.height, dx, dy, lift);
    std::string where;
    differ = DifferingPixels(ours, tiled, dx, dy, &where);
    EXPECT_EQ(differ, 0) << stem << ": " << where << "; pictures in " << out.path("");
    if (buildings) {
      // The buildings' tile objects show their pictures where the view
      // draws them (these maps have no buildings in front of each other).
      EXPECT_EQ(Render(data, {"--no-sprites", "-d", out.path(""), map}, nullptr, &err), RENDER_OK);
      EXPECT_TRUE(Rasterize(tmx, out.path(stem + "-tiled.png"), true));
      EXPECT_TRUE(ReadPng(out.path(stem + ".png"), &ours));
      EXPECT_TRUE(ReadPng(out.path(stem + "-tiled.png"), &tiled));
      long withBuildings = DifferingPixels(ours, tiled, dx, dy, &where);
      EXPECT_EQ(withBuildings, 0) << stem << " with buildings: " << where;
      std::printf("%s with buildings: %ld differing pixels\n", stem.c_str(), withBuildings);
    }
  }
  std::string again = out.path(stem + "-again.mpp");
  EXPECT_EQ(Build(data, {"-o", again, tmx}, &err), BUILD_OK) << err;
  std::string want = ReadFile(map), got = ReadFile(again);
  if (rasterizer) {
    // Saved again by Tiled itself, as a user's save would, it reads back
    // the same.
    std::string resaved = out.path(stem + "-resaved.tmx");
    std::string cmd = "QT_QPA_PLATFORM=offscreen tiled --export-map tmx '" + tmx + "' '" + resaved +
                      "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(Build(data, {"-o", out.path(stem + "-resaved.mpp"), resaved}, &err), BUILD_OK) << err;
    EXPECT_TRUE(ReadFile(out.path(stem + "-resaved.mpp")) == got) << stem << ": Tiled's save";
  }
  if (!saved) {
    // A fixture's preview is no picture of it: the map as the JSON gives
    // it back, preview drawn, is what the TMX must give.
    std::string json;
    EXPECT_EQ(Render(data, {"--json", map}, &json, &err), RENDER_OK) << err;
    std::string viaJson = out.path(stem + "-json.json");
    WriteFile(viaJson, json);
    EXPECT_EQ(Build(data, {"-o", out.path(stem + "-json.mpp"), viaJson}, &err), BUILD_OK) << err;
    want = ReadFile(out.path(stem + "-json.mpp"));
  }
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << stem << ": the map file differs first at offset "
                           << std::distance(
                                  got.begin(),
                                  std::mismatch(got.begin(), got.end(), want.begin()).first);
  return differ;
}

std::vector<std::string> DemoMaps(const std::string&) { return DemoMapPaths(); }

// ---- every demo map --------------------------------------------------------------------

TEST(TmxDemoMaps, TiledDrawsThemAsWeDoAndTheyComeBackByteForByte) {
  std::string data = std::string(GS_BINARY_DIR) + "/bin";
  std::vector<std::string> maps = DemoMaps(data);
  if (maps.empty()) GTEST_SKIP() << "no demo data tree in " << data;
  const bool rasterizer = HaveRasterizer();
  if (!rasterizer) std::printf("note: tmxrasterizer is not installed; pictures not compared\n");
  ScratchDir out;
  for (const std::string& map : maps) {
    SCOPED_TRACE(map);
    long differ = ExportDrawAndReadBack(data, map, out, rasterizer, true, true);
    std::printf("%s: %ld differing pixels\n", fs::path(map).filename().c_str(), differ);
  }
  ResetEverything();
}

// ---- maps made to be hard -------------------------------------------------------------

class TmxTest : public ::testing::Test {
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

  ScratchDir tree;
};

// Flip bits on many cells, slopes at heights that break the rules, cells
// that draw nothing (an empty slot, slot 14, a tile past the set's end, a
// border word), rows above the playing area that would show if drawn, and
// high cells below the picture's bottom that the view's walk never
// reaches. Overlapping cells keep the view's order; buildings, sprites and
// the comment come back whole.
TEST_F(TmxTest, HardMapsAreDrawnExactlyAndComeBack) {
  FixtureMap m(15, 10);
  m.names[0] = "HILLS";
  m.names[1] = "GROUND";
  m.names[2] = "!empty!";
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int x = 0; x < m.columns; ++x)
    for (int y = -4; y < m.height + 4; ++y) {
      uint32_t r = next();
      uint16_t w;
      if (r % 3 == 0)  // a ground tile, flipped either or both ways
        w = static_cast<uint16_t>(1 | ((15 + r % 25) << 7) | (((r >> 3) & 3) << 14) |
                                  ((r >> 5) % 8) << 4);
      else  // a hill shape or diamond at a height the rules would never give
        w = static_cast<uint16_t>(0 | ((r >> 4) % 30) << 7 | ((r >> 9) % 8) << 4);
      m.cell(x, y) = w;
    }
  m.cell(3, 2) = 2 | (20 << 7);      // an empty slot
  m.cell(4, 2) = 14 | (20 << 7);     // slot 14
  m.cell(5, 2) = 1 | (100 << 7);     // past the set's end
  m.cell(6, 2) = 15;                 // a border word
  m.cell(7, m.height + 2) = 0;       // below the bottom: the walk stops here ...
  m.cell(7, m.height + 3) = 7 << 4;  // ... and never draws this high cell
  // Buildings (one raised, both in front of hills) and sprites, every
  // field kept.
  const FixtureMap small = SmallFixtureMap(50);
  m.buildings = small.buildings;
  m.buildings[0].flags = 4 | 8;
  m.buildings[0].extra = 200;
  m.buildings[0].cellClass = 0xFFFFFFF0u;
  m.sprites = small.sprites;
  m.sprites[0].gameValue1 = -7;
  m.sprites[0].gameByte3 = 9;
  m.comment = "hard \xe9\n\t\x01";
  std::string path = Map("hard.mpp", m);
  ScratchDir out;
  ExportDrawAndReadBack(tree.root(), path, out, HaveRasterizer(), false);
  // The cells of an empty slot or past a set's end are the background in
  // their shape, as the view clears them, and come back by their tiles; a
  // border word, which nothing draws, is kept in the list.
  std::string tmx = ReadFile(out.path("hard.tmx"));
  EXPECT_EQ(tmx.find("3,2,2562"), std::string::npos);
  EXPECT_EQ(tmx.find("4,2,2574"), std::string::npos);
  EXPECT_NE(tmx.find("6,2,15"), std::string::npos);
}

// ---- painting ---------------------------------------------------------------------------

uint32_t FirstGid(pugi::xml_node map, const char* tileset) {
  for (pugi::xml_node ts : map.children("tileset"))
    if (std::strcmp(ts.attribute("name").value(), tileset) == 0)
      return ts.attribute("firstgid").as_uint();
  return 0;
}

// Replaces a layer's data with CSV of gids.
void SetLayer(pugi::xml_node map, const char* name, const std::vector<uint32_t>& gids) {
  for (pugi::xml_node l : map.children("layer"))
    if (std::strcmp(l.attribute("name").value(), name) == 0) {
      pugi::xml_node d = l.child("data");
      d.remove_attribute("compression");
      d.attribute("encoding") = "csv";
      std::string csv;
      for (size_t i = 0; i < gids.size(); ++i) csv += (i ? "," : "") + std::to_string(gids[i]);
      d.text() = csv.c_str();
    }
}

std::vector<uint32_t> WordsOf(const std::string& data, const std::string& mpp) {
  std::string json;
  EXPECT_EQ(Render(data, {"--json", mpp}, &json), RENDER_OK);
  std::vector<uint32_t> words;
  const Json map = Json::parse(json);
  for (const Json& col : map["terrain"])
    for (const Json& w : col) words.push_back(w.get<uint32_t>() & 0xFFFF);
  return words;
}

// A demo map's slots and heights repainted in its TMX read back through the
// rules to the words the same strokes give in the map model: slots first,
// as the tile page paints them (a cell of the fixed set keeps its tile),
// then one cell raised, as the height page.
TEST(TmxPainted, SlotsAndHeightsComeBackAsTheSameEditInTheModel) {
  std::string data = std::string(GS_BINARY_DIR) + "/bin";
  std::vector<std::string> maps = DemoMaps(data);
  if (maps.empty()) GTEST_SKIP() << "no demo data tree in " << data;
  const std::string map = maps.front();
  ScratchDir out;
  std::string err;
  ASSERT_EQ(Render(data, {"--tmx", "-d", out.path(""), map}, nullptr, &err), RENDER_OK) << err;
  const int columns = MapColumns(), rows = MapRows(), stored = rows + 8;

  // The strokes: a block of cells to the slot of a blend set in the map,
  // and a cell of a height set one level up.
  int blendSlot = -1, heightSlot = -1, fixedSlot = -1;
  for (int s = 0; s < MAX_TILESETS; ++s) {
    int kind = SlotTilesetKind(s);
    if (kind == TILESET_BLEND && blendSlot < 0) blendSlot = s;
    if (kind == TILESET_FIXED && fixedSlot < 0) fixedSlot = s;
    if ((kind == TILESET_HEIGHT || kind == TILESET_HEIGHT_BLEND) && heightSlot < 0) heightSlot = s;
  }
  ASSERT_GE(blendSlot, 0);
  ASSERT_GE(heightSlot, 0);
  ASSERT_GE(fixedSlot, 0);
  // A cell painted to the fixed set keeps the tile it shows.
  const int fx = 10, fy = 50;
  ASSERT_NE(CellSlot(GetCell(fx, fy)), fixedSlot);
  const int fixedTile = CellTileCode(GetCell(fx, fy));
  std::vector<std::pair<int, int>> block;
  for (int x = 20; x < 24; ++x)
    for (int y = 30; y < 33; ++y)
      if (CellSlot(GetCell(x, y)) != blendSlot) block.push_back({x, y});
  ASSERT_FALSE(block.empty());
  int rx = -1, ry = -1;
  for (int x = 40; x < columns - 2 && rx < 0; ++x)
    for (int y = 10; y < rows - 2 && rx < 0; ++y)
      if (CellSlot(GetCell(x, y)) == heightSlot && CellHeightLevel(GetCell(x, y)) < 7)
        rx = x, ry = y;
  ASSERT_GE(rx, 0);
  const int raisedTo = CellHeightLevel(GetCell(rx, ry)) + 1;

  // The same in the map model, on the map as loaded.
  for (auto [x, y] : block) {
    uint32_t w = GetCell(x, y);
    SetCell(x, y, (w & ~(MAP34_SLOT_MASK | MAP34_TILE_MASK)) | static_cast<uint32_t>(blendSlot), 1,
            0);
  }
  SetCell(fx, fy, (GetCell(fx, fy) & ~MAP34_SLOT_MASK) | static_cast<uint32_t>(fixedSlot), 0, 0);
  SetCell(rx, ry, WithTileCode(WithHeightLevel(GetCell(rx, ry), raisedTo), 0), 1, 0);
  std::vector<uint32_t> want;
  for (int x = 0; x < columns; ++x)
    for (int y = -4; y < rows + 4; ++y) want.push_back(GetCell(x, y) & 0xFFFF);

  // In the TMX: the painting layers, in CSV.
  const std::string tmx = out.path(fs::path(map).stem().string() + ".tmx");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(tmx.c_str()));
  pugi::xml_node root = doc.child("map");
  uint32_t slotGid = FirstGid(root, "slots"), levelGid = FirstGid(root, "heights");
  ASSERT_GT(slotGid, 0u);
  ResetEverything();
  std::vector<uint32_t> original = WordsOf(data, map);
  std::vector<uint32_t> slots(static_cast<size_t>(columns) * stored, 0), levels(slots.size(), 0);
  for (int x = 0; x < columns; ++x)
    for (int y = 0; y < stored; ++y) {
      uint32_t w = original[static_cast<size_t>(x) * stored + y];
      size_t i = static_cast<size_t>(y) * columns + x;
      if (CellSlot(w) < MAX_TILESETS) slots[i] = slotGid + CellSlot(w);
      levels[i] = levelGid + CellHeightLevel(w);
    }
  for (auto [x, y] : block) slots[static_cast<size_t>(y + 4) * columns + x] = slotGid + blendSlot;
  slots[static_cast<size_t>(fy + 4) * columns + fx] = slotGid + fixedSlot;
  levels[static_cast<size_t>(ry + 4) * columns + rx] = levelGid + raisedTo;
  SetLayer(root, "slots", slots);
  SetLayer(root, "heights", levels);
  ASSERT_TRUE(doc.save_file(tmx.c_str()));

  const std::string painted = out.path("painted.mpp");
  ASSERT_EQ(Build(data, {"--painted", "-o", painted, tmx}, &err), BUILD_OK) << err;
  EXPECT_TRUE(want != original);
  std::vector<uint32_t> got = WordsOf(data, painted);
  EXPECT_TRUE(got == want);
  EXPECT_EQ(CellSlot(got[static_cast<size_t>(fx) * stored + fy + 4]), fixedSlot);
  EXPECT_EQ(CellTileCode(got[static_cast<size_t>(fx) * stored + fy + 4]), fixedTile);
  // Every painted cell is listed with its reason.
  auto [bx, by] = block.front();
  EXPECT_NE(err.find("column " + std::to_string(bx) + ", row " + std::to_string(by) + ": "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("painted over slot"), std::string::npos) << err;
  // Unpainted, the same TMX reads back the map as it was.
  const std::string plain = out.path("plain.mpp");
  ASSERT_EQ(Build(data, {"-o", plain, tmx}, &err), BUILD_OK) << err;
  EXPECT_EQ(ReadFile(plain), ReadFile(map));
  ResetEverything();
}

// ---- the encodings Tiled writes -----------------------------------------------------------

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string& bytes) {
  std::string s;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 2]);
    s += kBase64[v >> 18];
    s += kBase64[(v >> 12) & 63];
    s += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
    s += i + 2 < bytes.size() ? kBase64[v & 63] : '=';
  }
  return s;
}

std::string FromBase64(const std::string& text) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const char* k = c ? std::strchr(kBase64, c) : nullptr;
    if (!k) continue;  // line breaks and padding
    acc = (acc << 6) | static_cast<uint32_t>(k - kBase64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(acc >> bits);
    }
  }
  return out;
}

std::string Gzip(const std::string& raw) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, raw.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Every layer as CSV, as plain base64 and as base64 of gzip (all of which
// Tiled writes) reads back the same map as the zlib the export wrote.
TEST_F(TmxTest, EveryLayerEncodingReadsTheSame) {
  FixtureMap m = SmallFixtureMap(50);
  m.cell(3, 2) = static_cast<uint16_t>(m.cell(3, 2) | (3 << 14));  // flipped both ways
  std::string path = Map("small.mpp", m);
  ScratchDir out;
  std::string err;
  ASSERT_EQ(Render(tree.root(), {"--tmx", "-d", out.path(""), path}, nullptr, &err), RENDER_OK)
      << err;
  ASSERT_EQ(Build(tree.root(), {"-o", out.path("zlib.mpp"), out.path("small.tmx")}, &err), BUILD_OK)
      << err;
  const std::string want = ReadFile(out.path("zlib.mpp"));
  for (const char* encoding : {"csv", "base64", "gzip"}) {
    SCOPED_TRACE(encoding);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(out.path("small.tmx").c_str()));
    for (pugi::xml_node l : doc.child("map").children("layer")) {
      pugi::xml_node d = l.child("data");
      std::string packed = FromBase64(d.text().get());
      std::string raw(
          static_cast<size_t>(l.attribute("width").as_int()) * l.attribute("height").as_int() * 4,
          '\0');
      uLongf size = raw.size();
      ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                           reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
                Z_OK);
      d.remove_attribute("compression");
      if (std::strcmp(encoding, "csv") == 0) {
        d.attribute("encoding") = "csv";
        std::string csv = "\n";
        for (size_t i = 0; i < raw.size(); i += 4) {
          uint32_t g = 0;
          std::memcpy(&g, &raw[i], 4);
          csv += std::to_string(g) + (i + 4 < raw.size() ? "," : "\n");
        }
        d.text() = csv.c_str();
      } else if (std::strcmp(encoding, "base64") == 0) {
        d.text() = Base64(raw).c_str();
      } else {
        d.append_attribute("compression") = "gzip";
        d.text() = Base64(Gzip(raw)).c_str();
      }
    }
    const std::string tmx = out.path(std::string(encoding) + ".tmx");
    ASSERT_TRUE(doc.save_file(tmx.c_str()));
    const std::string built = out.path(std::string(encoding) + ".mpp");
    ASSERT_EQ(Build(tree.root(), {"-o", built, tmx}, &err), BUILD_OK) << err;
    EXPECT_TRUE(ReadFile(built) == want);
  }
}

// ---- faults ---------------------------------------------------------------------------

TEST_F(TmxTest, ABrokenTmxIsNamedOnOneLineAndNothingIsWritten) {
  FixtureMap m = SmallFixtureMap(50);
  std::string path = Map("small.mpp", m);
  ScratchDir out;
  std::string err;
  ASSERT_EQ(Render(tree.root(), {"--tmx", "-d", out.path(""), path}, nullptr, &err), RENDER_OK)
      << err;
  const std::string good = ReadFile(out.path("small.tmx"));
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  };
  const std::string data = "<data encoding=\"base64\" compression=\"zlib\">";
  const size_t dataAt = good.find(data) + data.size();
  std::string cut = good;
  cut.replace(dataAt, 8, "");  // the zlib stream loses its head
  const Case cases[] = {
      {"not XML", good.substr(0, good.size() / 2), "XML at byte"},
      {"not staggered", edit("orientation=\"staggered\"", "orientation=\"isometric\""),
       "map: orientation"},
      {"even width", edit("width=\"9\"", "width=\"8\""), "map: width"},
      {"a layer of another size", edit("height=\"14\" visible", "height=\"13\" visible"),
       "is not the map's size"},
      {"garbage data", edit(data, data + "!!!"), "data: not base64"},
      {"cut zlib", cut, "data:"},
      {"a gid of no tileset",
       edit("encoding=\"base64\" compression=\"zlib\">", "encoding=\"csv\">99999,"), "data:"},
      {"a bad undrawn list", edit("name=\"undrawn\" value=\"", "name=\"undrawn\" value=\"x,y "),
       "map property undrawn"},
      {"external tileset",
       edit("<tileset firstgid=\"1\"", "<tileset source=\"a.tsx\" firstgid=\"1\""), "embed it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bad = out.path("bad.tmx"), built = out.path("bad.mpp");
    ASSERT_TRUE(WriteFile(bad, c.text));
    EXPECT_EQ(Build(tree.root(), {"-o", built, bad}, &err), BUILD_FAILED);
    EXPECT_NE(err.find(bad + ": "), std::string::npos) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(fs::exists(built));
  }
}

// A link planted where the pictures go is not written through.
TEST_F(TmxTest, APlantedLinkIsNotFollowed) {
  std::string path = Map("small.mpp", SmallFixtureMap(50));
  ScratchDir out;
  out.dir("elsewhere");
  fs::create_directory_symlink(out.path("elsewhere"), out.path("small.tiles"));
  std::string err;
  EXPECT_EQ(Render(tree.root(), {"--tmx", "-d", out.path(""), path}, nullptr, &err), RENDER_FAILED);
  EXPECT_NE(err.find("is a link"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_empty(out.path("elsewhere")));
  EXPECT_FALSE(fs::exists(out.path("small.tmx")));
}

TEST(TmxArgs, TmxIsAModeOfItsOwn) {
  const char* both[] = {"gridsmith-render", "--tmx", "--json", "a.mpp"};
  RenderOptions o;
  std::string error;
  EXPECT_FALSE(ParseRenderArgs(4, both, &o, &error));
  EXPECT_NE(error.find("cannot be combined"), std::string::npos);
  const char* painted[] = {"gridsmith-build", "--painted", "-o", "x.mpp", "a.tmx"};
  BuildOptions b;
  ASSERT_TRUE(ParseBuildArgs(5, painted, &b, &error));
  EXPECT_TRUE(b.painted);
  EXPECT_TRUE(LooksLikeTmx("A.TMX", "{"));
  EXPECT_TRUE(LooksLikeTmx("-", " \n<?xml"));
  EXPECT_FALSE(LooksLikeTmx("maps.json", "{\"columns\""));
}

}  // namespace
