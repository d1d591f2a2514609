// Shared set-up of the map file tests: a data tree with a tileset and a
// building, map files of every older layout written by test code, and a
// busy map to save.
#pragma once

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
#include "map/map34bdg.h"
#include "map/mapfile.h"
#include "map/mapstate.h"
#include "platform/platform.h"
#include "resfiles/resfiles.h"
#include "tests/map/map34_fixture.h"
#include "tests/scratch_dir.h"

// Each test file gets its own copy.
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

inline std::vector<uint8_t> SavedBytes(const char* comment) {
  FILE* f = std::tmpfile();
  EXPECT_EQ(WriteMapFile(f, comment), 1);
  std::vector<uint8_t> out = Drain(f);
  std::fclose(f);
  return out;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    out = Drain(f);
    std::fclose(f);
  }
  return out;
}

// The placed buildings, newest first.
inline std::vector<BuildingValues> Buildings() { return CaptureBuildings(); }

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

}  // namespace
