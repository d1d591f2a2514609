// Open sides between cells, and settling the cells around a pasted region.
#include "map/mapseams.h"

#include <algorithm>
#include <deque>

#include "map/map34adj.h"
#include "map/map34til.h"
#include "map/mapdraw.h"

namespace {

constexpr int kWest = 1, kNorth = 2, kEast = 4, kSouth = 8;

// For edge direction d: the two corners of this cell on that edge and the
// neighbour's corners at the same two points.
struct SharedEdge {
  int mine[2];
  int theirs[2];
};
constexpr SharedEdge kShared[4] = {
    {{kWest, kNorth}, {kSouth, kEast}},  // north-west
    {{kNorth, kEast}, {kWest, kSouth}},  // north-east
    {{kEast, kSouth}, {kNorth, kWest}},  // south-east
    {{kSouth, kWest}, {kEast, kNorth}},  // south-west
};

// A cell that is drawn with a picture: not a border cell, its slot holding
// a tileset.
bool Drawn(int x, int y) {
  if (!IsMapCell(x, y)) return false;
  uint32_t t = GetCell(x, y);
  if (!DrawableCell(t)) return false;
  return SlotTilesetKind(CellSlot(t)) >= 0;
}

int CornerHeight(uint32_t t, int corner) {
  return CellHeightLevel(t) + ((RaisedCorners(t) & corner) ? 1 : 0);
}

// True when cell (x, y)'s edge toward direction d stands above the
// neighbour's side of it.
bool SideOpen(int x, int y, int d) {
  int nx, ny;
  NeighbourOf(x, y, d, &nx, &ny);
  if (!Drawn(x, y) || !Drawn(nx, ny)) return false;
  uint32_t a = GetCell(x, y), b = GetCell(nx, ny);
  for (int i = 0; i < 2; ++i)
    if (CornerHeight(a, kShared[d].mine[i]) > CornerHeight(b, kShared[d].theirs[i])) return true;
  return false;
}

}  // namespace

int RaisedCorners(uint32_t terrain) {
  const Tileset* slot = nullptr;
  int code = DrawnTileCode(terrain, &slot);
  return code > 0 && code < TILE_SHAPE_COUNT ? code : 0;
}

std::vector<OpenSide> FindOpenSides() {
  std::vector<OpenSide> out;
  const int w = MapColumns(), h = MapRows();
  for (int x = 0; x < w; ++x)
    for (int y = -4; y < h + 4; ++y)
      for (int d = 0; d < 4; ++d)
        if (SideOpen(x, y, d)) out.push_back(OpenSide{x, y, d});
  return out;
}

void SettleAroundRegionCopy(const MapRegionCopy* copy) {
  if (!copy || !HaveMapGrid()) return;
  const int w = MapColumns(), rows = MapRows() + 8;
  auto index = [&](int x, int y) { return static_cast<size_t>(x) * rows + (y + 4); };
  std::vector<uint8_t> pasted(static_cast<size_t>(w) * rows, 0);
  std::vector<std::pair<int, int>> targets;
  MapRegion r{copy->left, copy->top, copy->right, copy->bottom};
  struct Walk {
    const MapRegionCopy* copy;
    std::vector<std::pair<int, int>>* targets;
  } walk{copy, &targets};
  ForEachCellInRegion(&r, reinterpret_cast<intptr_t>(&walk), [](int x, int y, intptr_t v) {
    Walk* w = reinterpret_cast<Walk*>(v);
    int tx, ty;
    RegionCopyTarget(w->copy, x, y, &tx, &ty);
    if (IsMapCell(tx, ty)) w->targets->push_back({tx, ty});
  });
  for (auto [x, y] : targets) pasted[index(x, y)] = 1;
  auto isPasted = [&](int x, int y) { return IsMapCell(x, y) && pasted[index(x, y)]; };
  auto settles = [&](int x, int y) {
    return IsMapCell(x, y) && !pasted[index(x, y)] &&
           CellSlot(GetCell(x, y)) != static_cast<int>(MAP34_BORDER_SLOT);
  };

  // The heights: each cell around the paste moves to the nearest level its
  // neighbours allow. Next to a pasted cell that is set by the pasted
  // edge's ends (a flat edge cannot be met from above, a raised one only
  // from its own height); elsewhere within one level.
  std::deque<std::pair<int, int>> work;
  std::vector<uint8_t> queued(pasted.size(), 0), touched(pasted.size(), 0);
  auto push = [&](int x, int y) {
    if (!settles(x, y) || queued[index(x, y)]) return;
    queued[index(x, y)] = 1;
    work.push_back({x, y});
  };
  for (auto [x, y] : targets)
    for (int d = 0; d < 8; ++d) {
      int nx, ny;
      NeighbourOf(x, y, d, &nx, &ny);
      push(nx, ny);
    }
  // Every change moves one cell one way within eight levels; the bound only
  // stops a pathological map from cycling.
  size_t budget = pasted.size() * 16 + 64;
  while (!work.empty() && budget--) {
    auto [x, y] = work.front();
    work.pop_front();
    queued[index(x, y)] = 0;
    uint32_t t = GetCell(x, y);
    int level = CellHeightLevel(t), lo = 0, hi = 7;
    for (int d = 0; d < 8; ++d) {
      int nx, ny;
      NeighbourOf(x, y, d, &nx, &ny);
      uint32_t n = GetCell(nx, ny);
      if (CellSlot(n) == static_cast<int>(MAP34_BORDER_SLOT) || !IsMapCell(nx, ny)) continue;
      int nl = CellHeightLevel(n);
      if (d < 4 && isPasted(nx, ny)) {
        // Seen from the pasted cell, this cell lies the other way.
        const SharedEdge& e = kShared[(d + 2) % 4];
        int raised = RaisedCorners(n);
        int up = ((raised & e.mine[0]) ? 1 : 0) + ((raised & e.mine[1]) ? 1 : 0);
        if (up == 0) {
          lo = std::max(lo, nl - 1);
          hi = std::min(hi, nl);
        } else if (up == 2) {
          lo = std::max(lo, nl + 1);
          hi = std::min(hi, nl + 1);
        } else {
          // One end raised: level with the pasted cell, the raised end met
          // by this cell's own slope toward the ground beside it.
          lo = std::max(lo, nl);
          hi = std::min(hi, nl);
        }
      } else {
        lo = std::max(lo, nl - 1);
        hi = std::min(hi, nl + 1);
      }
    }
    int next = lo > hi ? lo : std::clamp(level, lo, hi);
    // A cell with all four corners higher would be a pit no tile can show.
    int higher = 0;
    for (int d = 0; d < 8; ++d) {
      int nx, ny;
      NeighbourOf(x, y, d, &nx, &ny);
      uint32_t n = GetCell(nx, ny);
      if (CellSlot(n) != static_cast<int>(MAP34_BORDER_SLOT) && CellHeightLevel(n) > next)
        higher |= kCornerMask[d];
    }
    if (higher == 15 && next >= level && next < 7) ++next;
    if (next == level) continue;
    SetCell(x, y, WithHeightLevel(t, next), 0, 0);
    touched[index(x, y)] = 1;
    if (higher == 15 && next < level) {
      // Coming down into a pit: the cells around come down with it, as a
      // lowered height spreads, and are settled again from there.
      for (int d = 0; d < 8; ++d) {
        int nx, ny;
        NeighbourOf(x, y, d, &nx, &ny);
        uint32_t n = GetCell(nx, ny);
        if (!settles(nx, ny) || CellHeightLevel(n) <= next) continue;
        SetCell(nx, ny, WithHeightLevel(n, next), 0, 0);
        touched[index(nx, ny)] = 1;
        for (int e = 0; e < 8; ++e) {
          int ox, oy;
          NeighbourOf(nx, ny, e, &ox, &oy);
          push(ox, oy);
        }
      }
    }
    for (int d = 0; d < 8; ++d) {
      int nx, ny;
      NeighbourOf(x, y, d, &nx, &ny);
      push(nx, ny);
    }
  }

  // The tiles: every settled cell next to the paste or to a changed cell.
  std::vector<uint8_t> redo(pasted.size(), 0);
  auto mark = [&](int x, int y) {
    if (settles(x, y)) redo[index(x, y)] = 1;
  };
  for (int x = 0; x < w; ++x)
    for (int y = -4; y < MapRows() + 4; ++y) {
      if (!IsMapCell(x, y)) continue;
      size_t i = index(x, y);
      if (!pasted[i] && !touched[i]) continue;
      if (touched[i]) mark(x, y);
      for (int d = 0; d < 8; ++d) {
        int nx, ny;
        NeighbourOf(x, y, d, &nx, &ny);
        mark(nx, ny);
      }
    }
  for (int x = 0; x < w; ++x)
    for (int y = -4; y < MapRows() + 4; ++y)
      if (IsMapCell(x, y) && redo[index(x, y)]) RecomputeTile(x, y, 0);
}
