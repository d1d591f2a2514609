// The main screen: its state, the dialog procedure and the one way cells
// are changed. What the screen draws, the mouse, the commands and keys, and
// the files each have their own source (gs_main.h).
#include "editor/gridsmith.h"

#include <cstdlib>

#include "editor/gs_main.h"
#include "editor/tools.h"
#include "editor/undo.h"
#include "graphics/scene.h"
#include "graphics/sprite.h"
#include "map/map34adj.h"
#include "mapui/mapview.h"
#include "system/event.h"
#include "toolkit/dialog.h"
#include "toolkit/listbox.h"
#include "toolkit/menubar.h"

GridsmithState gGridsmith;

namespace gs {

bool HeightPage() { return gGridsmith.page == MAIN_PAGE_HEIGHTS; }

bool Inside(const Window* w, int32_t x, int32_t y) { return w && PointInRect(w->Rect(), x, y); }

bool CtrlHeld() { return gEventQueue && (gEventQueue->modifiers & MOD_CTRL); }

bool ShiftHeld() { return gEventQueue && (gEventQueue->modifiers & MOD_SHIFT); }

}  // namespace gs

using namespace gs;

namespace {

constexpr uint32_t MAIN_TIMER_PERIOD = 10;
// With no sprite on the map there is nothing to animate: the timer then
// comes ten times a second only, so that an idle editor lets the machine
// rest. The first sprite made brings the 10 ms pace back at the next tick.
constexpr uint32_t MAIN_TIMER_RESTING = 100;

bool SceneHasDirtyRows() {
  if (gScene.changed) return true;
  for (const DirtyInterval* d : gScene.dirty)
    if (d) return true;
  return false;
}

MsgArg Init(Dialog* d) {
  ResetRegion();
  GridsmithState& g = gGridsmith;
  if (g.timer) {
    RemoveTimer(g.timer);
    delete g.timer;
  }
  g.timer = AddTimer(new TimerRecord, d, MAIN_TIMER_PERIOD);
  g.currentSlot = 0;
  g.pressedButton = 0;
  g.previousButton = -1;
  g.currMiscTile = -1;
  g.exactTile = 0;
  g.page = 0;
  g.hoverX = g.hoverY = -1;
  g.dragSlot = g.dragHeight = 0;
  g.lastSlot = g.lastHeight = 0;
  g.brush = 1;
  g.zoomCentreX = g.zoomCentreY = g.zoomScrollX = g.zoomScrollY = -1;
  ResetToolState();
  SetToolHistoryHooks(
      ToolHistoryHooks{[](const char*) { BeginMapEdit(); }, [](bool) { EndMapEdit(); }});
  UpdateMapScrollBars(d);
  SetRadioGroup(d, MAIN_PAGE_TILES, MAIN_PAGE_HEIGHTS, MAIN_PAGE_TILES);
  FillTileList(d);
  // The map the screen opens on is what no file holds only when it was
  // recovered from a crash; whatever start-up did to it is not a change.
  if (!g.recoveredUnsaved) g.savedRevision = UndoRevision();
  UpdateUndoMenu();
  return 1;
}

MsgArg HandleMain(Dialog* d, uint32_t message, MsgArg a, MsgArg b) {
  switch (message) {
    case MSG_INIT:
      return Init(d);
    case MSG_MOVE:
      // The dialog's closing notice.
      ClosePaintEdit();
      if (gGridsmith.timer) {
        RemoveTimer(gGridsmith.timer);
        delete gGridsmith.timer;
        gGridsmith.timer = nullptr;
      }
      return 0;
    case MSG_TIMER:
      if (GetActiveWindow() == d) {
        AnimateSprites(static_cast<int>(a));
        // Taking the screen tells the display that drawing follows, and it
        // then looks for changed rows; an idle map has none to bring.
        if (SceneHasDirtyRows()) ComposeDirtyIntervals();
      }
      MapStatusTick();
      return 1;
    case MSG_KEYDOWN:
      return Key(a, b);
    case MSG_CHANGED:
      if (a == MAIN_TILE_LIST) {
        const char* item =
            reinterpret_cast<const char*>(SendItemMessage(d, MAIN_TILE_LIST, MSG_LB_GETITEM, b, 0));
        if (item) gGridsmith.currMiscTile = std::atoi(item);
        return 0;
      }
      if (a == MAIN_HSCROLL || a == MAIN_VSCROLL) {
        if (gGridsmith.mainView)
          ScrollMapViewTo(gGridsmith.mainView, a == MAIN_HSCROLL ? static_cast<int>(b) : -1,
                          a == MAIN_VSCROLL ? static_cast<int>(b) : -1, 1);
        return 1;
      }
      return 0;
    case MSG_CLICKED:
      return Command(d, static_cast<int32_t>(a), b);
    case MSG_MOUSEMOVE:
      return MouseMove(static_cast<int32_t>(a), static_cast<int32_t>(b));
    case MSG_LBUTTONDOWN:
      return LeftButton(d, static_cast<int32_t>(a), static_cast<int32_t>(b));
    case MSG_RBUTTONDOWN:
      return RightButton(d, static_cast<int32_t>(a), static_cast<int32_t>(b));
    case MSG_LBUTTONUP:
    case MSG_RBUTTONUP:
      if (gGridsmith.regionMode == 1) {
        gGridsmith.regionMode = 0;
        DrawModePrompt();
      }
      gGridsmith.dragSlot = gGridsmith.dragHeight = 0;
      ClosePaintEdit();
      return 0;
    case MSG_OWNERDRAW:
      return OwnerDraw(a, b);
    case MSG_PAINT:
      return Paint(a, b);
    default:
      return 0;
  }
}

void PaceTimer() {
  if (gGridsmith.timer)
    gGridsmith.timer->period = gSprite.first ? MAIN_TIMER_PERIOD : MAIN_TIMER_RESTING;
}

}  // namespace

MsgArg MainDialogHandler(Dialog* d, uint32_t message, MsgArg a, MsgArg b) {
  MsgArg result = HandleMain(d, message, a, b);
  PaceTimer();
  return result;
}

// ---- state -------------------------------------------------------------------------

void ResetGridsmithState() {
  if (gGridsmith.timer) {
    RemoveTimer(gGridsmith.timer);
    delete gGridsmith.timer;
  }
  gGridsmith = GridsmithState{};
  gs::ForgetPaintEdit();
}

void ResetRegion() {
  gGridsmith.regionMode = 0;
  gGridsmith.region = MapRegionCopy{-1, -1, -1, -1, -1, -1, -1, -1};
}

MapView* MainMapView() { return gGridsmith.mainView; }

// ---- edits -------------------------------------------------------------------------

void BeginMapEdit() { BeginUndoStep(); }
void EndMapEdit() {
  EndUndoStep();
  UpdateUndoMenu();
}

void UpdateUndoMenu() {
  // Every edit, undo, redo and load ends here.
  UpdateMapStatus();
  Dialog* d = gGridsmith.dialog;
  Window* bar = d ? GetItem(d, MAIN_MENU_BAR) : nullptr;
  if (!bar) return;
  SetMenuFlagById(static_cast<MenuBar*>(bar), CMD_UNDO, MENU_DISABLED, CanUndo() ? 0 : 1);
  SetMenuFlagById(static_cast<MenuBar*>(bar), CMD_REDO, MENU_DISABLED, CanRedo() ? 0 : 1);
}
