// The map as one value: taken from and put back into the map core's state.
#include "map34/mapstate.h"

#include <cstdlib>
#include <cstring>

#include "map34/map34bdg.h"
#include "map34/map34til.h"

// Copies the whole map out of gMap into plain values and puts it back piece by piece, so that map
// states can be kept and compared. Grid, names, sprites, buildings and tilesets each have their
// own restore step, and the caller chooses the order. Sprites need the terrain in place when they
// are created but also write cell classes, so the cells have to be put back after them. Running
// animations are not captured; restored sprites begin with their start action.
bool operator==(const MapCell& a, const MapCell& b) {
  return a.terrain == b.terrain && a.attrib == b.attrib;
}

bool operator==(const MapValue& a, const MapValue& b) {
  // The grid size is compared first, which spares the cell comparison when it differs. Sprites and
  // buildings must match in order as well as in content.
  return a.SameGrid(b) && a.cells == b.cells &&
         std::memcmp(a.slotNames, b.slotNames, sizeof a.slotNames) == 0 &&
         std::memcmp(a.comment, b.comment, sizeof a.comment) == 0 && a.sprites == b.sprites &&
         a.buildings == b.buildings;
}

// The result keeps the list's order, newest first, which RestoreSprites relies on.
std::vector<MapSpriteValues> CaptureSprites() {
  std::vector<MapSpriteValues> out;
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

void CaptureMapInto(MapValue* out) {
  out->width = gMap.width;
  out->storedRows = gMap.storedRows;
  // The copy includes guard cells and edge rows. Without a grid the range is empty, and so is
  // cells.
  out->cells.assign(gMap.block, gMap.block ? gMap.block + gMap.blockCells : gMap.block);
  std::memcpy(out->slotNames, gMap.slotNames, sizeof out->slotNames);
  std::memcpy(out->comment, gMap.comment, sizeof out->comment);
  out->sprites = CaptureSprites();
  out->buildings = CaptureBuildings();
}

MapValue CaptureMap() {
  MapValue v;
  CaptureMapInto(&v);
  return v;
}

void RestoreCells(const MapValue& value) {
  // The grid is not resized here: one with the same number of cells must already exist, or nothing
  // is copied.
  if (!gMap.block || value.cells.size() != gMap.blockCells) return;
  std::memcpy(gMap.block, value.cells.data(), value.cells.size() * sizeof(MapCell));
}

void RestoreNamesAndComment(const MapValue& value) {
  std::memcpy(gMap.slotNames, value.slotNames, sizeof gMap.slotNames);
  std::memcpy(gMap.comment, value.comment, sizeof gMap.comment);
}

void RestoreSprites(const std::vector<MapSpriteValues>& sprites) {
  // Existing records are deleted, so pointers to them held elsewhere become invalid.
  ClearMapSprites();
  // The list is newest first: make the oldest first so the order comes back.
  // Creating writes a sprite's class into its cell; the caller puts the
  // cells back afterwards, so the attribute words end as they were.
  for (auto it = sprites.rbegin(); it != sprites.rend(); ++it)
    CreateMapSprite(nullptr, it->actionSet, it->startAction, it->playAction, it->thenAction,
                    it->mapX, it->mapY, it->offX, it->offY, it->cellClass, it->gameValue1,
                    it->gameValue2, it->gameByte1, it->gameByte2, it->gameByte3);
}

// The arrays are copied in full, so the result stays usable after the slot is emptied or reloaded.
TilesetCopy CaptureTileset(int slotIndex) {
  TilesetCopy c;
  const Tileset* t = GetTilesetSlot(slotIndex);
  c.kind = t->kind;
  c.count = t->count;
  c.firstTile = t->firstTile;
  c.name = t->name;
  // A slot that has a count but no pixels keeps its count in the copy, with the arrays left empty.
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
  // The old content goes first, so when memory runs out the slot ends up empty rather than as it
  // was.
  EmptyTileset(t);
  if (copy.count > 0 && !copy.pixels.empty()) {
    // The buffers are sized from count, so the copy's arrays must not hold more than count tiles.
    size_t n = static_cast<size_t>(copy.count);
    // The slot's buffers are the tileset loader's, freed with free().
    t->pixels = static_cast<uint16_t*>(std::malloc(n * TILE_PIXELS * 2 + 2));
    t->colours = static_cast<uint16_t*>(std::malloc(n * 2 + 2));
    t->attributes = static_cast<uint8_t*>(std::malloc(n + 1));
    if (!t->pixels || !t->colours || !t->attributes) {
      EmptyTileset(t);
      return false;
    }
    std::memcpy(t->pixels, copy.pixels.data(), copy.pixels.size() * 2);
    // A slot captured without colours or attributes gives empty arrays; clearing first makes those
    // entries 0 instead of leftover memory.
    std::memset(t->colours, 0, n * 2);
    std::memset(t->attributes, 0, n);
    std::memcpy(t->colours, copy.colours.data(), copy.colours.size() * 2);
    std::memcpy(t->attributes, copy.attributes.data(), copy.attributes.size());
  }
  t->kind = copy.kind;
  t->count = copy.count;
  t->firstTile = copy.firstTile;
  // The name is cut to MAP34_NAME_SIZE - 1 characters, leaving room for the closing zero.
  size_t len = copy.name.size() < MAP34_NAME_SIZE - 1 ? copy.name.size() : MAP34_NAME_SIZE - 1;
  std::memcpy(t->name, copy.name.data(), len);
  t->name[len] = 0;
  return true;
}

std::vector<BuildingValues> CaptureBuildings() {
  std::vector<BuildingValues> out;
  for (const Building* b = FirstBuilding(); b; b = b->next) {
    BuildingValues v;
    // The picture is kept by name, not by pointer, and RestoreBuildingList looks it up again. A
    // building without a picture gets an empty name.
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
    out.push_back(std::move(v));
  }
  return out;
}

// Only the list is rebuilt. The marks buildings leave in the cells are not written here and have
// to come back with RestoreCells.
void RestoreBuildingList(const std::vector<BuildingValues>& buildings) {
  RemoveAllBuildings();
  // Every picture a building had is in the cache for the rest of the run, so
  // no file is read and no directory is changed here. The list is newest
  // first: link the oldest first.
  for (auto it = buildings.rbegin(); it != buildings.rend(); ++it) {
    Building* b = new Building;
    b->picture = FindBuildingPicture(it->name.c_str());
    b->mapX = it->mapX;
    b->mapY = it->mapY;
    b->destroyActionSet = it->destroyActionSet;
    b->destroyAction = it->destroyAction;
    b->cellClass = it->cellClass;
    b->destroyedClass = it->destroyedClass;
    b->destroyable = it->destroyable;
    b->flags = it->flags;
    b->extra = it->extra;
    b->savedDestroyable = it->savedDestroyable;
    // Each building is linked in front of the one before, so the newest, handled last, ends up at
    // the head again.
    b->next = gMap.buildings;
    gMap.buildings = b;
  }
}
