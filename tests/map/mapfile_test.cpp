// The map file: exact bytes of a saved map, every older layout the reader
// knows (written here by test code), files that are cut short, lie about
// their size or name tilesets that are not there, and safe replacement of
// the saved file.
#include "map/mapfile.h"

#include <chrono>
#include <thread>

#include "tests/map/mapfile_fixture.h"

namespace {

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
  std::vector<MapSpriteValues> sprites = CaptureSprites();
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
  EXPECT_EQ(std::string(GetSlotName(0)), "GRASS");
  // Both lists come back in the opposite order: each record read is linked
  // first.
  EXPECT_EQ(Buildings(), std::vector<BuildingValues>(buildings.rbegin(), buildings.rend()));
  std::vector<MapSpriteValues> reversed(sprites.rbegin(), sprites.rend());
  EXPECT_EQ(CaptureSprites(), reversed);
  // The stamped footprint and the off-map marking are in place again.
  EXPECT_EQ((GetCell(10, 12) & MAP34_BUILDING_HEIGHT_MASK) >> MAP34_BUILDING_HEIGHT_SHIFT, 2u);
  EXPECT_EQ(GetCellAttrib(0, 10) & MAP34_CLASS_MASK, MAP34_CLASS_BLOCKED);
  // A cell away from buildings and sprites carries its tile's attribute.
  EXPECT_EQ(GetCellAttrib(40, 20), CellTileAttribute(GetCell(40, 20)));

  // Saved again, only the order of the records differs.
  std::vector<uint8_t> again = SavedBytes("busy");
  ASSERT_EQ(again.size(), saved.size());
  const size_t blocks = 176 + 2 * 71 * 78, spriteBlock = blocks + 2 + 2 * 34;
  EXPECT_TRUE(std::equal(again.begin(), again.begin() + blocks + 2, saved.begin()));
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(std::memcmp(&again[blocks + 2 + 34 * i], &saved[blocks + 2 + 34 * (1 - i)], 34), 0);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(
        std::memcmp(&again[spriteBlock + 2 + 35 * i], &saved[spriteBlock + 2 + 35 * (2 - i)], 35),
        0);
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

// Sprites naming many action sets that are nowhere: the load lists each
// folder it searches a fixed number of times, not once per set.
TEST_F(MapFileTest, MissingActionSetsListTheirFoldersOnce) {
  for (int i = 0; i < 40; ++i) tree_.put("SET/OTHER" + std::to_string(i) + ".DAT", "x");
  // Listings are kept only of folders that have been still for a moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  auto readsFor = [&](int sets) {
    OldMap m;
    for (int i = 0; i < sets; ++i) {
      TestSprite s;
      s.x = static_cast<uint8_t>(1 + i % 7);
      s.y = static_cast<uint8_t>(1 + i % 4);
      s.actionSet = static_cast<uint32_t>(1000 + i);
      m.sprites.push_back(s);
    }
    ClearMapSprites();
    ResetSpriteState();
    const uint64_t before = FsFolderReads();
    Load(m.Bytes());
    return FsFolderReads() - before;
  };
  const uint64_t one = readsFor(1);
  EXPECT_EQ(readsFor(300), one);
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
  Map before = CaptureMap();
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

}  // namespace
