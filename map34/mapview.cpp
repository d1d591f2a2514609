// The map view: its window class, the full-scale and overview drawing, the
// partial redraws, scrolling, zoom and picking.
#include "map34/mapview.h"

// Implements the map view interface without drawing or keeping views: the drawing, scrolling and
// zoom calls leave their arguments alone, and picking finds no cell. Calls with coordinate or size
// results still fill them with fixed numbers, so a caller reads defined values. Window messages
// and destruction pass on to the Window base, and gMapView changes here only when
// ResetMapViewState puts its defaults back.
MapViewState gMapView;

MapView::MapView() = default;
MapView::~MapView() = default;
void MapView::Hide() { shown = 0; }
void MapView::Destroy(int flags) { Window::Destroy(flags); }
MsgArg MapView::Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) {
  return Window::Handle(window, message, a, b);
}
const char* MapView::ClassName() const { return "NORMAL"; }
MapViewGeometry MapView::Geometry() const { return {}; }

// Hands back the caller's pointer without constructing a window or registering a view. A null
// pointer comes back as null, because nothing is allocated here.
MapView* CreateMapView(MapView* memory, Window*, int32_t, int32_t, int32_t, int32_t, int32_t,
                       uint32_t, int32_t, MapView*) {
  return memory;
}
void DestroyMapView(MapView*) {}
void CellToViewPixel(const MapView*, int, int, int32_t* px, int32_t* py) { *px = *py = 0; }
void CellToViewPixel(const MapViewGeometry&, int, int, int32_t* px, int32_t* py) { *px = *py = 0; }
void DrawMapView(MapView*, int, const WindowRect*) {}
void RedrawMapCell(MapView*, int, int, int) {}
void RedrawDirtyCells(MapView*, const WindowRect*) {}
void RedrawAllMapViews() {}
void ScrollMapViewBy(MapView*, int, int, int) {}
void ScrollMapViewTo(MapView*, int, int, int) {}
void CentreMapView(MapView*, int, int, int) {}
void SetMapViewZoom(MapView*, int, int) {}
void SetMapViewGrid(MapView*, int, int) {}
// Both coordinates become -1 before the false result, so a caller that looks at them alone also
// sees that no cell was hit.
bool PickMapCell(MapView*, int32_t, int32_t, int* x, int* y) {
  *x = *y = -1;
  return false;
}
void SetViewOutline(MapView*, int, int, int, int) {}
void UpdateLinkedOutline(MapView*) {}
void DrawMapCells(const MapViewGeometry&, const WindowRect&, const MapView*) {}
void DrawOverviewCells(const MapViewGeometry&, const WindowRect&) {}
void DrawBuildingsInto(const MapViewGeometry&, uint16_t*, uint8_t*, int32_t, int32_t, int32_t,
                       int32_t, const WindowRect&) {}
bool RenderMapImage(uint16_t*, int32_t, int32_t, int, int, int, uint32_t, bool) { return false; }
void MapImageSize(int, int32_t* w, int32_t* h) { *w = *h = 0; }
void DrawTile(const TileBlit&) {}
void DrawTileReference(const TileBlit&) {}
void ResetMapViewState() { gMapView = MapViewState{}; }
