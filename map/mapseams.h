// Where the drawn map shows a hole: the side of a cell that stands above a
// neighbour which does not rise to meet it. The view draws a cell lifted by
// its height level and a slope tile with the corners of its shape mask
// (1 west, 2 north, 4 east, 8 south) one level higher still; two cells that
// share an edge join up only when both ends of that edge stand at the same
// height from either side. Where the higher side's end is above the lower
// one's, nothing is drawn between them: gridsmith-render shows black there
// and the editor a dotted edge.
#pragma once

#include <vector>

#include "map/map34int.h"

struct OpenSide {
  int x, y;       // the cell whose side stands higher
  int direction;  // the edge: 0 north-west, 1 north-east, 2 south-east, 3 south-west
};

// The corners a cell's drawn tile raises one level (0 for flat, blend and
// hand-chosen tiles).
int RaisedCorners(uint32_t terrain);
// Every open side of the current map, column by column, row by row, edges
// in direction order.
std::vector<OpenSide> FindOpenSides();

// After a region copy: the cells around the pasted region take heights that
// meet its edge cells (each step at most one level, no pit), and their tiles
// are chosen again by the adjacency rules, so that no side is left open
// where the rules can close it. The pasted cells themselves are not touched.
// Nothing is redrawn; the caller redraws.
void SettleAroundRegionCopy(const MapRegionCopy* copy);
