// Painting the map with the mouse and what the main screen's buttons do.
#include <algorithm>
#include <vector>

#include "base/fatal.h"
#include "base/hooks.h"
#include "editor/gridsmith.h"
#include "editor/gs_main.h"
#include "editor/tools.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34til.h"
#include "map/mapseams.h"
#include "mapui/mapview.h"
#include "system/event.h"
#include "toolkit/dialog.h"

using namespace gs;

namespace {

// The first tile of a tileset kind that the right button steps through as
// variants of a cell's tile.
int FirstVariantTile(int kind) {
  switch (kind) {
    case TILESET_BLEND:
      return 16;
    case TILESET_FIXED:
    case TILESET_HEIGHT:
      return 30;
    case TILESET_HEIGHT_BLEND:
      return 45;
    default:
      GS_ASSERT_AT(false, "0", MODULE, 2119);
      return 0;
  }
}

// The one open edit while a mouse button paints (a drag is one step).
bool g_editOpen = false;

void OpenPaintEdit() {
  if (!g_editOpen) BeginMapEdit();
  g_editOpen = true;
}

// The slot buttons' part of a button press: the pressed button moves.
int32_t PressSlotButton(int32_t x, int32_t y) {
  if (gGridsmith.pressedButton != -1) gGridsmith.previousButton = gGridsmith.pressedButton;
  gGridsmith.pressedButton = HitSlotButton(x, y);
  return gGridsmith.pressedButton;
}

}  // namespace

namespace gs {

bool PaintEditOpen() { return g_editOpen; }

void ClosePaintEdit() {
  if (g_editOpen) EndMapEdit();
  g_editOpen = false;
}

void ForgetPaintEdit() { g_editOpen = false; }

int BrushCells(int x, int y, int brush, int out[9][2]) {
  // Steps north-east (direction 1) and south-east (direction 2) from the
  // cell; a brush of three starts one step back each way, so the clicked
  // cell is its middle.
  int n = 0;
  out[n][0] = x;
  out[n][1] = y;
  if (IsMapCell(x, y)) ++n;
  int from = brush >= 3 ? -1 : 0, to = brush >= 3 ? 1 : brush - 1;
  for (int a = from; a <= to; ++a)
    for (int b = from; b <= to; ++b) {
      if (a == 0 && b == 0) continue;
      int cx = x, cy = y;
      for (int i = 0; i < (a < 0 ? -a : a); ++i) NeighbourOf(cx, cy, a < 0 ? 3 : 1, &cx, &cy);
      for (int i = 0; i < (b < 0 ? -b : b); ++i) NeighbourOf(cx, cy, b < 0 ? 0 : 2, &cx, &cy);
      if (!IsMapCell(cx, cy)) continue;
      out[n][0] = cx;
      out[n][1] = cy;
      ++n;
    }
  return n;
}

bool DragPaintCell(int x, int y) {
  if (x == -1 || gGridsmith.exactTile) return false;
  if (SlotTilesetKind(gGridsmith.currentSlot) == TILESET_FIXED) return false;
  if (!gGridsmith.dragSlot && !gGridsmith.dragHeight) return false;
  int cells[9][2];
  int n = BrushCells(x, y, gGridsmith.brush, cells);
  for (int i = 0; i < n; ++i) {
    uint32_t w = GetCell(cells[i][0], cells[i][1]);
    if (w == MAP34_BORDER_CELL) continue;
    if (gGridsmith.dragSlot)
      w = (w & ~(MAP34_SLOT_MASK | MAP34_TILE_MASK)) | (gGridsmith.dragSlot & MAP34_SLOT_MASK);
    if (gGridsmith.dragHeight) {
      // The height brush leaves the cells it cannot raise as they are.
      int kind = SlotTilesetKind(CellSlot(w));
      if (i > 0 && (kind == TILESET_BLEND || kind == TILESET_FIXED || kind < 0)) continue;
      w = (w & ~MAP34_HEIGHT_MASK) | (gGridsmith.dragHeight & MAP34_HEIGHT_MASK);
    }
    SetCell(cells[i][0], cells[i][1], w, 1, 1);
  }
  return true;
}

MsgArg MouseMove(int32_t x, int32_t y) {
  MapView* view = gGridsmith.mainView;
  int X = -1, Y = -1;
  if (view) PickMapCell(view, x, y, &X, &Y);
  MapRegionCopy& r = gGridsmith.region;
  if (gGridsmith.regionMode == 1) {
    if (Inside(view, x, y) && r.left > 0 && r.top > 0 && X > r.left) {
      if (X != r.right || Y != r.bottom) {
        if (r.right >= 0) {
          MapRegion old{r.left, r.top, r.right, r.bottom};
          SetRegionMark(view, &old, 0);
        }
        r.right = X;
        r.bottom = Y;
        MapRegion now{r.left, r.top, r.right, r.bottom};
        SetRegionMark(view, &now, MAP34_LIGHTEN);
        RedrawMainView();
      }
      return 1;
    }
    return 0;
  }
  if (X == gGridsmith.hoverX && Y == gGridsmith.hoverY) return 0;
  {
    PointerHidden hidden;
    FillStatusBox(X, Y);
  }
  gGridsmith.hoverX = X;
  gGridsmith.hoverY = Y;
  DragPaintCell(X, Y);
  return 0;
}

MsgArg LeftButton(Dialog* d, int32_t x, int32_t y) {
  GridsmithState& g = gGridsmith;
  if (Inside(g.overview, x, y)) {
    int X, Y;
    if (!PickMapCell(g.overview, x, y, &X, &Y)) return 0;
    ScrollMapViewTo(g.mainView, std::max(0, X - g.mainView->visibleColumns / 2),
                    std::max(0, Y - g.mainView->visibleRows / 2), 1);
    UpdateMapScrollBars(d);
    return 1;
  }
  int32_t slot = PressSlotButton(x, y);
  if (slot != -1) {
    g.exactTile = 0;
    HighlightSlotButton(slot, g.previousButton, WHITE);
    if (CtrlHeld()) {
      TilesetChoice choice = ChooseTilesetForSlot(d, slot);
      if (choice == TilesetChoice::kFailed) {
        RepaintMainScreenParts();
        return 1;
      }
      if (choice == TilesetChoice::kLoaded) g.currentSlot = slot;
    } else {
      g.currentSlot = slot;
    }
    if (IsTilesetLoaded(g.currentSlot)) {
      FillTileList(d);
      g.page = g.currentSlot;
      SetRadioGroup(d, MAIN_PAGE_TILES, MAIN_PAGE_HEIGHTS, MAIN_PAGE_TILES);
    }
    RepaintMainScreenParts();
    RedrawMainViews();
    return 1;
  }
  if (CtrlHeld() && ShiftHeld() && g.regionMode == 0 && gTools.buildingTool == BUILDING_TOOL_NONE &&
      gTools.spriteTool == SPRITE_TOOL_NONE)
    return FillArea(x, y);
  if (CtrlHeld()) RegionCommand(CMD_REGION_COPY);
  if (g.regionMode == 1 || g.regionMode == 2) {
    int X, Y;
    if (!Inside(g.mainView, x, y) || !PickMapCell(g.mainView, x, y, &X, &Y)) return 0;
    MapRegionCopy& r = g.region;
    if (g.regionMode == 1) {
      if (r.left >= 0 && r.right >= 0) {
        MapRegion old{r.left, r.top, r.right, r.bottom};
        SetRegionMark(g.mainView, &old, 0);
        RedrawMainView();
      }
      r.left = X;
      r.top = Y;
      r.right = r.bottom = -1;
      return 1;
    }
    r.targetX = X;
    r.targetY = Y;
    r.deltaX = X - r.left;
    r.deltaY = Y - r.top;
    MapRegion area{r.left, r.top, r.right, r.bottom};
    SetRegionMark(g.mainView, &area, 0);
    BeginMapEdit();
    CopyMapRegion(&r);
    // The cells around the paste follow it, so that no side stays open.
    SettleAroundRegionCopy(&r);
    EndMapEdit();
    // One paste per Copy; with Shift held the copy stays armed.
    if (!ShiftHeld()) {
      g.regionMode = 0;
      DrawModePrompt();
    }
    RedrawMainView();
    return 1;
  }
  if (gTools.buildingTool != BUILDING_TOOL_NONE) {
    MsgArg result = BuildingToolClick(d, x, y);
    DrawModePrompt();
    return result;
  }
  if (gTools.spriteTool != SPRITE_TOOL_NONE) {
    SpriteToolClick(d, x, y);
    DrawModePrompt();
    return 1;
  }
  return PaintCell(MSG_LBUTTONDOWN, x, y, HeightPage() ? 16 : -1);
}

MsgArg RightButton(Dialog* d, int32_t x, int32_t y) {
  GridsmithState& g = gGridsmith;
  int32_t slot = PressSlotButton(x, y);
  if (slot != -1) {
    g.currentSlot = slot;
    FillTileList(d);
    if (g.currMiscTile != -1) g.exactTile = 1;
    HighlightSlotButton(slot, g.previousButton, g.exactTile ? RED : WHITE);
    RepaintMainScreenParts();
    return 1;
  }
  return PaintCell(MSG_RBUTTONDOWN, x, y, HeightPage() ? -16 : -1);
}

}  // namespace gs

namespace {

// One cell of a paint: what PaintCell does to the cell (X, Y). The first
// cell of the brush sets what a drag goes on painting.
int PaintOneCell(uint32_t message, int X, int Y, int32_t step, bool first) {
  GridsmithState& g = gGridsmith;
  if (!IsMapCell(X, Y)) return 0;
  uint32_t w = GetCell(X, Y);
  if (w == MAP34_BORDER_CELL) return 0;
  int kind = SlotTilesetKind(CellSlot(w));
  uint32_t slot = static_cast<uint32_t>(g.currentSlot);
  uint32_t dragSlot = 0, dragHeight = 0;
  if (step == -1) {
    // The tile page paints the current slot's tiles: an empty slot has none.
    if (!IsTilesetLoaded(g.currentSlot)) return 0;
    if (message == MSG_LBUTTONDOWN) {
      OpenPaintEdit();
      int currentKind = SlotTilesetKind(g.currentSlot);
      if (!g.exactTile && currentKind == TILESET_FIXED) {
        w = (w & ~MAP34_SLOT_MASK) | slot;
        SetCell(X, Y, w, 0, 1);
      } else if (!g.exactTile) {
        w = (w & ~(MAP34_SLOT_MASK | MAP34_TILE_MASK)) | slot;
        SetCell(X, Y, w, 1, 1);
      } else {
        GS_ASSERT_AT(g.currMiscTile != -1, "currMiscTile != -1", MODULE, 2055);
        w = WithTileCode((w & ~MAP34_SLOT_MASK) | slot, g.currMiscTile);
        SetCell(X, Y, w, 0, 1);
      }
      dragSlot = CellSlot(w) | 0x70;
    } else {
      if (kind < 0) return 0;  // a cell of an empty slot has no variants
      int t = CellTileCode(w);
      if (t < FirstVariantTile(kind)) return 0;
      OpenPaintEdit();
      w = WithTileCode((w & ~MAP34_SLOT_MASK) | slot, (t + 128) % 512);
      SetCell(X, Y, w, 0, 1);
      dragSlot = slot | 0x70;
    }
    if (first) {
      g.dragSlot = g.lastSlot = dragSlot;
      g.lastHeight = 0;
    }
    return 1;
  }
  if (kind == TILESET_BLEND || kind == TILESET_FIXED || kind < 0) return 0;
  int height = static_cast<int>(w & MAP34_HEIGHT_MASK) + step;
  if (height < 0 || height > static_cast<int>(MAP34_HEIGHT_MASK)) return 0;
  OpenPaintEdit();
  w = WithTileCode((w & ~MAP34_HEIGHT_MASK) | static_cast<uint32_t>(height), 0);
  SetCell(X, Y, w, 1, 1);
  dragHeight = static_cast<uint32_t>(height) | 0x0F;
  if (first) {
    g.dragHeight = g.lastHeight = dragHeight;
    g.lastSlot = 0;
  }
  return 1;
}

}  // namespace

int PaintCell(uint32_t message, int32_t x, int32_t y, int32_t step) {
  GridsmithState& g = gGridsmith;
  int X, Y;
  if (!g.mainView || !PickMapCell(g.mainView, x, y, &X, &Y)) return 0;
  if (!IsMapCell(X, Y)) return 0;
  if (GetCell(X, Y) == MAP34_BORDER_CELL) return 0;
  // The variant flip is for the one cell; tiles and heights take the brush.
  bool variant = step == -1 && message != MSG_LBUTTONDOWN;
  int cells[9][2];
  int n = BrushCells(X, Y, variant ? 1 : g.brush, cells);
  // Each cell of the height brush moves one step from its own height, taken
  // before any of them moved.
  std::vector<uint32_t> before;
  for (int i = 0; i < n; ++i) before.push_back(GetCell(cells[i][0], cells[i][1]));
  int result = 0;
  for (int i = 0; i < n; ++i) {
    if (step != -1 && i > 0) {
      uint32_t now = GetCell(cells[i][0], cells[i][1]);
      // Raised already by the spreading of an earlier cell's change.
      int moved = CellHeightLevel(now) - CellHeightLevel(before[i]);
      if ((step > 0 && moved > 0) || (step < 0 && moved < 0)) continue;
    }
    int r = PaintOneCell(message, cells[i][0], cells[i][1], step, i == 0);
    if (i == 0) result = r;
  }
  return result;
}

namespace gs {

int FillArea(int32_t x, int32_t y) {
  GridsmithState& g = gGridsmith;
  int X, Y;
  if (!g.mainView || !Inside(g.mainView, x, y) || !PickMapCell(g.mainView, x, y, &X, &Y)) return 0;
  if (!IsMapCell(X, Y) || !IsTilesetLoaded(g.currentSlot)) return 0;
  uint32_t seed = GetCell(X, Y);
  if (seed == MAP34_BORDER_CELL || CellSlot(seed) == static_cast<int>(MAP34_BORDER_SLOT)) return 0;
  const int slot = CellSlot(seed), level = CellHeightLevel(seed);
  if (slot == g.currentSlot && !g.exactTile) return 0;  // nothing would change
  if (g.exactTile && g.currMiscTile == -1) return 0;
  // The cells joined by their edges, found before any of them changes.
  const int rows = MapRows() + 8;
  std::vector<uint8_t> seen(static_cast<size_t>(MapColumns()) * rows, 0);
  auto index = [&](int cx, int cy) { return static_cast<size_t>(cx) * rows + (cy + 4); };
  std::vector<std::pair<int, int>> cells{{X, Y}};
  seen[index(X, Y)] = 1;
  for (size_t i = 0; i < cells.size(); ++i)
    for (int d = 0; d < 4; ++d) {
      int nx, ny;
      NeighbourOf(cells[i].first, cells[i].second, d, &nx, &ny);
      if (!IsMapCell(nx, ny) || seen[index(nx, ny)]) continue;
      uint32_t n = GetCell(nx, ny);
      if (n == MAP34_BORDER_CELL || CellSlot(n) != slot || CellHeightLevel(n) != level) continue;
      seen[index(nx, ny)] = 1;
      cells.push_back({nx, ny});
    }
  const bool fixed = SlotTilesetKind(g.currentSlot) == TILESET_FIXED;
  const uint32_t to = static_cast<uint32_t>(g.currentSlot);
  BeginMapEdit();
  for (auto [cx, cy] : cells) {
    uint32_t w = GetCell(cx, cy);
    if (g.exactTile) {
      SetCell(cx, cy, WithTileCode((w & ~MAP34_SLOT_MASK) | to, g.currMiscTile), 0, 0);
    } else if (fixed) {
      SetCell(cx, cy, (w & ~MAP34_SLOT_MASK) | to, 0, 0);
    } else {
      // As painting does: the adjacency rules choose the tiles around.
      SetCell(cx, cy, (w & ~(MAP34_SLOT_MASK | MAP34_TILE_MASK)) | to, 1, 0);
    }
  }
  EndMapEdit();
  RedrawMainViews();
  return 1;
}

}  // namespace gs
