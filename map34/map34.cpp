// The map model: the grid with its guards, the slot names, the comment, the
// view table and the map sprites.
#include "map34/map34.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/fatal.h"
#include "graphics/sprite.h"
#include "map34/map34bdg.h"

// Holds the current map in one global, gMap: the cell grid, slot names, comment, open views and a
// linked list of map sprites. CreateMapGrid must succeed before cells can be stored; without a
// grid, reads give border values and writes do nothing. Sprite records own their running SPRITE,
// which points back through userData so that the end handler can find the record. A sprite's
// screen position is worked out from the terrain under it when it is placed, so heights have to be
// in the grid first.
MapState gMap;

// Entries 0 to 3 step across the diamond's edges, from upper left clockwise; 4 to 7 step past its
// left, top, right and bottom corners. The row step depends on the parity of X because odd columns
// lie 16 pixels higher: the upper right neighbour of (2, 5) is (3, 5), but that of (3, 5) is (4,
// 4).
const int kNeighbourDX[8] = {-1, +1, +1, -1, -2, 0, +2, 0};
const int kNeighbourDY[2][8] = {
    {0, 0, +1, +1, 0, -1, 0, +1},  // even X
    {-1, -1, 0, 0, 0, -1, 0, +1},  // odd X
};
// Corner bits are 1 left, 2 top, 4 right, 8 bottom. An edge neighbour shares two corners, so entry
// 0 (upper left) is 1 + 2 = 3; a corner neighbour shares one and has no edge bit in kEdgeMask.
const int kCornerMask[8] = {3, 6, 12, 9, 1, 2, 4, 8};
const int kEdgeMask[8] = {1, 2, 4, 8, 0, 0, 0, 0};

namespace {

// Storage: the block holds (MapWidth + 1) columns of (MapHeight + 10) cells.
// Block column 0 is the guard column; map column X is block column X + 1.
// Within a column, index 0 is the guard cell above row -4 (row -5) and the
// last index the guard cell below row MapHeight + 3. columns[c] points at
// the cell of row 0 of block column c, so columns[X + 1][Y] is cell (X, Y).
constexpr int kRowsAbove = 5;  // rows -5 .. -1 precede row 0
// Four edge rows above and four below the playing rows, plus one guard cell at each end.
constexpr int kGuardRows = 10;

// storedRows counts the eight edge rows but not the two guards. With no grid it is 0 and this
// gives -8, so the block has to be checked first.
inline int MapHeightOf(const MapState& m) { return m.storedRows - 8; }

// Real cells only: columns 0 .. MapWidth - 1, rows -4 .. MapHeight + 3.
inline MapCell* RealCell(int x, int y) {
  if (!gMap.block) return nullptr;
  if (x < 0 || x >= gMap.width) return nullptr;
  if (y < -4 || y > MapHeightOf(gMap) + 3) return nullptr;
  // Negative rows are valid here because columns[] points five cells into its column.
  return &gMap.columns[x + 1][y];
}

// Any stored cell, guards included.
inline const MapCell* StoredCell(int x, int y) {
  if (!gMap.block) return nullptr;
  if (x < -1 || x >= gMap.width) return nullptr;
  if (y < -kRowsAbove || y > MapHeightOf(gMap) + 4) return nullptr;
  return &gMap.columns[x + 1][y];
}

// size must be at least 1. Text that is too long is cut to size - 1 characters, and null gives an
// empty string.
void CopyName(char* out, size_t size, const char* in) {
  size_t n = in ? strnlen(in, size - 1) : 0;
  if (n) std::memcpy(out, in, n);
  out[n] = 0;
}

void ClearNamesAndComment() {
  for (auto& n : gMap.slotNames) CopyName(n, sizeof n, MAP34_EMPTY_SLOT_NAME);
  gMap.comment[0] = 0;
}

}  // namespace

// ---- grid --------------------------------------------------------------------

void FreeMapGrid() {
  std::free(gMap.block);
  std::free(gMap.columns);
  gMap.block = nullptr;
  gMap.columns = nullptr;
  gMap.blockCells = 0;
  gMap.width = 0;
  gMap.storedRows = 0;
}

bool HaveMapGrid() { return gMap.block != nullptr; }

// Returns the number of cells stored, or 0 on failure. The old grid is freed first, so a refused
// size leaves no grid at all.
size_t CreateMapGrid(int width, int height) {
  FreeMapGrid();
  // The file reader hands in whatever a header holds (rows - 8 may be
  // negative), so sizes no map file can describe are refused like a failed
  // allocation. A grid of no playing rows still has its eight edge rows.
  if (width < 0 || width > 0xFFFF || height < 0 || height > 0xFFFF - 8) return 0;
  // The width is made odd: 64 becomes 65. With a height of 64 that gives 66 columns of 74 cells,
  // 4884 in all.
  int mapWidth = width | 1;
  size_t cols = static_cast<size_t>(mapWidth) + 1;
  size_t rows = static_cast<size_t>(height) + kGuardRows;
  size_t cells = cols * rows;
  MapCell* block = static_cast<MapCell*>(std::calloc(cells, sizeof(MapCell)));
  // NOLINTNEXTLINE(bugprone-sizeof-expression): the column table holds pointers
  MapCell** columns = static_cast<MapCell**>(std::calloc(cols, sizeof(MapCell*)));
  if (!block || !columns) {
    std::free(block);
    std::free(columns);
    return 0;
  }
  // Real cells keep the zeroes from calloc. Guards get the same border value that GetCell returns
  // for places that are not stored, so looking one step past an edge needs no special case.
  for (size_t c = 0; c < cols; ++c) {
    MapCell* col = block + c * rows;
    columns[c] = col + kRowsAbove;
    if (c == 0) {
      for (size_t r = 0; r < rows; ++r) col[r].terrain = MAP34_BORDER_CELL;
    } else {
      col[0].terrain = MAP34_BORDER_CELL;
      col[rows - 1].terrain = MAP34_BORDER_CELL;
    }
  }
  gMap.block = block;
  gMap.columns = columns;
  gMap.blockCells = cells;
  gMap.width = mapWidth;
  gMap.storedRows = height + 8;
  return cells;
}

int MapColumns() { return gMap.width; }
int MapRows() { return gMap.block ? MapHeightOf(gMap) : 0; }

// Accepts any coordinates, so neighbour look-ups may run off the map.
uint32_t GetCell(int x, int y) {
  const MapCell* c = StoredCell(x, y);
  return c ? c->terrain : MAP34_BORDER_CELL;
}

uint32_t GetCellAttrib(int x, int y) {
  const MapCell* c = StoredCell(x, y);
  return c ? c->attrib : 0;
}

int GetCellHeight(int x, int y) { return static_cast<int>(GetCell(x, y) & MAP34_HEIGHT_MASK); }

MapCell* MapCellAt(int x, int y) { return RealCell(x, y); }
bool IsMapCell(int x, int y) { return RealCell(x, y) != nullptr; }

// The store and set functions go through RealCell, so guard cells and places off the map are left
// alone without an error.
void StoreCellTerrain(int x, int y, uint32_t terrain) {
  if (MapCell* c = RealCell(x, y)) c->terrain = terrain;
}

void StoreCellAttrib(int x, int y, uint32_t attrib) {
  if (MapCell* c = RealCell(x, y)) c->attrib = attrib;
}

// Only the class bits are replaced. cellClass is ORed in as it is, so it must lie within
// MAP34_CLASS_MASK or it would set other attribute bits.
void SetCellClass(int x, int y, uint32_t cellClass) {
  if (MapCell* c = RealCell(x, y)) c->attrib = (c->attrib & ~MAP34_CLASS_MASK) | cellClass;
}

// The has-part bit is set for code 0 as well, which keeps part 0 distinct from no part.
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

// Columns are 32 pixels apart and even ones sit 16 lower; each height level lifts a cell by 16,
// and tiles 1 to 14 by 8 more. Cell (3, 2) at level 1 with tile 5 gives px = 96 and py = 64 - 16 -
// 8 = 40.
void CellToMapPixel(int x, int y, int* px, int* py) {
  uint32_t t = GetCell(x, y);
  int tile = CellTileCode(t);
  *px = 32 * x;
  *py = 32 * y + ((x & 1) ? 0 : 16) - 16 * CellHeightLevel(t) - ((tile >= 1 && tile <= 14) ? 8 : 0);
}

void MarkOffMapCells() {
  if (!gMap.block) return;
  int w = gMap.width, h = MapHeightOf(gMap);
  auto block = [](int x, int y) {
    SetCellClass(x, y, MAP34_CLASS_BLOCKED);
    SetCellOffMap(x, y);
  };
  // Each column is scanned inwards from both ends, stopping at the first cell that is not off the
  // map. Height counts as pixels upwards, so a raised cell leaves the map sooner at the top and
  // later at the bottom.
  for (int x = 0; x < w; ++x) {
    int p = (x & 1) ? 16 : 0;
    // On flat ground an even column loses rows -4 to -1. An odd one also loses row 0, as 0 - 16 is
    // negative.
    for (int y = -4; y <= h + 3 && 32 * y - p - GetCellHeight(x, y) < 0; ++y) block(x, y);
    // The last ten rows span 320 pixels. On flat even ground row h gives 320 and is blocked, while
    // row h - 1 gives 288 and ends the scan; with a height of 32, row h also gives 288 and stays
    // open.
    for (int y = h + 3; y >= -4 && 32 * (y - (h - 10)) - p - GetCellHeight(x, y) >= 289; --y)
      block(x, y);
  }
  // The outermost columns are blocked over their full length, whatever their height.
  for (int y = -4; y <= h + 3; ++y) {
    block(0, y);
    block(w - 1, y);
  }
}

// ---- slot names and comment ------------------------------------------------

const char* GetSlotName(int slotIndex) {
  if (slotIndex < 0 || slotIndex >= MAX_TILESETS) return "";
  return gMap.slotNames[slotIndex];
}

void SetMapComment(const char* text) { CopyName(gMap.comment, sizeof gMap.comment, text); }
const char* GetMapComment() { return gMap.comment; }

// ---- views -------------------------------------------------------------------

void AddMapViewEntry(MapView* view, const MapViewOps* ops) {
  GS_ASSERT(gMap.viewCount < MAX_MAP_VIEWS, "map34");
  gMap.views[gMap.viewCount++] = MapViewEntry{view, ops};
}

void RemoveMapViewEntry(MapView* view) {
  for (int i = 0; i < gMap.viewCount; ++i) {
    if (gMap.views[i].view == view) {
      // The last entry fills the gap, so the order of views may change: removing index 1 of 4
      // moves entry 3 to index 1. A view that is not in the table is ignored.
      gMap.views[i] = gMap.views[--gMap.viewCount];
      gMap.views[gMap.viewCount] = MapViewEntry{};
      return;
    }
  }
}

int MapViewCount() { return gMap.viewCount; }
MapView* MapViewAt(int index) {
  return index >= 0 && index < gMap.viewCount ? gMap.views[index].view : nullptr;
}

void DrawAllMapViews(int present) {
  for (int i = 0; i < gMap.viewCount; ++i) {
    const MapViewEntry& e = gMap.views[i];
    // A view may leave any of its callbacks null; it is then passed over for that kind of drawing.
    if (e.ops && e.ops->drawMapView) e.ops->drawMapView(e.view, present);
  }
}

void RedrawCellInViews(int x, int y, int now) {
  for (int i = 0; i < gMap.viewCount; ++i) {
    const MapViewEntry& e = gMap.views[i];
    if (e.ops && e.ops->redrawMapCell) e.ops->redrawMapCell(e.view, x, y, now);
  }
}

void RedrawDirtyInViews() {
  for (int i = 0; i < gMap.viewCount; ++i) {
    const MapViewEntry& e = gMap.views[i];
    if (e.ops && e.ops->redrawDirtyCells) e.ops->redrawDirtyCells(e.view);
  }
}

// ---- state -------------------------------------------------------------------

void ResetMapState() {
  ClearMapSprites();
  RemoveAllBuildings();
  FreeMapGrid();
  // The entries are forgotten, but the view objects themselves are not deleted.
  for (auto& e : gMap.views) e = MapViewEntry{};
  gMap.viewCount = 0;
  ClearNamesAndComment();
}

// ---- map sprites -------------------------------------------------------------

namespace {

// Map files hand us the actions; the sprite module treats a negative action
// as a programming error, so a record naming one simply does not start it.
void StartAction(SPRITE* sprite, int32_t action, int repeat, int32_t x, int32_t y, uint32_t flags,
                 SpriteCallback callback = nullptr) {
  if (!sprite || action < 0) return;
  SetAction(sprite, action, repeat, x, y, 0, flags, callback);
}

// The caller has to store the result in record->instance. userData is what MapSpriteEndHandler
// uses to get back to the record.
SPRITE* NewInstance(MapSprite* record) {
  SPRITE* s = new SPRITE(static_cast<int>(record->actionSet));
  s->userData = record;
  return s;
}

void DestroyInstance(MapSprite* record) {
  delete record->instance;
  record->instance = nullptr;
}

}  // namespace

MapSprite* CreateMapSprite(MapSprite* record, uint32_t actionSet, int32_t startAction,
                           int32_t playAction, int32_t thenAction, int mapX, int mapY, int offX,
                           int offY, int32_t cellClass, int32_t gameValue1, int32_t gameValue2,
                           uint8_t gameByte1, uint8_t gameByte2, uint8_t gameByte3) {
  // These limits are fixed and do not depend on the current grid; a cell outside it merely gets no
  // class below.
  GS_ASSERT(mapX >= 0 && mapX < 255, "map34");
  GS_ASSERT(mapY >= 0 && mapY < 255, "map34");
  GS_ASSERT(offX >= 0 && offX < 127, "map34");
  GS_ASSERT(offY >= 0 && offY < 127, "map34");
  // The list takes ownership of a record passed in and RemoveMapSprite deletes it, so it must come
  // from new.
  if (!record) record = new MapSprite;
  record->instance = nullptr;
  record->_mapX = static_cast<uint8_t>(mapX);
  record->_mapY = static_cast<uint8_t>(mapY);
  record->_offX = static_cast<uint8_t>(offX);
  record->_offY = static_cast<uint8_t>(offY);
  // This must come before the action is started, which uses the screen position set here.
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
  // A class of -1 leaves the cell's class as it is.
  if (cellClass != -1) SetCellClass(mapX, mapY, static_cast<uint32_t>(cellClass));
  // New records go to the front, so the list runs newest first and FindMapSprite returns the
  // newest sprite on a cell.
  record->next = gMap.sprites;
  gMap.sprites = record;
  record->instance = NewInstance(record);
  StartAction(record->instance, startAction, 1, record->screenX, record->screenY, SPR_PLAY_FOREVER);
  for (int i = 0; i < record->instance->_partCount; ++i)
    record->instance->_parts[i].flags |= PART_PICKABLE;
  return record;
}

void PlaceMapSprite(MapSprite* record) {
  int px = 0, py = 0;
  CellToMapPixel(record->_mapX, record->_mapY, &px, &py);
  // The stored offsets are unsigned, with 32 and 16 standing for no shift. On a flat cell at pixel
  // (96, 64), offsets 40 and 10 give (104, 58). A running instance is not moved by this.
  record->screenX = px + record->_offX - 32;
  record->screenY = py + record->_offY - 16;
}

void RemoveMapSprite(MapSprite* record) {
  // p points at the link to the current record, so the head needs no special case. A record that
  // is not in the list is neither unlinked nor deleted.
  for (MapSprite** p = &gMap.sprites; *p; p = &(*p)->next) {
    if (*p == record) {
      *p = record->next;
      DestroyInstance(record);
      delete record;
      return;
    }
  }
}

MapSprite* FindMapSprite(int x, int y) {
  for (MapSprite* s = gMap.sprites; s; s = s->next)
    if (s->_mapX == x && s->_mapY == y) return s;
  return nullptr;
}

MapSprite* FirstMapSprite() { return gMap.sprites; }

void ClearMapSprites() {
  while (gMap.sprites) RemoveMapSprite(gMap.sprites);
}

int MapSpriteEndHandler(SPRITE* sprite, int code, int) {
  if (code != SPR_CB_FINISHED || !sprite) return 0;
  MapSprite* record = static_cast<MapSprite*>(sprite->userData);
  if (!record) return 0;
  // No follow-up action: the sprite goes away but the record stays. Dropping the pointer prevents
  // a second delete and lets RestartMapSprites make a new instance.
  if (record->thenAction < 0) {
    // The animation destroys the sprite once we answer.
    if (record->instance == sprite) record->instance = nullptr;
    return SPR_DESTROY;
  }
  // The follow-up starts at the sprite's own position, so one that moved while playing does not
  // jump back.
  SetAction(sprite, record->thenAction, 128, sprite->X(), sprite->Y(), 0, SPR_PLAY_FOREVER);
  return SPR_STEP_AGAIN;
}

void TriggerMapSprite(MapSprite* record) {
  if (!record || !record->instance) return;
  SPRITE* s = record->instance;
  s->userData = record;
  // With both actions -1 the sprite vanishes at once; with only thenAction set it loops straight
  // away. Otherwise playAction runs once and the end handler decides: play 7, then -1 plays 7 and
  // destroys the sprite.
  if (record->playAction == -1 && record->thenAction == -1) {
    DestroyInstance(record);
  } else if (record->playAction == -1) {
    StartAction(s, record->thenAction, 128, record->screenX, record->screenY, SPR_PLAY_FOREVER);
  } else {
    StartAction(s, record->playAction, 1, record->screenX, record->screenY, 0, MapSpriteEndHandler);
  }
}

void TriggerAllMapSprites() {
  for (MapSprite* s = gMap.sprites; s;) {
    // Triggering may delete the instance but not the record; the link is still read beforehand so
    // the walk does not rely on that.
    MapSprite* next = s->next;
    TriggerMapSprite(s);
    s = next;
  }
}

void RestartMapSprites() {
  for (MapSprite* s = gMap.sprites; s; s = s->next) {
    // Sprites whose instance was destroyed by triggering come back here.
    if (!s->instance) s->instance = NewInstance(s);
    StartAction(s->instance, s->startAction, 1, s->screenX, s->screenY, SPR_PLAY_FOREVER);
  }
}
