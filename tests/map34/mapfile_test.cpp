// The map file: exact bytes of a saved map, every older layout the reader
// knows (written here by test code), files that are cut short, lie about
// their size or name tilesets that are not there, safe replacement of the
// saved file, and the chooser's list and preview.
#include "map34/mapfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/hooks.h"
#include "base/lists.h"
#include "graphics/gfx.h"
#include "graphics/sprite.h"
#include "map34/map34bdg.h"
#include "map34/mapstate.h"
#include "platform/platform.h"
#include "resfiles/resfiles.h"
#include "tests/map34/map34_fixture.h"
#include "tests/scratch_dir.h"

namespace {

// ---- files made by test code -----------------------------------------------

constexpr int kTiles = 45;

// A fixed tileset whose tile t has colour 0x0400 + t and attribute t.
std::vector<uint8_t> GrassTileset() {
  TilesetImage image = MakeTilesetImage(TILESET_FIXED, kTiles);
  for (int t = 0; t < kTiles; ++t) {
    image.colours[t] = static_cast<uint16_t>(0x0400 + t);
    image.attributes[t] = static_cast<uint8_t>(t);
  }
  return BuildTilesetFile(image);
}

// A building file without picture parts and a one-cell footprint of height
// 2 and part code 7.
std::vector<uint8_t> BuildingFile() {
  ByteWriter w;
  w.bytes(BDG_SIGNATURE, BDG_SIGNATURE_SIZE);
  w.s16(64);  // width
  w.s16(48);  // height
  w.s16(0);   // parts
  w.s16(1);   // footprint cells
  w.s16(32);  // hot spot
  w.s16(40);
  for (int16_t v : {0, 0, 2, 7}) w.s16(v);
  return w.buffer();
}

struct TestBuilding {
  std::string name;
  int16_t mapX = 0, mapY = 0;
  uint32_t cellClass = 0, destroyedClass = 0, destroyable = 0;
  uint8_t flags = 0;
  uint32_t actionSet = 993, action = 0;
  uint8_t extra = 0;
};

struct TestSprite {
  uint8_t x = 0, y = 0, offX = 0, offY = 0;
  uint32_t actionSet = 0;
  int32_t start = 0, play = -1, then = -1, cellClass = -1, value1 = -1, value2 = 0;
  uint8_t byte1 = 0, byte2 = 0, byte3 = 0;
};

// A map file of any version, laid out as the editors of that version wrote
// it. cell(x, y) gives the stored word; a preview of the right size and
// the trailer follow the sprite block.
struct OldMap {
  int version = MAP_FILE_VERSION;
  int columns = 9, height = 6;
  std::vector<std::string> names{"GRASS"};
  uint16_t (*cell)(int x, int y) = [](int x, int y) {
    return static_cast<uint16_t>(MakeTerrain(0, (x + y) & 3, 15 + ((x * 7 + y) % 30)));
  };
  std::vector<TestBuilding> buildings;
  std::vector<TestSprite> sprites;
  std::string signature = MAP_FILE_SIGNATURE;
  std::string comment = "old map";

  std::vector<uint8_t> Bytes() const {
    ByteWriter w;
    std::vector<uint8_t> sig(MAP_SIGNATURE_FIELD, 0);
    std::memcpy(sig.data(), signature.data(), std::min(signature.size(), sig.size()));
    w.bytes(sig.data(), sig.size());
    w.u16(static_cast<uint16_t>(version));
    w.u32(static_cast<uint32_t>(columns * (height + 8) + 176));
    w.u16(static_cast<uint16_t>(columns));
    w.u16(static_cast<uint16_t>(height + 8));
    for (int i = 0; i < MAX_TILESETS; ++i)
      w.name(i < static_cast<int>(names.size()) ? names[i] : "!empty!", 9);
    for (int x = 0; x < columns; ++x)
      for (int y = -4; y < height + 4; ++y) {
        w.u16(cell(x, y));
        if (version <= 42) w.u16(0xBEEF);  // the second word readers skip
      }
    w.u16(static_cast<uint16_t>(buildings.size()));
    for (const TestBuilding& b : buildings) {
      char name[8] = {};
      std::copy_n(b.name.data(), std::min<size_t>(8, b.name.size()), name);
      w.bytes(name, 8);
      if (version <= 20) {
        w.s16(static_cast<int16_t>(b.mapX + 30));
        w.s16(b.mapY);
        w.u16(0x1111);
        w.u16(0x2222);
        continue;
      }
      w.s16(b.mapX);
      w.s16(b.mapY);
      w.u32(b.cellClass);
      if (version >= 42) w.u32(b.destroyedClass);
      w.u32(b.destroyable);
      w.u8(b.flags);
      if (version >= 40) {
        w.u32(b.actionSet);
        w.u32(b.action);
        w.u8(b.extra);
      }
    }
    if (version >= 35) {
      w.u16(static_cast<uint16_t>(sprites.size()));
      for (const TestSprite& s : sprites) {
        for (uint8_t v : {s.x, s.y, s.offX, s.offY}) w.u8(v);
        w.u32(s.actionSet);
        for (int32_t v : {s.start, s.play, s.then, s.cellClass}) w.s32(v);
        if (version >= 40) w.s32(s.value1);
        w.s32(s.value2);
        w.u8(s.byte1);
        w.u8(s.byte2);
        if (version >= 40) {
          w.u8(s.byte3);
        } else {
          for (int i = 0; i < 3; ++i) w.u8(0xEE);  // the three bytes that carry nothing
        }
      }
    }
    for (int i = 0; i < (2 * columns - 2) * 2 * height; ++i) w.u16(0x1234);
    w.s32(columns - 1);
    w.s32(height);
    std::vector<uint8_t> c(MAP_COMMENT_BYTES, 0);
    std::memcpy(c.data(), comment.data(), std::min(comment.size(), c.size()));
    w.bytes(c.data(), c.size());
    return w.buffer();
  }
};

// Streams over bytes and back.
FILE* StreamOf(const std::vector<uint8_t>& bytes) {
  FILE* f = std::tmpfile();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

std::vector<uint8_t> Drain(FILE* f) {
  std::vector<uint8_t> out;
  std::rewind(f);
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  return out;
}

std::vector<uint8_t> SavedBytes(const char* comment) {
  FILE* f = std::tmpfile();
  EXPECT_EQ(WriteMapFile(f, comment), 1);
  std::vector<uint8_t> out = Drain(f);
  std::fclose(f);
  return out;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    out = Drain(f);
    std::fclose(f);
  }
  return out;
}

// The placed buildings, newest first.
std::vector<BuildingValues> Buildings() { return CaptureBuildings(); }

// ---- fixture -------------------------------------------------------------------

std::vector<std::string> g_messages;

class MapFileTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    g_messages.clear();
    gHooks.notice = [](const char*) {};
    gBuildings.message = [](const char* text) { g_messages.push_back(text); };
    tree_.put("til/GRASS.til", GrassTileset());
    tree_.put("bdg/COTTAGE0.bdg", BuildingFile());
    tree_.put("bdg/COTTAGE1.bdg", BuildingFile());
    tree_.dir("mpp");
    SetDataDirectoriesFor(tree_.path("gridsmith").c_str(), "");
  }

  // Loads bytes quietly; the report is kept in report_.
  int Load(const std::vector<uint8_t>& bytes) {
    FILE* f = StreamOf(bytes);
    int r = ReadMapFile(f, 0, &report_);
    std::fclose(f);
    return r;
  }

  // A 71 x 70 map with varied cells, two buildings and three sprites.
  void MakeBusyMap() {
    ASSERT_GT(CreateMapGrid(70, 70), 0u);
    ASSERT_EQ(LoadTileset(GetTilesetSlot(0), "GRASS.til", 0), 1);
    for (int x = 0; x < MapColumns(); ++x)
      for (int y = -4; y < MapRows() + 4; ++y)
        StoreCellTerrain(x, y, MakeTerrain(0, (x * 3 + y) % 5, 15 + (x + 2 * y + 40) % 30));
    StoreCellTerrain(5, 5, MakeTerrain(0, 1, 20) | MAP34_DARKEN);
    StoreCellTerrain(6, 5, MakeTerrain(0, 0, 21) | MAP34_LIGHTEN);
    for (auto [x, y, cls] : {std::tuple{10, 12, 3}, std::tuple{30, 40, 4}}) {
      Building* b = CreateBuilding(nullptr, "COTTAGE0", x, y);
      ASSERT_NE(b, nullptr);
      b->cellClass = static_cast<uint32_t>(cls);
      b->destroyedClass = 6;
      b->destroyable = BUILDING_DESTROYABLE;
      b->flags = BUILDING_RAISED;
      b->destroyAction = 2;
      b->extra = 9;
      StampBuilding(b, 1);
    }
    for (int i = 0; i < 3; ++i)
      CreateMapSprite(nullptr, 7, 0, -1, 1, 20 + i, 30, 5 * i, 3, -1, 100 + i, 200 + i,
                      static_cast<uint8_t>(i), 2, 3);
    SetMapComment("busy");
  }

  ScratchDir tree_;
  MapReadReport report_;
};

// ---- saving --------------------------------------------------------------------

TEST_F(MapFileTest, StandardEmptyMapHasTheExactLayout) {
  ASSERT_GT(CreateMapGrid(70, 70), 0u);
  SetMapComment("map comment");
  std::vector<uint8_t> b = SavedBytes("Empty map");
  ASSERT_EQ(b.size(), 50489u);
  EXPECT_EQ(std::memcmp(b.data(), "Copyright Quarne, Version 0.20\x1A\0\0\0\0\0\0\0\0\0", 40), 0);
  EXPECT_EQ(GetU16(&b[40]), 50);
  EXPECT_EQ(GetU32(&b[42]), 71u * 78u + 176u);
  EXPECT_EQ(GetU16(&b[46]), 71);
  EXPECT_EQ(GetU16(&b[48]), 78);
  for (int i = 0; i < MAX_TILESETS; ++i)
    EXPECT_EQ(std::memcmp(&b[50 + 9 * i], "!empty!\0", 8), 0) << "slot " << i;
  // Empty building and sprite blocks right after the cells.
  size_t blocks = 176 + 2 * 71 * 78;
  EXPECT_EQ(GetU16(&b[blocks]), 0);
  EXPECT_EQ(GetU16(&b[blocks + 2]), 0);
  const uint8_t* trailer = b.data() + b.size() - 33;
  EXPECT_EQ(GetS32(trailer), 70);
  EXPECT_EQ(GetS32(trailer + 4), 70);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(trailer + 8)), "Empty map");
  // The comment written is the one given; the map's own stays.
  EXPECT_STREQ(GetMapComment(), "map comment");
}

// The preview is the overview of the whole map, written in the stored pixel
// layout whichever layout the screen has.
TEST_F(MapFileTest, PreviewShowsTheTileColoursInTheStoredLayout) {
  for (bool wideGreen : {false, true}) {
    SCOPED_TRACE(wideGreen ? "5:6:5" : "5:5:5");
    SetPixelLayout(wideGreen);
    ASSERT_GT(CreateMapGrid(70, 70), 0u);
    ASSERT_EQ(LoadTileset(GetTilesetSlot(0), "GRASS.til", 0), 1);
    Fill(MakeTerrain(0, 0, 20));
    std::vector<uint8_t> b = SavedBytes("colours");
    ASSERT_EQ(b.size(), 50489u);
    const uint8_t* preview = b.data() + b.size() - 33 - 140 * 140 * 2;
    for (auto [x, y] : {std::pair{70, 70}, std::pair{10, 100}, std::pair{130, 20}})
      EXPECT_EQ(GetU16(preview + 2 * (y * 140 + x)), 0x0400 + 20) << x << "," << y;
  }
}

TEST_F(MapFileTest, SavingAndLoadingKeepsTheMapAndReversesTheSprites) {
  MakeBusyMap();
  MapValue before = CaptureMap();
  std::vector<BuildingValues> buildings = Buildings();
  ASSERT_EQ(buildings.size(), 2u);
  std::vector<uint32_t> cells;
  for (int x = 0; x < 71; ++x)
    for (int y = -4; y < 74; ++y) cells.push_back(GetCell(x, y));
  std::vector<uint8_t> saved = SavedBytes(nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&saved[saved.size() - 25])), "busy");

  ResetMapState();
  ResetBuildingState();
  ASSERT_EQ(Load(saved), 0) << report_.text;
  EXPECT_FALSE(report_.refused);
  EXPECT_EQ(MapColumns(), 71);
  EXPECT_EQ(MapRows(), 70);
  // Terrain words: the low 16 bits come back, marks do not.
  size_t i = 0;
  for (int x = 0; x < 71; ++x)
    for (int y = -4; y < 74; ++y, ++i) {
      ASSERT_EQ(GetCell(x, y) & 0xFFFF, cells[i] & 0xFFFF) << x << "," << y;
      ASSERT_EQ(GetCell(x, y) & MAP34_MARK_MASK, 0u) << x << "," << y;
    }
  MapValue after = CaptureMap();
  EXPECT_EQ(std::string(GetSlotName(0)), "GRASS");
  // Both lists come back in the opposite order: each record read is linked
  // first.
  EXPECT_EQ(Buildings(), std::vector<BuildingValues>(buildings.rbegin(), buildings.rend()));
  std::vector<MapSpriteValues> reversed(before.sprites.rbegin(), before.sprites.rend());
  EXPECT_EQ(after.sprites, reversed);
  // The stamped footprint and the off-map marking are in place again.
  EXPECT_EQ((GetCell(10, 12) & MAP34_BUILDING_HEIGHT_MASK) >> MAP34_BUILDING_HEIGHT_SHIFT, 2u);
  EXPECT_EQ(GetCellAttrib(0, 10) & MAP34_CLASS_MASK, MAP34_CLASS_BLOCKED);
  // A cell away from buildings and sprites carries its tile's attribute.
  EXPECT_EQ(GetCellAttrib(40, 20), CellTileAttribute(GetCell(40, 20)));

  // Saved again, only the order of the records differs.
  std::vector<uint8_t> again = SavedBytes("busy");
  ASSERT_EQ(again.size(), saved.size());
  const size_t blocks = 176 + 2 * 71 * 78, sprites = blocks + 2 + 2 * 34;
  EXPECT_TRUE(std::equal(again.begin(), again.begin() + blocks + 2, saved.begin()));
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(std::memcmp(&again[blocks + 2 + 34 * i], &saved[blocks + 2 + 34 * (1 - i)], 34), 0);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::memcmp(&again[sprites + 2 + 35 * i], &saved[sprites + 2 + 35 * (2 - i)], 35), 0);
  // The preview shows the shading marks, which a map file does not keep:
  // after the load only the trailer is sure to be the same.
  EXPECT_TRUE(std::equal(again.end() - 33, again.end(), saved.end() - 33));
}

TEST_F(MapFileTest, NamedSaveReplacesTheFileOnlyWhenComplete) {
  ASSERT_GT(CreateMapGrid(70, 70), 0u);
  std::string target = tree_.put("mpp/one.mpp", std::vector<uint8_t>{'o', 'l', 'd'});
  std::string error;
  ASSERT_EQ(WriteMapFileNamed("mpp\\one.mpp", "fresh", &error), 1) << error;
  EXPECT_EQ(ReadFileBytes(target).size(), 50489u);
  // Nothing is left beside it.
  std::vector<PlatDirEntry> entries;
  ASSERT_TRUE(PlatListDirectory(tree_.path("mpp"), &entries));
  for (const PlatDirEntry& e : entries)
    EXPECT_TRUE(e.name == "." || e.name == ".." || e.name == "one.mpp") << e.name;

  // A folder that cannot be written: the old file stays as it was.
  if (geteuid() != 0) {
    tree_.put("ro/keep.mpp", std::vector<uint8_t>{'k'});
    chmod(tree_.path("ro").c_str(), 0555);
    EXPECT_EQ(WriteMapFileNamed(tree_.path("ro/keep.mpp").c_str(), "x", &error), 0);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFileBytes(tree_.path("ro/keep.mpp")), std::vector<uint8_t>{'k'});
    chmod(tree_.path("ro").c_str(), 0755);
  }

  // A planted link and a folder in the map's place are refused; what the
  // link points at is not touched.
  std::string victim = tree_.put("victim.txt", std::vector<uint8_t>{'v'});
  ASSERT_EQ(symlink(victim.c_str(), tree_.path("mpp/link.mpp").c_str()), 0);
  EXPECT_EQ(WriteMapFileNamed("mpp\\link.mpp", "x", &error), 0);
  EXPECT_NE(error.find("not an ordinary file"), std::string::npos) << error;
  EXPECT_EQ(ReadFileBytes(victim), std::vector<uint8_t>{'v'});
  tree_.dir("mpp/dir.mpp");
  EXPECT_EQ(WriteMapFileNamed("mpp\\dir.mpp", "x", &error), 0);
}

// ---- older layouts -------------------------------------------------------------

TEST_F(MapFileTest, EveryOlderLayoutLoads) {
  for (int version : {20, 34, 35, 39, 40, 41, 42, 43, 50}) {
    SCOPED_TRACE("version " + std::to_string(version));
    OldMap m;
    m.version = version;
    TestBuilding b;
    b.name = "COTTAGE0";
    b.mapX = 4;
    b.mapY = 3;
    b.cellClass = 2;
    b.destroyedClass = 6;
    b.destroyable = 3;
    b.flags = BUILDING_TINTED;
    b.actionSet = 1000;
    b.action = 4;
    b.extra = 8;
    m.buildings.push_back(b);
    TestBuilding hidden = b;  // a version-20 column of 30 or less is not created
    hidden.mapX = -1;
    if (version == 20) m.buildings.push_back(hidden);
    TestSprite s;
    s.x = 2;
    s.y = 1;
    s.offX = 10;
    s.offY = 12;
    s.actionSet = 5;
    s.start = 1;
    s.play = 2;
    s.then = 3;
    s.cellClass = 4;
    s.value1 = 77;
    s.value2 = 88;
    s.byte1 = 1;
    s.byte2 = 2;
    s.byte3 = 3;
    TestSprite second = s;
    second.x = 6;
    m.sprites = {s, second};

    ResetMapState();
    ResetBuildingState();
    ASSERT_EQ(Load(m.Bytes()), 0) << report_.text;
    ASSERT_EQ(MapColumns(), 9);
    ASSERT_EQ(MapRows(), 6);
    for (int x = 0; x < 9; ++x)
      for (int y = -4; y < 10; ++y)
        ASSERT_EQ(GetCell(x, y) & 0xFFFF, m.cell(x, y)) << x << "," << y;

    std::vector<BuildingValues> bs = Buildings();
    ASSERT_EQ(bs.size(), 1u);
    EXPECT_EQ(bs[0].name, "COTTAGE0");
    EXPECT_EQ(bs[0].mapX, 4);
    EXPECT_EQ(bs[0].mapY, 3);
    if (version > 20) {
      EXPECT_EQ(bs[0].cellClass, 2u);
      EXPECT_EQ(bs[0].destroyedClass, version >= 42 ? 6u : 2u);
      EXPECT_EQ(bs[0].destroyable, 3u);
      EXPECT_EQ(bs[0].flags, BUILDING_TINTED);
      EXPECT_EQ(bs[0].destroyActionSet, version >= 40 ? 1000u : 993u);
      EXPECT_EQ(bs[0].destroyAction, version >= 40 ? 4u : 0u);
      EXPECT_EQ(bs[0].extra, version >= 40 ? 8 : 0);
    }

    std::vector<MapSpriteValues> ss = CaptureSprites();
    if (version < 35) {
      EXPECT_TRUE(ss.empty());
      continue;
    }
    ASSERT_EQ(ss.size(), 2u);
    EXPECT_EQ(ss[0].mapX, 6);  // read last, so first in the list
    const MapSpriteValues& v = ss[1];
    EXPECT_EQ(v.mapX, 2);
    EXPECT_EQ(v.mapY, 1);
    EXPECT_EQ(v.offX, 10);
    EXPECT_EQ(v.offY, 12);
    EXPECT_EQ(v.actionSet, 5u);
    EXPECT_EQ(v.startAction, 1);
    EXPECT_EQ(v.playAction, 2);
    EXPECT_EQ(v.thenAction, 3);
    EXPECT_EQ(v.cellClass, 4);
    EXPECT_EQ(v.gameValue1, version >= 40 ? 77 : -1);
    EXPECT_EQ(v.gameValue2, 88);
    EXPECT_EQ(v.gameByte1, 1);
    EXPECT_EQ(v.gameByte2, 2);
    EXPECT_EQ(v.gameByte3, version >= 40 ? 3 : 0);
  }
}

TEST_F(MapFileTest, HeaderRulesForSignatureAndSlotNames) {
  OldMap m;
  m.signature = "Copyright Quarne, Version 0.17\x1A";
  m.names = {"GRASS", "!EMPTY!", "!Empty!"};
  ASSERT_EQ(Load(m.Bytes()), 0) << report_.text;
  EXPECT_EQ(std::string(GetSlotName(0)), "GRASS");
  EXPECT_FALSE(IsTilesetLoaded(1));
  EXPECT_FALSE(IsTilesetLoaded(2));
  EXPECT_EQ(std::string(GetSlotName(1)), "!EMPTY!");
}

TEST_F(MapFileTest, SpritesOutsideTheEditorsBoundsAreLeftOut) {
  OldMap m;
  TestSprite ok;
  ok.x = 3;
  ok.y = 2;
  m.sprites.push_back(ok);
  for (auto [x, y, ox, oy] : {std::tuple{255, 1, 0, 0}, std::tuple{1, 255, 0, 0},
                              std::tuple{1, 1, 127, 0}, std::tuple{1, 1, 0, 200}}) {
    TestSprite s;
    s.x = static_cast<uint8_t>(x);
    s.y = static_cast<uint8_t>(y);
    s.offX = static_cast<uint8_t>(ox);
    s.offY = static_cast<uint8_t>(oy);
    m.sprites.push_back(s);
  }
  EXPECT_EQ(Load(m.Bytes()), 0);
  ASSERT_EQ(CaptureSprites().size(), 1u);
  EXPECT_EQ(CaptureSprites()[0].mapX, 3);
}

// ---- bad files -----------------------------------------------------------------

TEST_F(MapFileTest, UnusableFilesLeaveTheMapAsItWas) {
  OldMap good;
  std::vector<uint8_t> bytes = good.Bytes();
  auto withHeader = [&](size_t at, uint16_t v) {
    std::vector<uint8_t> b = bytes;
    PutU16(&b[at], v);
    return b;
  };
  OldMap missing;
  missing.names = {"GRASS", "NOSUCH"};
  OldMap folder;
  folder.names = {"../til/GR"};
  tree_.put("til/BROKEN.til", std::vector<uint8_t>(40, 'x'));
  OldMap broken;
  broken.names = {"BROKEN"};
  OldMap wrongSig;
  wrongSig.signature = "Copyright Quarne Version 0.20";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"empty file", {}, "not a map file"},
      {"header cut short", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100),
       "not a map file"},
      {"another signature", wrongSig.Bytes(), "not a map file"},
      {"huge grid", withHeader(MAP_HDR_ROWS, 65535), "too large"},
      {"huge and wide", withHeader(MAP_HDR_COLUMNS, 65535), "too large"},
      {"no rows", withHeader(MAP_HDR_ROWS, 8), "damaged"},
      {"more cells than the file", withHeader(MAP_HDR_ROWS, 200), "too short"},
      {"cut inside the cells", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 300),
       "too short"},
      {"missing tileset", missing.Bytes(), "NOSUCH.til"},
      {"tileset in another folder", folder.Bytes(), "cannot be a file name"},
      {"damaged tileset", broken.Bytes(), "damaged"},
  };
  MakeBusyMap();
  MapValue before = CaptureMap();
  std::vector<BuildingValues> buildings = Buildings();
  TilesetCopy slot0 = CaptureTileset(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.bytes), 1);
    EXPECT_TRUE(report_.refused);
    EXPECT_NE(report_.text.find(c.says), std::string::npos) << report_.text;
    EXPECT_TRUE(CaptureMap() == before);
    EXPECT_EQ(Buildings(), buildings);
    EXPECT_TRUE(CaptureTileset(0) == slot0);
  }
}

// A file cut anywhere: refused while the cells are incomplete, loaded with
// failures counted while the building or sprite block is, and loaded
// cleanly once the sprite block is whole (the preview is never read).
TEST_F(MapFileTest, FilesCutAnywhereLoadOrFailCleanly) {
  OldMap m;
  for (int i = 0; i < 3; ++i) {
    TestBuilding b;
    b.name = "COTTAGE0";
    b.mapX = static_cast<int16_t>(2 + i);
    b.mapY = 2;
    m.buildings.push_back(b);
    TestSprite s;
    s.x = static_cast<uint8_t>(1 + i);
    s.y = 1;
    m.sprites.push_back(s);
  }
  std::vector<uint8_t> whole = m.Bytes();
  const size_t cellsEnd = 176 + 2 * 9 * 14;
  const size_t spritesEnd = cellsEnd + 2 + 3 * 34 + 2 + 3 * 35;
  for (size_t cut = 0; cut <= spritesEnd + 40; ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    int r = Load(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
    if (cut < cellsEnd) {
      ASSERT_TRUE(report_.refused);
    } else if (cut < spritesEnd) {
      ASSERT_FALSE(report_.refused);
      ASSERT_GT(r, 0);
      ASSERT_EQ(MapColumns(), 9);
    } else {
      ASSERT_EQ(r, 0) << report_.text;
      ASSERT_EQ(CaptureSprites().size(), 3u);
      ASSERT_EQ(Buildings().size(), 3u);
    }
  }
}

TEST_F(MapFileTest, CountsBeyondTheFileAndTilesBeyondTheTilesetAreSafe) {
  OldMap m;
  // Tile numbers up to 511 in a tileset of 45, slots 14 and 15, empty slots.
  m.cell = [](int x, int y) {
    return static_cast<uint16_t>(((x * 61 + y * 17) & 0x1FF) << 7 | ((x + y) % 16));
  };
  std::vector<uint8_t> b = m.Bytes();
  const size_t blocks = 176 + 2 * 9 * 14;
  PutU16(&b[blocks], 0xFFFF);  // 65535 buildings claimed, none there
  EXPECT_GT(Load(b), 0);
  EXPECT_FALSE(report_.refused);
  EXPECT_TRUE(Buildings().empty());
  for (int x = 1; x < 8; ++x)
    for (int y = 0; y < 6; ++y) EXPECT_EQ(GetCellAttrib(x, y) & ~0xFFu, 0u);
  // Saving it again draws the preview over all of it.
  EXPECT_EQ(SavedBytes("again").size(), 176 + 2 * 9 * 14 + 4 + 2 * 16 * 12 + 33u);
}

// ---- chooser list and preview --------------------------------------------------

TEST_F(MapFileTest, ChooserListsOnlyStandardMapsByComment) {
  ASSERT_GT(CreateMapGrid(70, 70), 0u);
  tree_.put("mpp/b.mpp", SavedBytes("beta"));
  tree_.put("mpp/A.MPP", SavedBytes("Alpha"));
  tree_.put("mpp/c.mpp", SavedBytes("gamma"));
  OldMap small;  // 9 x 6: another preview size
  small.comment = "aaa small";
  tree_.put("mpp/small.mpp", small.Bytes());
  tree_.put("mpp/short.mpp", std::vector<uint8_t>(10, 0));
  tree_.put("mpp/notes.txt", SavedBytes("not a map name"));
  tree_.dir("mpp/folder.mpp");
  ASSERT_EQ(mkfifo(tree_.path("mpp/pipe.mpp").c_str(), 0644), 0);  // must not stall the list

  List* list = ListChooserMaps();
  ASSERT_NE(list, nullptr);
  std::vector<std::string> comments, paths;
  for (auto* e = static_cast<MapChooserEntry*>(ListFirst(list)); e;
       e = static_cast<MapChooserEntry*>(ListNext(list))) {
    comments.push_back(e->comment);
    paths.push_back(e->path);
    EXPECT_EQ(e->previewWidth, 140);
    EXPECT_EQ(e->previewHeight, 140);
  }
  ListDestroy(list);
  EXPECT_EQ(comments, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(paths, (std::vector<std::string>{"mpp\\A.MPP", "mpp\\b.mpp", "mpp\\c.mpp"}));
}

TEST_F(MapFileTest, PreviewIsDrawnFromTheFileEnd) {
  OldMap m;  // preview 16 x 12 of 0x1234
  std::vector<uint8_t> b = m.Bytes();
  size_t first = b.size() - 33 - 16 * 12 * 2;
  PutU16(&b[first], 0x7C00);  // top-left pixel red
  tree_.put("mpp/p.mpp", b);
  std::vector<uint16_t> screen(40 * 30, 0);
  RedirectRecord saved;
  RedirectTarget(&saved, screen.data(), 30, 40);
  DrawMapPreview("mpp\\p.mpp", 4, 3, 16, 12);
  DrawMapPreview("mpp\\p.mpp", 0, 0, 400, 400);   // more than the file holds: nothing
  DrawMapPreview("mpp\\none.mpp", 0, 0, 16, 12);  // no file: nothing
  RestoreTarget(&saved);
  EXPECT_EQ(screen[3 * 40 + 4], 0x7C00);
  EXPECT_EQ(screen[3 * 40 + 5], 0x1234);
  EXPECT_EQ(screen[14 * 40 + 19], 0x1234);
  EXPECT_EQ(screen[0], 0);
  EXPECT_EQ(screen[15 * 40 + 20], 0);
}

}  // namespace
