// The main screen.
#include "editor/gridsmith.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/hooks.h"
#include "base/lists.h"
#include "editor/tools.h"
#include "editor/undo.h"
#include "editor/winmain.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "graphics/sprite.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34til.h"
#include "mapui/mapfileui.h"
#include "mapui/mapview.h"
#include "platform/platform.h"
#include "resfiles/resfiles.h"
#include "system/event.h"
#include "toolkit/dialog.h"
#include "toolkit/filesel.h"
#include "toolkit/listbox.h"
#include "toolkit/menubar.h"
#include "toolkit/msgbox.h"
#include "toolkit/resource.h"

GridsmithState gGridsmith;

namespace {

// Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo (scan codes of the letters).
constexpr int SCAN_UNDO_Z = 0x2C;
constexpr int SCAN_REDO_Y = 0x15;

constexpr const char* MODULE = "gridsmith";
constexpr uint32_t WHITE = 0x7FFF;
constexpr uint32_t RED = 0x7C00;
constexpr uint32_t MAIN_TIMER_PERIOD = 10;
// With no sprite on the map there is nothing to animate: the timer then
// comes ten times a second only, so that an idle editor lets the machine
// rest. The first sprite made brings the 10 ms pace back at the next tick.
constexpr uint32_t MAIN_TIMER_RESTING = 100;

// Editor strings of the main screen.
constexpr int MSG_TILESET_REFUSED = 30003;
constexpr int MSG_TILESET_BROKEN = 30002;
constexpr int MSG_MAP_NOT_SAVED = 30004;

// Prompt-line texts by tool.
constexpr int PROMPT_PLACE_BUILDING = 31001;
constexpr int PROMPT_REMOVE_BUILDING = 31002;
constexpr int PROMPT_EDIT_MARKS = 31003;
constexpr int PROMPT_DESTROY_BUILDING = 31004;
constexpr int PROMPT_PLACE_SPRITE = 32000;
constexpr int PROMPT_EDIT_SPRITE = 32001;
constexpr int PROMPT_DELETE_SPRITE = 32003;

// The first tile a tileset kind leaves to be chosen by hand: in the tile list
// (kind 1 starts where kind 3 does there) and for the right-button variant.
int FirstListTile(int kind) {
  return kind == TILESET_BLEND ? 16 : kind == TILESET_HEIGHT ? 30 : 45;
}
int FirstVariantTile(int kind) {
  switch (kind) {
    case TILESET_BLEND:
      return 16;
    case TILESET_FIXED:
    case TILESET_HEIGHT:
      return 30;
    case TILESET_HEIGHT_BLEND:
      return 45;
    default:
      GS_ASSERT_AT(false, "0", MODULE, 2119);
      return 0;
  }
}

WindowRect SlotRect(int slot) {
  int column = slot / 7, row = slot % 7;
  return WindowRect{column ? SLOT_RIGHT_X : SLOT_LEFT_X, SLOT_TOP_Y + SLOT_ROW_STEP * row,
                    SLOT_WIDTH, SLOT_HEIGHT};
}

bool Inside(const Window* w, int32_t x, int32_t y) { return w && PointInRect(w->Rect(), x, y); }

bool CtrlHeld() { return gEventQueue && (gEventQueue->modifiers & MOD_CTRL); }

bool SceneHasDirtyRows() {
  if (gScene.changed) return true;
  for (const DirtyInterval* d : gScene.dirty)
    if (d) return true;
  return false;
}

bool HeightPage() { return gGridsmith.page == MAIN_PAGE_HEIGHTS; }

// Draws tile `code` of a slot (blend offset already added) with its box at
// (x, y), full size, cut to clip.
void DrawTileAt(int slot, int code, int32_t x, int32_t y, const WindowRect& clip) {
  if (!IsTilesetLoaded(slot)) return;
  TileBlit blit;
  blit.slot = GetTilesetSlot(slot);
  blit.code = code;
  blit.x = x;
  blit.y = y;
  blit.zoom = MV_FULL_ZOOM;
  blit.clip = clip;
  blit.gridFlags = 0;
  blit.light = MV_LIGHT_NORMAL;
  DrawTile(blit);
}

// The picture the tile list and the current-tile box show for a tile number.
int ShownTile(int slot, int tile) {
  return SlotTilesetKind(slot) == TILESET_BLEND ? tile + BLEND_TILE_BASE : tile;
}

void ClipTo(const WindowRect& area, const WindowRect* clip, WindowRect* out) {
  if (!clip || !IntersectRect(area, *clip, out)) *out = clip ? WindowRect{0, 0, 0, 0} : area;
}

// The tile box's picture: what a left click paints.
void DrawTileBox(const WindowRect* clip) {
  WindowRect r;
  ClipTo(TILE_BOX_RECT, clip, &r);
  if (r.width <= 0 || r.height <= 0) return;
  PushNewClipRect(r);
  FillRect(TILE_BOX_RECT.x, TILE_BOX_RECT.y, TILE_BOX_RECT.width, TILE_BOX_RECT.height,
           MAIN_BACK_COLOUR);
  int slot = gGridsmith.currentSlot;
  if (HeightPage()) {
    DrawTileAt(0, 0, TILE_BOX_RECT.x, TILE_BOX_RECT.y, r);
    DrawText(587, 38, "+/-", -1, WHITE, -1, -1, ToolkitMainFont(), TEXT_CENTRE_X | TEXT_CENTRE_Y);
  } else if (IsTilesetLoaded(slot)) {
    int kind = SlotTilesetKind(slot);
    DrawTileAt(slot, kind == TILESET_BLEND ? BLEND_TILE_BASE : 0, TILE_BOX_RECT.x, TILE_BOX_RECT.y,
               r);
  } else {
    DrawTileAt(0, 0, TILE_BOX_RECT.x, TILE_BOX_RECT.y, r);
  }
  PopClip();
}

void DrawSlotButton(int slot, int32_t frame) {
  WindowRect r = SlotRect(slot);
  FillRect(r.x, r.y, r.width, r.height, MAIN_BACK_COLOUR);
  if (frame < 0)
    DrawBevel(r.x, r.y, r.width, r.height, 0x3DEF, 0x1CE7, 0x2D6B, 1);
  else
    DrawBevel(r.x, r.y, r.width, r.height, frame, frame, frame, 1);
  PushNewClipRect(r);
  DrawText(r.x + r.width / 2, r.y + r.height / 2, GetSlotName(slot), -1, MAIN_TEXT_COLOUR, -1, -1,
           ToolkitMainFont(), TEXT_CENTRE_X | TEXT_CENTRE_Y);
  PopClip();
}

void FillStatusBox(int x, int y) {
  const Font* small = GetToolkitFont();
  FillRect(STATUS_BOX_RECT.x, STATUS_BOX_RECT.y, STATUS_BOX_RECT.width, STATUS_BOX_RECT.height,
           MAIN_BACK_COLOUR);
  uint32_t w = GetCell(x, y);
  char line[64];
  std::snprintf(line, sizeof line, " %2d,%2d,%2d ", x, y,
                static_cast<int>((w & MAP34_BUILDING_HEIGHT_MASK) >> MAP34_BUILDING_HEIGHT_SHIFT));
  PushNewClipRect(STATUS_BOX_RECT);
  DrawText(STATUS_BOX_RECT.x, STATUS_BOX_RECT.y, line, -1, WHITE, -1, -1, small, 0);
  if (x != -1) {
    std::snprintf(line, sizeof line, "%d, %s", CellTileNumber(w), GetSlotName(CellSlot(w)));
    DrawText(STATUS_BOX_RECT.x, STATUS_BOX_RECT.y + 10, line, -1, WHITE, -1, -1, small, 0);
  }
  PopClip();
}

// ---- painting ----------------------------------------------------------------------

// The one open edit while a mouse button paints (a drag is one step).
bool g_editOpen = false;

void OpenPaintEdit() {
  if (!g_editOpen) BeginMapEdit();
  g_editOpen = true;
}
void ClosePaintEdit() {
  if (g_editOpen) EndMapEdit();
  g_editOpen = false;
}

// Goes on painting with what the button press chose.
bool DragPaintCell(int x, int y) {
  if (x == -1 || gGridsmith.exactTile) return false;
  if (SlotTilesetKind(gGridsmith.currentSlot) == TILESET_FIXED) return false;
  if (!gGridsmith.dragSlot && !gGridsmith.dragHeight) return false;
  uint32_t w = GetCell(x, y);
  if (gGridsmith.dragSlot)
    w = (w & ~(MAP34_SLOT_MASK | MAP34_TILE_MASK)) | (gGridsmith.dragSlot & MAP34_SLOT_MASK);
  if (gGridsmith.dragHeight)
    w = (w & ~MAP34_HEIGHT_MASK) | (gGridsmith.dragHeight & MAP34_HEIGHT_MASK);
  SetCell(x, y, w, 1, 1);
  return true;
}

// ---- commands ----------------------------------------------------------------------

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The selector's answer as a path that stays valid whatever the working
// directory becomes: the selector leaves us where the user ended up, and the
// name it returns is relative to that place.
std::string ChosenPath(const char* chosen, const char* extension) {
  std::string name = chosen;
  for (char& c : name)
    if (c == '\\') c = '/';
  size_t slash = name.rfind('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (!base.empty() && base.find('.') == std::string::npos) name += extension;
  if (!name.empty() && name[0] == '/') return name;
  return PlatGetCurrentDirectory() + "/" + name;
}

void SaveMap(Dialog* d, bool askName) {
  MakeDataDirectoryCurrent();
  std::string target = gGridsmith.mapFileName;
  if (askName || target.empty()) {
    char path[FILESEL_PATH_SIZE] = "";
    if (!SelectFile(d, "mpp\\*.mpp", path, 1)) {
      MakeDataDirectoryCurrent();
      return;
    }
    if (!path[0] || HasWildcard(path)) {
      MakeDataDirectoryCurrent();
      return;
    }
    target = ChosenPath(path, ".mpp");
  }
  MakeDataDirectoryCurrent();
  std::string error;
  if (SaveMapFileNamed(target.c_str(), &error)) {
    gGridsmith.mapFileName = target;
    return;
  }
  std::string text = EditorString(MSG_MAP_NOT_SAVED);
  if (text == "(null)") text = "The map was not saved.";
  if (!error.empty()) text += "\n" + error;
  ShowMessageBox(d, MB_DONE | MB_EXCLAMATION, text.c_str());
}

// The "%s" of an editor string replaced by name, nothing else taken as a
// format.
std::string EditorMessage(int id, const std::string& name) {
  std::string text = EditorString(id);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

// Loads a tileset the user chose into a slot. Map files name tilesets by
// file name under "til", so only a file that the data directories hold
// there can go into a slot; a file that cannot be used is reported and the
// program goes on (the start-up tilesets alone are required).
bool LoadChosenTileset(Dialog* d, int slot, const char* chosen) {
  std::string name = chosen;
  for (char& c : name)
    if (c == '\\') c = '/';
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.find('.') == std::string::npos) name += ".til";
  std::string dataName = "til\\" + name;
  std::vector<uint8_t> bytes;
  TilesetData data;
  if (!ReadDataFile(dataName.c_str(), &bytes) ||
      ParseTileset(bytes.data(), bytes.size(), &data) != TILESET_OK) {
    ShowMessageBox(d, MB_DONE, EditorMessage(MSG_TILESET_BROKEN, name).c_str());
    return false;
  }
  BeginMapEdit();
  NoteTilesetSlot(slot);
  int ok = LoadTileset(GetTilesetSlot(slot), name.c_str(), slot);
  EndMapEdit();
  if (!ok) {
    ShowMessageBox(d, MB_DONE, EditorString(MSG_TILESET_REFUSED));
    return false;
  }
  SetSlotName(slot, GetTilesetSlot(slot)->name);
  return true;
}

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

// Undo and redo put cells, buildings, sprites and tilesets back: everything
// the screen shows of them is drawn again.
void UndoCommand(Dialog* d, bool redo) {
  if (g_editOpen) return;  // not in the middle of a drag
  if (!(redo ? Redo() : Undo())) return;
  FillTileList(d);
  RedrawMainViews();
  RepaintMainScreenParts();
  UpdateUndoMenu();
}

MsgArg Command(Dialog* d, int32_t id, MsgArg value) {
  switch (id) {
    case CMD_UNDO:
    case CMD_REDO:
      UndoCommand(d, id == CMD_REDO);
      return 1;
    case CMD_LOAD_MAP:
      MakeDataDirectoryCurrent();
      if (ChooseAndLoadMap(1)) {
        ClearUndoHistory();
        UpdateUndoMenu();
        ResetRegion();
        gGridsmith.mapFileName.clear();
        gGridsmith.hoverX = gGridsmith.hoverY = -1;
        if (gGridsmith.mainView) ScrollMapViewTo(gGridsmith.mainView, 0, 0, 1);
        UpdateMapScrollBars(d);
        FillTileList(d);
        RedrawMainViews();
      }
      return 1;
    case CMD_SAVE:
    case CMD_SAVE_AS:
      SaveMap(d, id == CMD_SAVE_AS);
      return 1;
    case CMD_QUIT:
      EndDialog(d, 1);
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

// ---- input -------------------------------------------------------------------------

MsgArg MouseMove(int32_t x, int32_t y) {
  MapView* view = gGridsmith.mainView;
  int X = -1, Y = -1;
  if (view) PickMapCell(view, x, y, &X, &Y);
  MapRegionCopy& r = gGridsmith.region;
  if (gGridsmith.regionMode == 1) {
    if (Inside(view, x, y) && r.left > 0 && r.top > 0 && X > r.left) {
      if (X != r.right || Y != r.bottom) {
        if (r.right >= 0) {
          MapRegion old{r.left, r.top, r.right, r.bottom};
          SetRegionMark(view, &old, 0);
        }
        r.right = X;
        r.bottom = Y;
        MapRegion now{r.left, r.top, r.right, r.bottom};
        SetRegionMark(view, &now, MAP34_LIGHTEN);
        RedrawMainView();
      }
      return 1;
    }
    return 0;
  }
  if (X == gGridsmith.hoverX && Y == gGridsmith.hoverY) return 0;
  {
    PointerHidden hidden;
    FillStatusBox(X, Y);
  }
  gGridsmith.hoverX = X;
  gGridsmith.hoverY = Y;
  DragPaintCell(X, Y);
  return 0;
}

// The slot buttons' part of a button press: the pressed button moves.
int32_t PressSlotButton(int32_t x, int32_t y) {
  if (gGridsmith.pressedButton != -1) gGridsmith.previousButton = gGridsmith.pressedButton;
  gGridsmith.pressedButton = HitSlotButton(x, y);
  return gGridsmith.pressedButton;
}

MsgArg LeftButton(Dialog* d, int32_t x, int32_t y) {
  GridsmithState& g = gGridsmith;
  if (Inside(g.overview, x, y)) {
    int X, Y;
    if (!PickMapCell(g.overview, x, y, &X, &Y)) return 0;
    ScrollMapViewTo(g.mainView, std::max(0, X - g.mainView->visibleColumns / 2),
                    std::max(0, Y - g.mainView->visibleRows / 2), 1);
    UpdateMapScrollBars(d);
    return 1;
  }
  int32_t slot = PressSlotButton(x, y);
  if (slot != -1) {
    g.exactTile = 0;
    HighlightSlotButton(slot, g.previousButton, WHITE);
    if (CtrlHeld()) {
      MakeDataDirectoryCurrent();
      char path[FILESEL_PATH_SIZE] = "";
      if (SelectFile(d, "til\\*.til", path, 0) && path[0] && !HasWildcard(path)) {
        MakeDataDirectoryCurrent();
        if (!LoadChosenTileset(d, slot, path)) {
          RepaintMainScreenParts();
          return 1;
        }
        g.currentSlot = slot;
      }
      MakeDataDirectoryCurrent();
    } else {
      g.currentSlot = slot;
    }
    if (IsTilesetLoaded(g.currentSlot)) {
      FillTileList(d);
      g.page = g.currentSlot;
      SetRadioGroup(d, MAIN_PAGE_TILES, MAIN_PAGE_HEIGHTS, MAIN_PAGE_TILES);
    }
    RepaintMainScreenParts();
    RedrawMainViews();
    return 1;
  }
  if (CtrlHeld()) RegionCommand(CMD_REGION_COPY);
  if (g.regionMode == 1 || g.regionMode == 2) {
    int X, Y;
    if (!Inside(g.mainView, x, y) || !PickMapCell(g.mainView, x, y, &X, &Y)) return 0;
    MapRegionCopy& r = g.region;
    if (g.regionMode == 1) {
      if (r.left >= 0 && r.right >= 0) {
        MapRegion old{r.left, r.top, r.right, r.bottom};
        SetRegionMark(g.mainView, &old, 0);
        RedrawMainView();
      }
      r.left = X;
      r.top = Y;
      r.right = r.bottom = -1;
      return 1;
    }
    r.targetX = X;
    r.targetY = Y;
    r.deltaX = X - r.left;
    r.deltaY = Y - r.top;
    MapRegion area{r.left, r.top, r.right, r.bottom};
    SetRegionMark(g.mainView, &area, 0);
    BeginMapEdit();
    CopyMapRegion(&r);
    EndMapEdit();
    RedrawMainView();
    return 1;
  }
  if (gTools.buildingTool != BUILDING_TOOL_NONE) {
    MsgArg result = BuildingToolClick(d, x, y);
    DrawModePrompt();
    return result;
  }
  if (gTools.spriteTool != SPRITE_TOOL_NONE) {
    SpriteToolClick(d, x, y);
    DrawModePrompt();
    return 1;
  }
  return PaintCell(MSG_LBUTTONDOWN, x, y, HeightPage() ? 16 : -1);
}

MsgArg RightButton(Dialog* d, int32_t x, int32_t y) {
  GridsmithState& g = gGridsmith;
  int32_t slot = PressSlotButton(x, y);
  if (slot != -1) {
    g.currentSlot = slot;
    FillTileList(d);
    if (g.currMiscTile != -1) g.exactTile = 1;
    HighlightSlotButton(slot, g.previousButton, g.exactTile ? RED : WHITE);
    RepaintMainScreenParts();
    return 1;
  }
  return PaintCell(MSG_RBUTTONDOWN, x, y, HeightPage() ? -16 : -1);
}

MsgArg Key(MsgArg a, MsgArg b) {
  int scan = static_cast<int>(a & KEY_SCAN_MASK);
  Dialog* d = gGridsmith.dialog;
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

MsgArg OwnerDraw(MsgArg id, MsgArg b) {
  if (id != MAIN_TILE_LIST || !b) return 0;
  const ListOwnerDraw& row = *reinterpret_cast<const ListOwnerDraw*>(b);
  int slot = gGridsmith.currentSlot;
  int tile = row.item ? std::atoi(row.item) : 0;
  int shown = ShownTile(slot, tile);
  PointerHidden hidden;
  bool selected = row.flags & 1;
  FillRect(row.x, row.y, row.width, row.height, selected ? WHITE : MAIN_BACK_COLOUR);
  if (selected) {
    FillRect(TILE_BOX_RECT.x, TILE_BOX_RECT.y, TILE_BOX_RECT.width, TILE_BOX_RECT.height,
             MAIN_BACK_COLOUR);
    DrawTileAt(slot, shown, TILE_BOX_RECT.x, TILE_BOX_RECT.y, TILE_BOX_RECT);
  }
  WindowRect clip{row.x, row.y, row.width, row.height};
  DrawTileAt(slot, shown, row.x, row.y, clip);
  return 1;
}

MsgArg Paint(MsgArg a, MsgArg b) {
  const WindowRect* clip = a == 1 ? reinterpret_cast<const WindowRect*>(b) : nullptr;
  PointerHidden hidden;
  DrawTileBox(clip);
  DrawSlotButtons(gGridsmith.pressedButton);
  DrawModePrompt();
  // The status box too, so that a dialog closing over it leaves it filled.
  if (gGridsmith.hoverX != -1) FillStatusBox(gGridsmith.hoverX, gGridsmith.hoverY);
  return 1;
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
  ResetToolState();
  SetToolHistoryHooks(
      ToolHistoryHooks{[](const char*) { BeginMapEdit(); }, [](bool) { EndMapEdit(); }});
  UpdateMapScrollBars(d);
  SetRadioGroup(d, MAIN_PAGE_TILES, MAIN_PAGE_HEIGHTS, MAIN_PAGE_TILES);
  FillTileList(d);
  UpdateUndoMenu();
  return 1;
}

}  // namespace

// ---- state -------------------------------------------------------------------------

void ResetGridsmithState() {
  if (gGridsmith.timer) {
    RemoveTimer(gGridsmith.timer);
    delete gGridsmith.timer;
  }
  gGridsmith = GridsmithState{};
  g_editOpen = false;
}

void ResetRegion() {
  gGridsmith.regionMode = 0;
  gGridsmith.region = MapRegionCopy{-1, -1, -1, -1, -1, -1, -1, -1};
}

Dialog* MainDialog() { return gGridsmith.dialog; }
MapView* MainMapView() { return gGridsmith.mainView; }
MapView* OverviewMapView() { return gGridsmith.overview; }

void RepaintMainScreenParts() {
  if (gGridsmith.dialog && IsVisible(gGridsmith.dialog)) Paint(0, 0);
}

void RedrawMainView() {
  if (gGridsmith.mainView) DrawMapView(gGridsmith.mainView, 1, nullptr);
}

void RedrawMainViews() { RedrawAllMapViews(); }

// ---- edits -------------------------------------------------------------------------

void BeginMapEdit() { BeginUndoStep(); }
void EndMapEdit() {
  EndUndoStep();
  UpdateUndoMenu();
}

void UpdateUndoMenu() {
  Dialog* d = gGridsmith.dialog;
  Window* bar = d ? GetItem(d, MAIN_MENU_BAR) : nullptr;
  if (!bar) return;
  SetMenuFlagById(static_cast<MenuBar*>(bar), CMD_UNDO, MENU_DISABLED, CanUndo() ? 0 : 1);
  SetMenuFlagById(static_cast<MenuBar*>(bar), CMD_REDO, MENU_DISABLED, CanRedo() ? 0 : 1);
}

// ---- the screen's parts --------------------------------------------------------------

int32_t HitSlotButton(int32_t x, int32_t y) {
  int column;
  if (x >= SLOT_LEFT_X && x < SLOT_LEFT_X + 91)
    column = 0;
  else if (x >= SLOT_RIGHT_X && x < SLOT_RIGHT_X + 91)
    column = 1;
  else
    return -1;
  for (int i = 0; i < 7; ++i) {
    int32_t top = SLOT_TOP_Y + SLOT_ROW_STEP * i;
    if (y >= top && y <= top + 18) return i + 7 * column;
  }
  return -1;
}

void DrawSlotButtons(int32_t pressed) {
  PointerHidden hidden;
  for (int i = 0; i < MAX_TILESETS; ++i) {
    int32_t frame = -1;
    if (i == pressed) frame = static_cast<int32_t>(gGridsmith.exactTile ? RED : WHITE);
    DrawSlotButton(i, frame);
  }
}

void HighlightSlotButton(int32_t newButton, int32_t oldButton, uint32_t colour) {
  PointerHidden hidden;
  if (oldButton >= 0 && oldButton < MAX_TILESETS && oldButton != newButton)
    DrawSlotButton(oldButton, -1);
  if (newButton >= 0 && newButton < MAX_TILESETS)
    DrawSlotButton(newButton, static_cast<int32_t>(colour));
}

void DrawModePrompt() {
  int id = 0;
  switch (gTools.buildingTool) {
    case BUILDING_TOOL_PLACE:
      id = PROMPT_PLACE_BUILDING;
      break;
    case BUILDING_TOOL_MARKS:
      id = PROMPT_EDIT_MARKS;
      break;
    case BUILDING_TOOL_REMOVE:
      id = PROMPT_REMOVE_BUILDING;
      break;
    case BUILDING_TOOL_DESTROY:
      id = PROMPT_DESTROY_BUILDING;
      break;
    default:
      switch (gTools.spriteTool) {
        case SPRITE_TOOL_PLACE:
          id = PROMPT_PLACE_SPRITE;
          break;
        case SPRITE_TOOL_EDIT:
          id = PROMPT_EDIT_SPRITE;
          break;
        case SPRITE_TOOL_DELETE:
          id = PROMPT_DELETE_SPRITE;
          break;
      }
  }
  PointerHidden hidden;
  FillRect(PROMPT_RECT.x, PROMPT_RECT.y, PROMPT_RECT.width, PROMPT_RECT.height, MAIN_BACK_COLOUR);
  if (id) {
    PushNewClipRect(PROMPT_RECT);
    DrawText(2, 462, EditorString(id), -1, MAIN_TEXT_COLOUR, -1, -1, ToolkitMainFont(), 0);
    PopClip();
  }
}

void UpdateMapScrollBars(Dialog* d) {
  MapView* v = gGridsmith.mainView;
  if (!d || !v) return;
  SendItemMessage(d, MAIN_HSCROLL, MSG_SETCOUNT, MapColumns() - v->visibleColumns + 1,
                  v->visibleColumns);
  SendItemMessage(d, MAIN_HSCROLL, MSG_SETSTATE, v->scrollX, 0);
  SendItemMessage(d, MAIN_VSCROLL, MSG_SETCOUNT, MapRows() - v->visibleRows + 1, v->visibleRows);
  SendItemMessage(d, MAIN_VSCROLL, MSG_SETSTATE, v->scrollY, 0);
}

void FillTileList(Dialog* d) {
  int slot = gGridsmith.currentSlot;
  List* list = ListCreate();
  if (!list) FatalExit("Critical Memory Shortage!");
  gGridsmith.currMiscTile = -1;
  if (IsTilesetLoaded(slot)) {
    const Tileset* t = GetTilesetSlot(slot);
    int first = FirstListTile(t->kind);
    for (int tile = first; tile < t->count; ++tile) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", tile);
      if (!ListAppendCopy(list, text, std::strlen(text) + 1))
        FatalExit("Critical Memory Shortage!");
    }
    if (first < t->count) gGridsmith.currMiscTile = first;
  }
  // Exact tiles need a tile: a slot without tiles to choose (after a load or
  // an undo changed the slot) ends the mode rather than leaving a click to
  // fail the assertion in PaintCell.
  if (gGridsmith.currMiscTile == -1) gGridsmith.exactTile = 0;
  if (!d) {
    ListDestroy(list);
    return;
  }
  SendItemMessage(d, MAIN_TILE_LIST, MSG_SETCOUNT, 0, reinterpret_cast<MsgArg>(list));
  SendItemMessage(d, MAIN_TILE_LIST, MSG_LB_SETROWHEIGHT, 0, 32);
  SendItemMessage(d, MAIN_TILE_LIST, MSG_SETSTATE, 0, 0);
  RepaintMainScreenParts();
}

int PaintCell(uint32_t message, int32_t x, int32_t y, int32_t step) {
  GridsmithState& g = gGridsmith;
  int X, Y;
  if (!g.mainView || !PickMapCell(g.mainView, x, y, &X, &Y)) return 0;
  if (!IsMapCell(X, Y)) return 0;
  uint32_t w = GetCell(X, Y);
  if (w == MAP34_BORDER_CELL) return 0;
  int kind = SlotTilesetKind(CellSlot(w));
  uint32_t slot = static_cast<uint32_t>(g.currentSlot);
  if (step == -1) {
    // The tile page paints the current slot's tiles: an empty slot has none.
    if (!IsTilesetLoaded(g.currentSlot)) return 0;
    if (message == MSG_LBUTTONDOWN) {
      OpenPaintEdit();
      int currentKind = SlotTilesetKind(g.currentSlot);
      if (!g.exactTile && currentKind == TILESET_FIXED) {
        w = (w & ~MAP34_SLOT_MASK) | slot;
        SetCell(X, Y, w, 0, 1);
      } else if (!g.exactTile) {
        w = (w & ~(MAP34_SLOT_MASK | MAP34_TILE_MASK)) | slot;
        SetCell(X, Y, w, 1, 1);
      } else {
        GS_ASSERT_AT(g.currMiscTile != -1, "currMiscTile != -1", MODULE, 2055);
        w = WithTileCode((w & ~MAP34_SLOT_MASK) | slot, g.currMiscTile);
        SetCell(X, Y, w, 0, 1);
      }
      g.dragSlot = CellSlot(w) | 0x70;
    } else {
      if (kind < 0) return 0;  // a cell of an empty slot has no variants
      int t = CellTileCode(w);
      if (t < FirstVariantTile(kind)) return 0;
      OpenPaintEdit();
      w = WithTileCode((w & ~MAP34_SLOT_MASK) | slot, (t + 128) % 512);
      SetCell(X, Y, w, 0, 1);
      g.dragSlot = slot | 0x70;
    }
    g.lastSlot = g.dragSlot;
    g.lastHeight = 0;
    return 1;
  }
  if (kind == TILESET_BLEND || kind == TILESET_FIXED || kind < 0) return 0;
  int height = static_cast<int>(w & MAP34_HEIGHT_MASK) + step;
  if (height < 0 || height > static_cast<int>(MAP34_HEIGHT_MASK)) return 0;
  OpenPaintEdit();
  w = WithTileCode((w & ~MAP34_HEIGHT_MASK) | static_cast<uint32_t>(height), 0);
  SetCell(X, Y, w, 1, 1);
  g.dragHeight = static_cast<uint32_t>(height) | 0x0F;
  g.lastHeight = g.dragHeight;
  g.lastSlot = 0;
  return 1;
}

namespace {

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
      if (gGridsmith.regionMode == 1) gGridsmith.regionMode = 0;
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
