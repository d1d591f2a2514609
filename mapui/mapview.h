// The map view: a toolkit window that shows the map in three-quarter view
// (full scale, zoom 1 .. 32, 8 being full size) or as the overview (2 pixels
// per column), redraws the cells a change marked, scrolls, zooms and finds
// the cell under a point.
//
// The drawing itself works on a MapViewGeometry, so that the same code draws
// a window on the screen, the map saver's preview and a whole map into an
// off-screen picture of any size (RenderMapImage).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/gfx.h"
#include "map34/map34.h"
#include "toolkit/window.h"

struct Tileset;

// View style bits (beside the toolkit's).
enum : uint32_t {
  MV_NO_BUILDINGS = 0x0001,
  MV_OUTLINE = 0x0002,
  MV_OVERVIEW = 0x0004,
  MV_SCENE = 0x0080,      // draws through the scene buffer
  MV_OWN_SCENE = 0x0100,  // created the scene buffer and frees it
  MV_LINKED = WS_DISABLED,
};

constexpr uint32_t MV_GRID_ON = 3;
constexpr int MV_FULL_ZOOM = 8;
constexpr int MV_MIN_ZOOM = 1;
constexpr int MV_MAX_ZOOM = 32;
constexpr int32_t MV_SCENE_EXTENT_X = 69 * 32;  // the standard map at full size
constexpr int32_t MV_SCENE_EXTENT_Y = 70 * 32;
constexpr uint32_t MV_TIMER_PERIOD = 250;
constexpr int MV_LIGHT_NORMAL = 15;
constexpr int MV_LIGHT_LIGHTEN = 22;
constexpr int MV_LIGHT_DARKEN = 8;
constexpr int MV_OVERVIEW_LIGHTEN = 17;
constexpr int MV_OVERVIEW_DARKEN = 13;
constexpr uint16_t MV_WHITE = 0x7FFF;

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

struct MapView : public Window {
  MapView();
  ~MapView() override;

  void Hide() override;
  void Destroy(int flags) override;
  MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) override;
  const char* ClassName() const override;

  uint32_t gridFlags = MV_GRID_ON;
  bool sceneBuffer = false;  // draws through the process's scene buffer
  // Dirty marks: visible column major, (height + 7) / 8 + 9 bytes a column;
  // bit 1 (value 2) marks a cell. Empty in the overview mode.
  std::vector<uint8_t> dirtyMarks;
  std::vector<uint8_t> markedColumns;  // nonzero: the column may hold marks
  int32_t dirtyColumns = 0;
  int32_t dirtyRows = 0;
  int32_t zoom = MV_FULL_ZOOM;
  int32_t cellPitch = 32;
  int32_t visibleColumns = 0;
  int32_t visibleRows = 0;
  int32_t scrollX = 0;
  int32_t scrollY = 0;
  int32_t selLeft = -1, selTop = -1, selRight = -1, selBottom = -1;
  MapView* linkedView = nullptr;

  MapViewGeometry Geometry() const;
  bool Overview() const { return style & MV_OVERVIEW; }
};

constexpr uint8_t MV_DIRTY = 2;

// memory may be null (the view is allocated; Destroy(2) deletes it). scale 4
// and more: full scale at zoom scale / 4; below 4: the overview, scale pixels
// per column. linkedView: the working view an overview outlines.
MapView* CreateMapView(MapView* memory, Window* parent, int32_t id, int32_t x, int32_t y,
                       int32_t width, int32_t height, uint32_t style, int32_t scale,
                       MapView* linkedView);
void DestroyMapView(MapView* view);

// Top-left of the cell's 2 x cellPitch by cellPitch box in the target, before
// the height lift.
void CellToViewPixel(const MapView* view, int x, int y, int32_t* px, int32_t* py);
void CellToViewPixel(const MapViewGeometry& g, int x, int y, int32_t* px, int32_t* py);

// present: 1 copies through the scene's dirty intervals, 0 renders the area
// at once. rect none: the whole view.
void DrawMapView(MapView* view, int present, const WindowRect* rect);
void RedrawMapCell(MapView* view, int x, int y, int now);
void RedrawDirtyCells(MapView* view, const WindowRect* rect);
void RedrawAllMapViews();

void ScrollMapViewBy(MapView* view, int dx, int dy, int present);
void ScrollMapViewTo(MapView* view, int x, int y, int present);
void CentreMapView(MapView* view, int x, int y, int present);
// level below 0: relative (direction -1 halves, 1 or more doubles, 0 nothing).
void SetMapViewZoom(MapView* view, int level, int direction);
// flags 0 or more are stored; below 0 toggles between 0 and 3.
void SetMapViewGrid(MapView* view, int flags, int present);

// (-1, -1) outside the view or when no cell holds the point; false then.
bool PickMapCell(MapView* view, int32_t sx, int32_t sy, int* x, int* y);

void SetViewOutline(MapView* overview, int left, int top, int right, int bottom);
void UpdateLinkedOutline(MapView* overview);

// ---- drawing without a window ---------------------------------------------------

// Draws the cells of the geometry inside rect (target coordinates, already
// clipped by the caller's clip) into the current drawing target; buildings
// are not drawn. With marks, only the cells whose dirty mark is set.
void DrawMapCells(const MapViewGeometry& g, const WindowRect& rect, const MapView* marks);
// The overview bars of the cells inside rect.
void DrawOverviewCells(const MapViewGeometry& g, const WindowRect& rect);
// The buildings into a colour and depth buffer of width x height pixels whose
// top-left pixel is target pixel (originX, originY) of the geometry; depth is
// cleared first. The zoom is the geometry's.
void DrawBuildingsInto(const MapViewGeometry& g, uint16_t* colour, uint8_t* depth, int32_t width,
                       int32_t height, int32_t originX, int32_t originY, const WindowRect& clip);

// The map as a picture: width x height display-layout pixels (any size),
// the cell (scrollX, scrollY) at the top-left, at the zoom, with buildings
// unless noBuildings. The size a whole map needs at a zoom is given by
// MapImageSize. False when memory cannot be had.
bool RenderMapImage(uint16_t* pixels, int32_t width, int32_t height, int zoom, int scrollX,
                    int scrollY, uint32_t gridFlags, bool noBuildings);
void MapImageSize(int zoom, int32_t* width, int32_t* height);

// ---- tile blitters ----------------------------------------------------------------

// One tile as DrawMapCells draws it: the slot's pixel area, the drawn tile
// code (blend offset added; flips in bits 7 and 8), the box position, zoom,
// clip (target coordinates), grid flags and light level.
struct TileBlit {
  const Tileset* slot = nullptr;
  int code = 0;
  int32_t x = 0, y = 0;
  int zoom = MV_FULL_ZOOM;
  WindowRect clip;
  uint32_t gridFlags = 0;
  int light = MV_LIGHT_NORMAL;
};

// Into the current drawing target. Codes 15 and above: the full diamond,
// else the shape of that number.
void DrawTile(const TileBlit& blit);
// The plain per-pixel version the fast one is held to.
void DrawTileReference(const TileBlit& blit);

// ---- state -----------------------------------------------------------------------

struct MapViewState {
  // Picking's one-entry cache.
  const MapView* pickView = nullptr;
  int32_t pickX = 0, pickY = 0;
  int pickCellX = -1, pickCellY = -1;
  bool pickValid = false;
  uint32_t cellsDrawn = 0;  // cells drawn at full scale (a measure for tests)
  // Red and green of a pixel through a light level in one look-up, built on
  // first use per level for the screen layout in litWide.
  uint16_t litRedGreen[32][1024] = {};
  uint32_t litBuilt = 0;  // bit per level
  bool litWide = false;
};
extern MapViewState gMapView;

// Forgets the pick cache; for tests.
void ResetMapViewState();
