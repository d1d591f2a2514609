// gridsmith-render: the command line, JSON of every map file version, the
// check's problems and exit statuses, and the pictures against the editor's
// own drawing.
#include "tools/render/render.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <png.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/cel.h"
#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "graphics/sprite.h"
#include "map/map34.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "map/mapfile.h"
#include "mapui/mapview.h"
#include "mapui/reset.h"
#include "platform/image_write.h"
#include "resfiles/resfiles.h"
#include "tests/scratch_dir.h"
#include "tests/support/demo_maps.h"
#include "tests/tools/render_support.h"
#include "tests/tools/tool_run.h"
#include "tools/render/render_bands.h"
#include "tools/render/render_picture.h"

namespace {

// The renderer's state and the map layers with the view's.
void ResetWithView() {
  ResetRenderState();
  ResetMapUiLayer();
}

std::vector<uint32_t> DecodePngFile(const std::string& path, int* w, int* h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  *w = static_cast<int>(image.width);
  *h = static_cast<int>(image.height);
  std::vector<uint32_t> out(rgb.size() / 3);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
  return out;
}

// 5:5:5 pixels as the PNG holds them.
uint32_t Rgb555(uint16_t p) {
  uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWithView();
    ASSERT_TRUE(MakeRenderTree(tree.root()));
    tree.dir("maps");
    tree.dir("out");
  }
  void TearDown() override { ResetWithView(); }

  std::string Map(const std::string& name, const FixtureMap& m) {
    std::string path = tree.path("maps/" + name);
    std::vector<uint8_t> bytes = MapFileBytes(m);
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
  }
  static bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    return f.good();
  }

  // Runs the program's own code on a command line (without the program
  // name), with --data pointing at the tree.
  int Run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    return RunRenderCommand(tree.root(), std::move(args), out, err);
  }

  ScratchDir tree;
};

// ---- command line ----------------------------------------------------------------

TEST(RenderArgsTest, OptionsAndTheirMistakes) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* error;  // part of the reason when refused
  } cases[] = {
      {{"a.mpp"}, true, ""},
      {{"--json", "a.mpp", "b.mpp"}, true, ""},
      {{"--zoom", "32", "--grid", "--no-sprites", "--no-buildings", "-d", "out", "a.mpp"},
       true,
       ""},
      {{"--data", "x", "--data", "y", "--", "--odd.mpp"}, true, ""},
      {{"--help"}, true, ""},
      {{}, false, "no map"},
      {{"--zoom", "0", "a.mpp"}, false, "1 to 32"},
      {{"--zoom", "33", "a.mpp"}, false, "1 to 32"},
      {{"--zoom", "8x", "a.mpp"}, false, "1 to 32"},
      {{"--zoom"}, false, "needs a value"},
      {{"--json", "--check", "a.mpp"}, false, "cannot be combined"},
      {{"--data", "x", "--data", "y", "--data", "z", "a.mpp"}, false, "at most two"},
      {{"--frobnicate", "a.mpp"}, false, "unknown option"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"gridsmith-render"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    RenderOptions o;
    std::string error;
    EXPECT_EQ(ParseRenderArgs(static_cast<int>(argv.size()), argv.data(), &o, &error), c.ok)
        << c.args.size() << " args: " << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  RenderOptions o;
  std::string error;
  const char* argv[] = {"r", "--check", "--zoom", "4", "--data", "d1", "--", "--x.mpp", "y.mpp"};
  ASSERT_TRUE(ParseRenderArgs(9, argv, &o, &error));
  EXPECT_EQ(o.mode, RENDER_CHECK);
  EXPECT_EQ(o.zoom, 4);
  EXPECT_EQ(o.dataDirs, std::vector<std::string>{"d1"});
  EXPECT_EQ(o.maps, (std::vector<std::string>{"--x.mpp", "y.mpp"}));
}

// ---- JSON ------------------------------------------------------------------------

// Every layout the reader knows gives the same loaded map as the newest
// layout holding the same content; only "version" differs.
TEST_F(RenderTest, JsonOfEveryVersionAgreesWithTheNewestLayout) {
  for (int v : {20, 34, 35, 39, 40, 41, 42, 43, 50}) {
    SCOPED_TRACE("version " + std::to_string(v));
    FixtureMap old = SmallFixtureMap(v), now = SmallFixtureMap(v);
    now.version = 50;
    std::string a = Map("old.mpp", old), b = Map("new.mpp", now);
    std::string out, err;
    ASSERT_EQ(Run({"--json", a, b}, &out, &err), RENDER_OK) << err;
    size_t nl = out.find('\n');
    ASSERT_NE(nl, std::string::npos);
    std::string first = out.substr(0, nl), second = out.substr(nl + 1);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.back(), '\n');
    second.pop_back();
    std::string tagOld = "\"version\":" + std::to_string(v), tagNew = "\"version\":50";
    ASSERT_NE(first.find(tagOld), std::string::npos);
    first.replace(first.find(tagOld), tagOld.size(), tagNew);
    first.replace(first.find(a), a.size(), b);
    EXPECT_EQ(first, second);
  }
}

TEST_F(RenderTest, JsonHoldsTheModelAsLoaded) {
  FixtureMap m = SmallFixtureMap(50);
  m.buildings[0].destroyedClass = 4;  // fields only the newest layout holds
  m.buildings[0].extra = 9;
  m.buildings[0].destroyActionSet = 12;
  m.sprites[0].gameValue1 = 1234;
  m.sprites[0].gameByte3 = 200;
  m.names[3] = "HILLS";  // refused for slot 3, but the name table keeps it
  m.comment = "caf\xe9 \"x\"\\";
  std::string path = Map("m.mpp", m);
  std::string out, err;
  ASSERT_EQ(Run({"--json", path}, &out, &err), RENDER_OK) << err;
  auto has = [&](const std::string& part) {
    EXPECT_NE(out.find(part), std::string::npos) << part << "\nin " << out.substr(0, 600);
  };
  has("{\"file\":\"" + path + "\",\"version\":50,\"columns\":9,\"rows\":6,");
  has("\"comment\":\"caf\\u00e9 \\\"x\\\"\\\\\"");
  has("\"tilesets\":[\"GROUND\",\"!empty!\",\"!empty!\",\"HILLS\",\"!empty!\"");
  has("{\"name\":\"STORAGE0\",\"mapX\":5,\"mapY\":3,\"cellClass\":0,");
  has("{\"name\":\"COTTAGE0\",\"mapX\":2,\"mapY\":1,\"cellClass\":2,\"destroyedClass\":4,"
      "\"destroyable\":3,\"flags\":8,\"destroyActionSet\":12,\"destroyAction\":0,\"extra\":9}");
  has("{\"mapX\":7,\"mapY\":4,\"offX\":10,\"offY\":12,\"actionSet\":1,\"startAction\":5,");
  has("{\"mapX\":1,\"mapY\":2,\"offX\":10,\"offY\":12,\"actionSet\":1,\"startAction\":0,"
      "\"playAction\":-1,\"thenAction\":5,\"cellClass\":-1,\"gameValue1\":1234,\"gameValue2\":77,"
      "\"gameByte1\":1,\"gameByte2\":2,\"gameByte3\":200}");
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(out.find('\n'), out.size() - 1);

  // terrain and attributes: 9 lists of 6 + 8 words, as held after loading
  // (column 0 is off the map: building height 15 in bits 20-23).
  size_t t = out.find("\"terrain\":[[");
  ASSERT_NE(t, std::string::npos);
  size_t end = out.find("]]", t);
  std::string terrain = out.substr(t + 12, end - t - 12);
  int lists = 1, numbers = 1;
  for (char c : terrain) {
    lists += c == '[';
    numbers += c == ',';
  }
  EXPECT_EQ(lists, 9);
  EXPECT_EQ(numbers, 9 * 14);
  uint32_t first = static_cast<uint32_t>(std::stoul(terrain));
  EXPECT_EQ(first, (uint32_t{15} << 20) | m.cell(0, -4));
  EXPECT_NE(out.find("\"attributes\":[["), std::string::npos);
}

// ---- check -----------------------------------------------------------------------

TEST_F(RenderTest, CheckFindsEachKindOfProblem) {
  struct Case {
    const char* what;
    void (*breakIt)(FixtureMap&);
    const char* line;  // expected line after "FILE: "
  } cases[] = {
      {"tile beyond the tileset",
       [](FixtureMap& m) { m.cell(3, 2) = static_cast<uint16_t>(60 << 7); },
       "column 3, row 2: tile 60 is beyond the 40 tiles of GROUND"},
      {"missing tileset", [](FixtureMap& m) { m.names[2] = "NOSUCH"; },
       "slot 2: tileset NOSUCH is missing"},
      {"slot name reaching out of til", [](FixtureMap& m) { m.names[5] = "../x"; },
       "slot 5: tileset ../x: the name cannot be a file name"},
      {"wrong kind for the slot", [](FixtureMap& m) { m.names[1] = "HILLS"; },
       "slot 1: tileset HILLS is a height tileset, which only slot 0 can hold"},
      {"cells of an empty slot",
       [](FixtureMap& m) { m.cell(4, 0) = static_cast<uint16_t>(6 | (20 << 7)); },
       "column 4, row 0: slot 6 holds no tileset"},
      {"missing building", [](FixtureMap& m) { m.buildings[1].name = "BARN0"; },
       "column 5, row 3: building BARN0: bdg\\BARN0.bdg is missing"},
      {"building name reaching out of bdg",
       [](FixtureMap& m) { m.buildings[1].name = "..\\til\\x"; },
       "column 5, row 3: building ..\\til\\x: the name cannot be a building file"},
      {"missing destroyed version", [](FixtureMap& m) { m.buildings[1].destroyable = 3; },
       "column 5, row 3: building STORAGE0: its destroyed version bdg\\STORAGE1.bdg is missing"},
      {"footprint off the grid", [](FixtureMap& m) { m.buildings[0].mapX = 8; },
       "column 8, row 1: building COTTAGE0: footprint cell at column 9, row 2 is off the grid"},
      {"sprite outside the map", [](FixtureMap& m) { m.sprites[0].mapX = 20; },
       "column 20, row 2: map sprite: outside the map"},
      {"sprite offset outside its cell", [](FixtureMap& m) { m.sprites[0].offY = 130; },
       "column 1, row 2: map sprite: offset 10, 130 is outside its cell"},
      {"missing action set", [](FixtureMap& m) { m.sprites[1].actionSet = 77; },
       "column 7, row 4: map sprite: action set 77 is missing"},
      {"missing action", [](FixtureMap& m) { m.sprites[0].thenAction = 6; },
       "column 1, row 2: map sprite: then action 6 is not in action set 1"},
      {"heights two apart", [](FixtureMap& m) { m.cell(3, 3) |= 2 << 4; },
       "column 3, row 3: height 2 next to height 0 at column 4, row 2"},
      // One level up with a flat tile all round: its neighbours' corners
      // stay down, so its sides stand open above them.
      {"open side", [](FixtureMap& m) { m.cell(3, 3) |= 1 << 4; }, "column 3, row 3: open side"},
      // Below a step, a tile that raises only one of the two corners toward
      // it leaves that side open too.
      {"slope that does not meet the step",
       [](FixtureMap& m) { m.cell(5, 2) = static_cast<uint16_t>(2 << 7); },
       "column 6, row 2: open side"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetWithView();
    FixtureMap m = SmallFixtureMap(50);
    c.breakIt(m);
    std::string path = Map("broken.mpp", m);
    std::string out, err;
    EXPECT_EQ(Run({"--check", path}, &out, &err), RENDER_PROBLEMS) << err;
    EXPECT_NE(out.find(path + ": " + c.line + "\n"), std::string::npos) << out;
  }
}

TEST_F(RenderTest, CheckIsQuietOnACleanMapAndGoesOnAfterAnUnreadableOne) {
  std::string clean = Map("clean.mpp", SmallFixtureMap(50));
  std::string out, err;
  EXPECT_EQ(Run({"--check", clean}, &out, &err), RENDER_OK) << out << err;
  EXPECT_EQ(out, "");

  FixtureMap broken = SmallFixtureMap(50);
  broken.cell(2, 5) = static_cast<uint16_t>(55 << 7);
  std::string bad = Map("bad.mpp", broken);
  std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'm', 'a', 'p'};
  std::string notMap = tree.path("maps/junk.mpp");
  ASSERT_TRUE(WriteBytes(notMap, junk));
  EXPECT_EQ(Run({"--check", notMap, tree.path("maps/none.mpp"), bad, clean}, &out, &err),
            RENDER_FAILED);
  EXPECT_NE(err.find(notMap + ": not a map the editor can load"), std::string::npos) << err;
  EXPECT_NE(err.find(tree.path("maps/none.mpp") + ": cannot read"), std::string::npos) << err;
  EXPECT_NE(out.find(bad + ": column 2, row 5: tile 55"), std::string::npos) << out;
  EXPECT_NE(err.find("[4/4] "), std::string::npos) << err;  // progress for several maps
}

// A file cut anywhere is drawn as far as it goes or refused, never more.
TEST_F(RenderTest, CutFilesAreRefusedOrReportedNeverCrash) {
  std::vector<uint8_t> whole = MapFileBytes(SmallFixtureMap(50));
  RenderOptions check;
  check.mode = RENDER_CHECK;
  check.dataDirs = {tree.root()};
  FILE* sink = std::fopen("/dev/null", "w");
  ASSERT_TRUE(SetUpRender(check, nullptr, sink));
  size_t cells = 176 + 2 * 9 * 14;
  for (size_t n : {size_t{0}, size_t{100}, size_t{176}, cells - 1, cells, cells + 1, cells + 20,
                   cells + 2 + 34 + 30, whole.size() - 40}) {
    std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(n));
    int status = RenderMapBytes(check, "cut.mpp", part, "", sink, sink);
    size_t sprites = whole.size() - 33 - 16 * 12 * 2;  // the reader stops there
    EXPECT_EQ(status, n < cells ? RENDER_FAILED : n < sprites ? RENDER_PROBLEMS : RENDER_OK) << n;
  }
  std::fclose(sink);
}

// ---- pictures --------------------------------------------------------------------

// The picture is the main view's drawing: a main view as the editor makes
// it (scene buffer, full size, grid on, sprites stepped to their first
// frame) shows, at each scroll position, exactly the pixels of the picture
// under it.
// The map loaded now in the editor's main view (scene buffer, full size,
// grid on, sprites stepped to their first frame) on a memory screen: at the
// top-left, in the middle and at the far corner the view shows exactly the
// pixels of the picture under it.
void ExpectMainViewShows(const std::vector<uint32_t>& png, int w, int h, const std::string& name,
                         int zoom = 8) {
  std::vector<uint16_t> screen(640 * 480, 0);
  SetDrawTarget(screen.data(), 640 * 2, 640, 480);
  MapView* view = CreateMapView(nullptr, nullptr, 1, 2, 22, 384, 416, MV_SCENE, 32, nullptr);
  ASSERT_NE(view, nullptr);
  SetMapViewZoom(view, zoom, 0);
  AnimateSprites(1);
  int farX = MapColumns() - view->visibleColumns, farY = MapRows() - view->visibleRows;
  for (auto [sx, sy] : {std::pair{0, 0}, std::pair{farX / 2, farY / 2}, std::pair{farX, farY}}) {
    ScrollMapViewTo(view, std::max(sx, 0), std::max(sy, 0), 1);
    // Cliff gaps between height levels, and the tips of the row above the
    // first one shown, are drawn by nothing and keep what the buffer held:
    // fill it with a colour no map uses and leave those pixels out.
    const uint16_t unseen = 0x7C1F;
    std::fill(gScene.colour, gScene.colour + static_cast<size_t>(gScene.width) * gScene.height,
              unseen);
    DrawMapView(view, 1, nullptr);
    int mismatches = 0, compared = 0;
    for (int y = 0; y < 416; ++y)
      for (int x = 0; x < 384; ++x) {
        int px = x + view->cellPitch * view->scrollX, py = y + view->cellPitch * view->scrollY;
        uint16_t shown = screen[static_cast<size_t>(22 + y) * 640 + 2 + x];
        if (px >= w || py >= h || shown == unseen) continue;
        ++compared;
        uint32_t want = png[static_cast<size_t>(py) * w + px];
        uint32_t got = Rgb555(shown);
        if (want != got && mismatches++ < 5)
          ADD_FAILURE() << name << " scroll " << view->scrollX << ", " << view->scrollY << " pixel "
                        << x << ", " << y << ": view " << std::hex << got << ", picture " << want;
      }
    EXPECT_GT(compared, std::min(384, w) * std::min(416, h) / 2) << name;
    if (mismatches) {
      ImageRows rows{screen.data(), 640 * 2, 640, 480, ImageRows::kRgb555};
      std::string shot = ::testing::TempDir() + "render_main_view_" +
                         std::to_string(view->scrollX) + "_" + std::to_string(view->scrollY) +
                         ".png";
      WriteImageFile(shot, rows);
      std::printf("%s: the main view is in %s\n", name.c_str(), shot.c_str());
    }
    EXPECT_EQ(mismatches, 0) << name << " scroll " << sx << ", " << sy;
  }
  DestroyMapView(view);
  delete view;
}

// -d names a folder that is made when it is not there yet (with the ones
// above it); a file there is refused and left as it is.
TEST_F(RenderTest, OutputFolderIsMadeWhenMissing) {
  std::string path = Map("made.mpp", SmallFixtureMap(50));
  ASSERT_EQ(Run({"-d", tree.path("new/deeper"), path}), RENDER_OK);
  int w = 0, h = 0;
  EXPECT_FALSE(DecodePngFile(tree.path("new/deeper/made.png"), &w, &h).empty());
  tree.put("plain", std::string("x"));
  EXPECT_EQ(Run({"-d", tree.path("plain"), path}), RENDER_FAILED);
  EXPECT_EQ(tree.read("plain"), "x");
}

TEST_F(RenderTest, PictureEqualsTheMainViewWhereverItScrolls) {
  FixtureMap m = SmallFixtureMap(50, 31, 30);
  m.buildings[1].mapX = 14;  // on the higher ground
  m.buildings[1].mapY = 9;
  m.sprites[1].mapX = 20;
  m.sprites[1].mapY = 12;
  std::string path = Map("big.mpp", m);
  ASSERT_EQ(Run({"--grid", "-d", tree.path("out"), path}), RENDER_OK);
  int w = 0, h = 0;
  std::vector<uint32_t> png = DecodePngFile(tree.path("out/big.png"), &w, &h);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(w, 30 * 32);
  EXPECT_EQ(h, 31 * 32);
  ExpectMainViewShows(png, w, h, "big.mpp");

  // Zoomed out and in, at the zooms where the scene buffer shows sprites at
  // the zoom of the cells.
  for (int zoom : {4, 16}) {
    ASSERT_EQ(Run({"--grid", "--zoom", std::to_string(zoom), "-d", tree.path("out"), path}),
              RENDER_OK);
    png = DecodePngFile(tree.path("out/big.png"), &w, &h);
    EXPECT_EQ(w, 30 * 4 * zoom);
    ExpectMainViewShows(png, w, h, "big.mpp at zoom " + std::to_string(zoom), zoom);
  }
}

// The demo maps beside the programs: each picture is what the main view
// shows, and the check finds nothing in any of them.
TEST_F(RenderTest, DemoMapsDrawAsTheMainViewAndCheckClean) {
  std::string data = std::string(GS_BINARY_DIR) + "/bin";
  std::vector<std::string> maps = DemoMapPaths();
  if (maps.empty()) GTEST_SKIP() << "no demo data tree in " << data;
  ASSERT_FALSE(maps.empty()) << "the demo data tree has no maps";
  std::vector<std::string> args = {"gridsmith-render", "--data", data, "--check"};
  args.insert(args.end(), maps.begin(), maps.end());
  auto run = [&](const std::vector<std::string>& a, std::string* out, std::string* err) {
    std::vector<const char*> argv;
    for (const std::string& s : a) argv.push_back(s.c_str());
    RenderOptions o;
    std::string error;
    EXPECT_TRUE(ParseRenderArgs(static_cast<int>(argv.size()), argv.data(), &o, &error)) << error;
    FILE* fo = std::tmpfile();
    FILE* fe = std::tmpfile();
    int status = RunRender(o, nullptr, fo, fe);
    *out = ReadStream(fo);
    *err = ReadStream(fe);
    return status;
  };
  std::string out, err;
  EXPECT_EQ(run(args, &out, &err), RENDER_OK) << out << err;
  EXPECT_EQ(out, "");
  for (const std::string& map : maps) {
    SCOPED_TRACE(map);
    EXPECT_EQ(run({"gridsmith-render", "--data", data, "--grid", "-d", tree.path("out"), map}, &out,
                  &err),
              RENDER_OK)
        << err;
    std::string name = map.substr(map.rfind('/') + 1);
    name = name.substr(0, name.rfind('.')) + ".png";
    int w = 0, h = 0;
    std::vector<uint32_t> png = DecodePngFile(tree.path("out/" + name), &w, &h);
    ASSERT_FALSE(png.empty());
    ExpectMainViewShows(png, w, h, name);
  }
}

// Pictures drawn in bands are the very file the whole picture gives, byte for
// byte: at band edges no tile, building part, tinted dither or sprite may be
// cut or drawn twice. Each map is taken as the program loaded it, at two
// zooms (one scaled down, one up), in bands of two rows (every edge there is
// one), of an odd-sized number and of the default size. The steep map raises
// cells far above the ones before them, which the walk down a column must
// still reach from the band above.
TEST_F(RenderTest, BandsWriteThePictureTheWholePathWrites) {
  std::vector<std::pair<std::string, std::string>> maps;  // path, data directory
  FixtureMap small = SmallFixtureMap(50, 31, 30);
  small.buildings[1].mapX = 14;
  small.buildings[1].mapY = 9;
  small.sprites[1].mapX = 20;
  small.sprites[1].mapY = 12;
  maps.push_back({Map("fixture.mpp", small), tree.root()});
  FixtureMap steep = small;
  for (int x = 0; x < steep.columns; ++x)
    for (int y = 0; y < steep.height; ++y)
      steep.cell(x, y) =
          static_cast<uint16_t>((steep.cell(x, y) & ~0x70) | ((x * 3 + y * 5) % 8) << 4);
  maps.push_back({Map("steep.mpp", steep), tree.root()});
  std::string demo = std::string(GS_BINARY_DIR) + "/bin";
  {
    std::vector<std::string> names = DemoMapPaths();
    if (!names.empty()) maps.push_back({names.front(), demo});
  }
  auto slurp = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
  };
  for (const auto& [path, data] : maps) {
    for (int zoom : {5, 12}) {
      SCOPED_TRACE(path + " at zoom " + std::to_string(zoom));
      ResetWithView();
      // Loaded and drawn by the program itself; the map stays loaded.
      std::string error;
      RenderOptions ro;
      ro.dataDirs = {data};
      ro.zoom = zoom;
      ASSERT_TRUE(SetUpRender(ro, nullptr, stderr));
      std::vector<uint8_t> bytes = slurp(path);
      ASSERT_EQ(RenderMapBytes(ro, "map", bytes, tree.path("out/first.png"), stdout, stderr),
                RENDER_OK);
      PictureOptions po;
      po.zoom = zoom;
      po.grid = true;
      MapPicture whole;
      ASSERT_TRUE(RenderLoadedMap(po, &whole, &error)) << error;
      ASSERT_TRUE(WriteMapPicture(whole, tree.path("out/whole.png"), &error)) << error;
      std::vector<uint8_t> expect = slurp(tree.path("out/whole.png"));
      ASSERT_GT(expect.size(), 100u);
      for (int rows : {2, 46, 0}) {
        ASSERT_TRUE(WriteMapPictureInBands(po, tree.path("out/bands.png"), rows, &error)) << error;
        EXPECT_TRUE(slurp(tree.path("out/bands.png")) == expect) << "bands of " << rows << " rows";
      }
    }
  }
  // The file is replaced, never written through a link planted at its name.
  ASSERT_EQ(::symlink(tree.path("maps/fixture.mpp").c_str(), tree.path("out/link.png").c_str()), 0);
  PictureOptions po;
  std::string error;
  ASSERT_TRUE(WriteMapPictureInBands(po, tree.path("out/link.png"), 8, &error)) << error;
  struct stat st;
  ASSERT_EQ(::lstat(tree.path("out/link.png").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_GT(slurp(tree.path("maps/fixture.mpp")).size(), 1000u);
  EXPECT_FALSE(WriteMapPictureInBands(po, tree.path("nowhere/x.png"), 8, &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

// --overview is the preview a save stores, pixel for pixel.
TEST_F(RenderTest, OverviewIsThePreviewASaveStores) {
  std::string path = Map("m.mpp", SmallFixtureMap(50, 21, 16));
  ASSERT_EQ(Run({"--overview", "-d", tree.path("out"), path}), RENDER_OK);
  int w = 0, h = 0;
  std::vector<uint32_t> png = DecodePngFile(tree.path("out/m.png"), &w, &h);
  ASSERT_EQ(w, 40);
  ASSERT_EQ(h, 32);
  // The map is still loaded: save it and read the preview back.
  std::string saved = tree.path("saved.mpp");
  std::string error;
  ASSERT_EQ(WriteMapFileNamed(saved.c_str(), "x", &error), 1) << error;
  std::ifstream f(saved, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 33u + 40 * 32 * 2);
  const uint8_t* preview = bytes.data() + bytes.size() - 33 - 40 * 32 * 2;
  int differ = 0;
  for (int i = 0; i < 40 * 32; ++i)
    differ +=
        Rgb555(static_cast<uint16_t>((preview[2 * i] | (preview[2 * i + 1] << 8)) & 0x7FFF)) !=
        png[i];
  EXPECT_EQ(differ, 0);
}

TEST_F(RenderTest, PicturesOfSeveralMapsAndTheirErrors) {
  std::string a = Map("a.mpp", SmallFixtureMap(50));
  FixtureMap lost = SmallFixtureMap(50);
  lost.names[2] = "NOSUCH";
  std::string b = Map("b.mpp", lost);
  FixtureMap noHouse = SmallFixtureMap(43);
  noHouse.buildings[0].name = "GONE___0";
  std::string c = Map("c.MPP", noHouse);
  // A directory where d's picture would go cannot be replaced.
  std::string d = Map("d.mpp", SmallFixtureMap(50));
  ::mkdir(tree.path("out/d.png").c_str(), 0755);
  // A link planted under a's picture name is replaced, not written through.
  std::string victim = tree.path("victim");
  { std::ofstream(victim) << "keep"; }
  ASSERT_EQ(::symlink(victim.c_str(), tree.path("out/a.png").c_str()), 0);

  // Another a.mpp elsewhere would write the same picture: left out.
  tree.dir("other");
  std::string twin = tree.path("other/a.mpp");
  ASSERT_TRUE(WriteBytes(twin, MapFileBytes(SmallFixtureMap(50, 11, 8))));

  std::string out, err;
  EXPECT_EQ(Run({"-d", tree.path("out"), "--zoom", "4", a, b, c, d, twin}, &out, &err),
            RENDER_FAILED);
  EXPECT_NE(err.find(twin + ": its picture a.png would replace the one of " + a), std::string::npos)
      << err;
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find(b + ": slot 2: tileset NOSUCH is missing\n"), std::string::npos) << err;
  EXPECT_NE(err.find(c + ": "), std::string::npos) << err;
  EXPECT_NE(err.find("GONE___0"), std::string::npos) << err;
  EXPECT_NE(err.find(d + ": cannot write "), std::string::npos) << err;
  std::ifstream v(victim);
  std::string kept((std::istreambuf_iterator<char>(v)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "keep");
  int w = 0, h = 0;
  EXPECT_FALSE(DecodePngFile(tree.path("out/a.png"), &w, &h).empty());
  EXPECT_EQ(w, 8 * 16);                                                 // zoom 4: half size
  EXPECT_FALSE(DecodePngFile(tree.path("out/c.png"), &w, &h).empty());  // drawn without it
  EXPECT_TRUE(DecodePngFile(tree.path("out/b.png"), &w, &h).empty());
}

// The exit status of each kind of run, as the usage text and the tools
// page give them.
TEST_F(RenderTest, ExitStatusOfEachKindOfRun) {
  FixtureMap missingTileset = SmallFixtureMap(50);
  missingTileset.names[2] = "NOSUCH";
  FixtureMap problems = SmallFixtureMap(50);
  problems.cell(3, 2) = static_cast<uint16_t>(60 << 7);
  std::vector<uint8_t> whole = MapFileBytes(SmallFixtureMap(50));
  // Cut inside the sprite block: the cells and buildings are there.
  std::vector<uint8_t> cut(whole.begin(), whole.end() - 33 - 16 * 12 * 2 - 10);
  ASSERT_TRUE(WriteBytes(tree.path("maps/cut.mpp"), cut));
  ASSERT_TRUE(WriteBytes(tree.path("maps/junk.mpp"), {'n', 'o'}));
  std::string clean = Map("clean.mpp", SmallFixtureMap(50));
  std::string lost = Map("lost.mpp", missingTileset);
  std::string wrong = Map("wrong.mpp", problems);
  std::string cutMap = tree.path("maps/cut.mpp"), junk = tree.path("maps/junk.mpp");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* picture;  // written into out/, or null
    const char* errLine;  // a line on standard error, or null
  } cases[] = {
      {{clean}, RENDER_OK, "clean.png", nullptr},
      {{"--check", clean}, RENDER_OK, nullptr, nullptr},
      {{"--check", wrong}, RENDER_PROBLEMS, nullptr, nullptr},
      {{"--check", lost}, RENDER_PROBLEMS, nullptr, nullptr},
      {{"--check", cutMap}, RENDER_PROBLEMS, nullptr, nullptr},
      {{cutMap},
       RENDER_PROBLEMS,
       "cut.png",
       ": the file ends early; the rest of the map is left out"},
      {{"--json", cutMap}, RENDER_PROBLEMS, nullptr, ": the file ends early"},
      {{wrong}, RENDER_OK, "wrong.png", nullptr},
      {{lost}, RENDER_FAILED, nullptr, ": slot 2: tileset NOSUCH is missing"},
      {{"--json", lost}, RENDER_FAILED, nullptr, ": slot 2: tileset NOSUCH is missing"},
      {{junk}, RENDER_FAILED, nullptr, ": not a map the editor can load"},
      {{"--check", junk, wrong}, RENDER_FAILED, nullptr, ": not a map the editor can load"},
      {{"--nonsense"}, RENDER_FAILED, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    ResetWithView();
    for (const std::string& n : tree.list("out")) ::remove(tree.path("out/" + n).c_str());
    std::vector<std::string> args = {"-d", tree.path("out")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string out, err;
    EXPECT_EQ(Run(args, &out, &err), c.status) << err;
    if (c.picture) {
      EXPECT_EQ(tree.list("out"), std::vector<std::string>{c.picture});
    } else {
      EXPECT_TRUE(tree.list("out").empty());
    }
    if (c.errLine) {
      EXPECT_NE(err.find(c.errLine), std::string::npos) << err;
    }
    if (c.args.front() == "--json" && c.status != RENDER_FAILED) {
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
  }
  // The usage text gives the same table.
  std::string usage = RenderUsage();
  EXPECT_NE(usage.find("  1  a map has problems"), std::string::npos);
  EXPECT_NE(usage.find("ends early inside\n     its buildings or sprites"), std::string::npos);
}

// Names and notices from the map file reach the terminal with their control
// bytes escaped; JSON escapes them as JSON does.
TEST_F(RenderTest, ControlBytesFromTheMapAreShownEscaped) {
  FixtureMap m = SmallFixtureMap(50);
  m.names[3] = "\x1b]2;X\a";
  m.buildings[1].name = "\x1b[2J";
  std::string path = Map("evil.mpp", m);
  auto raw = [](const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
      unsigned char u = static_cast<unsigned char>(c);
      return (u < 32 && u != '\n') || u == 127;
    });
  };
  std::string out, err;
  EXPECT_EQ(Run({"--check", path}, &out, &err), RENDER_PROBLEMS);
  EXPECT_FALSE(raw(out) || raw(err)) << out << err;
  EXPECT_NE(out.find(path + ": slot 3: tileset \\x1B]2;X\\x07 is missing\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("building \\x1B[2J: bdg\\\\x1B[2J.bdg is missing\n"), std::string::npos)
      << out;

  // Without --check: the loader's notices and the refusal.
  EXPECT_EQ(Run({"-d", tree.path("out"), path}, &out, &err), RENDER_FAILED);
  EXPECT_FALSE(raw(out) || raw(err)) << err;
  EXPECT_NE(err.find("\\x1B]2;X\\x07"), std::string::npos) << err;
  m.names[3] = "!empty!";
  path = Map("evil.mpp", m);
  EXPECT_EQ(Run({"-d", tree.path("out"), path}, &out, &err), RENDER_FAILED);
  EXPECT_FALSE(raw(out) || raw(err)) << err;
  EXPECT_NE(err.find("\\x1B[2J"), std::string::npos) << err;
  // A file name given on the command line, in the progress line too.
  std::string named = tree.path("maps/a\x1b[1mb.mpp");
  ASSERT_TRUE(WriteBytes(named, {'x'}));
  EXPECT_EQ(Run({"--check", named, path}, &out, &err), RENDER_FAILED);
  EXPECT_FALSE(raw(out) || raw(err)) << err;
  EXPECT_NE(err.find("a\\x1B[1mb.mpp: not a map"), std::string::npos) << err;

  m.names[3] = "\x1b]2;X\a";
  path = Map("evil.mpp", m);
  EXPECT_EQ(Run({"--json", path}, &out, &err), RENDER_FAILED);  // the tileset is missing
  m.names[3] = "!empty!";
  m.comment = "a\x1b[31mb";
  path = Map("evil.mpp", m);
  EXPECT_EQ(Run({"--json", path}, &out, &err), RENDER_FAILED);  // the building is missing
  EXPECT_FALSE(raw(out)) << out;
  EXPECT_NE(out.find("a\\u001b[31mb"), std::string::npos) << out;
}

}  // namespace
