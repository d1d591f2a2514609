// What the main screen draws itself: the current-tile box, the status box,
// the slot buttons, the prompt line and the tile list's rows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/hooks.h"
#include "base/lists.h"
#include "editor/gridsmith.h"
#include "editor/gs_main.h"
#include "editor/tools.h"
#include "editor/winmain.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "graphics/gfx_io.h"
#include "map/map34.h"
#include "map/map34til.h"
#include "mapui/mapview.h"
#include "toolkit/dialog.h"
#include "toolkit/listbox.h"

using namespace gs;

namespace {

// Prompt-line texts by tool.
constexpr int PROMPT_PLACE_BUILDING = 31001;
constexpr int PROMPT_REMOVE_BUILDING = 31002;
constexpr int PROMPT_EDIT_MARKS = 31003;
constexpr int PROMPT_DESTROY_BUILDING = 31004;
constexpr int PROMPT_PLACE_SPRITE = 32000;
constexpr int PROMPT_EDIT_SPRITE = 32001;
constexpr int PROMPT_DELETE_SPRITE = 32003;
constexpr int PROMPT_ESC_LEAVES = 31005;
constexpr int PROMPT_EXACT_TILE = 31006;
constexpr int PROMPT_REGION_CHOOSE = 31007;
constexpr int PROMPT_REGION_COPY = 31008;

// The first tile a tileset kind leaves to be chosen by hand in the tile list
// (kind 1 starts where kind 3 does there).
int FirstListTile(int kind) {
  return kind == TILESET_BLEND ? 16 : kind == TILESET_HEIGHT ? 30 : 45;
}

WindowRect SlotRect(int slot) {
  int column = slot / 7, row = slot % 7;
  return WindowRect{column ? SLOT_RIGHT_X : SLOT_LEFT_X, SLOT_TOP_Y + SLOT_ROW_STEP * row,
                    SLOT_WIDTH, SLOT_HEIGHT};
}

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

// The status box's font: the fixed 6 x 10 one, so that both lines fit the
// 64 x 20 box; the toolkit's small font when the data has none.
const Font* StatusFont() {
  static const Font* font = [] {
    GfxFile f = OpenGfxFile("610FULL.FNT");
    std::vector<uint8_t> bytes;
    Font* loaded = ReadRest(f, &bytes) ? ParseFont(bytes.data(), bytes.size()) : nullptr;
    return loaded ? static_cast<const Font*>(loaded) : GetToolkitFont();
  }();
  return font;
}

// Makes a line fit the box's width: without its spaces when it is too wide.
std::string Fitted(std::string line, const Font* font) {
  const int room = STATUS_BOX_RECT.width - 2;
  if (TextWidth(line.c_str(), font, -1) <= room) return line;
  line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
  return line;
}

}  // namespace

namespace gs {

void StatusLines(int x, int y, std::string* first, std::string* second) {
  const Font* font = StatusFont();
  char line[64];
  uint32_t w = GetCell(x, y);
  if (x == -1) {
    *first = "";
  } else {
    // Column, row, terrain height, and the building's height where one stands.
    int building =
        static_cast<int>((w & MAP34_BUILDING_HEIGHT_MASK) >> MAP34_BUILDING_HEIGHT_SHIFT);
    std::snprintf(line, sizeof line, "%d,%d h%d", x, y, CellHeightLevel(w));
    *first = line;
    if (building) {
      std::snprintf(line, sizeof line, " b%d", building);
      *first += line;
    }
    *first = Fitted(*first, font);
  }
  // Tile number ("v": its variant, tile + 128), slot, brush size.
  if (x == -1) {
    std::snprintf(line, sizeof line, "x%d", static_cast<int>(gGridsmith.brush));
  } else {
    int code = CellTileCode(w);
    std::snprintf(line, sizeof line, "%d%s s%d x%d", code & 0x7F, (code & 0x80) ? "v" : "",
                  CellSlot(w), static_cast<int>(gGridsmith.brush));
  }
  *second = Fitted(line, font);
}

}  // namespace gs

namespace {}  // namespace

namespace gs {

void FillStatusBox(int x, int y) {
  const Font* font = StatusFont();
  FillRect(STATUS_BOX_RECT.x, STATUS_BOX_RECT.y, STATUS_BOX_RECT.width, STATUS_BOX_RECT.height,
           MAIN_BACK_COLOUR);
  std::string first, second;
  StatusLines(x, y, &first, &second);
  PushNewClipRect(STATUS_BOX_RECT);
  DrawText(STATUS_BOX_RECT.x + 2, STATUS_BOX_RECT.y, first.c_str(), -1, WHITE, -1, -1, font, 0);
  DrawText(STATUS_BOX_RECT.x + 2, STATUS_BOX_RECT.y + STATUS_BOX_RECT.height / 2, second.c_str(),
           -1, WHITE, -1, -1, font, 0);
  PopClip();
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

}  // namespace gs

// ---- for the tools -----------------------------------------------------------------

void RepaintMainScreenParts() {
  if (gGridsmith.dialog && IsVisible(gGridsmith.dialog)) Paint(0, 0);
}

void RedrawMainView() {
  if (gGridsmith.mainView) DrawMapView(gGridsmith.mainView, 1, nullptr);
}

void RedrawMainViews() { RedrawAllMapViews(); }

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
  // Then the modes a click serves, while they last.
  if (!id && gGridsmith.regionMode == 1) id = PROMPT_REGION_CHOOSE;
  if (!id && gGridsmith.regionMode == 2) id = PROMPT_REGION_COPY;
  if (!id && gGridsmith.exactTile) id = PROMPT_EXACT_TILE;
  PointerHidden hidden;
  FillRect(PROMPT_RECT.x, PROMPT_RECT.y, PROMPT_RECT.width, PROMPT_RECT.height, MAIN_BACK_COLOUR);
  if (id) {
    std::string text = std::string(EditorString(id)) + ". " + EditorString(PROMPT_ESC_LEAVES);
    // A text too long for the main font takes the narrow one.
    const Font* font = ToolkitMainFont();
    if (TextWidth(text.c_str(), font, -1) > PROMPT_RECT.width - 2) font = StatusFont();
    PushNewClipRect(PROMPT_RECT);
    DrawText(2, 462, text.c_str(), -1, MAIN_TEXT_COLOUR, -1, -1, font, 0);
    PopClip();
  } else {
    DrawPromptNote();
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
