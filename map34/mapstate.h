// The map's own state as one value: the cells, the slot names, the comment,
// the map sprites and the buildings, without the views and without the
// animation state of the sprite instances. A value can be taken, compared
// and put back; the undo history and the tests build on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "map34/map34.h"

// What a map sprite is, apart from its instance and its place in the list.
struct MapSpriteValues {
  uint8_t mapX = 0, mapY = 0, offX = 0, offY = 0;
  uint32_t actionSet = 0;
  int32_t startAction = 0, playAction = -1, thenAction = -1;
  int32_t cellClass = -1, gameValue1 = -1, gameValue2 = 0;
  uint8_t gameByte1 = 0, gameByte2 = 0, gameByte3 = 0;
  bool operator==(const MapSpriteValues&) const = default;
};

// The contents of one tileset slot, pixels in the display layout as the slot
// holds them.
struct TilesetCopy {
  int32_t kind = -1;
  int32_t count = -1;
  int32_t firstTile = 0;
  std::string name;
  std::vector<uint16_t> pixels;
  std::vector<uint16_t> colours;
  std::vector<uint8_t> attributes;
  bool operator==(const TilesetCopy&) const = default;
  size_t Bytes() const { return pixels.size() * 2 + colours.size() * 2 + attributes.size(); }
};

// What a placed building is, apart from its picture pointer and its place
// in the list.
struct BuildingValues {
  std::string name;  // the picture's name
  int16_t mapX = 0, mapY = 0;
  uint32_t destroyActionSet = 993, destroyAction = 0;
  uint32_t cellClass = 0, destroyedClass = 0, destroyable = 0;
  uint8_t flags = 0, extra = 0;
  uint32_t savedDestroyable = 0;
  bool operator==(const BuildingValues&) const = default;
};

struct MapValue {
  int width = 0;               // MapWidth, 0 without a grid
  int storedRows = 0;          // MapHeight + 8
  std::vector<MapCell> cells;  // the whole block, guards included
  char slotNames[MAX_TILESETS][MAP34_NAME_SIZE] = {};
  char comment[MAP34_COMMENT_SIZE] = {};
  std::vector<MapSpriteValues> sprites;   // newest first, as the list holds them
  std::vector<BuildingValues> buildings;  // newest first

  bool SameGrid(const MapValue& other) const {
    return width == other.width && storedRows == other.storedRows &&
           cells.size() == other.cells.size();
  }
};

bool operator==(const MapCell& a, const MapCell& b);
bool operator==(const MapValue& a, const MapValue& b);

// Takes the current map.
MapValue CaptureMap();
void CaptureMapInto(MapValue* out);  // reuses out's buffers

// Puts the parts of a value back. The grid must have the value's size (the
// history never crosses a change of size); cells are stored raw, with no
// rules run. Sprites get new instances, started as at creation.
void RestoreCells(const MapValue& value);
void RestoreNamesAndComment(const MapValue& value);
void RestoreSprites(const std::vector<MapSpriteValues>& sprites);

std::vector<MapSpriteValues> CaptureSprites();

TilesetCopy CaptureTileset(int slotIndex);
// Replaces a slot's contents; false when memory cannot be had (the slot is
// then empty).
bool RestoreTileset(int slotIndex, const TilesetCopy& copy);

std::vector<BuildingValues> CaptureBuildings();
// Replaces the building list; the cells are not stamped (they are restored
// with the cells).
void RestoreBuildingList(const std::vector<BuildingValues>& buildings);
