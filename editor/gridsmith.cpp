// The main screen.
#include "editor/gridsmith.h"

#include "map34/map34adj.h"
#include "system/event.h"
#include "toolkit/dialog.h"

GridsmithState gGridsmith;

namespace {
MapEditHooks g_editHooks;
}  // namespace

void ResetGridsmithState() { gGridsmith = GridsmithState{}; }

void ResetRegion() {
  gGridsmith.regionMode = 0;
  gGridsmith.region = MapRegionCopy{-1, -1, -1, -1, -1, -1, -1, -1};
}

Dialog* MainDialog() { return gGridsmith.dialog; }
MapView* MainMapView() { return gGridsmith.mainView; }
MapView* OverviewMapView() { return gGridsmith.overview; }

void RepaintMainScreenParts() {
  if (gGridsmith.dialog) SendItemMessage(gGridsmith.dialog, 0, MSG_PAINT, 0, 0);
}
void RedrawMainView() {}
void RedrawMainViews() {}
void DrawModePrompt() {}

void SetMapEditHooks(const MapEditHooks& hooks) { g_editHooks = hooks; }
void BeginMapEdit(const char* what) {
  if (g_editHooks.begin) g_editHooks.begin(what);
}
void EndMapEdit(bool changed) {
  if (g_editHooks.end) g_editHooks.end(changed);
}
void EditCell(int x, int y, uint32_t terrain, int cascade, int redraw) {
  SetCell(x, y, terrain, cascade, redraw);
}

MsgArg MainDialogHandler(Dialog* dialog, uint32_t message, MsgArg a, MsgArg) {
  switch (message) {
    case MSG_INIT:
      ResetRegion();
      return 1;
    case MSG_CLICKED:
      if (a == CMD_QUIT) EndDialog(dialog, 1);
      return 1;
    default:
      return 0;
  }
}
