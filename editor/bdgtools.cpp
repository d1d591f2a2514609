// The building tools of the main screen and the building marks dialog
// "MarkBuild".
//
// A placed building carries values the map cannot show: the movement class
// written into its cells, the class it takes when destroyed, whether a
// destroyed version exists, eight flag bits, the explosion (action set and
// action) and one byte for the game. "MarkBuild" edits them; its rows of
// check buttons are added here, the list, the two number fields and the
// buttons come from GRIDSMITH.RES.
#include <cstring>

#include "editor/gridsmith.h"
#include "editor/tooldlg.h"
#include "editor/tools.h"
#include "graphics/sprite.h"
#include "map/map34bdg.h"
#include "mapui/mapview.h"
#include "resfiles/resfiles.h"
#include "toolkit/dialog.h"
#include "toolkit/filesel.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/resource.h"

static_assert(TOOLS_FILE_NAME_SIZE == FILESEL_PATH_SIZE, "the file selector fills the name");

ToolState gTools;

void ResetToolState() { gTools = ToolState{}; }

void SetToolHistoryHooks(const ToolHistoryHooks& hooks) { gTools.history = hooks; }

void BeginToolStep(const char* what) {
  if (gTools.history.begin) gTools.history.begin(what);
}

void EndToolStep(bool changed) {
  if (gTools.history.end) gTools.history.end(changed);
}

// ---- "MarkBuild" ---------------------------------------------------------------------

enum : int32_t {
  MARKS_NAME = 1,
  MARKS_CLASS = 2000,        // 2000 + cellClass
  MARKS_DESTROYED = 2700,    // 2700 + destroyedClass
  MARKS_FLAGS = 2010,        // 2010 + bit
  MARKS_DESTROYABLE = 2020,  // 2020 + destroyable
  MARKS_ACTIONS = 7000,
  MARKS_ACTION_SET = 7012,
  MARKS_EXTRA = 7013,
  MARKS_OK = 1005,
  MARKS_CANCEL = 203,
};
constexpr int32_t kMarksNumberChars = 15;

constexpr CheckRows kClassRows{0, 6, MARKS_CLASS, 20, 50, 2200, 45, 125, 20000};
constexpr CheckRows kDestroyedRows{0, 6, MARKS_DESTROYED, 180, 50, 2900, 205, 125, 20000};
constexpr CheckRows kFlagRows{0, 7, MARKS_FLAGS, 20, 230, 2210, 45, 150, 20010};
constexpr CheckRows kDestroyableRows{0, 3, MARKS_DESTROYABLE, 370, 50, 2220, 395, 250, 20020};

struct MarksSession {
  Building* building = nullptr;
  // The explosion as the dialog shows it; the building takes it on OK.
  uint32_t actionSet = 0;
  uint32_t action = 0;
  ActionSet* set = nullptr;  // the description the action list shows
};

namespace {

bool InGroup(MsgArg id, int32_t first) { return id >= first && id <= first + 9; }

void FreeMarksSet(MarksSession* s) {
  if (s->set) FreeActionSet(s->set);
  s->set = nullptr;
}

// The list shows the actions of the set; the row of the current action is
// chosen, or the first row, whose action then becomes the current one.
void FillMarksActions(Dialog* d, MarksSession* s) {
  SendItemMessage(d, MARKS_ACTIONS, MSG_LB_RESET);
  FreeMarksSet(s);
  s->set = LoadActionSet(static_cast<int>(s->actionSet));
  AddActionRows(d, MARKS_ACTIONS, s->set);
  if (!s->set || s->set->actionCount == 0) return;
  int row = 0;
  for (uint16_t i = 0; i < s->set->actionCount; ++i)
    if (static_cast<uint32_t>(s->set->index[i].id) == s->action) row = i, i = s->set->actionCount;
  s->action = static_cast<uint32_t>(s->set->index[row].id);
  SendItemMessage(d, MARKS_ACTIONS, MSG_SETSTATE, row);
}

MsgArg MarksProc(Dialog* d, uint32_t message, MsgArg a, MsgArg) {
  MarksSession* s = gTools.marks;
  if (!s) return 0;
  Building* b = s->building;
  switch (message) {
    case MSG_INIT:
      SelectRadioMember(d, MARKS_CLASS, MARKS_CLASS + 9, MARKS_CLASS, b->cellClass);
      SelectRadioMember(d, MARKS_DESTROYED, MARKS_DESTROYED + 9, MARKS_DESTROYED,
                        b->destroyedClass);
      SelectRadioMember(d, MARKS_DESTROYABLE, MARKS_DESTROYABLE + 9, MARKS_DESTROYABLE,
                        b->destroyable);
      SetCheckBits(d, MARKS_FLAGS, b->flags);
      ShowNumberField(d, MARKS_ACTION_SET, static_cast<int32_t>(b->destroyActionSet));
      ShowNumberField(d, MARKS_EXTRA, b->extra);
      FillMarksActions(d, s);
      return 0;
    case MSG_CLICKED:
      if (InGroup(a, MARKS_CLASS) || InGroup(a, MARKS_DESTROYED) || InGroup(a, MARKS_DESTROYABLE)) {
        int32_t first = InGroup(a, MARKS_CLASS)       ? MARKS_CLASS
                        : InGroup(a, MARKS_DESTROYED) ? MARKS_DESTROYED
                                                      : MARKS_DESTROYABLE;
        SetRadioGroup(d, first, first + 9, static_cast<int32_t>(a));
        return 1;
      }
      if (a == MARKS_ACTION_SET) {
        s->actionSet =
            static_cast<uint32_t>(ReadNumberField(d, MARKS_ACTION_SET, kMarksNumberChars));
        s->action = 0;
        FillMarksActions(d, s);
        return 0;
      }
      if (a == MARKS_OK) {
        // A group with nothing chosen keeps its value.
        b->cellClass = static_cast<uint32_t>(RadioValue(
            d, MARKS_CLASS, MARKS_CLASS + 9, MARKS_CLASS, static_cast<int32_t>(b->cellClass)));
        b->destroyedClass = static_cast<uint32_t>(
            RadioValue(d, MARKS_DESTROYED, MARKS_DESTROYED + 9, MARKS_DESTROYED,
                       static_cast<int32_t>(b->destroyedClass)));
        b->destroyable = static_cast<uint32_t>(RadioValue(d, MARKS_DESTROYABLE,
                                                          MARKS_DESTROYABLE + 9, MARKS_DESTROYABLE,
                                                          static_cast<int32_t>(b->destroyable)));
        b->flags = GetCheckBits(d, MARKS_FLAGS);
        b->destroyActionSet =
            static_cast<uint32_t>(ReadNumberField(d, MARKS_ACTION_SET, kMarksNumberChars));
        b->destroyAction = static_cast<uint32_t>(
            SelectedRowNumber(d, MARKS_ACTIONS, static_cast<int32_t>(s->action)));
        b->extra = ClampByte(ReadNumberField(d, MARKS_EXTRA, kMarksNumberChars));
        EndDialog(d, 1);
        return 1;
      }
      if (a == MARKS_CANCEL) {
        EndDialog(d, 0);
        return 1;
      }
      return 0;
    case MSG_MOVE:
      FreeMarksSet(s);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int EditBuildingMarks(Building* building) {
  if (!building) return 0;
  MarksSession session;
  session.building = building;
  session.actionSet = building->destroyActionSet;
  session.action = building->destroyAction;
  MarksSession* outer = gTools.marks;
  gTools.marks = &session;

  Dialog* d = CreateDialog(nullptr, nullptr, "GRIDSMITH.RES", "MarkBuild");
  int32_t result = 0;
  {
    AddedControls added(d);
    added.AddLabel(MARKS_NAME, 240, 4, 160, building->picture ? building->picture->name : "");
    for (const CheckRows& rows : {kClassRows, kDestroyedRows, kFlagRows, kDestroyableRows})
      added.AddRows(rows);
    result = DoModal(d, MarksProc);
  }
  FreeMarksSet(&session);
  d->Destroy(2);
  gTools.marks = outer;
  return result == 1 ? 1 : 0;
}

// ---- operations ------------------------------------------------------------------------

namespace {

void StampAndApply(Building* b) {
  StampBuilding(b, 1);
  ApplyBuildingClass(b);
}

// The values F12 hands from one building to the others of its kind.
void CopyMarks(const Building* from, Building* to) {
  to->cellClass = from->cellClass;
  to->destroyedClass = from->destroyedClass;
  to->destroyable = from->destroyable;
  to->flags = static_cast<uint8_t>(from->flags & ~BUILDING_MARKED);
  to->destroyActionSet = from->destroyActionSet;
  to->destroyAction = from->destroyAction;
  to->extra = from->extra;
}

}  // namespace

Building* PlaceBuildingAt(const char* fileName, int x, int y) {
  BeginToolStep("Place building");
  Building* b = CreateBuilding(nullptr, fileName, x, y);
  if (b) {
    gTools.currentBuilding = b;
    // Cancelling leaves the new building with its default values, still stamped.
    EditBuildingMarks(b);
    StampAndApply(b);
  }
  EndToolStep(b != nullptr);
  return b;
}

int EditBuildingMarksAt(int x, int y) {
  Building* b = FindBuildingAt(x, y);
  gTools.currentBuilding = b;
  if (!b) return 0;
  BeginToolStep("Edit building marks");
  int confirmed = EditBuildingMarks(b);
  StampAndApply(b);
  EndToolStep(confirmed != 0);
  return 1;
}

void RemoveBuildingAtCell(int x, int y) {
  Building* b = FindBuildingAt(x, y);
  if (!b) return;
  BeginToolStep("Remove building");
  // Its cells are cleared first, so that nothing there is still taken for a
  // building's part by picking and drawing.
  StampBuilding(b, -1);
  if (gTools.currentBuilding == b) gTools.currentBuilding = nullptr;
  RemoveBuilding(b);
  EndToolStep(true);
}

void DestroyBuildingAtCell(int x, int y) {
  Building* b = FindDestroyableBuildingAt(x, y);
  BeginToolStep("Destroy building");
  DestroyBuildingAt(x, y, MainMapView());
  EndToolStep(b != nullptr && b->destroyable == 0);
}

void RestoreAllBuildings() {
  BeginToolStep("Restore buildings");
  RestoreBuildings();
  EndToolStep(true);
}

void DeleteEveryBuilding() {
  BeginToolStep("Delete all buildings");
  bool any = FirstBuilding() != nullptr;
  gTools.currentBuilding = nullptr;
  DeleteAllBuildings();
  EndToolStep(any);
}

void ApplyMarksByKind() {
  if (!FirstBuilding()) return;
  BeginToolStep("Marks by kind");
  for (Building* b = FirstBuilding(); b; b = b->next) b->flags |= BUILDING_MARKED;
  for (Building* b = FirstBuilding(); b; b = b->next) {
    if (!(b->flags & BUILDING_MARKED)) continue;
    gTools.currentBuilding = b;
    EditBuildingMarks(b);
    StampAndApply(b);
    b->flags &= static_cast<uint8_t>(~BUILDING_MARKED);
    for (Building* other = FirstBuilding(); other; other = other->next) {
      if (other == b || other->picture != b->picture) continue;
      CopyMarks(b, other);
      // Its cells take the new class and raised mark at once, as the
      // edited one's did.
      StampAndApply(other);
    }
  }
  EndToolStep(true);
}

// ---- the main screen's commands and clicks ----------------------------------------------

namespace {

void ArmBuildingTool(int32_t tool) {
  gTools.buildingTool = tool;
  RepaintMainScreenParts();
}

// The list offers intact buildings only: their names end their eight
// characters in 0, and Destroy finds the version ending in 1 itself.
bool IntactBuildingName(const char* name) { return std::strlen(name) >= 8 && name[7] == '0'; }

// 1007 and 1014: with no building chosen yet the file selector asks for one.
void ChooseBuildingAndArm(Dialog* mainDialog) {
  MakeDataDirectoryCurrent();
  if (std::strchr(gTools.buildingFile, '*')) {
    char chosen[FILESEL_PATH_SIZE] = "";
    if (SelectFile(mainDialog, "bdg\\*.bdg", chosen, 0,
                   FileSelectorOptions{"Choose a building", IntactBuildingName}) != 1)
      return;
    std::memcpy(gTools.buildingFile, chosen, sizeof chosen);
  }
  ArmBuildingTool(BUILDING_TOOL_PLACE);
}

}  // namespace

int DoBuildingCommand(Dialog* mainDialog, int32_t command) {
  // These wait while a sprite tool is armed; removing every building and
  // F12 do not arm anything and always run.
  bool spriteArmed = gTools.spriteTool != SPRITE_TOOL_NONE;
  switch (command) {
    case CMD_CHOOSE_BUILDING:
      if (spriteArmed) return 1;
      std::strcpy(gTools.buildingFile, "*.BDG");
      ChooseBuildingAndArm(mainDialog);
      return 1;
    case CMD_PLACE_AGAIN:
      if (!spriteArmed) ChooseBuildingAndArm(mainDialog);
      return 1;
    case CMD_REMOVE_BUILDING:
      if (!spriteArmed) ArmBuildingTool(BUILDING_TOOL_REMOVE);
      return 1;
    case CMD_EDIT_MARKS:
      if (!spriteArmed) ArmBuildingTool(BUILDING_TOOL_MARKS);
      return 1;
    case CMD_DESTROY_BUILDING:
      if (!spriteArmed) ArmBuildingTool(BUILDING_TOOL_DESTROY);
      return 1;
    case CMD_RESTORE_BUILDINGS:
      if (spriteArmed) return 1;
      RestoreAllBuildings();
      RedrawMainView();
      RepaintMainScreenParts();
      return 1;
    case CMD_DELETE_ALL_BUILDINGS:
      if (ShowMessageBox(mainDialog, MB_DONECANCEL | MB_QUESTION,
                         "Are you sure you want to delete all of the buildings?") == 1) {
        DeleteEveryBuilding();
        RedrawMainView();
      }
      return 1;
    case CMD_MARKS_BY_KIND:
      ApplyMarksByKind();
      RedrawMainView();
      RepaintMainScreenParts();
      return 1;
    default:
      return 0;
  }
}

MsgArg BuildingToolClick(Dialog*, int32_t x, int32_t y) {
  int cellX = -1, cellY = -1;
  if (!PickMapCell(MainMapView(), x, y, &cellX, &cellY)) return 0;
  gTools.clickedX = static_cast<uint16_t>(cellX);
  gTools.clickedY = static_cast<uint16_t>(cellY);
  int32_t tool = gTools.buildingTool;
  // The click uses the tool up whatever it finds.
  gTools.buildingTool = BUILDING_TOOL_NONE;
  switch (tool) {
    case BUILDING_TOOL_PLACE:
      PlaceBuildingAt(gTools.buildingFile, cellX, cellY);
      gTools.clickedX = TOOLS_NO_COLUMN;
      RedrawMainView();
      RepaintMainScreenParts();
      break;
    case BUILDING_TOOL_MARKS:
      // Redrawn after the dialog, so that a new raised or tinted mark shows.
      if (EditBuildingMarksAt(cellX, cellY)) RedrawMainView();
      RepaintMainScreenParts();
      break;
    case BUILDING_TOOL_DESTROY:
      DestroyBuildingAtCell(cellX, cellY);
      DrawModePrompt();
      break;
    case BUILDING_TOOL_REMOVE:
      RemoveBuildingAtCell(cellX, cellY);
      RedrawMainView();
      RepaintMainScreenParts();
      break;
    default:
      break;
  }
  return 1;
}
