// The map's parts as plain values, for comparing and keeping: the map
// itself is a Map (map/map34.h) and is copied and compared as it is; here
// are a copy of the current map kept without live sprites, its lists as
// plain records, and a tileset slot's contents (the slots are not part of a
// map).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "map/map34.h"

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
  uint32_t savedCellClass = 0;
  bool hasSavedCellClass = false;
  bool operator==(const BuildingValues&) const = default;
};

// A copy of the current map that runs no sprite instances.
Map CaptureMap();

// The current map's lists, newest first.
std::vector<MapSpriteValues> CaptureSprites();
std::vector<BuildingValues> CaptureBuildings();

TilesetCopy CaptureTileset(int slotIndex);
// Replaces a slot's contents; false when memory cannot be had (the slot is
// then empty).
bool RestoreTileset(int slotIndex, const TilesetCopy& copy);
