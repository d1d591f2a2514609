// The main screen's commands: the menu bar, its buttons and its keys.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/hooks.h"
#include "editor/gridsmith.h"
#include "editor/gs_main.h"
#include "editor/tools.h"
#include "editor/undo.h"
#include "editor/winmain.h"
#include "graphics/font.h"
#include "graphics/scene.h"
#include "map/map34.h"
#include "map/map34int.h"
#include "map/map34til.h"
#include "mapui/mapview.h"
#include "platform/scancodes.h"
#include "system/event.h"
#include "toolkit/dialog.h"
#include "toolkit/menubar.h"
#include "toolkit/resource.h"

using namespace gs;

namespace {

// Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo (scan codes of the letters).
constexpr int SCAN_UNDO_Z = 0x2C;
constexpr int SCAN_REDO_Y = 0x15;

void ShowBuildings(Dialog* d) {
  MapView* view = gGridsmith.mainView;
  if (!view) return;
  if (view->style & MV_NO_BUILDINGS)
    view->style &= ~MV_NO_BUILDINGS;
  else
    view->style |= MV_NO_BUILDINGS;
  bool shown = !(view->style & MV_NO_BUILDINGS);
  if (Window* bar = GetItem(d, MAIN_MENU_BAR))
    SetMenuFlagById(static_cast<MenuBar*>(bar), CMD_SHOW_BUILDINGS, MENU_CHECKED, shown ? 1 : 0);
  DrawMapView(view, 1, nullptr);
}

// The cell at the middle of the main view, or false when none is there.
bool CentreCell(MapView* v, int* x, int* y) {
  return v && PickMapCell(v, v->x + v->width / 2, v->y + v->height / 2, x, y);
}

void Zoom(Dialog* d, int32_t id) {
  int z = SceneZoom(), next;
  if (id == MAIN_ZOOM_OUT) {
    if (z == 2) return;
    next = z == 8 ? 4 : 2;
  } else {
    if (z == 8) return;
    next = z == 2 ? 4 : 8;
  }
  GridsmithState& g = gGridsmith;
  MapView* v = g.mainView;
  int cx = -1, cy = -1;
  bool centred;
  if (v && g.zoomCentreX >= 0 && v->scrollX == g.zoomScrollX && v->scrollY == g.zoomScrollY) {
    cx = g.zoomCentreX;
    cy = g.zoomCentreY;
    centred = true;
  } else {
    centred = CentreCell(v, &cx, &cy);
  }
  SetSceneZoom(next);
  SetMapViewZoom(v, -1, id == MAIN_ZOOM_OUT ? -1 : 1);
  // The cell that was in the middle stays there: scroll by what it moved,
  // then, where the middle falls between cells, the nearest scroll that
  // shows that cell there.
  if (centred) {
    int nx, ny;
    if (CentreCell(v, &nx, &ny) && (nx != cx || ny != cy))
      ScrollMapViewTo(v, std::max(0, v->scrollX + cx - nx), std::max(0, v->scrollY + cy - ny), 0);
    if (CentreCell(v, &nx, &ny) && (nx != cx || ny != cy)) {
      const int sx = v->scrollX, sy = v->scrollY;
      int bestX = sx, bestY = sy, best = std::abs(nx - cx) + std::abs(ny - cy);
      for (int dy = -1; dy <= 1 && best; ++dy)
        for (int dx = -1; dx <= 1 && best; ++dx) {
          if (sx + dx < 0 || sy + dy < 0) continue;
          ScrollMapViewTo(v, sx + dx, sy + dy, 0);
          if (!CentreCell(v, &nx, &ny)) continue;
          int off = std::abs(nx - cx) + std::abs(ny - cy);
          if (off < best) {
            best = off;
            bestX = v->scrollX;
            bestY = v->scrollY;
          }
        }
      ScrollMapViewTo(v, bestX, bestY, 0);
    }
    RedrawMainView();
    g.zoomCentreX = cx;
    g.zoomCentreY = cy;
    g.zoomScrollX = v->scrollX;
    g.zoomScrollY = v->scrollY;
  }
  UpdateMapScrollBars(d);
}

MsgArg ViewMapProc(Dialog* d, uint32_t message, MsgArg a, MsgArg) {
  if (message == MSG_CLICKED && a == CMD_QUIT) {
    EndDialog(d, 1);
    return 1;
  }
  return 0;
}

void ViewWholeMap(Dialog*) {
  Dialog* dialog = CreateDialog(new Dialog, nullptr, "GRIDSMITH.RES", "ViewMap");
  MapView* view = CreateMapView(nullptr, dialog, 2001, 180, 50, 280, 280, 0, 4, nullptr);
  AddControl(dialog, view);
  DoModal(dialog, ViewMapProc);
  if (view) view->Destroy(2);
  dialog->Destroy(2);
}

// Undo and redo put cells, buildings, sprites and tilesets back: everything
// the screen shows of them is drawn again.
void UndoCommand(Dialog* d, bool redo) {
  if (PaintEditOpen()) return;  // not in the middle of a drag
  if (!(redo ? Redo() : Undo())) return;
  FillTileList(d);
  RedrawMainViews();
  RepaintMainScreenParts();
  UpdateUndoMenu();
}

// The help box: the editor strings from HELP_FIRST_LINE on, one a line,
// drawn over the dialog "Help" (its Done button ends it).
constexpr int HELP_FIRST_LINE = 31100;
constexpr int HELP_MAX_LINES = 24;
constexpr int32_t HELP_TEXT_X = 18, HELP_TEXT_Y = 14, HELP_LINE_STEP = 16;

bool HelpLine(int i, const char** text) {
  const char* t = EditorString(HELP_FIRST_LINE + i);
  if (!t || !*t || std::strcmp(t, "(null)") == 0) return false;
  *text = t;
  return true;
}

MsgArg HelpProc(Dialog* d, uint32_t message, MsgArg a, MsgArg) {
  if (message == MSG_CLICKED && a == CMD_QUIT) {
    EndDialog(d, 1);
    return 1;
  }
  if (message == MSG_PAINT) {
    PointerHidden hidden;
    const char* text;
    for (int i = 0; i < HELP_MAX_LINES && HelpLine(i, &text); ++i)
      DrawText(d->x + HELP_TEXT_X, d->y + HELP_TEXT_Y + HELP_LINE_STEP * i, text, -1, WHITE, -1, -1,
               ToolkitMainFont(), 0);
    return 1;
  }
  return 0;
}

}  // namespace

namespace gs {

void ShowHelp(Dialog*) {
  Dialog* dialog = CreateDialog(new Dialog, nullptr, "GRIDSMITH.RES", "Help");
  if (!dialog) return;
  DoModal(dialog, HelpProc);
  dialog->Destroy(2);
  RedrawMainViews();
  RepaintMainScreenParts();
}

bool LeaveActiveMode() {
  GridsmithState& g = gGridsmith;
  bool left = false;
  if (gTools.buildingTool != BUILDING_TOOL_NONE || gTools.spriteTool != SPRITE_TOOL_NONE) {
    gTools.buildingTool = BUILDING_TOOL_NONE;
    gTools.spriteTool = SPRITE_TOOL_NONE;
    left = true;
  }
  if (g.regionMode == 1) {
    // Choosing: the region half drawn is forgotten.
    RegionCommand(CMD_REGION_FORGET);
    left = true;
  } else if (g.regionMode == 2) {
    // Copy armed: disarmed; the region stays chosen for the next Copy.
    MapRegionCopy& r = g.region;
    MapRegion area{r.left, r.top, r.right, r.bottom};
    SetRegionMark(g.mainView, &area, 0);
    g.regionMode = 0;
    RedrawMainView();
    left = true;
  }
  if (g.exactTile) {
    g.exactTile = 0;
    left = true;
  }
  if (left) RepaintMainScreenParts();
  return left;
}

void RegionCommand(int32_t id) {
  MapRegionCopy& r = gGridsmith.region;
  MapRegion area{r.left, r.top, r.right, r.bottom};
  switch (id) {
    case CMD_REGION_CHOOSE:
      if (r.left >= 0) SetRegionMark(gGridsmith.mainView, &area, 0);
      ResetRegion();
      gGridsmith.regionMode = 1;
      RedrawMainView();
      DrawModePrompt();
      break;
    case CMD_REGION_COPY:
      if (r.left < 0 || r.right < 0) break;
      gGridsmith.regionMode = 2;
      SetRegionMark(gGridsmith.mainView, &area, MAP34_LIGHTEN);
      RedrawMainView();
      DrawModePrompt();
      break;
    case CMD_REGION_FORGET:
      if (r.left >= 0 && r.right >= 0) SetRegionMark(gGridsmith.mainView, &area, 0);
      ResetRegion();
      RedrawMainView();
      DrawModePrompt();
      break;
  }
}

MsgArg Command(Dialog* d, int32_t id, MsgArg value) {
  switch (id) {
    case CMD_UNDO:
    case CMD_REDO:
      UndoCommand(d, id == CMD_REDO);
      return 1;
    case CMD_LOAD_MAP:
      LoadMapCommand(d);
      return 1;
    case CMD_SAVE:
    case CMD_SAVE_AS:
      SaveMap(d, id == CMD_SAVE_AS);
      return 1;
    case CMD_QUIT:
      if (ConfirmDiscardOrSave(d)) EndDialog(d, 1);
      return 1;
    case CMD_SHOW_BUILDINGS:
      ShowBuildings(d);
      return 1;
    case CMD_VIEW_WHOLE_MAP:
      ViewWholeMap(d);
      return 1;
    case CMD_REGION_CHOOSE:
    case CMD_REGION_COPY:
    case CMD_REGION_FORGET:
      RegionCommand(id);
      return 1;
    case MAIN_ZOOM_IN:
    case MAIN_ZOOM_OUT:
      Zoom(d, id);
      return 1;
    case MAIN_PREVIEW:
      if (value)
        TriggerAllMapSprites();
      else
        RestartMapSprites();
      return 1;
    case MAIN_GRID:
      SetMapViewGrid(gGridsmith.mainView, -1, 1);
      return 1;
    case MAIN_PAGE_TILES:
    case MAIN_PAGE_HEIGHTS:
      // Two buttons that behave as one choice: the one clicked is chosen
      // and stays chosen when clicked again.
      gGridsmith.page = id;
      SetRadioGroup(d, MAIN_PAGE_TILES, MAIN_PAGE_HEIGHTS, id);
      gGridsmith.pressedButton = -1;
      RepaintMainScreenParts();
      return 1;
    default:
      break;
  }
  // The tools ignore a building command while a sprite tool is armed and
  // the other way round.
  if (DoBuildingCommand(d, id) || DoSpriteCommand(d, id)) {
    DrawModePrompt();
    return 1;
  }
  return 0;
}

MsgArg Key(MsgArg a, MsgArg b) {
  int scan = static_cast<int>(a & KEY_SCAN_MASK);
  Dialog* d = gGridsmith.dialog;
  if (a & MOD_CTRL) {
    if (scan == SCAN_UNDO_Z || scan == SCAN_REDO_Y) {
      UndoCommand(d, scan == SCAN_REDO_Y || (a & MOD_SHIFT));
      return 1;
    }
  }
  if (scan == SCAN_ESCAPE || b == 27) {
    if (LeaveActiveMode()) return 1;
    // No mode: Escape ends the editor as the toolkit ends any dialog, once
    // unsaved changes were saved or given up.
    return ConfirmDiscardOrSave(d) ? 0 : 1;
  }
  if (scan == SCAN_F1) {
    ShowHelp(d);
    return 1;
  }
  if (b == '[' || b == ']') {
    GridsmithState& g = gGridsmith;
    g.brush = std::clamp(g.brush + (b == ']' ? 1 : -1), 1, 3);
    PointerHidden hidden;
    FillStatusBox(g.hoverX, g.hoverY);
    return 1;
  }
  switch (scan) {
    case 72:
    case 80:
      SendItemMessage(d, MAIN_VSCROLL, MSG_KEYDOWN, a, b);
      return 1;
    case 75:
    case 77:
      SendItemMessage(d, MAIN_HSCROLL, MSG_KEYDOWN, a, b);
      return 1;
    case 88:
      DoBuildingCommand(d, CMD_MARKS_BY_KIND);
      return 1;
    default:
      break;
  }
  if (std::toupper(static_cast<int>(b)) == '+') {
    // Paints what the last press painted on the next row, so that a column
    // of cells can be painted from the keyboard.
    GridsmithState& g = gGridsmith;
    if (g.hoverX == -1 || g.exactTile || SlotTilesetKind(g.currentSlot) == TILESET_FIXED) return 0;
    if (!g.lastSlot && !g.lastHeight) return 0;
    int y = g.hoverY >= 35 ? g.hoverY + 1 : g.hoverY - 1;
    uint32_t slot = g.dragSlot, height = g.dragHeight;
    g.dragSlot = g.lastSlot;
    g.dragHeight = g.lastHeight;
    BeginMapEdit();
    DragPaintCell(g.hoverX, y);
    EndMapEdit();
    g.dragSlot = slot;
    g.dragHeight = height;
    return 1;
  }
  return 0;
}

}  // namespace gs
