// Tile adjacency: every change of a cell's terrain goes through SetCell,
// which lets height changes spread so that neighbours stay within one level
// and chooses the slope and blend tiles of the changed cells again.
#pragma once

#include <cstdint>

#include "map/map34.h"

// Side of the work window of a height change, centred on the changed cell.
constexpr int PROPAGATE_COLUMNS = 41;
constexpr int PROPAGATE_ROWS = 21;

// Stores a terrain word; with cascade the tiles around it (and, for a height
// change, the heights) follow; redraw draws the changes at once rather than
// only marking them. A border cell (word exactly 15) is never changed. The
// tile's attribute byte is ORed into the cell's attributes in every case.
void SetCell(int x, int y, uint32_t terrain, int cascade, int redraw);
// Chooses the tile of one cell from its neighbours by its tileset's kind.
void RecomputeTile(int x, int y, int redraw);
// Keeps the heights around (x, y) within one level after a change of
// `change` levels there.
void PropagateHeight(int x, int y, int change, int redraw);

// The tile a cell would get now (no change made); -1 when the rule keeps
// whatever the cell holds (fixed tilesets, empty slots, border cells).
int ChooseTile(int x, int y);

// What the last PropagateHeight did; the rules themselves keep no state
// between calls.
struct AdjacencyState {
  int lastPasses = 0;  // passes over the region, the last one (no change) included
};
extern AdjacencyState gAdjacency;
void ResetAdjacencyState();
