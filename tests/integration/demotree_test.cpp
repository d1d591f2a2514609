// The demo data tree the build makes beside the editor, read back through
// the editor's own readers: every file the editor looks up is there and
// loads, pictures have the sizes their users check, the action sets come
// from SET.MUK only, every demo map loads whole, and two maps held at once
// are two independent values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "base/bytes.h"
#include "graphics/cel.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "graphics/sprite.h"
#include "graphics/tga_disp.h"
#include "integration_support.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "mapui/mapfileui.h"
#include "platform/headless/headless.h"
#include "resfiles/resfiles.h"
#include "system/sound.h"
#include "tests/support/demo_maps.h"

namespace {

namespace fs = std::filesystem;

// A copy of the built tree, so that nothing a test does reaches the real one.
void CopyBuiltTree(const ScratchDir& tree) {
  const fs::path from = GS_PROGRAM_DIR;
  for (const fs::directory_entry& e : fs::directory_iterator(from)) {
    std::error_code ec;
    if (e.is_directory())
      fs::copy(e.path(), fs::path(tree.root()) / e.path().filename(), fs::copy_options::recursive,
               ec);
    else if ((e.status().permissions() & fs::perms::owner_exec) == fs::perms::none)
      fs::copy_file(e.path(), fs::path(tree.root()) / e.path().filename(), ec);
    if (ec) throw std::runtime_error("cannot copy " + e.path().string());
  }
}

std::vector<std::string> FilesIn(const ScratchDir& tree, const char* folder,
                                 const char* extension) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(tree.path(folder))) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == extension) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class DemoTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEveryLayer();
    CopyBuiltTree(tree);
    BringUpEditor(tree);
  }
  void TearDown() override {
    RemoveAllBuildings();
    ClearMapSprites();
    TearDownEditor();
  }
  ScratchDir tree;
};

TEST_F(DemoTreeTest, FontsPicturesSoundsAndBackgroundsLoadWithTheirSizes) {
  for (const char* font : {"CHAR1216", "610FULL", "CHAR1414"}) {
    Font* f = LoadFont(font);
    EXPECT_NE(f, nullptr) << font;
    FreeFont(f);
  }

  // Picture files: name, width, height (at least this many frames high).
  const struct {
    const char* name;
    int width, height;
  } pictures[] = {
      {"MOUSE.MSK", 32, 32},      {"bin\\DONE.img", 40, 160},  {"bin\\CANCEL.img", 40, 160},
      {"bin\\LEFT.img", 40, 160}, {"bin\\RIGHT.img", 40, 160}, {"bin\\scroll.img", 16, 320},
      {"UpArw16.bin", 16, 16},    {"DnArw16.bin", 16, 16},     {"RtArw16.bin", 16, 16},
      {"LtArw16.bin", 16, 16},    {"YnYng16.bin", 16, 16},     {"VQUEST.BIN", 24, 24},
      {"VEXCLAM.BIN", 24, 24},    {"SQUEST.BIN", 48, 48},      {"SEXCLAM.BIN", 48, 48},
  };
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.name);
    std::unique_ptr<Picture> pic = LoadPictureFile(p.name);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->width, p.width);
    EXPECT_EQ(pic->height, p.height);
  }
  // The pointer's hot spot, its tip, is drawn; the far corner is clear.
  std::unique_ptr<Picture> pointer = LoadPictureFile("MOUSE.MSK");
  EXPECT_FALSE(pointer->pixels[0] & gPixelLayout.flagMask);
  EXPECT_TRUE(pointer->pixels[32 * 32 - 1] & gPixelLayout.flagMask);

  for (const char* tga : {"tga\\bg0.tga", "tga\\bg1.tga"})
    EXPECT_EQ(DrawTga(tga, 0, 0, 200, 100, 0, 0, true, false), 0) << tga;

  // Sounds: 8-bit mono 11025 Hz, short, and played through the device.
  for (const char* wav : {"s\\click1.wav", "s\\click2.wav", "s\\grate1.wav", "s\\grate2.wav",
                          "s\\start1.wav", "s\\booom__1.wav"}) {
    SCOPED_TRACE(wav);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadDataFile(wav, &bytes));
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(GetU16(bytes.data() + 22), 1);       // mono
    EXPECT_EQ(GetU32(bytes.data() + 24), 11025u);  // samples a second
    EXPECT_EQ(GetU16(bytes.data() + 34), 8);       // bits a sample
    EXPECT_LT(bytes.size(), 11025u * 2) << "longer than two seconds";
    size_t before = HeadlessSoundLog().size();
    EXPECT_EQ(PlaySoundFile(wav), 1);
    EXPECT_EQ(HeadlessSoundLog().size(), before + 1);
  }
}

TEST_F(DemoTreeTest, TilesetsCelPagesActionSetsAndBuildingsLoad) {
  // The standard three in the slots start-up puts them in, then every
  // tileset of the tree; each kind is there.
  ClearSlotNames();
  EXPECT_EQ(LoadTileset(GetTilesetSlot(2), "LVARID.TIL", 2), 1);
  EXPECT_EQ(LoadTileset(GetTilesetSlot(1), "WTRARID.TIL", 1), 1);
  EXPECT_EQ(LoadTileset(GetTilesetSlot(0), "ARIDIM.TIL", 0), 1);
  EXPECT_EQ(TilesetKind(GetTilesetSlot(0)), TILESET_HEIGHT_BLEND);
  EXPECT_GE(GetTilesetSlot(0)->count, 45);
  for (int slot : {1, 2}) {
    EXPECT_EQ(TilesetKind(GetTilesetSlot(slot)), TILESET_BLEND);
    EXPECT_EQ(GetTilesetSlot(slot)->count, 16);
  }
  std::set<int> kinds;
  int sets = 0;
  for (const std::string& name : FilesIn(tree, "til", ".til")) {
    SCOPED_TRACE(name);
    ASSERT_EQ(LoadTileset(GetTilesetSlot(0), name.c_str(), 0), 1);
    const Tileset* t = GetTilesetSlot(0);
    kinds.insert(t->kind);
    // Every kind has its tiles: 16 blends, the shapes and edge slopes of a
    // height set, the blend tiles of kind 3, hand-chosen tiles past 45 in a
    // fixed set (where the editor's tile list starts).
    const int least[] = {16, 46, 30, 45};
    EXPECT_GE(t->count, least[t->kind]);
    ++sets;
  }
  EXPECT_GE(sets, 6);
  EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3}));

  // Action sets: only in SET.MUK; the explosion and three objects with a
  // start, a play and a then action, every cel they show on their pages.
  for (int set : {993, 1001, 1002, 1003}) {
    SCOPED_TRACE(set);
    char loose[32];
    std::snprintf(loose, sizeof loose, "SET\\SET%04d.BIN", set);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(ReadDataFile(loose, &bytes)) << "a loose action set";
    EXPECT_TRUE(ReadArchivedFile(loose, &bytes));
    const ActionSet* s = GetActionSet(set);
    ASSERT_NE(s, nullptr);
    ASSERT_GE(s->actionCount, set == 993 ? 1 : 3);
    for (int action = 0; action < (set == 993 ? 1 : 3); ++action) {
      int count = 0;
      const FrameRecord* r = FindAction(s, action, &count);
      ASSERT_NE(r, nullptr) << "action " << action;
      for (int i = 0; i < count; ++i)
        EXPECT_NE(GetCel(r[i].page, r[i].cel, 1), nullptr)
            << "page " << r[i].page << " cel " << r[i].cel;
    }
    // An explosion longer than a few frames.
    if (set == 993) {
      int count = 0;
      FindAction(s, 0, &count);
      EXPECT_GE(count, 6);
    }
  }

  // Buildings: loose files, pictures and footprints, most with a destroyed
  // version, footprints of several shapes.
  std::vector<std::string> buildings = FilesIn(tree, "bdg", ".bdg");
  int intact = 0, withRuin = 0;
  std::set<size_t> shapes;
  for (const std::string& file : buildings) {
    SCOPED_TRACE(file);
    std::string name = file.substr(0, file.find('.'));
    BuildingPicture* pic = GetBuildingPicture(("bdg\\" + name + ".bdg").c_str());
    ASSERT_NE(pic, nullptr);
    EXPECT_FALSE(pic->damaged);
    ASSERT_GT(pic->NumParts(), 0);
    ASSERT_GT(pic->FootprintCount(), 0);
    for (const BuildingPart& part : pic->parts) EXPECT_NE(part.cel, nullptr);
    if (name.size() == 8 && name[7] == '0') {
      ++intact;
      shapes.insert(pic->footprint.size());
      std::string ruin = name.substr(0, 7) + "1";
      if (std::find(buildings.begin(), buildings.end(), ruin + ".BDG") != buildings.end())
        ++withRuin;
    }
  }
  EXPECT_GE(intact, 6);
  EXPECT_GT(2 * withRuin, intact);
  EXPECT_GE(shapes.size(), 3u);
}

// Every demo map loads without a short read, is 71 x 70, lists in the
// chooser with its comment, and holds what a demo map should show.
TEST_F(DemoTreeTest, EveryDemoMapLoads) {
  std::vector<std::string> maps;
  const std::set<std::string> demo = DemoMapNames();
  for (const std::string& name : FilesIn(tree, "mpp", ".mpp"))
    if (demo.count(name)) maps.push_back(name);
  ASSERT_GE(maps.size(), 3u);
  for (const std::string& name : maps) {
    SCOPED_TRACE(name);
    std::string path = "mpp\\" + name;
    int32_t pw = 0, ph = 0;
    char comment[MAP34_COMMENT_SIZE] = {};
    ASSERT_TRUE(ReadMapTrailer(path.c_str(), &pw, &ph, comment));
    EXPECT_EQ(pw, MAP_CHOOSER_PREVIEW);
    EXPECT_EQ(ph, MAP_CHOOSER_PREVIEW);
    EXPECT_GT(std::strlen(comment), 3u);

    FILE* f = OpenDataFile(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    MapReadReport report;
    EXPECT_EQ(ReadMapFile(f, 0, &report), 0) << report.text;
    std::fclose(f);
    EXPECT_EQ(MapColumns(), 71);
    EXPECT_EQ(MapRows(), 70);

    std::set<int> slots, heights;
    for (int x = 1; x < MapColumns() - 1; ++x)
      for (int y = 0; y < MapRows(); ++y) {
        uint32_t t = GetCell(x, y);
        slots.insert(CellSlot(t));
        heights.insert(CellHeightLevel(t));
      }
    EXPECT_GE(slots.size(), 2u) << "tilesets used";
    EXPECT_GE(heights.size(), 3u) << "height levels used";
    bool water = false;
    for (int s : slots)
      water |= std::string(GetSlotName(s)).rfind("WTR", 0) == 0 ||
               std::string(GetSlotName(s)) == "LVARID";
    EXPECT_TRUE(water) << "no water or lava";
    int buildings = 0, sprites = 0;
    for (const Building* b = FirstBuilding(); b; b = b->next) {
      ++buildings;
      EXPECT_NE(b->picture, nullptr);
    }
    for (const MapSprite* s = FirstMapSprite(); s; s = s->next) ++sprites;
    EXPECT_GE(buildings, 3);
    EXPECT_GE(sprites, 2);
  }
}

Map ReadDemoMap(const char* path) {
  Map map;
  FILE* f = OpenDataFile(path, "rb");
  EXPECT_NE(f, nullptr) << path;
  if (!f) return map;
  MapReadReport report;
  EXPECT_EQ(ReadMapFile(map, f, &report), 0) << path << ": " << report.text;
  std::fclose(f);
  return map;
}

// Two demo maps read into two Map values: editing one (cells through the
// rules, names, comment, sprites, buildings) leaves the other and a copy of
// it as they were, a copy owns records and sprite instances of its own, and
// the current map is neither.
TEST_F(DemoTreeTest, TwoMapsHeldAtOnceAreIndependent) {
  const Map* current = &CurrentMap();
  Map oasis = ReadDemoMap("mpp\\oasis.mpp");
  Map valley = ReadDemoMap("mpp\\valley.mpp");
  EXPECT_EQ(&CurrentMap(), current);
  ASSERT_EQ(MapColumns(oasis), 71);
  ASSERT_EQ(MapColumns(valley), 71);
  ASSERT_NE(oasis.buildings, nullptr);
  ASSERT_NE(valley.sprites, nullptr);
  EXPECT_FALSE(oasis == valley);

  const Map valleyBefore = valley;
  const Map oasisBefore = oasis;
  EXPECT_TRUE(valleyBefore == valley);
  // The copy's lists are its own, and so are its running sprites.
  EXPECT_NE(valleyBefore.sprites, valley.sprites);
  EXPECT_NE(valleyBefore.buildings, valley.buildings);
  ASSERT_NE(valley.sprites->instance, nullptr);
  ASSERT_NE(valleyBefore.sprites->instance, nullptr);
  EXPECT_NE(valleyBefore.sprites->instance, valley.sprites->instance);

  {
    CurrentMapScope editing(oasis);
    SetCell(30, 30, WithHeightLevel(GetCell(30, 30), 4), 1, 0);
    SetSlotName(13, "EDITED");
    SetMapComment("edited oasis");
    CreateMapSprite(nullptr, 7, 0, -1, -1, 12, 14, 3, 3, -1, -1, 0, 0, 0, 0);
    RemoveBuilding(FirstBuilding());
  }
  EXPECT_EQ(&CurrentMap(), current);
  EXPECT_FALSE(oasis == oasisBefore);
  EXPECT_EQ(GetCell(oasis, 30, 30) & MAP34_HEIGHT_MASK, 4u << MAP34_HEIGHT_SHIFT);
  EXPECT_STREQ(GetMapComment(oasis), "edited oasis");
  EXPECT_STREQ(GetSlotName(oasis, 13), "EDITED");
  EXPECT_TRUE(valley == valleyBefore);
  EXPECT_STREQ(GetSlotName(valley, 13), GetSlotName(valleyBefore, 13));

  // The copy goes its own way too: taking its buildings leaves the map's.
  Map valleyCopy = valley;
  {
    CurrentMapScope editing(valleyCopy);
    while (FirstBuilding()) RemoveBuilding(FirstBuilding());
  }
  EXPECT_EQ(valleyCopy.buildings, nullptr);
  EXPECT_TRUE(valley == valleyBefore);

  // A map written from its value reads back with the same cells.
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(WriteMapFile(valley, f, nullptr), 1);
  std::rewind(f);
  Map again;
  MapReadReport report;
  EXPECT_EQ(ReadMapFile(again, f, &report), 0) << report.text;
  std::fclose(f);
  for (int x = 0; x < 71; ++x)
    for (int y = -4; y < 74; ++y)
      ASSERT_EQ(GetCell(again, x, y) & 0xFFFF, GetCell(valley, x, y) & 0xFFFF) << x << "," << y;
  EXPECT_EQ(again.BuildingCount(), valley.BuildingCount());
  EXPECT_EQ(again.SpriteCount(), valley.SpriteCount());
}

}  // namespace
