// Picking: the cell under a point of a map view, raised building parts
// first, with a one-entry cache.
#include <algorithm>

#include "map/drawrect.h"
#include "map/map34til.h"
#include "mapui/mapview.h"

// ---- picking -------------------------------------------------------------------------------

namespace {

// The first cell of the walk whose box holds the point, raised building
// parts only or every cell.
bool PickWalk(const MapView* v, int column, int32_t lx, int32_t oy, bool raisedOnly, int* outX,
              int* outY) {
  // A cell's box is 64 pixels high on rows 32 apart, so the row above (k = -1) still reaches the
  // point, while lower rows can be lifted onto it. The first hit ends the walk.
  for (int k = -1; k <= 7; ++k) {
    for (int c = 0; c < 2; ++c) {
      const int x = column + c;
      // Boxes are 64 wide on columns 32 apart, so two columns cover each point: lx = 10 is 42 in
      // the first and 10 in the second.
      const int32_t cx = c == 0 ? lx + 32 : lx;
      // The row of column x whose unlifted box holds the point.
      const int32_t local = oy + ((x & 1) ? 16 : 0);
      const int row0 = v->scrollY + FloorDiv(local, 32);
      const int32_t ly = local - 32 * FloorDiv(local, 32);
      const int y = row0 + k;
      uint32_t t = GetCell(x, y);
      if (!DrawableCell(t) || !IsMapCell(x, y)) continue;
      if (raisedOnly) {
        if (!(t & MAP34_RAISED)) continue;
        int lift = 16 * (CellHeightLevel(t) + static_cast<int>((t & MAP34_BUILDING_HEIGHT_MASK) >>
                                                               MAP34_BUILDING_HEIGHT_SHIFT));
        // With ly = 10 and k = 3, a lift of 96 cancels the three rows and yy is 10, inside the
        // box.
        int32_t yy = ly - (32 * k - lift);
        if (yy < 0 || yy >= 64 || !PointInTileShape(cx, yy, 0)) continue;
      } else {
        int32_t yy = ly - (32 * k - 16 * CellHeightLevel(t));
        const Tileset* slot = nullptr;
        int shape = DrawnTileCode(t, &slot);
        if (slot && slot->kind == TILESET_BLEND) shape = 0;
        if (!PointInTileShape(cx, yy, shape)) continue;
      }
      *outX = x;
      *outY = y;
      return true;
    }
  }
  return false;
}

}  // namespace

bool PickMapCell(MapView* v, int32_t sx, int32_t sy, int* outX, int* outY) {
  *outX = *outY = -1;
  if (!v) return false;
  // Misses are cached too, with -1 as the cell, so the result follows from the stored column.
  if (gMapView.pickValid && gMapView.pickView == v && gMapView.pickX == sx &&
      gMapView.pickY == sy) {
    *outX = gMapView.pickCellX;
    *outY = gMapView.pickCellY;
    return *outX >= 0;
  }
  int x = -1, y = -1;
  if (PointInRect(v->Rect(), sx, sy)) {
    if (v->Overview()) {
      y = (sy - v->y) / 2 + v->scrollY;
      // Odd rows lie one column further left: 10 pixels in, unscrolled, is column 6 on an even row
      // and 5 on an odd one.
      x = (sx - v->x) / 2 + v->scrollX + 1 - (y & 1);
    } else {
      // Converts to full-scale pixels, where zoom is 8: at zoom 4, 100 pixels become 200, which is
      // column 6 with 8 left over.
      const int32_t ox = ((sx - v->x) * 8) / v->zoom;
      const int32_t oy = ((sy - v->y) * 8) / v->zoom;
      const int column = v->scrollX + ox / 32;
      const int32_t lx = ox % 32;
      if (!PickWalk(v, column, lx, oy, true, &x, &y) && !PickWalk(v, column, lx, oy, false, &x, &y))
        x = y = -1;
    }
  }
  gMapView.pickView = v;
  gMapView.pickX = sx;
  gMapView.pickY = sy;
  gMapView.pickCellX = x;
  gMapView.pickCellY = y;
  gMapView.pickValid = true;
  *outX = x;
  *outY = y;
  return x >= 0;
}
