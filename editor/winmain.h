// Start-up and the main window: the order in which every layer is brought
// up, the one window the program owns, what happens when the program loses
// and regains the screen, and how it ends.
//
// Everything the user sees is drawn by the editor itself into the screen
// memory; the window is there so that the system can hand us input,
// activation and paint messages.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "resfiles/resfiles.h"
#include "system/caret.h"

struct ClipRecord;

// The caption, and the name the single-instance check goes by.
constexpr const char* MAIN_WINDOW_CAPTION = "Starhold Map Editor";

// Process-wide state of the start-up module.
struct MainWindowState {
  bool window = false;    // the platform window exists
  bool instance = false;  // remembered once the window exists
  int windowToken = 0;    // its address stands for the window (hMain)
  StringTable editorStrings;
  StringTable toolkitStrings;
  ClipRecord* suspensionClip = nullptr;  // owned; on the clip stack while suspended
  bool active = false;
  bool fullWidth = false;
  bool suspended = false;
  bool soundWasOn = false;
  CaretState savedCaret;
  int32_t savedShowLevel = 0;
};
extern MainWindowState gMainWindow;

// The whole program: 1 when the window cannot be made or another copy runs,
// 0 when the main screen ends. commandLine names the second data directory.
int WinMain(const char* commandLine);

// The single-instance check, the suspension clip, the data directories, the
// window, the toolkit strings, the display, the event queue, the exit
// handler and one pump. False when the program cannot go on.
bool CreateMainWindow(const char* commandLine, const char* caption, int width, int height);

// The layers once the window exists, in the order the program needs them:
// the root window, the toolkit strings of win.res, the display with
// CHAR1216, the event queue and cursor, the display shutdown as the first
// exit handler, the pointer shown and one pump. False when the display
// could not be had. The end-to-end tests bring the editor up through it.
bool BringUpScreen();

// Sound, the editor's strings (and the lower layers' hook for texts by
// number), the toolkit's settings and colours: what StartEditor sets up
// before the tilesets, shared with the end-to-end tests.
void SetUpEditorServices();

// Everything WinMain sets up after the window, before the main screen runs:
// SetUpEditorServices, the cel notice hook, the slot names and the three
// standard tilesets.
void StartEditor();

// Loads "Main" of GRIDSMITH.RES, adds the main view and the overview, runs
// it with MainDialogHandler and destroys it all again.
void RunMainDialog();

// The window procedure: size, activation, paint and close.
void MainWindowProc(const PlatMessage& message);

// Records a width (>= 0) or an activation state (>= 0); -1 keeps the value.
// 0: not active (or resuming not allowed); 1: active, nothing suspended;
// 2: resumed from a suspension, the whole screen must be rebuilt.
int SetAppActive(int width, int active, bool allowResume);

// The editor's string table (GRIDSMITH.RES); "(null)" for a missing text.
const char* EditorString(int id);

// Back to a fresh process: frees the suspension clip (popping it when it is
// on the stack) and forgets the strings. For tests.
void ResetMainWindowState();
