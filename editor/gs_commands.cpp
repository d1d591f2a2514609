// The main screen's commands: the menu bar, its buttons and its keys.
#include <cctype>

#include "editor/gridsmith.h"
#include "editor/gs_main.h"
#include "editor/tools.h"
#include "editor/undo.h"
#include "graphics/scene.h"
#include "map/map34.h"
#include "map/map34int.h"
#include "map/map34til.h"
#include "mapui/mapview.h"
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

void Zoom(Dialog* d, int32_t id) {
  int z = SceneZoom(), next;
  if (id == MAIN_ZOOM_OUT) {
    if (z == 2) return;
    next = z == 8 ? 4 : 2;
  } else {
    if (z == 8) return;
    next = z == 2 ? 4 : 8;
  }
  SetSceneZoom(next);
  SetMapViewZoom(gGridsmith.mainView, -1, id == MAIN_ZOOM_OUT ? -1 : 1);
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

}  // namespace

namespace gs {

void RegionCommand(int32_t id) {
  MapRegionCopy& r = gGridsmith.region;
  MapRegion area{r.left, r.top, r.right, r.bottom};
  switch (id) {
    case CMD_REGION_CHOOSE:
      if (r.left >= 0) SetRegionMark(gGridsmith.mainView, &area, 0);
      ResetRegion();
      gGridsmith.regionMode = 1;
      RedrawMainView();
      break;
    case CMD_REGION_COPY:
      if (r.left < 0 || r.right < 0) break;
      gGridsmith.regionMode = 2;
      SetRegionMark(gGridsmith.mainView, &area, MAP34_LIGHTEN);
      RedrawMainView();
      break;
    case CMD_REGION_FORGET:
      if (r.left >= 0 && r.right >= 0) SetRegionMark(gGridsmith.mainView, &area, 0);
      ResetRegion();
      RedrawMainView();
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
  // Escape ends the editor (the dialog's own handling), after the question.
  if (b == 27 && !ConfirmDiscardOrSave(d)) return 1;
  if (a & MOD_CTRL) {
    if (scan == SCAN_UNDO_Z || scan == SCAN_REDO_Y) {
      UndoCommand(d, scan == SCAN_REDO_Y || (a & MOD_SHIFT));
      return 1;
    }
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
