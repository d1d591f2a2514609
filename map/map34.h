// The map core: a map (a staggered grid of diamond cells, the tileset slot
// names, the comment, the map sprites and the placed buildings) as one Map
// value, and the current map that the free functions act on. The editor
// keeps the map being edited current; a tool may hold several maps and make
// each current in turn (CurrentMapScope). The open map views are kept apart
// (map/mapviews.h).
//
// Coordinates: X is the column, 0 .. MapColumns() - 1; Y is the row,
// -4 .. MapRows() + 3 (four rows above and below the playing area so that
// raised edge tiles can be shown and edited). Even columns lie half a row
// lower than odd ones.
//
// The current map and the view table are process-wide and touched from the
// user-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/mapviews.h"

class SPRITE;
struct Map;
struct Building;

// ---- constants -------------------------------------------------------------

constexpr int MAX_TILESETS = 14;
// Part layers of one animated sprite. The sprite module asserts against the
// same value; keep the two in step.
#ifndef MAX_PART_COUNT
#define MAX_PART_COUNT 15
#endif

// Terrain word fields.
constexpr uint32_t MAP34_SLOT_MASK = 0x0000000F;
constexpr uint32_t MAP34_HEIGHT_MASK = 0x00000070;  // height level << 4
constexpr int MAP34_HEIGHT_SHIFT = 4;
constexpr uint32_t MAP34_TILE_MASK = 0x0000FF80;  // tile code (number + flip bits) << 7
constexpr int MAP34_TILE_SHIFT = 7;
constexpr uint32_t MAP34_DARKEN = 0x10000;
constexpr uint32_t MAP34_LIGHTEN = 0x20000;
constexpr uint32_t MAP34_MARK_MASK = 0x30000;
constexpr uint32_t MAP34_RAISED = 0x40000;  // covered by a raised building part
constexpr uint32_t MAP34_BUILDING_HEIGHT_MASK = 0x00F00000;
constexpr int MAP34_BUILDING_HEIGHT_SHIFT = 20;

// A border cell: never drawn, edited or recomputed. Guard cells and the guard
// column hold exactly this word.
constexpr uint32_t MAP34_BORDER_CELL = 15;
constexpr uint32_t MAP34_BORDER_SLOT = 15;

// Attribute word fields.
constexpr uint32_t MAP34_CLASS_MASK = 0x7;
constexpr uint32_t MAP34_CLASS_BLOCKED = 5;
constexpr uint32_t MAP34_PART_MASK = 0x0007FFF0;  // part code << 4
constexpr uint32_t MAP34_HAS_PART = 0x00080000;

// The size of a new map as the editor creates it (it becomes 71 x 70).
constexpr int MAP34_NEW_WIDTH = 70;
constexpr int MAP34_NEW_HEIGHT = 70;

constexpr const char* MAP34_EMPTY_SLOT_NAME = "!empty!";
constexpr int MAP34_NAME_SIZE = 9;      // 8 characters and a NUL
constexpr int MAP34_COMMENT_SIZE = 26;  // 25 characters and a NUL

// ---- cells -------------------------------------------------------------------

struct MapCell {
  uint32_t terrain;  // slot, height, tile, mark, raised, building height
  uint32_t attrib;   // movement class, tileset attributes, part code (never stored)
};

inline int CellSlot(uint32_t terrain) { return static_cast<int>(terrain & MAP34_SLOT_MASK); }
inline int CellHeightLevel(uint32_t terrain) {
  return static_cast<int>((terrain & MAP34_HEIGHT_MASK) >> MAP34_HEIGHT_SHIFT);
}
// Tile code: the tile number in bits 0-6, the flip flags in bits 7 and 8.
inline int CellTileCode(uint32_t terrain) {
  return static_cast<int>((terrain & MAP34_TILE_MASK) >> MAP34_TILE_SHIFT);
}
// The tile number the attribute and colour look-ups use (bits 7-13).
inline int CellTileNumber(uint32_t terrain) { return static_cast<int>((terrain >> 7) & 0x7F); }
inline uint32_t WithHeightLevel(uint32_t terrain, int level) {
  return (terrain & ~MAP34_HEIGHT_MASK) | ((static_cast<uint32_t>(level) << 4) & MAP34_HEIGHT_MASK);
}
inline uint32_t WithTileCode(uint32_t terrain, int code) {
  return (terrain & ~MAP34_TILE_MASK) | ((static_cast<uint32_t>(code) << 7) & MAP34_TILE_MASK);
}
inline uint32_t MakeTerrain(int slot, int level, int tile) {
  return (static_cast<uint32_t>(slot) & 15) | ((static_cast<uint32_t>(level) & 7) << 4) |
         ((static_cast<uint32_t>(tile) & 0x1FF) << 7);
}

// ---- neighbours --------------------------------------------------------------

// Directions 0 .. 3 are the edges (north-west, north-east, south-east,
// south-west), 4 .. 7 the corners (west, north, east, south).
extern const int kNeighbourDX[8];
extern const int kNeighbourDY[2][8];  // [X & 1][direction]
extern const int kCornerMask[8];      // 1 west, 2 north, 4 east, 8 south
extern const int kEdgeMask[8];        // 1 north-west, 2 north-east, 4 south-east, 8 south-west

inline void NeighbourOf(int x, int y, int direction, int* nx, int* ny) {
  *nx = x + kNeighbourDX[direction];
  *ny = y + kNeighbourDY[x & 1][direction];
}

// ---- grid --------------------------------------------------------------------

// Frees the previous grid, then makes a zero-filled one of width | 1 columns
// and height + 8 stored rows with its guard column and guard cells. Returns
// the number of cells in the block, 0 when memory cannot be had (no grid is
// left then).
size_t CreateMapGrid(int width, int height);
void FreeMapGrid();
bool HaveMapGrid();

int MapColumns();  // MapWidth (odd), 0 without a grid
int MapRows();     // MapHeight, 0 without a grid

// Reads outside the grid (and every read without one) give a border cell:
// terrain 15, attributes 0.
inline uint32_t GetCell(int x, int y);
uint32_t GetCellAttrib(int x, int y);
int GetCellHeight(int x, int y);  // height level x 16
// The cell itself for the rows -4 .. MapHeight + 3 of real columns, else null.
MapCell* MapCellAt(int x, int y);
bool IsMapCell(int x, int y);  // inside the stored rows and real columns

// Raw terrain store for the map file reader (no rules run) and the
// adjacency rules. Ignored outside the stored rows and real columns.
void StoreCellTerrain(int x, int y, uint32_t terrain);
void StoreCellAttrib(int x, int y, uint32_t attrib);

void SetCellClass(int x, int y, uint32_t cellClass);
void SetCellPart(int x, int y, uint32_t partCode);
void SetCellOffMap(int x, int y);
// Top-left of the cell's 64 x 32 box in map space at full size.
void CellToMapPixel(int x, int y, int* px, int* py);

// Blocks the cells that can never show inside the playing area and the first
// and last column; run after a map and its buildings are loaded.
void MarkOffMapCells();

// ---- slot names and comment ------------------------------------------------

// The names the map file stores for the 14 tileset slots ("!empty!" = free).
const char* GetSlotName(int slotIndex);  // "" for an index outside 0 .. 13
// Comment: at most 25 characters; longer texts are cut.
void SetMapComment(const char* text);
const char* GetMapComment();

// ---- map sprites -------------------------------------------------------------

struct MapSprite {
  MapSprite* next = nullptr;
  SPRITE* instance = nullptr;
  uint8_t _mapX = 0;
  uint8_t _mapY = 0;
  uint8_t _offX = 0;
  uint8_t _offY = 0;
  int32_t screenX = 0;
  int32_t screenY = 0;
  uint32_t actionSet = 0;
  int32_t startAction = 0;
  int32_t playAction = -1;
  int32_t thenAction = -1;
  int32_t cellClass = -1;
  int32_t gameValue1 = -1;
  int32_t gameValue2 = 0;
  uint8_t gameByte1 = 0;
  uint8_t gameByte2 = 0;
  uint8_t gameByte3 = 0;
};

// Fills the record, links it at the head of the current map's list and starts
// its sprite (only in a map with live sprites).
// record may be null: the map core then allocates it. Either way the list
// owns the record from now on (a caller's record must come from new
// MapSprite) and RemoveMapSprite / ClearMapSprites delete it.
// _mapX, _mapY must be below 255 and _offX, _offY below 127 (asserted).
MapSprite* CreateMapSprite(MapSprite* record, uint32_t actionSet, int32_t startAction,
                           int32_t playAction, int32_t thenAction, int mapX, int mapY, int offX,
                           int offY, int32_t cellClass, int32_t gameValue1, int32_t gameValue2,
                           uint8_t gameByte1, uint8_t gameByte2, uint8_t gameByte3);
// Works out screenX and screenY again from the record's cell and offsets
// (after an edit moved it); the instance is not touched.
void PlaceMapSprite(MapSprite* record);
void RemoveMapSprite(MapSprite* record);
MapSprite* FindMapSprite(int x, int y);  // the newest at that cell, or null
MapSprite* FirstMapSprite();             // the list, newest first
const MapSprite* FirstMapSprite(const Map& map);
void ClearMapSprites();
void TriggerMapSprite(MapSprite* record);
void TriggerAllMapSprites();
void RestartMapSprites();

// The end handler a triggered sprite runs with (exposed for tests).
int MapSpriteEndHandler(SPRITE* sprite, int code, int value);

// ---- the map value ---------------------------------------------------------------

// One map. Copying gives a deep copy: new cells, new building records (the
// pictures are the shared cache's), new sprite records whose instances are
// started again as at creation (only in a map with live sprites). Two maps
// compare equal when their cells, names, comment, buildings and sprites are
// equal; the sprite instances and liveSprites are not part of the value.
struct Map {
  Map() = default;
  ~Map();
  // A copy takes the source's liveSprites; an assignment keeps the
  // destination's and starts or drops the instances to match it.
  Map(const Map& other);
  Map& operator=(const Map& other);
  Map(Map&& other) noexcept;
  Map& operator=(Map&& other) noexcept;

  // Storage: (width + 1) columns of (storedRows + 2) cells. Block column 0
  // is the guard column; map column X is block column X + 1. Within a
  // column, index 0 is the guard cell above row -4 (row -5) and the last
  // index the guard cell below row MapHeight + 3.
  std::vector<MapCell> cells;
  int width = 0;       // MapWidth (odd), 0 without a grid
  int storedRows = 0;  // MapHeight + 8
  char slotNames[MAX_TILESETS][MAP34_NAME_SIZE] = {
      "!empty!", "!empty!", "!empty!", "!empty!", "!empty!", "!empty!", "!empty!",
      "!empty!", "!empty!", "!empty!", "!empty!", "!empty!", "!empty!", "!empty!"};
  char comment[MAP34_COMMENT_SIZE] = {};
  MapSprite* sprites = nullptr;   // owned, newest first
  Building* buildings = nullptr;  // owned, newest first (map34bdg)
  // Whether the map sprites run sprite instances. A map kept only as a
  // state (the undo history's) has none, so nothing of it animates or shows.
  bool liveSprites = true;

  bool HasGrid() const { return !cells.empty(); }
  int Rows() const { return cells.empty() ? 0 : storedRows - 8; }
  // Any stored cell, guards included; null outside the block.
  const MapCell* StoredCell(int x, int y) const;
  // Real cells only: columns 0 .. width - 1, rows -4 .. MapHeight + 3.
  MapCell* RealCell(int x, int y);
  const MapCell* RealCell(int x, int y) const;
  // Frees the grid, the sprites and the buildings and clears names and
  // comment: a new, empty map.
  void Clear();

  // Another map's list copied in place of this one's (the sprites started
  // when this map's are live; no cell is touched), and list equality.
  void CopySpritesFrom(const Map& other);
  void CopyBuildingsFrom(const Map& other);
  bool SameSprites(const Map& other) const;
  bool SameBuildings(const Map& other) const;
  size_t SpriteCount() const;
  size_t BuildingCount() const;
};

bool operator==(const MapCell& a, const MapCell& b);
bool operator==(const Map& a, const Map& b);

// The map the free functions act on: the one set, or the process's own.
inline Map& CurrentMap();
// null makes the process's own map current again. The map must outlive its
// time as the current one.
void SetCurrentMap(Map* map);

// Makes a map current for as long as it lives, and the one before current
// again on every way out.
class CurrentMapScope {
 public:
  explicit CurrentMapScope(Map& map) : before_(&CurrentMap()) { SetCurrentMap(&map); }
  ~CurrentMapScope() { SetCurrentMap(before_); }
  CurrentMapScope(const CurrentMapScope&) = delete;
  CurrentMapScope& operator=(const CurrentMapScope&) = delete;

 private:
  Map* before_;
};

// Reads of a given map, for tools that hold several. They behave as the
// current map's forms do.
int MapColumns(const Map& map);
int MapRows(const Map& map);
inline uint32_t GetCell(const Map& map, int x, int y);
uint32_t GetCellAttrib(const Map& map, int x, int y);
const char* GetSlotName(const Map& map, int slotIndex);
const char* GetMapComment(const Map& map);

// ---- state -------------------------------------------------------------------

struct MapState {
  Map own;                 // the process's map, current unless another is set
  Map* current = nullptr;  // null: own
};
extern MapState gMap;

// ---- the hot reads ---------------------------------------------------------------

// Inline: the adjacency rules and the drawing read cells by the thousand for
// every edit.
inline Map& CurrentMap() { return gMap.current ? *gMap.current : gMap.own; }

namespace map34_cells {
constexpr int kRowsAbove = 5;  // rows -5 .. -1 precede row 0 in a column
inline size_t ColumnCells(const Map& m) { return static_cast<size_t>(m.storedRows) + 2; }
inline size_t CellIndex(const Map& m, int x, int y) {
  return static_cast<size_t>(x + 1) * ColumnCells(m) + static_cast<size_t>(y + kRowsAbove);
}
}  // namespace map34_cells

inline const MapCell* Map::StoredCell(int x, int y) const {
  if (cells.empty()) return nullptr;
  if (x < -1 || x >= width) return nullptr;
  if (y < -map34_cells::kRowsAbove || y > Rows() + 4) return nullptr;
  return &cells[map34_cells::CellIndex(*this, x, y)];
}

inline const MapCell* Map::RealCell(int x, int y) const {
  if (cells.empty()) return nullptr;
  if (x < 0 || x >= width) return nullptr;
  if (y < -4 || y > Rows() + 3) return nullptr;
  return &cells[map34_cells::CellIndex(*this, x, y)];
}

inline MapCell* Map::RealCell(int x, int y) {
  return const_cast<MapCell*>(static_cast<const Map*>(this)->RealCell(x, y));
}

inline uint32_t GetCell(const Map& map, int x, int y) {
  const MapCell* c = map.StoredCell(x, y);
  return c ? c->terrain : MAP34_BORDER_CELL;
}
inline uint32_t GetCell(int x, int y) { return GetCell(CurrentMap(), x, y); }

// Empties the process's own map and makes it current again: the state of a
// fresh process (slot names "!empty!"). The view table is apart
// (ResetMapViewTable).
void ResetMapState();
