// The map model: the Map value, the current map, the grid with its guards,
// the slot names, the comment and the map sprites.
#include "map/map34.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "base/fatal.h"
#include "graphics/sprite.h"
#include "map/map34bdg.h"

// Holds the map as one value: a grid of cells stored column by column inside border cells, slot
// names, a comment, and owned linked lists of sprite and building records. Functions that take no
// map work on the current one, so SetCurrentMap decides what they read and change. A sprite record
// may own a running SPRITE, whose userData leads back to the record; that is how the end-of-action
// callback finds what comes next. Creating, copying and assigning start instances only when
// liveSprites is set. Copies get new instances, while moves hand over the existing ones. Terrain
// should be in place before sprites are created, because their screen position depends on it.
MapState gMap;

// The map is only pointed to, so its owner must keep it alive until another one is set or
// ResetMapState runs.
void SetCurrentMap(Map* map) { gMap.current = map; }

// Entries 0-3 are the neighbours across an edge (up-left, up-right, down-right, down-left), 4-7
// those touching at a corner (left, up, right, down). The DY row is x & 1, because odd columns sit
// half a cell higher: from (2, 5) entry 0 is (1, 5), from (3, 5) it is (2, 4).
const int kNeighbourDX[8] = {-1, +1, +1, -1, -2, 0, +2, 0};
const int kNeighbourDY[2][8] = {
    {0, 0, +1, +1, 0, -1, 0, +1},  // even X
    {-1, -1, 0, 0, 0, -1, 0, +1},  // odd X
};
// Corner bits are 1 left, 2 top, 4 right, 8 bottom, in the order of the neighbour tables: entry 0
// shares the left and top corners, 1 + 2 = 3, while entry 5 touches the top corner alone, 2. Edges
// have bits of their own, so corner-only neighbours get 0 in kEdgeMask.
const int kCornerMask[8] = {3, 6, 12, 9, 1, 2, 4, 8};
const int kEdgeMask[8] = {1, 2, 4, 8, 0, 0, 0, 0};

namespace {

using map34_cells::kRowsAbove;
constexpr int kGuardRows = 10;

using map34_cells::CellIndex;
using map34_cells::ColumnCells;

inline MapCell* RealCell(int x, int y) { return CurrentMap().RealCell(x, y); }

// size counts the terminator and must be at least 1; longer text is cut to size - 1 characters,
// and null gives an empty name.
void CopyName(char* out, size_t size, const char* in) {
  size_t n = in ? strnlen(in, size - 1) : 0;
  if (n) std::memcpy(out, in, n);
  out[n] = 0;
}

}  // namespace

// ---- grid --------------------------------------------------------------------

void FreeMapGrid() {
  Map& m = CurrentMap();
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<MapCell>().swap(m.cells);
  m.width = 0;
  m.storedRows = 0;
}

bool HaveMapGrid() { return CurrentMap().HasGrid(); }

size_t CreateMapGrid(int width, int height) {
  // The old grid goes first, so after a refusal (result 0) the current map has no grid at all.
  FreeMapGrid();
  // The file reader hands in whatever a header holds (rows - 8 may be
  // negative), so sizes no map file can describe are refused like a failed
  // allocation. A grid of no playing rows still has its eight edge rows.
  if (width < 0 || width > 0xFFFF || height < 0 || height > 0xFFFF - 8) return 0;
  // The column count is forced to be odd, so 20 becomes 21 and the last column is even like column
  // 0. With height 30 this makes 22 x 40 = 880 cells, guards included.
  int mapWidth = width | 1;
  size_t cols = static_cast<size_t>(mapWidth) + 1;
  size_t rows = static_cast<size_t>(height) + kGuardRows;
  size_t count = cols * rows;
  std::vector<MapCell> block;
  try {
    block.assign(count, MapCell{0, 0});
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
  // A column's cells lie together, cell r of column c at c * rows + r, so the first rows entries
  // are the guard column on the left. The next loop closes the top and bottom of the others; with
  // 40 rows, column 1 gets borders at 40 and 79.
  for (size_t r = 0; r < rows; ++r) block[r].terrain = MAP34_BORDER_CELL;
  for (size_t c = 1; c < cols; ++c) {
    block[c * rows].terrain = MAP34_BORDER_CELL;
    block[c * rows + rows - 1].terrain = MAP34_BORDER_CELL;
  }
  Map& m = CurrentMap();
  m.cells = std::move(block);
  m.width = mapWidth;
  // Four edge rows above and four below the playing rows count as stored; the two guard rows do
  // not.
  m.storedRows = height + 8;
  return count;
}

int MapColumns(const Map& map) { return map.width; }
int MapRows(const Map& map) { return map.Rows(); }
int MapColumns() { return MapColumns(CurrentMap()); }
int MapRows() { return MapRows(CurrentMap()); }

uint32_t GetCellAttrib(const Map& map, int x, int y) {
  const MapCell* c = map.StoredCell(x, y);
  return c ? c->attrib : 0;
}

uint32_t GetCellAttrib(int x, int y) { return GetCellAttrib(CurrentMap(), x, y); }

int GetCellHeight(int x, int y) { return static_cast<int>(GetCell(x, y) & MAP34_HEIGHT_MASK); }

MapCell* MapCellAt(int x, int y) { return RealCell(x, y); }
bool IsMapCell(int x, int y) { return RealCell(x, y) != nullptr; }

void StoreCellTerrain(int x, int y, uint32_t terrain) {
  // Where RealCell finds no cell the write is dropped, here and in the setters below.
  if (MapCell* c = RealCell(x, y)) c->terrain = terrain;
}

void StoreCellAttrib(int x, int y, uint32_t attrib) {
  if (MapCell* c = RealCell(x, y)) c->attrib = attrib;
}

void SetCellClass(int x, int y, uint32_t cellClass) {
  // The class is ORed in unshifted, so it must already consist of MAP34_CLASS_MASK bits.
  // SetCellPart, by contrast, takes a plain code and shifts it by four, 3 to 0x30.
  if (MapCell* c = RealCell(x, y)) c->attrib = (c->attrib & ~MAP34_CLASS_MASK) | cellClass;
}

void SetCellPart(int x, int y, uint32_t partCode) {
  if (MapCell* c = RealCell(x, y)) {
    c->attrib = (c->attrib & ~(MAP34_PART_MASK | MAP34_HAS_PART)) |
                ((partCode << 4) & MAP34_PART_MASK) | MAP34_HAS_PART;
  }
}

void SetCellOffMap(int x, int y) {
  if (MapCell* c = RealCell(x, y))
    c->terrain = (c->terrain & ~MAP34_BUILDING_HEIGHT_MASK) | (15u << MAP34_BUILDING_HEIGHT_SHIFT);
}

// Even columns stand 16 pixels lower than odd ones, each height level lifts a cell by 16, and
// tiles 1 to 14 lie another 8 higher. Cell (3, 5) at level 2 with tile 1 gives x = 96 and y = 160
// + 0 - 32 - 8 = 120.
void CellToMapPixel(int x, int y, int* px, int* py) {
  uint32_t t = GetCell(x, y);
  int tile = CellTileCode(t);
  *px = 32 * x;
  *py = 32 * y + ((x & 1) ? 0 : 16) - 16 * CellHeightLevel(t) - ((tile >= 1 && tile <= 14) ? 8 : 0);
}

void MarkOffMapCells() {
  const Map& m = CurrentMap();
  if (!m.HasGrid()) return;
  int w = m.width, h = m.Rows();
  auto block = [](int x, int y) {
    SetCellClass(x, y, MAP34_CLASS_BLOCKED);
    SetCellOffMap(x, y);
  };
  for (int x = 0; x < w; ++x) {
    int p = (x & 1) ? 16 : 0;
    // Walks down from the top edge row and stops at the first cell that no longer starts above
    // pixel 0. On flat ground this blocks rows -4 to -1 in an even column and also row 0 in an odd
    // one, as 0 - 16 < 0.
    for (int y = -4; y <= h + 3 && 32 * y - p - GetCellHeight(x, y) < 0; ++y) block(x, y);
    // The same upwards from the bottom. In a flat even column row h gives 320 and row h - 1 gives
    // 288, so rows h + 3 to h are blocked; a cell in row h raised by 32 stays open, as 320 - 32 <
    // 289.
    for (int y = h + 3; y >= -4 && 32 * (y - (h - 10)) - p - GetCellHeight(x, y) >= 289; --y)
      block(x, y);
  }
  // The outermost columns are blocked in full, whatever their height.
  for (int y = -4; y <= h + 3; ++y) {
    block(0, y);
    block(w - 1, y);
  }
}

// ---- slot names and comment ------------------------------------------------

const char* GetSlotName(const Map& map, int slotIndex) {
  if (slotIndex < 0 || slotIndex >= MAX_TILESETS) return "";
  return map.slotNames[slotIndex];
}
const char* GetSlotName(int slotIndex) { return GetSlotName(CurrentMap(), slotIndex); }

void SetMapComment(const char* text) {
  Map& m = CurrentMap();
  CopyName(m.comment, sizeof m.comment, text);
}
const char* GetMapComment(const Map& map) { return map.comment; }
const char* GetMapComment() { return GetMapComment(CurrentMap()); }

// ---- map sprites -------------------------------------------------------------

namespace {

// Map files hand us the actions; the sprite module treats a negative action
// as a programming error, so a record naming one simply does not start it.
void StartAction(SPRITE* sprite, int32_t action, int repeat, int32_t x, int32_t y, uint32_t flags,
                 SpriteCallback callback = nullptr) {
  if (!sprite || action < 0) return;
  SetAction(sprite, action, repeat, x, y, 0, flags, callback);
}

SPRITE* NewInstance(MapSprite* record) {
  SPRITE* s = new SPRITE(static_cast<int>(record->actionSet));
  // MapSpriteEndHandler finds the record through this pointer, so the record must stay at its
  // address while the instance lives.
  s->userData = record;
  return s;
}

void DestroyInstance(MapSprite* record) {
  delete record->instance;
  // Cleared so that a later trigger or free finds no instance instead of deleting it twice.
  record->instance = nullptr;
}

// A new instance in its start action, as at creation.
void StartInstance(MapSprite* record) {
  record->instance = NewInstance(record);
  StartAction(record->instance, record->startAction, 1, record->screenX, record->screenY,
              SPR_PLAY_FOREVER);
  // Layer 0's flags word also carries the mode flags, hence the OR. The bit lies within
  // SPR_KEPT_FLAGS, so it survives later actions.
  for (int i = 0; i < record->instance->_partCount; ++i)
    record->instance->_parts[i].flags |= PART_PICKABLE;
}

void FreeSprites(MapSprite*& list) {
  while (MapSprite* s = list) {
    // The head moves on before the node is freed, so the list never shows a dead record and the
    // caller's pointer ends up null.
    list = s->next;
    DestroyInstance(s);
    delete s;
  }
}

void FreeBuildings(Building*& list) {
  while (Building* b = list) {
    list = b->next;
    delete b;
  }
}

// Copies of the records in list order; sprite instances are not copied.
MapSprite* CopySprites(const MapSprite* from, bool live) {
  MapSprite* head = nullptr;
  // tail is the link to fill next: first head itself, then the newest copy's next. This keeps the
  // order without a special case for the first record.
  MapSprite** tail = &head;
  for (; from; from = from->next) {
    MapSprite* s = new MapSprite(*from);
    // The copy still holds the source's pointers; left in place, both lists would own the same
    // followers and the same SPRITE.
    s->next = nullptr;
    s->instance = nullptr;
    *tail = s;
    tail = &s->next;
    if (live) StartInstance(s);
  }
  return head;
}

Building* CopyBuildings(const Building* from) {
  Building* head = nullptr;
  Building** tail = &head;
  for (; from; from = from->next) {
    Building* b = new Building(*from);
    b->next = nullptr;
    *tail = b;
    tail = &b->next;
  }
  return head;
}

// Starts or drops the instances so that they match liveSprites.
void MatchInstances(Map& m) {
  // Needed after a move, which brings records with or without instances from a map whose setting
  // may differ. Records already in the right state are left alone, so running sprites do not
  // restart.
  for (MapSprite* s = m.sprites; s; s = s->next) {
    if (m.liveSprites && !s->instance) StartInstance(s);
    if (!m.liveSprites && s->instance) DestroyInstance(s);
  }
}

// The derived screen position and the running instance are left out, so a playing sprite can equal
// one at rest.
bool SameSprite(const MapSprite& a, const MapSprite& b) {
  return a._mapX == b._mapX && a._mapY == b._mapY && a._offX == b._offX && a._offY == b._offY &&
         a.actionSet == b.actionSet && a.startAction == b.startAction &&
         a.playAction == b.playAction && a.thenAction == b.thenAction &&
         a.cellClass == b.cellClass && a.gameValue1 == b.gameValue1 &&
         a.gameValue2 == b.gameValue2 && a.gameByte1 == b.gameByte1 && a.gameByte2 == b.gameByte2 &&
         a.gameByte3 == b.gameByte3;
}

bool SameBuilding(const Building& a, const Building& b) {
  return a.mapX == b.mapX && a.mapY == b.mapY && a.picture == b.picture &&
         a.destroyActionSet == b.destroyActionSet && a.destroyAction == b.destroyAction &&
         a.cellClass == b.cellClass && a.destroyedClass == b.destroyedClass &&
         a.destroyable == b.destroyable && a.flags == b.flags && a.extra == b.extra &&
         a.savedDestroyable == b.savedDestroyable && a.savedCellClass == b.savedCellClass &&
         a.hasSavedCellClass == b.hasSavedCellClass;
}

template <typename T, typename Same>
bool SameList(const T* a, const T* b, Same same) {
  // Compares in list order, so the same records in another order differ. If lists of 3 and 2 match
  // as far as they go, a is still set after the loop and the result is false.
  for (; a && b; a = a->next, b = b->next)
    if (!same(*a, *b)) return false;
  return !a && !b;
}

}  // namespace

// Takes ownership: the record joins the head of the current map's list and is later freed with
// delete, so one passed in must come from new, be in no list and have no instance. Order matters
// inside: cell and offsets are stored before PlaceMapSprite reads them, and the screen position is
// ready before StartInstance uses it.
MapSprite* CreateMapSprite(MapSprite* record, uint32_t actionSet, int32_t startAction,
                           int32_t playAction, int32_t thenAction, int mapX, int mapY, int offX,
                           int offY, int32_t cellClass, int32_t gameValue1, int32_t gameValue2,
                           uint8_t gameByte1, uint8_t gameByte2, uint8_t gameByte3) {
  GS_ASSERT(mapX >= 0 && mapX < 255, "map34");
  GS_ASSERT(mapY >= 0 && mapY < 255, "map34");
  GS_ASSERT(offX >= 0 && offX < 127, "map34");
  GS_ASSERT(offY >= 0 && offY < 127, "map34");
  if (!record) record = new MapSprite;
  record->instance = nullptr;
  record->_mapX = static_cast<uint8_t>(mapX);
  record->_mapY = static_cast<uint8_t>(mapY);
  record->_offX = static_cast<uint8_t>(offX);
  record->_offY = static_cast<uint8_t>(offY);
  PlaceMapSprite(record);
  record->actionSet = actionSet;
  record->startAction = startAction;
  record->playAction = playAction;
  record->thenAction = thenAction;
  record->cellClass = cellClass;
  record->gameValue1 = gameValue1;
  record->gameValue2 = gameValue2;
  record->gameByte1 = gameByte1;
  record->gameByte2 = gameByte2;
  record->gameByte3 = gameByte3;
  // -1 leaves the cell's class as it is. Removing the sprite later does not bring a replaced class
  // back.
  if (cellClass != -1) SetCellClass(mapX, mapY, static_cast<uint32_t>(cellClass));
  Map& m = CurrentMap();
  record->next = m.sprites;
  m.sprites = record;
  if (m.liveSprites) StartInstance(record);
  return record;
}

void PlaceMapSprite(MapSprite* record) {
  int px = 0, py = 0;
  // The result is a snapshot of the terrain, so it must be worked out again when the cell's height
  // or tile changes. Cell (2, 3) at level 0 with tile 0 and offsets 40 and 10 gives 64 + 40 - 32 =
  // 72 and 112 + 10 - 16 = 106.
  CellToMapPixel(record->_mapX, record->_mapY, &px, &py);
  record->screenX = px + record->_offX - 32;
  record->screenY = py + record->_offY - 16;
}

void RemoveMapSprite(MapSprite* record) {
  // p walks over the links themselves, so the head is unlinked like any other record. A record of
  // another map is not found and stays untouched.
  for (MapSprite** p = &CurrentMap().sprites; *p; p = &(*p)->next) {
    if (*p == record) {
      *p = record->next;
      DestroyInstance(record);
      delete record;
      return;
    }
  }
}

MapSprite* FindMapSprite(int x, int y) {
  // CreateMapSprite puts new records in front, so with several sprites on one cell the latest is
  // found.
  for (MapSprite* s = CurrentMap().sprites; s; s = s->next)
    if (s->_mapX == x && s->_mapY == y) return s;
  return nullptr;
}

MapSprite* FirstMapSprite() { return CurrentMap().sprites; }
const MapSprite* FirstMapSprite(const Map& map) { return map.sprites; }

void ClearMapSprites() { FreeSprites(CurrentMap().sprites); }

int MapSpriteEndHandler(SPRITE* sprite, int code, int) {
  if (code != SPR_CB_FINISHED || !sprite) return 0;
  MapSprite* record = static_cast<MapSprite*>(sprite->userData);
  if (!record) return 0;
  if (record->thenAction < 0) {
    // The animation destroys the sprite once we answer.
    if (record->instance == sprite) record->instance = nullptr;
    return SPR_DESTROY;
  }
  // The follow-up starts where the finished action left the sprite, not at the record's screen
  // position. No callback is passed, as nothing comes after it.
  SetAction(sprite, record->thenAction, 128, sprite->X(), sprite->Y(), 0, SPR_PLAY_FOREVER);
  return SPR_STEP_AGAIN;
}

void TriggerMapSprite(MapSprite* record) {
  if (!record || !record->instance) return;
  SPRITE* s = record->instance;
  s->userData = record;
  // There are three outcomes: with neither action the instance goes at once but the record stays;
  // with only thenAction that one loops straight away; otherwise playAction runs once and
  // MapSpriteEndHandler then loops thenAction or has the sprite destroyed.
  if (record->playAction == -1 && record->thenAction == -1) {
    DestroyInstance(record);
  } else if (record->playAction == -1) {
    StartAction(s, record->thenAction, 128, record->screenX, record->screenY, SPR_PLAY_FOREVER);
  } else {
    StartAction(s, record->playAction, 1, record->screenX, record->screenY, 0, MapSpriteEndHandler);
  }
}

void TriggerAllMapSprites() {
  for (MapSprite* s = CurrentMap().sprites; s;) {
    MapSprite* next = s->next;
    TriggerMapSprite(s);
    s = next;
  }
}

void RestartMapSprites() {
  for (MapSprite* s = CurrentMap().sprites; s; s = s->next) {
    // A trigger may have destroyed the instance, so a new one is made before starting over at the
    // recorded place.
    if (!s->instance) s->instance = NewInstance(s);
    StartAction(s->instance, s->startAction, 1, s->screenX, s->screenY, SPR_PLAY_FOREVER);
  }
}

// ---- the map value ---------------------------------------------------------------

Map::~Map() {
  FreeSprites(sprites);
  FreeBuildings(buildings);
}

// liveSprites comes from the source, so copying a running map starts a second set of instances
// from their start actions. Assignment keeps the target's own setting instead.
Map::Map(const Map& other)
    : cells(other.cells),
      width(other.width),
      storedRows(other.storedRows),
      liveSprites(other.liveSprites) {
  std::memcpy(slotNames, other.slotNames, sizeof slotNames);
  std::memcpy(comment, other.comment, sizeof comment);
  sprites = CopySprites(other.sprites, liveSprites);
  buildings = CopyBuildings(other.buildings);
}

Map& Map::operator=(const Map& other) {
  if (this == &other) return *this;
  // Copied first, so that a copy that fails leaves this map as it was; the
  // sprites start only when this map runs them.
  std::vector<MapCell> copiedCells = other.cells;
  MapSprite* copiedSprites = CopySprites(other.sprites, liveSprites);
  Building* copiedBuildings = CopyBuildings(other.buildings);
  FreeSprites(sprites);
  FreeBuildings(buildings);
  cells = std::move(copiedCells);
  width = other.width;
  storedRows = other.storedRows;
  std::memcpy(slotNames, other.slotNames, sizeof slotNames);
  std::memcpy(comment, other.comment, sizeof comment);
  sprites = copiedSprites;
  buildings = copiedBuildings;
  return *this;
}

// The records keep their addresses, so instances and their userData stay valid and play on. The
// source is left with no grid and empty lists but keeps its names and comment.
Map::Map(Map&& other) noexcept
    : cells(std::move(other.cells)),
      width(std::exchange(other.width, 0)),
      storedRows(std::exchange(other.storedRows, 0)),
      sprites(std::exchange(other.sprites, nullptr)),
      buildings(std::exchange(other.buildings, nullptr)),
      liveSprites(other.liveSprites) {
  other.cells.clear();
  std::memcpy(slotNames, other.slotNames, sizeof slotNames);
  std::memcpy(comment, other.comment, sizeof comment);
}

Map& Map::operator=(Map&& other) noexcept {
  if (this == &other) return *this;
  FreeSprites(sprites);
  FreeBuildings(buildings);
  cells = std::move(other.cells);
  other.cells.clear();
  width = std::exchange(other.width, 0);
  storedRows = std::exchange(other.storedRows, 0);
  std::memcpy(slotNames, other.slotNames, sizeof slotNames);
  std::memcpy(comment, other.comment, sizeof comment);
  sprites = std::exchange(other.sprites, nullptr);
  buildings = std::exchange(other.buildings, nullptr);
  // This map keeps its own liveSprites, which may differ from the setting the moved records lived
  // under.
  MatchInstances(*this);
  return *this;
}

// liveSprites is left as it was, so ResetMapState has to set it separately.
void Map::Clear() {
  FreeSprites(sprites);
  FreeBuildings(buildings);
  std::vector<MapCell>().swap(cells);
  width = 0;
  storedRows = 0;
  for (auto& n : slotNames) CopyName(n, sizeof n, MAP34_EMPTY_SLOT_NAME);
  comment[0] = 0;
}

void Map::CopySpritesFrom(const Map& other) {
  // Without this check the records would be freed before they are copied.
  if (this == &other) return;
  FreeSprites(sprites);
  sprites = CopySprites(other.sprites, liveSprites);
}

void Map::CopyBuildingsFrom(const Map& other) {
  if (this == &other) return;
  FreeBuildings(buildings);
  buildings = CopyBuildings(other.buildings);
}

bool Map::SameSprites(const Map& other) const {
  return SameList(sprites, other.sprites, SameSprite);
}
bool Map::SameBuildings(const Map& other) const {
  return SameList(buildings, other.buildings, SameBuilding);
}

size_t Map::SpriteCount() const {
  size_t n = 0;
  for (const MapSprite* s = sprites; s; s = s->next) ++n;
  return n;
}

size_t Map::BuildingCount() const {
  size_t n = 0;
  for (const Building* b = buildings; b; b = b->next) ++n;
  return n;
}

bool operator==(const MapCell& a, const MapCell& b) {
  return a.terrain == b.terrain && a.attrib == b.attrib;
}

bool operator==(const Map& a, const Map& b) {
  // liveSprites does not count, so a running map can equal a copy at rest.
  return a.width == b.width && a.storedRows == b.storedRows && a.cells == b.cells &&
         std::memcmp(a.slotNames, b.slotNames, sizeof a.slotNames) == 0 &&
         std::memcmp(a.comment, b.comment, sizeof a.comment) == 0 && a.SameSprites(b) &&
         a.SameBuildings(b);
}

// ---- state -------------------------------------------------------------------

void ResetMapState() {
  // A map set from outside is only let go here, not emptied; its owner still holds it.
  gMap.current = nullptr;
  gMap.own.Clear();
  gMap.own.liveSprites = true;
}
