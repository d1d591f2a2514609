// Tile adjacency: SetCell, the tile rules of the four tileset kinds and the
// spreading of height changes. The order of every step is fixed: maps saved
// after the same edits must hold the same tiles.
#include "map/map34adj.h"

#include <algorithm>
#include <cstring>

#include "base/hooks.h"
#include "map/map34til.h"

AdjacencyState gAdjacency;

void ResetAdjacencyState() { gAdjacency = AdjacencyState{}; }

namespace {

inline bool Valid(uint32_t terrain) {
  return CellSlot(terrain) != static_cast<int>(MAP34_BORDER_SLOT);
}

}  // namespace

int ChooseTile(int x, int y) {
  uint32_t t = GetCell(x, y);
  if (!Valid(t)) return -1;
  int kind = SlotTilesetKind(CellSlot(t));
  // Fixed tilesets, empty slots and kinds the format does not know keep
  // whatever tile the editor put there.
  if (kind != TILESET_BLEND && kind != TILESET_HEIGHT && kind != TILESET_HEIGHT_BLEND) return -1;
  int slot = CellSlot(t);
  int h = CellHeightLevel(t);
  int up = 0, down = 0, foreign = 0;
  for (int d = 0; d < 8; ++d) {
    int nx, ny;
    NeighbourOf(x, y, d, &nx, &ny);
    uint32_t n = GetCell(nx, ny);
    if (!Valid(n)) continue;
    int nh = CellHeightLevel(n);
    if (nh > h) up |= kCornerMask[d];
    if (nh < h) down |= kEdgeMask[d];
    if (CellSlot(n) != slot) foreign |= kCornerMask[d];
  }
  switch (kind) {
    case TILESET_BLEND:
      return foreign;
    case TILESET_HEIGHT:
      if (up) return up;
      return down ? 14 + down : 0;
    default: {  // TILESET_HEIGHT_BLEND
      int tile = up;
      if (tile == 0 && foreign) tile = BLEND_TILE_BASE + foreign;
      if (tile == 0 && down) tile = 14 + down;
      return tile;
    }
  }
}

void RecomputeTile(int x, int y, int redraw) {
  uint32_t t = GetCell(x, y);
  if (!Valid(t) || !IsMapCell(x, y)) return;
  int tile = ChooseTile(x, y);
  if (tile >= 0) {
    // The flip bits go with the old tile.
    uint32_t next = WithTileCode(t, tile);
    if (next != t) SetCell(x, y, next, 0, 0);
  }
  RedrawCellInViews(x, y, redraw);
}

void SetCell(int x, int y, uint32_t terrain, int cascade, int redraw) {
  MapCell* cell = MapCellAt(x, y);
  if (!cell || cell->terrain == MAP34_BORDER_CELL) return;
  uint32_t old = cell->terrain;
  if (terrain != old) {
    cell->terrain = terrain;
    if (cascade) {
      // The pointer stays hidden while the cascade draws its cells.
      PointerHidden hidden(redraw != 0);
      if (((old ^ terrain) & MAP34_HEIGHT_MASK) == 0) {
        RecomputeTile(x, y, redraw);
        for (int d = 0; d < 8; ++d) {
          int nx, ny;
          NeighbourOf(x, y, d, &nx, &ny);
          RecomputeTile(nx, ny, redraw);
        }
      } else {
        PropagateHeight(x, y, CellHeightLevel(terrain) - CellHeightLevel(old), redraw);
      }
    } else if (redraw) {
      RedrawCellInViews(x, y, redraw);
    }
  }
  cell->attrib |= CellTileAttribute(cell->terrain);
}

namespace {

// The work window of one height change: 0 untouched, 1 next to a changed
// cell, 2 changed.
struct Window {
  int left, top, right, bottom;  // right and bottom exclusive
  uint8_t marks[PROPAGATE_COLUMNS][PROPAGATE_ROWS];
  // The box of the changed cells, so that the last passes look at what the
  // change reached and not at the whole window; empty while left > right.
  int changedLeft = 1, changedTop = 0, changedRight = 0, changedBottom = 0;

  bool Inside(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  uint8_t& At(int x, int y) { return marks[x - left][y - top]; }
  void MarkChanged(int x, int y) {
    if (!Inside(x, y)) return;
    At(x, y) = 2;
    if (changedLeft > changedRight) {
      changedLeft = changedRight = x;
      changedTop = changedBottom = y;
      return;
    }
    changedLeft = std::min(changedLeft, x);
    changedRight = std::max(changedRight, x);
    changedTop = std::min(changedTop, y);
    changedBottom = std::max(changedBottom, y);
  }
};

// A change of heights can only run one way, so each pass that notes a
// change moves some height one step toward its end; this bound is far above
// what any real map needs and only stops a map built to cycle.
constexpr int kMaxPasses = 8192;

}  // namespace

void PropagateHeight(int x, int y, int change, int redraw) {
  if (!IsMapCell(x, y)) return;
  Window w;
  std::memset(w.marks, 0, sizeof w.marks);
  const int lastRow = MapRows() + 3;
  w.left = std::max(0, x - PROPAGATE_COLUMNS / 2);
  w.right = std::min(x - PROPAGATE_COLUMNS / 2 + PROPAGATE_COLUMNS, MapColumns());
  w.top = std::max(-4, y - PROPAGATE_ROWS / 2);
  w.bottom = std::min(y - PROPAGATE_ROWS / 2 + PROPAGATE_ROWS, lastRow + 1);

  const int dir = change >= 0 ? 1 : -1;
  w.MarkChanged(x, y);

  int c0 = std::max(x - 1, w.left), c1 = std::min(x + 1, w.right - 1);
  int r0 = std::max(y - 1, w.top), r1 = std::min(y + 1, w.bottom - 1);

  gAdjacency.lastPasses = 0;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    ++gAdjacency.lastPasses;
    bool changed = false;
    for (int cx = c0; cx <= c1; ++cx) {
      for (int cy = r0; cy <= r1; ++cy) {
        const int h = CellHeightLevel(GetCell(cx, cy));
        for (int d = 0; d < 8; ++d) {
          int nx, ny;
          NeighbourOf(cx, cy, d, &nx, &ny);
          uint32_t n = GetCell(nx, ny);
          if (!Valid(n)) continue;
          int diff = h - CellHeightLevel(n);
          if (dir > 0 ? diff > 1 : diff < -1) {
            SetCell(nx, ny, WithHeightLevel(n, h - dir), 0, 0);
            w.MarkChanged(nx, ny);
            changed = true;
          }
        }
        // Pit test: all four corners higher than the cell.
        int corners = 0;
        for (int d = 0; d < 8; ++d) {
          int nx, ny;
          NeighbourOf(cx, cy, d, &nx, &ny);
          uint32_t n = GetCell(nx, ny);
          if (Valid(n) && CellHeightLevel(n) > h) corners |= kCornerMask[d];
        }
        if (corners != 15) continue;
        if (dir > 0) {
          uint32_t t = GetCell(cx, cy);
          // A border cell never rises; counting it as a change would repeat
          // this pass for ever.
          if (t == MAP34_BORDER_CELL) continue;
          SetCell(cx, cy, WithHeightLevel(t, h + 1), 0, 0);
          w.MarkChanged(cx, cy);
        } else {
          for (int d = 0; d < 8; ++d) {
            int nx, ny;
            NeighbourOf(cx, cy, d, &nx, &ny);
            uint32_t n = GetCell(nx, ny);
            if (!Valid(n)) continue;
            SetCell(nx, ny, WithHeightLevel(n, h), 0, 0);
            w.MarkChanged(nx, ny);
          }
        }
        changed = true;
      }
    }
    if (!changed) break;
    c0 = std::max(c0 - 2, w.left);
    c1 = std::min(c1 + 2, w.right - 1);
    r0 = std::max(r0 - 1, w.top);
    r1 = std::min(r1 + 1, w.bottom - 1);
  }

  for (int cx = c0; cx <= c1; ++cx) {
    for (int cy = r0; cy <= r1; ++cy) {
      if (w.At(cx, cy) != 2) continue;
      for (int d = 0; d < 8; ++d) {
        int nx, ny;
        NeighbourOf(cx, cy, d, &nx, &ny);
        if (w.Inside(nx, ny) && w.At(nx, ny) == 0) w.At(nx, ny) = 1;
      }
    }
  }

  // Marked cells lie within a neighbour's reach (two columns, one row) of
  // the changed box; the window's order of columns and rows is kept.
  if (w.changedLeft <= w.changedRight) {
    const int x1 = std::min(w.changedRight + 2, w.right - 1);
    const int y0 = std::max(w.changedTop - 1, w.top),
              y1 = std::min(w.changedBottom + 1, w.bottom - 1);
    for (int cx = std::max(w.changedLeft - 2, w.left); cx <= x1; ++cx)
      for (int cy = y0; cy <= y1; ++cy)
        if (w.At(cx, cy) != 0) RecomputeTile(cx, cy, 0);
  }

  if (redraw) RedrawDirtyInViews();
}
