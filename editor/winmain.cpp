// Start-up and the main window.
#include "editor/winmain.h"

#include <cstdio>

#include "base/fatal.h"
#include "base/hooks.h"
#include "editor/datadirs.h"
#include "editor/gridsmith.h"
#include "graphics/gfx.h"
#include "map/map34.h"
#include "map/map34til.h"
#include "mapui/mapfileui.h"
#include "mapui/mapview.h"
#include "resfiles/resfiles.h"
#include "system/display.h"
#include "system/event.h"
#include "system/sound.h"
#include "toolkit/dialog.h"
#include "toolkit/msgbox.h"
#include "toolkit/resource.h"
#include "toolkit/window.h"

// Brings the editor up in layers, runs its main dialog, and gives up or takes back the screen as
// window messages arrive. WinMain drives the start in a fixed order, since each stage uses what
// the one before set up. Later, MainWindowProc passes size, activation and paint messages to
// SetAppActive, which compares the recorded width and activation with suspensionClip. A held clip
// means the screen is given up, and the program starts that way. The sound, caret and pointer
// state saved on suspension waits in gMainWindow until a paint resumes it.
MainWindowState gMainWindow;

namespace {

// The start-up notice of the editor's string table.
constexpr int STARTUP_NOTICE = 13;
// The normal cooperation level of the sound device.
constexpr int SOUND_NORMAL = 1;

// Overwrites the pointer, so no clip may be held at the call. The clip stack is given the record
// itself, which is why it is popped before it is deleted.
void PushSuspensionClip() {
  gMainWindow.suspensionClip = new ClipRecord;
  PushClip(gMainWindow.suspensionClip, 2000, 2000, 0, 0);
}

// With no display surface nothing is saved and suspended stays false, so a later Resume returns 0
// and leaves the sound alone. The caret and the pointer's show level are read before the calls
// that reset them.
void Suspend() {
  if (!gDisplay.haveSurface) return;
  gMainWindow.soundWasOn = CloseSound();
  SaveCaret(&gMainWindow.savedCaret);
  ResetCaret();
  gMainWindow.savedShowLevel = gCursor.showLevel;
  ResetMouse();
  gMainWindow.suspended = true;
}

int Resume() {
  if (!gMainWindow.suspended) return 0;
  if (gMainWindow.soundWasOn) OpenSound(hMain, SOUND_NORMAL);
  gMainWindow.suspended = false;
  return 1;
}

void CancelPress(MsgArg regained) {
  if (Window* active = GetActiveWindow()) SendMessage(active, MSG_CANCELPRESS, regained, 0);
}

void Paint(const PlatMessage& m) {
  WindowRect rect{m.x, m.y, m.right - m.x, m.bottom - m.y};
  if (rect.width <= 0 || rect.height <= 0) return;
  // This is the one call that allows a resume; an empty rectangle has already returned and so
  // cannot cause one. The answer 0 means the screen is still given up, and nothing is drawn.
  int k = SetAppActive(-1, -1, true);
  if (k == 0) return;
  if (k == 2) {
    RefreshScreenPointer();
    gCursor.showLevel = 0;
  }
  RepaintRegion(&rect);
  if (k == 2) {
    RestoreCaret(&gMainWindow.savedCaret);
    RestoreMouseLevel(gMainWindow.savedShowLevel);
    RefreshScreenPointer();
  }
}

void ShowCelMessage(const char* text) { ShowMessageBox(nullptr, MB_DONE, text); }

}  // namespace

const char* EditorString(int id) { return FindString(gMainWindow.editorStrings, id); }

int SetAppActive(int width, int active, bool allowResume) {
  // Just the exact width counts: a size message with 800 clears fullWidth and suspends the editor
  // even while it is active.
  if (width >= 0) gMainWindow.fullWidth = width == 640;
  if (active >= 0) gMainWindow.active = active != 0;
  if (gMainWindow.active && gMainWindow.fullWidth) {
    if (!gMainWindow.suspensionClip) return 1;
    if (!allowResume) return 0;
    PopClipTo(gMainWindow.suspensionClip);
    delete gMainWindow.suspensionClip;
    gMainWindow.suspensionClip = nullptr;
    // Resume gives 1 after a full Suspend, so the result is 2 and Paint restores the caret and
    // pointer. For the clip pushed at start-up it gives 0, the result is 1, and Paint skips
    // restoring a state that was never saved.
    int r = Resume();
    CancelPress(1);
    return r + 1;
  }
  // A second loss, such as deactivation after a resize, must stop here: suspending again would
  // overwrite the saved caret, show level and sound state with the already reset ones.
  if (gMainWindow.suspensionClip) return 0;
  CancelPress(0);
  Suspend();
  PushSuspensionClip();
  return 0;
}

void MainWindowProc(const PlatMessage& m) {
  switch (m.message) {
    case PM_CLOSE:
      // The main screen asks about unsaved changes first.
      if (!RequestMainClose()) PlatPostQuit();
      break;
    case PM_SIZE:
      SetAppActive(m.x, -1, false);
      break;
    case PM_ACTIVATEAPP:
      SetAppActive(-1, m.active, false);
      break;
    case PM_PAINT:
      Paint(m);
      break;
    default:
      break;
  }
}

bool CreateMainWindow(const char* commandLine, const char* caption, int, int) {
  if (!PlatAcquireSingleInstance(caption)) {
    std::fprintf(stderr, "gridsmith: another copy of the editor is already running\n");
    return false;
  }
  // Starts with the clip held but suspended false, so the first paint that finds the window active
  // and 640 wide lifts the clip without restoring anything.
  PushSuspensionClip();
  gMainWindow.suspended = false;
  if (!SetEditorDataDirectories(commandLine ? commandLine : "")) return false;
  PlatSetWindowProc(MainWindowProc);
  if (!PlatCreateWindow(caption, 640, 480)) {
    std::fprintf(stderr, "gridsmith: the window could not be made\n");
    return false;
  }
  gMainWindow.window = true;
  gMainWindow.instance = true;
  return BringUpScreen();
}

bool BringUpScreen() {
  // The root window first: building it starts the toolkit afresh, and the
  // strings set below must survive that.
  InitWindowSystem();
  gMainWindow.toolkitStrings = LoadStringTable("win.res", "WindowMess");
  // The toolkit keeps a pointer into gMainWindow, so the table must stay in place while it is in
  // use; ResetMainWindowState clears this pointer before replacing the table.
  ToolkitGlobals().strings = &gMainWindow.toolkitStrings;
  PlatShowSystemCursor(false);
  // A failure is kept for the return value while the remaining steps still run.
  bool ok = InitDisplay(&gMainWindow.windowToken, false, "CHAR1216");
  CreateEventQueue();
  AddExitHandler(ShutdownDisplay);
  hMain = &gMainWindow.windowToken;
  ShowMouse();
  PumpMessages(gEventQueue);
  return ok;
}

// Needs BringUpScreen to have run, because OpenSound is given the hMain set there. The string
// table is loaded before the hook that looks texts up in it is installed.
void SetUpEditorServices() {
  SetSoundFormat(1, 11025, 11025, 1, 8);
  OpenSound(hMain, SOUND_NORMAL);
  gMainWindow.editorStrings = LoadStringTable("GRIDSMITH.RES", "WindowMess");
  // The lower layers reach up through this one.
  gHooks.messageText = EditorString;
  InstallMapUiHooks();
  SetHotKeyColour(0x7FFF);
  SetToolkitFont(7, 7);
  SetDialogBackground("tga\\bg");
  MessageBoxColours& box = MessageBoxGlobals();
  box.dialogFrame = 0x738E;
  box.text[0] = box.text[1] = 0x738E;
  box.dialogBack = 0x0421;
  SetBevelColours(0x3DEF, 0x1CE7, 0x2D6B);
}

void StartEditor() {
  SetUpEditorServices();
  // What saves killed halfway left beside the maps goes before anyone sees it.
  RemoveStaleSaveTemporariesIn(DataFullPath("mpp"));
  // A cel the program cannot show is reported in a box.
  gHooks.notice = ShowCelMessage;
  ClearSlotNames();
  LoadTileset(GetTilesetSlot(2), "LVARID.TIL", 2);
  LoadTileset(GetTilesetSlot(1), "WTRARID.TIL", 1);
  LoadTileset(GetTilesetSlot(0), "ARIDIM.TIL", 0);
}

void RunMainDialog() {
  Dialog* dialog = CreateDialog(new Dialog, nullptr, "GRIDSMITH.RES", "Main");
  gGridsmith.dialog = dialog;
  // Created before the overview, which takes this view as its last argument.
  MapView* view =
      CreateMapView(nullptr, dialog, MAIN_VIEW_ID, 2, 22, 384, 416, MV_SCENE, 32, nullptr);
  AddControl(dialog, view);
  gGridsmith.mainView = view;
  MapView* overview =
      CreateMapView(nullptr, dialog, MAIN_OVERVIEW_ID, 410, 22, 140, 140, MV_OUTLINE, 1, view);
  AddControl(dialog, overview);
  gGridsmith.overview = overview;
  DoModal(dialog, MainDialogHandler);
  // DoModal has returned by now. Both views go before the dialog that held them, and the shared
  // pointers are cleared so that none is left to a destroyed object.
  if (view) view->Destroy(2);
  if (overview) overview->Destroy(2);
  gGridsmith.mainView = gGridsmith.overview = nullptr;
  gGridsmith.dialog = nullptr;
  dialog->Destroy(2);
}

int WinMain(const char* commandLine) {
  if (!PlatInit(nullptr)) {
    // A wrong script has said so with its line; there is no display to blame.
    if (PlatLastInitFailure() != PlatInitFailure::kScript)
      std::fprintf(stderr,
                   "gridsmith: no display to open (DISPLAY and WAYLAND_DISPLAY are unset or "
                   "unreachable); run it headless with GRIDSMITH_VIDEO=headless "
                   "GRIDSMITH_SCRIPT=<script>, or draw maps to pictures with gridsmith-render\n");
    return 1;
  }
  if (!CreateMainWindow(commandLine, MAIN_WINDOW_CAPTION, 640, 480)) return 1;
  StartEditor();
  // Must follow StartEditor, which loads the table this text comes from.
  ShowMessageBox(nullptr, MB_DONE, EditorString(STARTUP_NOTICE));
  OfferRecovery();
  RunMainDialog();
  // A clean end: the changes were saved or thrown away on purpose.
  RemoveRecoveryCopy();
  return 0;
}

void ResetMainWindowState() {
  if (gMainWindow.suspensionClip) {
    PopClipTo(gMainWindow.suspensionClip);  // nothing when it is not on the stack
    delete gMainWindow.suspensionClip;
  }
  if (ToolkitGlobals().strings == &gMainWindow.toolkitStrings) ToolkitGlobals().strings = nullptr;
  gMainWindow = MainWindowState{};
}
