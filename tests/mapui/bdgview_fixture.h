// Shared set-up of the building and map view tests: a data tree in a
// scratch folder (bdg, CEL, SET), a clean map core, cel cache, sprites and
// scene, a memory drawing target, and the messages and sound requests of
// the buildings recorded instead of shown and played.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../scratch_dir.h"
#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/cel.h"
#include "graphics/celwrite.h"
#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "graphics/sprite.h"
#include "map/bdgwrite.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "map/tilwrite.h"
#include "mapui/mapview.h"
#include "mapui/reset.h"
#include "resfiles/resfiles.h"
#include "system/event.h"
#include "toolkit/window.h"

inline std::vector<std::string>& BdgMessages() {
  static std::vector<std::string> m;
  return m;
}
inline std::vector<std::string>& BdgSounds() {
  static std::vector<std::string> s;
  return s;
}

struct BdgFatal {
  std::string text;
};

class BdgViewTest : public ::testing::Test {
 protected:
  ScratchDir tree;

  void SetUp() override {
    ResetMapUiLayer();
    SetFatalEndAction([](const FatalEnd& end) { throw BdgFatal{end.text ? end.text : ""}; });
    BuildBrightnessTable();
    tree.dir("bdg");
    tree.dir("CEL");
    tree.dir("SET");
    SetDataDirectoriesFor(tree.path("prog").c_str(), "");
    BdgMessages().clear();
    BdgSounds().clear();
    gBuildings.message = [](const char* t) { BdgMessages().push_back(t); };
    gBuildings.playSound = [](const char* n) {
      BdgSounds().push_back(n);
      return 1;
    };
    gBuildings.progressBox = false;
  }

  void TearDown() override {
    ResetMapUiLayer();
    SetFatalEndAction(nullptr);
  }

  void WriteFile(const std::string& rel, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteBytesToFile(tree.path(rel), bytes)) << rel;
  }
  void WriteBuilding(const std::string& name, const BuildingFileImage& image) {
    WriteFile("bdg/" + name + ".bdg", BuildBuildingFile(image));
  }
  void WritePage(int page, const std::vector<CelDesc>& cels) {
    char name[32];
    std::snprintf(name, sizeof name, "CEL/PAGE%.4d.CEL", page);
    WriteFile(name, WriteCelPage(cels));
  }

  // A solid cel of w x h pixels of one stored colour, reference point at
  // its top-left.
  static CelDesc SolidCel(int w, int h, uint16_t colour) {
    std::vector<uint16_t> px(static_cast<size_t>(w) * h, colour);
    return CelFromPicture(px.data(), w, h, 0, 0, 0, 0xFFFF);
  }

  static FootprintCell Cell(int dx, int dy, int height, int part) {
    FootprintCell c;
    c.dx = static_cast<int16_t>(dx);
    c.dy = static_cast<int16_t>(dy);
    c.height = static_cast<int16_t>(height);
    c.partCode = static_cast<int16_t>(part);
    return c;
  }

  // Puts a tileset of the kind with count tiles whose pixels are made by
  // paint(tile, x, y) straight into a slot.
  template <typename Paint>
  static void InstallPainted(int slot, int kind, int count, Paint&& paint) {
    TilesetImage image = MakeTilesetImage(kind, count);
    for (int t = 0; t < count; ++t) {
      PaintTile(image, t, [&](int x, int y) { return paint(t, x, y); });
      image.colours[t] = static_cast<uint16_t>(0x0421 * (t % 31 + 1));
      image.attributes[t] = 0;
    }
    TilesetData data;
    data.kind = kind;
    data.count = count;
    data.pixels = image.pixels;
    data.colours = image.colours;
    data.attributes = image.attributes;
    ASSERT_TRUE(InstallTileset(GetTilesetSlot(slot), data, "test.til"));
  }

  static void Fill(uint32_t terrain) {
    for (int x = 0; x < MapColumns(); ++x)
      for (int y = -4; y <= MapRows() + 3; ++y) StoreCellTerrain(x, y, terrain);
  }

  static int SpriteCount() {
    int n = 0;
    for (SPRITE* s = SPRITE::GetFirstSprite(); s; s = s->GetNext()) ++n;
    return n;
  }
};
