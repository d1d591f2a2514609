// The main screen's building and map sprite tools.
//
// A tool is armed by a command of the main screen (menu items 1007 .. 1024,
// F12) and used by the next left click on the main map view. The building
// tools place, edit, destroy and remove buildings and run the building marks
// dialog "MarkBuild"; the sprite tools place, edit and delete map sprites
// with the dialogs "GetPageNo" and "EditSprite".
//
// The main screen (gridsmith) calls the four entry points below and resets
// the state with ResetToolState when it starts; in return it offers the
// repaint functions of gridsmith.h that the tools call.
//
// Every operation that changes the map is one user action: it runs between
// the history hooks' begin and end (the main screen points them at its
// BeginMapEdit and EndMapEdit), so that an undo history sees one step.
#pragma once

#include <cstdint>

#include "toolkit/window.h"  // MsgArg

class Dialog;
struct Building;   // map/map34bdg.h
struct MapSprite;  // map/map34.h

// ---- tool values ---------------------------------------------------------------

enum : int32_t {
  BUILDING_TOOL_NONE = 0,
  BUILDING_TOOL_PLACE = 1,
  BUILDING_TOOL_MARKS = 2,
  BUILDING_TOOL_DESTROY = 3,
  BUILDING_TOOL_REMOVE = 666,
};

enum : int32_t {
  SPRITE_TOOL_NONE = 0,
  SPRITE_TOOL_PLACE = 1,
  SPRITE_TOOL_EDIT = 2,
  SPRITE_TOOL_DELETE = 666,
};

// Commands of the main screen handled here.
enum : int32_t {
  CMD_CHOOSE_BUILDING = 1007,
  CMD_PLACE_AGAIN = 1014,
  CMD_REMOVE_BUILDING = 1016,
  CMD_DELETE_ALL_BUILDINGS = 1017,
  CMD_EDIT_MARKS = 1018,
  CMD_DESTROY_BUILDING = 1019,
  CMD_RESTORE_BUILDINGS = 1020,
  // Not a menu item: the main screen passes it for the F12 key (its scan code).
  CMD_MARKS_BY_KIND = 88,

  CMD_PLACE_SPRITE = 1021,
  CMD_PLACE_SPRITE_AGAIN = 1022,
  CMD_DELETE_SPRITE = 1023,
  CMD_EDIT_SPRITE = 1024,
};

// The values of the map sprite last placed or edited, in the order of the
// MapSprite fields from _mapX on. The two screen-position entries are kept
// for that order and not used.
struct SpriteTemplate {
  uint8_t mapX = 0;
  uint8_t mapY = 0;
  uint8_t offX = 0;
  uint8_t offY = 0;
  int32_t screenX = 0;
  int32_t screenY = 0;
  uint32_t actionSet = 0;
  int32_t startAction = 0;
  int32_t playAction = 0;
  int32_t thenAction = 0;
  int32_t cellClass = 0;
  int32_t gameValue1 = 0;
  int32_t gameValue2 = 0;
  uint8_t gameByte1 = 0;
  uint8_t gameByte2 = 0;
  uint8_t gameByte3 = 0;
};

constexpr int TOOLS_FILE_NAME_SIZE = 260;  // as the file selector fills it
constexpr uint16_t TOOLS_NO_COLUMN = 0xFFFF;

// begin(what) before an operation changes the map, end(changed) after it,
// once per user action. Either may be null.
struct ToolHistoryHooks {
  void (*begin)(const char* what) = nullptr;
  void (*end)(bool changed) = nullptr;
};

// The working values of the open "MarkBuild" / "EditSprite" (bdgtools.cpp,
// sprtools.cpp); set only while the dialog runs.
struct MarksSession;
struct SpriteSession;

struct ToolState {
  int32_t buildingTool = BUILDING_TOOL_NONE;
  int32_t spriteTool = SPRITE_TOOL_NONE;
  // The building file chosen last; one that still holds "*" means none was.
  char buildingFile[TOOLS_FILE_NAME_SIZE] = "*.BDG";
  uint16_t clickedX = TOOLS_NO_COLUMN;  // the cell the last tool click picked
  uint16_t clickedY = 0;
  Building* currentBuilding = nullptr;
  int32_t spriteActionSet = -1;  // from "GetPageNo"; -1 until one is chosen
  SpriteTemplate spriteTemplate{};
  MarksSession* marks = nullptr;
  SpriteSession* spriteDialog = nullptr;
  ToolHistoryHooks history{};
};
extern ToolState gTools;

// Everything back to its initial value, the history hooks included (the
// main screen's start sets them again; tests).
void ResetToolState();
void SetToolHistoryHooks(const ToolHistoryHooks& hooks);
// Brackets of one user action, through the history hooks.
void BeginToolStep(const char* what);
void EndToolStep(bool changed);

// ---- entry points of the main screen -----------------------------------------------

// A building command (1007, 1014, 1016 - 1020, CMD_MARKS_BY_KIND). Returns 1
// when the id is one of them (whether or not it was ignored), else 0.
int DoBuildingCommand(Dialog* mainDialog, int32_t command);
// A sprite command (1021 - 1024), as DoBuildingCommand.
int DoSpriteCommand(Dialog* mainDialog, int32_t command);

// A left click at screen point (x, y) while a building tool / a sprite tool
// is armed. The result is the main screen's result for the click: 0 when the
// point lies outside every cell of the main view (the building tool stays
// armed then), else 1.
MsgArg BuildingToolClick(Dialog* mainDialog, int32_t x, int32_t y);
MsgArg SpriteToolClick(Dialog* mainDialog, int32_t x, int32_t y);

// ---- the dialogs ---------------------------------------------------------------------

// Runs "MarkBuild" on the building; its fields change only when the user
// confirms. Returns 1 when confirmed, 0 when cancelled.
int EditBuildingMarks(Building* building);
// F12: every building marked, then one dialog per picture, whose values go to
// every building with that picture.
void ApplyMarksByKind();
// "GetPageNo": the action set number, 0 when cancelled.
int32_t AskActionSetNumber();
// "EditSprite" on gTools.spriteTemplate: 1 when confirmed, 0 when cancelled.
int EditSpriteTemplate();

// ---- operations (one user action each; the history wraps these) -------------------

// Creates a building of the file at cell (X, Y), runs the marks dialog on it
// and stamps it; null when no building could be made.
Building* PlaceBuildingAt(const char* fileName, int x, int y);
// The marks dialog on the building at (X, Y); 1 when one was found.
int EditBuildingMarksAt(int x, int y);
void RemoveBuildingAtCell(int x, int y);
void DestroyBuildingAtCell(int x, int y);
void RestoreAllBuildings();
void DeleteEveryBuilding();

// Places a sprite of the stored action set at screen point (x, y) of the
// main view after the template dialog; null when cancelled or outside.
MapSprite* PlaceSpriteAtPoint(int32_t x, int32_t y);
// The template dialog on the sprite under the point; 1 when it was changed.
int EditSpriteAtPoint(int32_t x, int32_t y);
// Removes the sprite under the point; 1 when there was one.
int DeleteSpriteAtPoint(int32_t x, int32_t y);
