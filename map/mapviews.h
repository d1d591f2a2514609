// The table of open map views that every change of the current map's cells
// is reported to. It belongs to no map: the views show whichever map is
// current.
#pragma once

constexpr int MAX_MAP_VIEWS = 10;

// What the map core asks of an open map view. The map view module fills one
// of these per view class and adds each view to the table; the map core never
// looks inside a view. All three may be null.
struct MapView;
struct MapViewOps {
  // DrawMapView(view, present, whole view)
  void (*drawMapView)(MapView* view, int present);
  // RedrawMapCell(view, X, Y, now): now 0 only marks the cell dirty.
  void (*redrawMapCell)(MapView* view, int x, int y, int now);
  // RedrawDirtyCells(view, whole view)
  void (*redrawDirtyCells)(MapView* view);
};

// Appends a view; more than MAX_MAP_VIEWS views is a programming error.
void AddMapViewEntry(MapView* view, const MapViewOps* ops);
// Removes a view, moving the last entry into its place.
void RemoveMapViewEntry(MapView* view);
int MapViewCount();
MapView* MapViewAt(int index);

// Each of these reaches every view in the table.
void DrawAllMapViews(int present);
void RedrawCellInViews(int x, int y, int now);
void RedrawDirtyInViews();
// Draws the one view, when it is in the table.
void DrawOneMapView(MapView* view, int present);

struct MapViewEntry {
  MapView* view;
  const MapViewOps* ops;
};

struct MapViewTable {
  MapViewEntry views[MAX_MAP_VIEWS] = {};
  int viewCount = 0;
};
extern MapViewTable gMapViews;

// An empty table; for tests.
void ResetMapViewTable();
