// The building tools of the main screen and the building marks dialog.
#include <cstring>

#include "editor/tools.h"

ToolState gTools;

void ResetToolState() {
  ToolHistoryHooks keep = gTools.history;
  gTools = ToolState{};
  gTools.history = keep;
}

void SetToolHistoryHooks(const ToolHistoryHooks& hooks) { gTools.history = hooks; }

int DoBuildingCommand(Dialog*, int32_t command) {
  switch (command) {
    case CMD_CHOOSE_BUILDING:
    case CMD_PLACE_AGAIN:
    case CMD_REMOVE_BUILDING:
    case CMD_DELETE_ALL_BUILDINGS:
    case CMD_EDIT_MARKS:
    case CMD_DESTROY_BUILDING:
    case CMD_RESTORE_BUILDINGS:
    case CMD_MARKS_BY_KIND:
      return 1;
    default:
      return 0;
  }
}

MsgArg BuildingToolClick(Dialog*, int32_t, int32_t) {
  gTools.buildingTool = BUILDING_TOOL_NONE;
  return 1;
}

int EditBuildingMarks(Building*) { return 0; }
void ApplyMarksByKind() {}

Building* PlaceBuildingAt(const char*, int, int) { return nullptr; }
int EditBuildingMarksAt(int, int) { return 0; }
void RemoveBuildingAtCell(int, int) {}
void DestroyBuildingAtCell(int, int) {}
void RestoreAllBuildings() {}
void DeleteEveryBuilding() {}
