// Shared set-up of the map core tests: a clean map, clean slots, fatal
// paths turned into exceptions, and tilesets made in memory or on disk.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/fatal.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34til.h"
#include "map/reset.h"
#include "map/tilwrite.h"
#include "tests/support/fatal_throw.h"

class MapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMapLayer();
    SetFatalEndAction(ThrowOnFatal);
  }
  void TearDown() override { ResetMapLayer(); }

  // Puts a tileset of the kind with count tiles (tile t has attribute
  // attributeBase + t) straight into a slot.
  static void InstallKind(int slot, int kind, int count = 45, int attributeBase = 0) {
    TilesetImage image = MakeTilesetImage(kind, count);
    TilesetData data;
    data.kind = kind;
    data.count = count;
    data.pixels = image.pixels;
    data.colours = image.colours;
    data.attributes.resize(static_cast<size_t>(count));
    for (int t = 0; t < count; ++t) data.attributes[t] = static_cast<uint8_t>(attributeBase + t);
    ASSERT_TRUE(InstallTileset(GetTilesetSlot(slot), data, "memory.til"));
  }

  // Fills the playing rows and the edge rows of the grid with one word.
  static void Fill(uint32_t terrain) {
    for (int x = 0; x < MapColumns(); ++x)
      for (int y = -4; y <= MapRows() + 3; ++y) StoreCellTerrain(x, y, terrain);
  }
};

// A fresh directory under the build tree, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/map34testXXXXXX";
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : "";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
