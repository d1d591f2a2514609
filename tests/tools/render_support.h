// Map files of any version made from a plain description, for the
// gridsmith-render tests and benchmark: the map file reader is what is under
// test, so the fixtures are written byte by byte here rather than saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FixtureBuilding {
  std::string name;
  int16_t mapX = 0, mapY = 0;
  uint32_t cellClass = 0, destroyedClass = 0, destroyable = 0;
  uint8_t flags = 0;
  uint32_t destroyActionSet = 993, destroyAction = 0;
  uint8_t extra = 0;
};

struct FixtureSprite {
  uint8_t mapX = 0, mapY = 0, offX = 0, offY = 0;
  uint32_t actionSet = 0;
  int32_t startAction = 0, playAction = -1, thenAction = -1, cellClass = -1;
  int32_t gameValue1 = -1, gameValue2 = 0;
  uint8_t gameByte1 = 0, gameByte2 = 0, gameByte3 = 0;
};

struct FixtureMap {
  int version = 50;
  int columns = 71;  // MapWidth
  int height = 70;   // MapHeight
  std::string names[14] = {"!empty!", "!empty!", "!empty!", "!empty!", "!empty!",
                           "!empty!", "!empty!", "!empty!", "!empty!", "!empty!",
                           "!empty!", "!empty!", "!empty!", "!empty!"};
  std::vector<uint16_t> cells;             // column by column, rows -4 .. height + 3
  std::vector<FixtureBuilding> buildings;  // in file order
  std::vector<FixtureSprite> sprites;      // in file order
  std::string comment;

  FixtureMap(int columns_ = 71, int height_ = 70)
      : columns(columns_),
        height(height_),
        cells(static_cast<size_t>(columns_) * (height_ + 8), 0) {}
  uint16_t& cell(int x, int y) { return cells[static_cast<size_t>(x) * (height + 8) + (y + 4)]; }
};

// The file bytes; the preview is left black (the reader never reads it).
std::vector<uint8_t> MapFileBytes(const FixtureMap& map);

// A small data tree for the renderer's tests and fuzz target, under root:
//   til/GROUND.til   kind 1 (fixed), 40 tiles
//   til/HILLS.til    kind 2 (height), 30 tiles: only slot 0 takes it
//   CEL/PAGE0001.CEL cels 0 .. 2 (building walls and roof, a sprite frame)
//   bdg/COTTAGE0.bdg two footprint cells (0, 0) and (1, 0), destroyed version COTTAGE1
//   bdg/COTTAGE1.bdg
//   bdg/STORAGE0.bdg one cell, no destroyed version
//   SET/SET0001.BIN  actions 0 and 5 of page 1, cel 2
// false when a file cannot be written.
bool MakeRenderTree(const std::string& root);

// A 9 x 6 map on GROUND in slot 0 with tiles 15 .. 39 and a gentle slope of
// heights, COTTAGE0 at (2, 1) (destroyable) and STORAGE0 at (5, 3), and two
// sprites of set 1. Fields only newer versions hold take the values older
// versions are read with, so every version gives the same loaded map.
FixtureMap SmallFixtureMap(int version, int columns = 9, int height = 6);
