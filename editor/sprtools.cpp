// The map sprite tools of the main screen and the dialogs "GetPageNo" (the
// action set number) and "EditSprite" (every value of a sprite, through the
// sprite template).
//
// The template always holds the values last confirmed for a sprite placed or
// edited, so a run of similar sprites needs few changes; a placement with
// another action set starts it afresh.
#include "base/fatal.h"
#include "editor/gridsmith.h"
#include "editor/tooldlg.h"
#include "editor/tools.h"
#include "graphics/scene.h"
#include "graphics/sprite.h"
#include "map/map34.h"
#include "mapui/mapview.h"
#include "toolkit/dialog.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/resource.h"

// ---- "GetPageNo" ---------------------------------------------------------------------------

enum : int32_t {
  PAGE_FIELD = 200,
  PAGE_PICKER = 201,  // reports numbers with MSG_CHANGED
  PAGE_OK = 202,
  PAGE_CANCEL = 203,
};
constexpr int32_t kPageNumberChars = 20;

namespace {

MsgArg PageProc(Dialog* d, uint32_t message, MsgArg a, MsgArg b) {
  switch (message) {
    case MSG_INIT:
      ShowNumberField(d, PAGE_FIELD, 0);
      return 1;
    case MSG_CHANGED:
      if (a != PAGE_PICKER) return 0;
      ShowNumberField(d, PAGE_FIELD, static_cast<int32_t>(b));
      return 1;
    case MSG_CLICKED:
      if (a == PAGE_FIELD || a == PAGE_OK) {
        // Set files are numbered from 1: anything else keeps the dialog
        // open until a number or a cancel.
        int32_t n = ReadNumberField(d, PAGE_FIELD, kPageNumberChars);
        if (n > 0) EndDialog(d, n);
        return 1;
      }
      if (a == PAGE_CANCEL) {
        EndDialog(d, 0);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int32_t AskActionSetNumber() {
  Dialog* d = CreateDialog(nullptr, nullptr, "GRIDSMITH.RES", "GetPageNo");
  int32_t n = DoModal(d, PageProc);
  d->Destroy(2);
  return n;
}

// ---- "EditSprite" --------------------------------------------------------------------------

enum : int32_t {
  SPRITE_CLASS = 2000,       // 2000 + cell class, -1 .. 6
  SPRITE_VALUE1 = 2700,      // 2700 + game value 1
  SPRITE_BYTE1 = 2010,       // 2010 + bit of game byte 1
  SPRITE_VALUE2 = 2020,      // 2020 + game value 2
  SPRITE_START_LIST = 7000,  // then 7001 play, 7002 then
  SPRITE_OFFSET_X = 7010,    // then 7011 y offset, 7012 game byte 2, 7013 game byte 3
  SPRITE_OK = 1005,
  SPRITE_CANCEL = 203,
};
constexpr int32_t kSpriteNumberChars = 15;
constexpr const char* kNoActionRow = "-1 none";
constexpr const char* kNoStartText = "The Action Set needs to be set to something other than -1.";
// A sprite's offsets within its cell stay below this (the map file's bound).
constexpr int32_t kOffsetLimit = 127;

constexpr CheckRows kSpriteClassRows{-1, 6, SPRITE_CLASS, 20, 50, 2200, 45, 125, 20000};
constexpr CheckRows kSpriteValue1Rows{-1, 6, SPRITE_VALUE1, 180, 50, 2900, 205, 125, 20000};
constexpr CheckRows kSpriteByteRows{0, 7, SPRITE_BYTE1, 20, 230, 2210, 45, 150, 20010};
constexpr CheckRows kSpriteValue2Rows{0, 3, SPRITE_VALUE2, 370, 50, 2220, 395, 250, 20020};

struct SpriteSession {
  SpriteTemplate values;     // what the dialog edits; the template takes it on OK
  ActionSet* set = nullptr;  // the description the three lists show
};

namespace {

int32_t ClampOffset(int32_t v) { return v < 0 ? 0 : v >= kOffsetLimit ? kOffsetLimit - 1 : v; }

bool InGroup(MsgArg id, int32_t first, int32_t last) { return id >= first && id <= last; }

void FreeSpriteSet(SpriteSession* s) {
  if (s->set) FreeActionSet(s->set);
  s->set = nullptr;
}

void FillActionLists(Dialog* d, SpriteSession* s) {
  const int32_t actions[3] = {s->values.startAction, s->values.playAction, s->values.thenAction};
  FreeSpriteSet(s);
  s->set = LoadActionSet(static_cast<int>(s->values.actionSet));
  for (int k = 0; k < 3; ++k) {
    int32_t list = SPRITE_START_LIST + k;
    SendItemMessage(d, list, MSG_LB_ADDSTRING, 0, reinterpret_cast<MsgArg>(kNoActionRow));
    if (actions[k] == -1) SendItemMessage(d, list, MSG_SETSTATE, 0);
    AddActionRows(d, list, s->set);
    for (uint16_t i = 0; i < s->set->actionCount; ++i)
      if (s->set->index[i].id == actions[k]) SendItemMessage(d, list, MSG_SETSTATE, i + 1);
  }
}

MsgArg SpriteProc(Dialog* d, uint32_t message, MsgArg a, MsgArg) {
  SpriteSession* s = gTools.spriteDialog;
  if (!s) return 0;
  SpriteTemplate& v = s->values;
  switch (message) {
    case MSG_INIT:
      SelectRadioMember(d, SPRITE_CLASS - 1, SPRITE_CLASS + 9, SPRITE_CLASS, v.cellClass);
      SelectRadioMember(d, SPRITE_VALUE1 - 1, SPRITE_VALUE1 + 9, SPRITE_VALUE1, v.gameValue1);
      SelectRadioMember(d, SPRITE_VALUE2, SPRITE_VALUE2 + 9, SPRITE_VALUE2, v.gameValue2);
      SetCheckBits(d, SPRITE_BYTE1, v.gameByte1);
      FillActionLists(d, s);
      ShowNumberField(d, SPRITE_OFFSET_X, v.offX);
      ShowNumberField(d, SPRITE_OFFSET_X + 1, v.offY);
      ShowNumberField(d, SPRITE_OFFSET_X + 2, v.gameByte2);
      ShowNumberField(d, SPRITE_OFFSET_X + 3, v.gameByte3);
      return 0;
    case MSG_CLICKED: {
      const int32_t groups[3][2] = {{SPRITE_CLASS - 1, SPRITE_CLASS + 9},
                                    {SPRITE_VALUE1 - 1, SPRITE_VALUE1 + 9},
                                    {SPRITE_VALUE2, SPRITE_VALUE2 + 9}};
      for (const auto& g : groups) {
        if (!InGroup(a, g[0], g[1])) continue;
        SetRadioGroup(d, g[0], g[1], static_cast<int32_t>(a));
        return 1;
      }
      if (a == SPRITE_CANCEL) {
        EndDialog(d, 0);
        return 1;
      }
      if (a != SPRITE_OK) return 0;
      SpriteTemplate next = v;
      next.cellClass = RadioValue(d, SPRITE_CLASS - 1, SPRITE_CLASS + 9, SPRITE_CLASS, v.cellClass);
      next.gameValue1 =
          RadioValue(d, SPRITE_VALUE1 - 1, SPRITE_VALUE1 + 9, SPRITE_VALUE1, v.gameValue1);
      next.gameValue2 =
          RadioValue(d, SPRITE_VALUE2, SPRITE_VALUE2 + 9, SPRITE_VALUE2, v.gameValue2);
      next.gameByte1 = GetCheckBits(d, SPRITE_BYTE1);
      next.startAction = SelectedRowNumber(d, SPRITE_START_LIST, v.startAction);
      next.playAction = SelectedRowNumber(d, SPRITE_START_LIST + 1, v.playAction);
      next.thenAction = SelectedRowNumber(d, SPRITE_START_LIST + 2, v.thenAction);
      if (next.startAction == -1) {
        ShowMessageBox(d, MB_DONE, kNoStartText);
        return 1;
      }
      next.offX = static_cast<uint8_t>(
          ClampOffset(ReadNumberField(d, SPRITE_OFFSET_X, kSpriteNumberChars)));
      next.offY = static_cast<uint8_t>(
          ClampOffset(ReadNumberField(d, SPRITE_OFFSET_X + 1, kSpriteNumberChars)));
      next.gameByte2 = ClampByte(ReadNumberField(d, SPRITE_OFFSET_X + 2, kSpriteNumberChars));
      next.gameByte3 = ClampByte(ReadNumberField(d, SPRITE_OFFSET_X + 3, kSpriteNumberChars));
      v = next;
      EndDialog(d, 1);
      return 1;
    }
    case MSG_MOVE:
      FreeSpriteSet(s);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int EditSpriteTemplate() {
  SpriteSession session;
  session.values = gTools.spriteTemplate;
  SpriteSession* outer = gTools.spriteDialog;
  gTools.spriteDialog = &session;

  Dialog* d = CreateDialog(nullptr, nullptr, "GRIDSMITH.RES", "EditSprite");
  int32_t result = 0;
  {
    AddedControls added(d);
    for (const CheckRows& rows :
         {kSpriteClassRows, kSpriteValue1Rows, kSpriteByteRows, kSpriteValue2Rows})
      added.AddRows(rows);
    result = DoModal(d, SpriteProc);
  }
  FreeSpriteSet(&session);
  d->Destroy(2);
  gTools.spriteDialog = outer;
  if (result != 1) return 0;
  gTools.spriteTemplate = session.values;
  return 1;
}

// ---- operations ------------------------------------------------------------------------------

namespace {

// Where a click falls within its cell, in full-size map pixels from the
// top-left of the cell's box as drawn (raised by its height), so that the
// sprite stands where the user clicked whatever the zoom and the height.
void ClickOffsets(const MapView* view, int cellX, int cellY, int32_t x, int32_t y, int32_t* offX,
                  int32_t* offY) {
  int32_t px = 0, py = 0;
  CellToViewPixel(view, cellX, cellY, &px, &py);
  int32_t pitch = view->cellPitch > 0 ? view->cellPitch : 32;
  int mapPx = 0, mapPy = 0;
  CellToMapPixel(cellX, cellY, &mapPx, &mapPy);
  int32_t lift = 32 * cellY + ((cellX & 1) ? 0 : 16) - mapPy;
  *offX = ClampOffset((x - px) * 32 / pitch);
  *offY = ClampOffset((y - py) * 32 / pitch + lift);
}

// The map sprite whose animation is under the point, or none. An animation
// that belongs to no map sprite (an explosion) is none; one that claims a
// map sprite the list does not hold is a broken list.
MapSprite* MapSpriteAtPoint(int32_t x, int32_t y) {
  int kind = 0;
  void* owner = PickSprite(x, y, &kind);
  if (!owner || kind != SPAN_OWNER_SPRITE) return nullptr;
  SPRITE* sprite = static_cast<SPRITE*>(owner);
  MapSprite* tempMapSpr = nullptr;
  for (MapSprite* m = FirstMapSprite(); m && !tempMapSpr; m = m->next)
    if (m->instance == sprite) tempMapSpr = m;
  if (!tempMapSpr && !sprite->userData) return nullptr;
  GS_ASSERT_AT(tempMapSpr, "tempMapSpr", "gridsmith", 962);
  return tempMapSpr;
}

void TemplateFromSprite(const MapSprite* m, SpriteTemplate* t) {
  t->mapX = m->_mapX;
  t->mapY = m->_mapY;
  t->offX = m->_offX;
  t->offY = m->_offY;
  t->screenX = m->screenX;
  t->screenY = m->screenY;
  t->actionSet = m->actionSet;
  t->startAction = m->startAction;
  t->playAction = m->playAction;
  t->thenAction = m->thenAction;
  t->cellClass = m->cellClass;
  t->gameValue1 = m->gameValue1;
  t->gameValue2 = m->gameValue2;
  t->gameByte1 = m->gameByte1;
  t->gameByte2 = m->gameByte2;
  t->gameByte3 = m->gameByte3;
}

}  // namespace

MapSprite* PlaceSpriteAtPoint(int32_t x, int32_t y) {
  MapView* view = MainMapView();
  int cellX = -1, cellY = -1;
  if (!view || !PickMapCell(view, x, y, &cellX, &cellY)) return nullptr;
  // A sprite's cell is stored in a byte each: the rows above the playing
  // area cannot hold one.
  if (cellX < 0 || cellX >= 255 || cellY < 0 || cellY >= 255) return nullptr;
  int32_t offX = 0, offY = 0;
  ClickOffsets(view, cellX, cellY, x, y, &offX, &offY);

  SpriteTemplate& t = gTools.spriteTemplate;
  uint32_t set = static_cast<uint32_t>(gTools.spriteActionSet);
  if (t.actionSet != set) {
    t = SpriteTemplate{};
    t.actionSet = set;
    t.startAction = t.playAction = t.thenAction = -1;
    t.cellClass = -1;
    t.gameValue1 = -1;
    t.gameValue2 = 0;
  }
  // The dialog shows where the click put the sprite.
  t.mapX = static_cast<uint8_t>(cellX);
  t.mapY = static_cast<uint8_t>(cellY);
  t.offX = static_cast<uint8_t>(offX);
  t.offY = static_cast<uint8_t>(offY);
  if (!EditSpriteTemplate()) return nullptr;

  BeginToolStep("Place sprite");
  // The offsets come from the click, not from the dialog's fields.
  MapSprite* m = CreateMapSprite(nullptr, set, t.startAction, t.playAction, t.thenAction, cellX,
                                 cellY, offX, offY, t.cellClass, t.gameValue1, t.gameValue2,
                                 t.gameByte1, t.gameByte2, t.gameByte3);
  EndToolStep(true);
  t.offX = static_cast<uint8_t>(offX);
  t.offY = static_cast<uint8_t>(offY);
  return m;
}

int EditSpriteAtPoint(int32_t x, int32_t y) {
  MapSprite* m = MapSpriteAtPoint(x, y);
  if (!m) return 0;
  SpriteTemplate& t = gTools.spriteTemplate;
  TemplateFromSprite(m, &t);
  if (!EditSpriteTemplate()) return 0;

  BeginToolStep("Edit sprite");
  m->_offX = t.offX;
  m->_offY = t.offY;
  m->startAction = t.startAction;
  m->playAction = t.playAction;
  m->thenAction = t.thenAction;
  // Its cell stays; only the offsets move it.
  PlaceMapSprite(m);
  if (m->instance && m->startAction >= 0)
    SetAction(m->instance, m->startAction, 1, m->screenX, m->screenY, 0, SPR_PLAY_FOREVER);
  // The cell's movement class was written when the sprite was made and stays.
  m->cellClass = t.cellClass;
  m->gameValue1 = t.gameValue1;
  m->gameValue2 = t.gameValue2;
  m->gameByte1 = t.gameByte1;
  m->gameByte2 = t.gameByte2;
  m->gameByte3 = t.gameByte3;
  EndToolStep(true);
  return 1;
}

int DeleteSpriteAtPoint(int32_t x, int32_t y) {
  MapSprite* m = MapSpriteAtPoint(x, y);
  if (!m) return 0;
  BeginToolStep("Delete sprite");
  RemoveMapSprite(m);
  EndToolStep(true);
  return 1;
}

// ---- the main screen's commands and clicks ------------------------------------------------

namespace {

void ArmSpriteTool(int32_t tool) {
  gTools.spriteTool = tool;
  RepaintMainScreenParts();
}

bool HaveActionSet() { return gTools.spriteActionSet != 0 && gTools.spriteActionSet != -1; }

}  // namespace

int DoSpriteCommand(Dialog*, int32_t command) {
  if (command < CMD_PLACE_SPRITE || command > CMD_EDIT_SPRITE) return 0;
  if (gTools.buildingTool != BUILDING_TOOL_NONE) return 1;
  switch (command) {
    case CMD_PLACE_SPRITE:
      if (int32_t set = AskActionSetNumber()) {
        gTools.spriteActionSet = set;
        ArmSpriteTool(SPRITE_TOOL_PLACE);
      }
      break;
    case CMD_PLACE_SPRITE_AGAIN:
      if (HaveActionSet()) ArmSpriteTool(SPRITE_TOOL_PLACE);
      break;
    case CMD_DELETE_SPRITE:
      ArmSpriteTool(SPRITE_TOOL_DELETE);
      break;
    case CMD_EDIT_SPRITE:
      ArmSpriteTool(SPRITE_TOOL_EDIT);
      break;
    default:
      break;
  }
  return 1;
}

MsgArg SpriteToolClick(Dialog*, int32_t x, int32_t y) {
  int32_t tool = gTools.spriteTool;
  // Any click on the map uses the tool up, whatever it finds.
  gTools.spriteTool = SPRITE_TOOL_NONE;
  switch (tool) {
    case SPRITE_TOOL_PLACE:
      PlaceSpriteAtPoint(x, y);
      break;
    case SPRITE_TOOL_EDIT:
      EditSpriteAtPoint(x, y);
      break;
    case SPRITE_TOOL_DELETE:
      DeleteSpriteAtPoint(x, y);
      break;
    default:
      break;
  }
  RepaintMainScreenParts();
  return 1;
}
