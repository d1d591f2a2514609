// Painting the map with the mouse and what the main screen's buttons do.
#include <algorithm>

#include "base/fatal.h"
#include "base/hooks.h"
#include "editor/gridsmith.h"
#include "editor/gs_main.h"
#include "editor/tools.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34til.h"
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

bool DragPaintCell(int x, int y) {
  if (x == -1 || gGridsmith.exactTile) return false;
  if (SlotTilesetKind(gGridsmith.currentSlot) == TILESET_FIXED) return false;
  if (!gGridsmith.dragSlot && !gGridsmith.dragHeight) return false;
  uint32_t w = GetCell(x, y);
  if (gGridsmith.dragSlot)
    w = (w & ~(MAP34_SLOT_MASK | MAP34_TILE_MASK)) | (gGridsmith.dragSlot & MAP34_SLOT_MASK);
  if (gGridsmith.dragHeight)
    w = (w & ~MAP34_HEIGHT_MASK) | (gGridsmith.dragHeight & MAP34_HEIGHT_MASK);
  SetCell(x, y, w, 1, 1);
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
    EndMapEdit();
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

int PaintCell(uint32_t message, int32_t x, int32_t y, int32_t step) {
  GridsmithState& g = gGridsmith;
  int X, Y;
  if (!g.mainView || !PickMapCell(g.mainView, x, y, &X, &Y)) return 0;
  if (!IsMapCell(X, Y)) return 0;
  uint32_t w = GetCell(X, Y);
  if (w == MAP34_BORDER_CELL) return 0;
  int kind = SlotTilesetKind(CellSlot(w));
  uint32_t slot = static_cast<uint32_t>(g.currentSlot);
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
      g.dragSlot = CellSlot(w) | 0x70;
    } else {
      if (kind < 0) return 0;  // a cell of an empty slot has no variants
      int t = CellTileCode(w);
      if (t < FirstVariantTile(kind)) return 0;
      OpenPaintEdit();
      w = WithTileCode((w & ~MAP34_SLOT_MASK) | slot, (t + 128) % 512);
      SetCell(X, Y, w, 0, 1);
      g.dragSlot = slot | 0x70;
    }
    g.lastSlot = g.dragSlot;
    g.lastHeight = 0;
    return 1;
  }
  if (kind == TILESET_BLEND || kind == TILESET_FIXED || kind < 0) return 0;
  int height = static_cast<int>(w & MAP34_HEIGHT_MASK) + step;
  if (height < 0 || height > static_cast<int>(MAP34_HEIGHT_MASK)) return 0;
  OpenPaintEdit();
  w = WithTileCode((w & ~MAP34_HEIGHT_MASK) | static_cast<uint32_t>(height), 0);
  SetCell(X, Y, w, 1, 1);
  g.dragHeight = static_cast<uint32_t>(height) | 0x0F;
  g.lastHeight = g.dragHeight;
  g.lastSlot = 0;
  return 1;
}
