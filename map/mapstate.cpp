// The map's parts as plain values.
#include "map/mapstate.h"

#include <cstdlib>
#include <cstring>

#include "map/map34bdg.h"
#include "map/map34til.h"

std::vector<MapSpriteValues> CaptureSprites() {
  std::vector<MapSpriteValues> out;
  // Only plain values are taken, so the records outlive the sprites they came from; an empty list
  // gives an empty vector.
  for (const MapSprite* s = FirstMapSprite(); s; s = s->next) {
    MapSpriteValues v;
    v.mapX = s->_mapX;
    v.mapY = s->_mapY;
    v.offX = s->_offX;
    v.offY = s->_offY;
    v.actionSet = s->actionSet;
    v.startAction = s->startAction;
    v.playAction = s->playAction;
    v.thenAction = s->thenAction;
    v.cellClass = s->cellClass;
    v.gameValue1 = s->gameValue1;
    v.gameValue2 = s->gameValue2;
    v.gameByte1 = s->gameByte1;
    v.gameByte2 = s->gameByte2;
    v.gameByte3 = s->gameByte3;
    out.push_back(v);
  }
  return out;
}

Map CaptureMap() {
  Map held;
  // Cleared before the assignment, so that the map is already marked as running no sprite
  // instances when the current one is copied into it.
  held.liveSprites = false;
  held = CurrentMap();
  return held;
}

TilesetCopy CaptureTileset(int slotIndex) {
  TilesetCopy c;
  const Tileset* t = GetTilesetSlot(slotIndex);
  c.kind = t->kind;
  c.count = t->count;
  c.firstTile = t->firstTile;
  c.name = t->name;
  // A slot with a count of zero or below, or without pixels, still gives its kind, count, first
  // tile and name, but leaves all three vectors empty.
  if (t->count > 0 && t->pixels) {
    size_t n = static_cast<size_t>(t->count);
    c.pixels.assign(t->pixels, t->pixels + n * TILE_PIXELS);
    if (t->colours) c.colours.assign(t->colours, t->colours + n);
    if (t->attributes) c.attributes.assign(t->attributes, t->attributes + n);
  }
  return c;
}

bool RestoreTileset(int slotIndex, const TilesetCopy& copy) {
  Tileset* t = GetTilesetSlot(slotIndex);
  // The old contents go first, whatever follows, so a failed restore does not bring them back.
  EmptyTileset(t);
  if (copy.count > 0 && !copy.pixels.empty()) {
    size_t n = static_cast<size_t>(copy.count);
    // The slot's buffers are the tileset loader's, freed with free().
    t->pixels = static_cast<uint16_t*>(std::malloc(n * TILE_PIXELS * 2 + 2));
    t->colours = static_cast<uint16_t*>(std::malloc(n * 2 + 2));
    t->attributes = static_cast<uint8_t*>(std::malloc(n + 1));
    // One failed allocation gives up the whole restore, so a slot never keeps pixels without its
    // colours and attributes.
    if (!t->pixels || !t->colours || !t->attributes) {
      EmptyTileset(t);
      return false;
    }
    std::memcpy(t->pixels, copy.pixels.data(), copy.pixels.size() * 2);
    // The copy's colours or attributes may be empty, when the captured slot had none; zeroing
    // first gives those tiles defined values. The vectors must not hold more than count tiles, as
    // the buffers are sized by count alone.
    std::memset(t->colours, 0, n * 2);
    std::memset(t->attributes, 0, n);
    std::memcpy(t->colours, copy.colours.data(), copy.colours.size() * 2);
    std::memcpy(t->attributes, copy.attributes.data(), copy.attributes.size());
  }
  t->kind = copy.kind;
  t->count = copy.count;
  t->firstTile = copy.firstTile;
  // A longer name is cut to MAP34_NAME_SIZE - 1 characters, which leaves room for the closing
  // zero.
  size_t len = copy.name.size() < MAP34_NAME_SIZE - 1 ? copy.name.size() : MAP34_NAME_SIZE - 1;
  std::memcpy(t->name, copy.name.data(), len);
  t->name[len] = 0;
  return true;
}

std::vector<BuildingValues> CaptureBuildings() {
  std::vector<BuildingValues> out;
  for (const Building* b = FirstBuilding(); b; b = b->next) {
    BuildingValues v;
    // A building without a picture is recorded under an empty name.
    v.name = b->picture ? b->picture->name : "";
    v.mapX = b->mapX;
    v.mapY = b->mapY;
    v.destroyActionSet = b->destroyActionSet;
    v.destroyAction = b->destroyAction;
    v.cellClass = b->cellClass;
    v.destroyedClass = b->destroyedClass;
    v.destroyable = b->destroyable;
    v.flags = b->flags;
    v.extra = b->extra;
    v.savedDestroyable = b->savedDestroyable;
    v.savedCellClass = b->savedCellClass;
    v.hasSavedCellClass = b->hasSavedCellClass;
    out.push_back(std::move(v));
  }
  return out;
}
