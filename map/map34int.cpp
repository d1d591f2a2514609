// Shading marks and regions of the staggered grid.
#include "map/map34int.h"

#include "base/fatal.h"

namespace {

// Walks the region strip by strip: each strip runs north-east from its start
// cell, and each strip starts one step south-east of the one before.
template <typename Fn>
void WalkRegion(const MapRegion& r, Fn&& fn) {
  const int64_t x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
  if (x1 < x0) return;
  // South-east steps between the two corners.
  int64_t yy = y1;
  const int64_t span = x1 - x0;
  // For i in 1 .. span, count the even i (x1 odd) or the odd i (x1 even).
  yy += (x1 & 1) ? span / 2 : (span + 1) / 2;
  const int64_t strips = yy - y0 + 1;
  const int64_t length = x1 - x0 + 2 - strips;
  if (strips <= 0 || length <= 0) return;
  int64_t startX = x0, startY = y0, lastX = x1 + 1 - strips;
  for (int64_t k = 1; k <= strips; ++k) {
    int64_t y = startY;
    for (int64_t x = startX; x <= lastX; ++x) {
      fn(static_cast<int>(x), static_cast<int>(y));
      if (x & 1) --y;
    }
    ++lastX;
    startX = x0 + k;
    if (startX & 1) ++startY;
  }
}

}  // namespace

void ForEachCellInRegion(const MapRegion* region, intptr_t value,
                         void (*fn)(int x, int y, intptr_t value)) {
  if (!region || !fn) return;
  WalkRegion(*region, [&](int x, int y) { fn(x, y, value); });
}

void SetRegionMark(MapView*, const MapRegion* region, uint32_t mark) {
  GS_ASSERT((0 == mark) || (MAP34_LIGHTEN == mark) || (MAP34_DARKEN == mark), "map34int");
  if (!region) return;
  WalkRegion(*region, [&](int x, int y) {
    if (MapCell* c = MapCellAt(x, y)) c->terrain = (c->terrain & ~MAP34_MARK_MASK) | mark;
  });
}

void RegionCopyTarget(const MapRegionCopy* copy, int x, int y, int* tx, int* ty) {
  *tx = x + copy->deltaX;
  *ty = y + copy->deltaY;
  const bool leftOdd = copy->left & 1, targetOdd = copy->targetX & 1;
  if (leftOdd == targetOdd) return;
  // Moving by an odd number of columns: the columns that change parity
  // shift by half a row, which keeps every cell's pixel offset the same.
  if (!leftOdd && (x & 1)) *ty -= 1;
  if (leftOdd && !(x & 1)) *ty += 1;
}

void CopyMapRegion(const MapRegionCopy* copy) {
  if (!copy) return;
  MapRegion r{copy->left, copy->top, copy->right, copy->bottom};
  WalkRegion(r, [&](int x, int y) {
    int tx, ty;
    RegionCopyTarget(copy, x, y, &tx, &ty);
    const MapCell* from = MapCellAt(x, y);
    MapCell* to = MapCellAt(tx, ty);
    if (from && to) *to = *from;
  });
}
