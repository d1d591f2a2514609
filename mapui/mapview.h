// The map view: a toolkit window that shows the current map in
// three-quarter view (full scale, zoom 1 .. 32, 8 being full size) or as the
// overview (2 pixels per column), redraws the cells a change marked,
// scrolls, zooms and finds the cell under a point (mappick.cpp). The drawing
// itself is the map model's (map/mapdraw.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/gfx.h"
#include "map/map34.h"
#include "map/mapdraw.h"
#include "map/tileblit.h"
#include "toolkit/window.h"

// The view style bit beside the model's (map/mapdraw.h).
constexpr uint32_t MV_LINKED = WS_DISABLED;

constexpr uint32_t MV_TIMER_PERIOD = 250;

// The dirty marks (MapDirtyMarks) are empty in the overview mode.
struct MapView : public Window, public MapDirtyMarks {
  MapView();
  ~MapView() override;

  void Hide() override;
  void Destroy(int flags) override;
  MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) override;
  const char* ClassName() const override;

  uint32_t gridFlags = MV_GRID_ON;
  bool sceneBuffer = false;  // draws through the process's scene buffer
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

// present (views drawn through the scene buffer): 1 renders the area to
// the screen at once, 0 only marks it dirty in the scene, for the next copy
// through the dirty intervals. rect none: the whole view.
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

// ---- state -----------------------------------------------------------------------

struct MapViewState {
  // Picking's one-entry cache.
  const MapView* pickView = nullptr;
  int32_t pickX = 0, pickY = 0;
  int pickCellX = -1, pickCellY = -1;
  bool pickValid = false;
};
extern MapViewState gMapView;

// Forgets the pick cache; for tests.
void ResetMapViewState();
