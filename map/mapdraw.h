// Drawing the current map without a window. The drawing works on a
// MapViewGeometry, so that the same code draws a map view on the screen,
// the map file's preview and a whole map into an off-screen picture of any
// size (RenderMapImage).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graphics/gfx.h"
#include "map/map34.h"
#include "map/tileblit.h"

// View style bits (beside the toolkit's window styles).
enum : uint32_t {
  MV_NO_BUILDINGS = 0x0001,
  MV_OUTLINE = 0x0002,
  MV_OVERVIEW = 0x0004,
  MV_SCENE = 0x0080,      // draws through the scene buffer
  MV_OWN_SCENE = 0x0100,  // created the scene buffer and frees it
};

constexpr int32_t MV_SCENE_EXTENT_X = 69 * 32;  // the standard map at full size
constexpr int32_t MV_SCENE_EXTENT_Y = 70 * 32;

// What the drawing needs to know of a view.
struct MapViewGeometry {
  int32_t x = 0, y = 0, width = 0, height = 0;  // in the drawing target
  int32_t zoom = MV_FULL_ZOOM;
  int32_t cellPitch = 32;
  int32_t scrollX = 0, scrollY = 0;
  uint32_t gridFlags = MV_GRID_ON;
  uint32_t style = 0;
  int32_t selLeft = -1, selTop = -1, selRight = -1, selBottom = -1;
};

// The cells a redraw is waiting for: visible column major, dirtyRows bytes
// a column; bit 1 (value 2) marks a cell. A map view holds one.
struct MapDirtyMarks {
  std::vector<uint8_t> dirtyMarks;
  std::vector<uint8_t> markedColumns;  // nonzero: the column may hold marks
  int32_t dirtyColumns = 0;
  int32_t dirtyRows = 0;
};

constexpr uint8_t MV_DIRTY = 2;

// Top-left of the cell's 2 x cellPitch by cellPitch box in the target, before
// the height lift.
void CellToViewPixel(const MapViewGeometry& g, int x, int y, int32_t* px, int32_t* py);

// Draws the cells of the geometry inside rect (target coordinates, already
// clipped by the caller's clip) into the current drawing target; buildings
// are not drawn. With marks, only the cells whose dirty mark is set.
void DrawMapCells(const MapViewGeometry& g, const WindowRect& rect, const MapDirtyMarks* marks);
// The overview bars of the cells inside rect.
void DrawOverviewCells(const MapViewGeometry& g, const WindowRect& rect);
// The buildings into a colour and depth buffer of width x height pixels whose
// top-left pixel is target pixel (originX, originY) of the geometry; depth is
// cleared first. The zoom is the geometry's.
void DrawBuildingsInto(const MapViewGeometry& g, uint16_t* colour, uint8_t* depth, int32_t width,
                       int32_t height, int32_t originX, int32_t originY, const WindowRect& clip);
// The same for areas that do not overlap (origin 0, 0): what drawing each
// alone gives, with every building placed once rather than once an area.
void DrawBuildingsIntoAreas(const MapViewGeometry& g, uint16_t* colour, uint8_t* depth,
                            int32_t width, int32_t height, const WindowRect* areas, size_t count);

// The map as a picture: width x height display-layout pixels (any size),
// the cell (scrollX, scrollY) at the top-left, at the zoom, with buildings
// unless noBuildings. The size a whole map needs at a zoom is given by
// MapImageSize. False when memory cannot be had.
bool RenderMapImage(uint16_t* pixels, int32_t width, int32_t height, int zoom, int scrollX,
                    int scrollY, uint32_t gridFlags, bool noBuildings);
void MapImageSize(int zoom, int32_t* width, int32_t* height);

// ---- pieces the map view builds on ---------------------------------------------------

// The lift of a cell's tile at the zoom.
inline int32_t CellLift(uint32_t terrain, int zoom) {
  return (16 * CellHeightLevel(terrain) * zoom) / 8;
}
// Whether a cell is drawn at all (border cells are not).
inline bool DrawableCell(uint32_t terrain) {
  return terrain != MAP34_BORDER_CELL && CellSlot(terrain) != static_cast<int>(MAP34_BORDER_SLOT);
}

struct Tileset;
// The code the blitters draw for a cell (blend tiles show as 29 + their
// number) and the slot it comes from (null for slot 14 and 15).
int DrawnTileCode(uint32_t terrain, const Tileset** slot);

// Why the views cannot draw a cell of the current tilesets. Such a cell is
// drawn as background; the editor's load and gridsmith-render --check both
// report them from here.
enum class CellFault : uint8_t {
  kNone,        // drawable, or a border cell (never drawn)
  kNotASlot,    // slot 14: no tileset slot at all
  kEmptySlot,   // the slot holds no tileset ("!EMPTY!" or none loaded)
  kTileBeyond,  // the tile is past the end of the slot's tileset
};
CellFault CellDrawFault(uint32_t terrain);

struct UndrawableCell {
  int x = 0, y = 0;
  CellFault fault = CellFault::kNone;
  int slot = 0, tile = 0;
};
// Every cell of the current map (rows -4 to MapRows() + 3) the views cannot
// draw, column by column.
std::vector<UndrawableCell> FindUndrawableCells();
// One cell's reason, as a --check line ends: "slot 3 holds no tileset",
// "tile 60 is beyond the 45 tiles of WTRARID", "slot 14 is not a tileset
// slot".
std::string UndrawableCellReason(const UndrawableCell& cell);
// What a load tells the user: how many cells cannot be drawn and why, ""
// when there are none.
std::string UndrawableCellsSummary(const std::vector<UndrawableCell>& cells);

// The mark byte of a visible cell, or null outside the marks.
uint8_t* DirtyMark(const MapDirtyMarks* marks, int col, int row);
void ClearDirtyMarks(MapDirtyMarks* marks);

// What a walk drew: the bounding box, and per strip of the view one cell
// pitch wide (strip 0 starts at the geometry's x) the rows drawn in it.
struct DrawnArea {
  WindowRect box{};
  std::vector<std::pair<int32_t, int32_t>> strips;  // top, bottom; empty when top >= bottom

  void Add(const MapViewGeometry& g, const WindowRect& r);
};

// The cells of the rectangle (target coordinates, inside the current clip),
// columns left to right, each top to bottom, so that nearer cells overdraw.
// With marks, only the marked cells, whose marks are then cleared. drawn
// (may be null) receives what was drawn.
void WalkMapCells(const MapViewGeometry& g, const WindowRect& rect, const MapDirtyMarks* marks,
                  DrawnArea* drawn);
// One cell's overview bar.
void DrawOverviewBar(const MapViewGeometry& g, const WindowRect& clip, int x, int y);

struct MapDrawState {
  uint32_t cellsDrawn = 0;  // cells drawn at full scale (a measure for tests)
};
extern MapDrawState gMapDraw;

void ResetMapDrawState();
