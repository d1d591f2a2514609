// Shading marks and regions. A region is a parallelogram of the staggered
// grid whose sides run north-east and south-east: (left, top) is its west
// corner cell, (right, bottom) its east corner cell.
#pragma once

#include <cstdint>

#include "map/map34.h"

struct MapRegion {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// A region copy: the source region, where its top-left cell goes, and the
// offset between the two (target - source).
struct MapRegionCopy {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t targetX;
  int32_t targetY;
  int32_t deltaX;
  int32_t deltaY;
};

// mark is 0, MAP34_LIGHTEN or MAP34_DARKEN (asserted). The view is not used
// and nothing is redrawn: the caller redraws.
void SetRegionMark(MapView* view, const MapRegion* region, uint32_t mark);
// fn(X, Y, value) for every cell of the region, strip by strip.
void ForEachCellInRegion(const MapRegion* region, intptr_t value,
                         void (*fn)(int x, int y, intptr_t value));
// Copies both words of every source cell to its target, in walk order.
void CopyMapRegion(const MapRegionCopy* copy);
// Where CopyMapRegion puts the source cell (x, y).
void RegionCopyTarget(const MapRegionCopy* copy, int x, int y, int* tx, int* ty);
