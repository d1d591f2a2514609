// The view table.
#include "map/mapviews.h"

#include "base/fatal.h"

MapViewTable gMapViews;

void AddMapViewEntry(MapView* view, const MapViewOps* ops) {
  // Checked before the write: with ten views the count is 10, one past the last index.
  GS_ASSERT(gMapViews.viewCount < MAX_MAP_VIEWS, "map34");
  gMapViews.views[gMapViews.viewCount++] = MapViewEntry{view, ops};
}

void RemoveMapViewEntry(MapView* view) {
  MapViewTable& t = gMapViews;
  for (int i = 0; i < t.viewCount; ++i) {
    if (t.views[i].view == view) {
      // The order of views is not kept. Removing entry 0 of three lowers the count to 2, moves
      // entry 2 into place 0 and clears place 2. A view that is not found changes nothing.
      t.views[i] = t.views[--t.viewCount];
      t.views[t.viewCount] = MapViewEntry{};
      return;
    }
  }
}

int MapViewCount() { return gMapViews.viewCount; }
MapView* MapViewAt(int index) {
  return index >= 0 && index < gMapViews.viewCount ? gMapViews.views[index].view : nullptr;
}

void DrawAllMapViews(int present) {
  for (int i = 0; i < gMapViews.viewCount; ++i) {
    const MapViewEntry& e = gMapViews.views[i];
    // A view without ops, or without this callback, is passed over.
    if (e.ops && e.ops->drawMapView) e.ops->drawMapView(e.view, present);
  }
}

void DrawOneMapView(MapView* view, int present) {
  for (int i = 0; i < gMapViews.viewCount; ++i) {
    const MapViewEntry& e = gMapViews.views[i];
    // The search goes on after a match, so a view added twice is drawn twice.
    if (e.view == view && e.ops && e.ops->drawMapView) e.ops->drawMapView(view, present);
  }
}

void RedrawCellInViews(int x, int y, int now) {
  for (int i = 0; i < gMapViews.viewCount; ++i) {
    const MapViewEntry& e = gMapViews.views[i];
    if (e.ops && e.ops->redrawMapCell) e.ops->redrawMapCell(e.view, x, y, now);
  }
}

void RedrawDirtyInViews() {
  for (int i = 0; i < gMapViews.viewCount; ++i) {
    const MapViewEntry& e = gMapViews.views[i];
    if (e.ops && e.ops->redrawDirtyCells) e.ops->redrawDirtyCells(e.view);
  }
}

void ResetMapViewTable() { gMapViews = MapViewTable{}; }
