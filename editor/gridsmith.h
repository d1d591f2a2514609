// The main screen: the dialog "Main" of GRIDSMITH.RES with the main map
// view, the overview, the menu bar, the tile list, the fourteen tileset slot
// buttons, the current-tile box, the status box, the prompt line, the scroll
// bars and the buttons. MainDialogHandler is its dialog procedure; every
// edit the user makes to the map goes through it.
//
// The building and sprite tools (editor/tools.h) use the repaint functions
// and accessors below.
#pragma once

#include <cstdint>
#include <string>

#include "map/map34int.h"
#include "toolkit/window.h"

class Dialog;
struct MapView;
struct TimerRecord;

// ---- control identifiers of "Main" ---------------------------------------------

enum : int32_t {
  MAIN_MENU_BAR = 1000,
  MAIN_VIEW_ID = 1998,
  MAIN_OVERVIEW_ID = 1999,
  MAIN_TILE_LIST = 2000,
  MAIN_HSCROLL = 2001,
  MAIN_VSCROLL = 2002,
  MAIN_ZOOM_IN = 2003,
  MAIN_ZOOM_OUT = 2004,
  MAIN_PREVIEW = 2005,
  MAIN_GRID = 2006,
  MAIN_PAGE_TILES = 2013,
  MAIN_PAGE_HEIGHTS = 2014,
};

// Commands of the menu bar handled by the main screen itself (the building
// and sprite commands are in editor/tools.h).
enum : int32_t {
  CMD_NOTHING = 1001,
  CMD_LOAD_MAP = 1002,
  CMD_SAVE = 1003,
  CMD_SAVE_AS = 1004,
  CMD_QUIT = 1005,
  CMD_SHOW_BUILDINGS = 1006,
  CMD_VIEW_WHOLE_MAP = 1015,
  CMD_REGION_CHOOSE = 1025,
  CMD_REGION_COPY = 1026,
  CMD_REGION_FORGET = 1027,
  CMD_UNDO = 1040,  // also Ctrl+Z
  CMD_REDO = 1041,  // also Ctrl+Y and Ctrl+Shift+Z
};

// ---- fixed places the screen draws itself -----------------------------------------

constexpr WindowRect TILE_BOX_RECT{555, 22, 64, 32};
constexpr WindowRect STATUS_BOX_RECT{555, 54, 64, 20};
constexpr WindowRect PROMPT_RECT{2, 460, 300, 18};
constexpr int32_t SLOT_LEFT_X = 430;
constexpr int32_t SLOT_RIGHT_X = 535;
constexpr int32_t SLOT_TOP_Y = 190;
constexpr int32_t SLOT_ROW_STEP = 25;
constexpr int32_t SLOT_WIDTH = 90;
constexpr int32_t SLOT_HEIGHT = 18;

constexpr uint32_t MAIN_BACK_COLOUR = 0x0421;
constexpr uint32_t MAIN_TEXT_COLOUR = 0x738E;

// ---- state ------------------------------------------------------------------------

// The main screen's process-wide state. The map itself (cells, names,
// buildings, sprites) lives in map34; this holds only what the screen shows
// and what the next click will do.
struct GridsmithState {
  Dialog* dialog = nullptr;  // "Main" while it runs
  MapView* mainView = nullptr;
  MapView* overview = nullptr;

  int32_t currentSlot = 0;
  int32_t pressedButton = 0;
  int32_t previousButton = -1;
  int32_t currMiscTile = -1;
  int32_t exactTile = 0;
  int32_t page = 0;  // MAIN_PAGE_HEIGHTS on the height page
  int32_t hoverX = -1, hoverY = -1;
  uint32_t dragSlot = 0;    // 0: none; else slot | 0x70
  uint32_t dragHeight = 0;  // 0: none; else height bits | 0x0F
  // What the last press painted (kept after the release, for the "+" key).
  uint32_t lastSlot = 0;
  uint32_t lastHeight = 0;
  // The cell the last zoom kept at the view's middle, and the scroll it
  // left: zooming again from there keeps that same cell, so that the
  // middle does not drift where a cell cannot sit exactly in the middle.
  int32_t zoomCentreX = -1, zoomCentreY = -1;
  int32_t zoomScrollX = -1, zoomScrollY = -1;
  int32_t brush = 1;       // cells across that a tile or height click paints: 1, 2 or 3
  int32_t regionMode = 0;  // 1 choosing, 2 copying
  MapRegionCopy region{-1, -1, -1, -1, -1, -1, -1, -1};
  TimerRecord* timer = nullptr;

  // The map file name of the last save or load of this run ("" when none):
  // the path as the file selector returned it, relative to the working
  // directory the selector left.
  std::string mapFileName;
  std::string mapFileDirectory;  // the working directory that name is relative to

  // Unsaved changes: the undo revision the map was last saved or loaded at;
  // a recovered map counts as changed until it is saved.
  uint64_t savedRevision = 0;
  bool recoveredUnsaved = false;
  std::string caption;  // as last given to the window
  // The recovery copy: on disk, as of which revision, and when written
  // (event clock); a change not yet in it waits for the interval.
  bool recoveryWritten = false;
  bool recoveryPending = false;
  uint64_t recoveryRevision = 0;
  uint32_t recoveryWrittenAt = 0;
  bool closeRequested = false;  // the system asked to close the window
  std::string promptNote;       // "Saved NAME." in the prompt line
};
extern GridsmithState gGridsmith;

// Back to the initial values (the views and the dialog are forgotten, not
// destroyed).
void ResetGridsmithState();

// ---- the dialog procedure and its parts --------------------------------------------

MsgArg MainDialogHandler(Dialog* dialog, uint32_t message, MsgArg a, MsgArg b);

// Paints the cell under the screen point: step -1 on the tile page, +16 or
// -16 on the height page; message 513 (left) or 516 (right). 1 when a cell
// was changed.
int PaintCell(uint32_t message, int32_t x, int32_t y, int32_t step);
void FillTileList(Dialog* dialog);
void DrawSlotButtons(int32_t pressed);
void HighlightSlotButton(int32_t newButton, int32_t oldButton, uint32_t colour);
int32_t HitSlotButton(int32_t x, int32_t y);
void DrawModePrompt();
void UpdateMapScrollBars(Dialog* dialog);
void ResetRegion();

// ---- for the tools -----------------------------------------------------------------

MapView* MainMapView();
// Repaints what the screen draws itself: the current-tile box, the slot
// buttons and the prompt line.
void RepaintMainScreenParts();
// Draws the main view again (and the overview, which outlines it).
void RedrawMainView();
// Draws every open map view again.
void RedrawMainViews();

// ---- unsaved changes and the recovery copy (gs_safety.cpp) ----------------------

// The map holds changes that no file holds.
bool MapIsDirty();
// The map as the user knows it: its file name, else its comment, else
// "untitled".
std::string MapDisplayName();
// Start-up: when the last run left a recovery copy, offers to open it (the
// map is then changed and, when it had one, under its old name); No removes it.
void OfferRecovery();
// Removes the recovery copy (after a save, or a clean end).
void RemoveRecoveryCopy();
// The system asks to close the window: true when the main screen takes it
// (it asks about unsaved changes, then ends the program); false when no
// main screen runs.
bool RequestMainClose();

// ---- the one way cells are changed -------------------------------------------------

// Every change the main screen makes to the map runs between BeginMapEdit
// and EndMapEdit (one user action, a drag being one action; the undo
// history records one step per pair, and a pair that changed nothing
// records none).
void BeginMapEdit();
void EndMapEdit();
// Greys the menu's Undo and Redo items when there is nothing to undo or redo.
void UpdateUndoMenu();
