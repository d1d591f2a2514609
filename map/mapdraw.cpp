// Drawing the current map without a window: the cells of a geometry at full
// scale or as the overview, the buildings into a colour and depth buffer,
// and the whole map as a picture.
#include "map/mapdraw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "graphics/cel.h"
#include "graphics/scene.h"
#include "map/drawrect.h"
#include "map/map34bdg.h"
#include "map/map34til.h"

// Draws map cells and buildings into pixel memory, with a MapViewGeometry deciding where each cell
// falls. At full scale WalkMapCells finds the cells that meet a rectangle and DrawOneCell draws or
// clears each one; the overview instead paints a four-pixel bar per cell. Buildings come after the
// cells, as RenderMapImage shows, and use a depth buffer whose areas are cleared just before
// drawing. Dirty marks let a redraw skip unchanged cells, and WalkMapCells uses them up as it
// goes. The state here counts the cells drawn.
MapDrawState gMapDraw;

// ---- cells -------------------------------------------------------------------------------

namespace {

// The whole mark field is compared, so a value that equals neither constant draws at normal light.
int CellLight(uint32_t terrain) {
  uint32_t mark = terrain & MAP34_MARK_MASK;
  if (mark == MAP34_LIGHTEN) return MV_LIGHT_LIGHTEN;
  if (mark == MAP34_DARKEN) return MV_LIGHT_DARKEN;
  return MV_LIGHT_NORMAL;
}

}  // namespace

// The code the blitters draw: blend tiles show as 29 + their number.
int DrawnTileCode(uint32_t terrain, const Tileset** slot) {
  // A cell can name a slot beyond the table, for which GetTilesetSlot would fail its assertion, so
  // the slot becomes null instead. The blend offset lifts tile 3 to code 32, clear of the shape
  // codes 0 to 14, so it is drawn as a full diamond.
  int s = CellSlot(terrain);
  *slot = s < MAX_TILESETS ? GetTilesetSlot(s) : nullptr;
  int code = CellTileCode(terrain);
  if (*slot && (*slot)->kind == TILESET_BLEND) code += BLEND_TILE_BASE;
  return code;
}

// The order of the tests matters: the slot range comes before GetTilesetSlot, which asserts it,
// and the empty slot comes before any comparison with its count. A cell that is not drawable has
// no fault, whatever slot it names.
CellFault CellDrawFault(uint32_t terrain) {
  if (!DrawableCell(terrain)) return CellFault::kNone;
  const int s = CellSlot(terrain);
  if (s >= MAX_TILESETS) return CellFault::kNotASlot;
  const Tileset* ts = GetTilesetSlot(s);
  if (ts->kind < 0 || !ts->pixels || ts->count <= 0) return CellFault::kEmptySlot;
  const Tileset* slot = nullptr;
  const int code = DrawnTileCode(terrain, &slot);
  // Both tests are needed. With two tiles loaded, tile 1 passes the number test, but shape 1 ends
  // at pixel 2064 of 2048, so TileSourcePixels returns null.
  if (CellTileNumber(terrain) >= ts->count || !TileSourcePixels(ts, code))
    return CellFault::kTileBeyond;
  return CellFault::kNone;
}

// Includes four rows beyond the top and the bottom of the map, the same range as
// DrawOverviewCells. The result is ordered by column, then by row.
std::vector<UndrawableCell> FindUndrawableCells() {
  std::vector<UndrawableCell> out;
  const int w = MapColumns(), h = MapRows();
  for (int x = 0; x < w; ++x)
    for (int y = -4; y < h + 4; ++y) {
      uint32_t t = GetCell(x, y);
      CellFault f = CellDrawFault(t);
      if (f != CellFault::kNone)
        out.push_back(UndrawableCell{x, y, f, CellSlot(t), CellTileNumber(t)});
    }
  return out;
}

std::string UndrawableCellReason(const UndrawableCell& c) {
  const std::string slot = "slot " + std::to_string(c.slot);
  switch (c.fault) {
    case CellFault::kNotASlot:
      return slot + " is not a tileset slot";
    case CellFault::kEmptySlot:
      return slot + " holds no tileset";
    case CellFault::kTileBeyond: {
      // The count and name are read now, not when the fault was found, so the text has to be made
      // before the slot is loaded again. The slot number is in range for this fault, which
      // GetTilesetSlot requires.
      const Tileset* ts = GetTilesetSlot(c.slot);
      return "tile " + std::to_string(c.tile) + " is beyond the " + std::to_string(ts->count) +
             " tiles of " + ts->name;
    }
    case CellFault::kNone:
      break;
  }
  return {};
}

std::string UndrawableCellsSummary(const std::vector<UndrawableCell>& cells) {
  if (cells.empty()) return {};
  size_t notSlot = 0, empty = 0, beyond = 0;
  // A cell carries a single fault, so it is counted under one heading.
  for (const UndrawableCell& c : cells) {
    if (c.fault == CellFault::kNotASlot) ++notSlot;
    if (c.fault == CellFault::kEmptySlot) ++empty;
    if (c.fault == CellFault::kTileBeyond) ++beyond;
  }
  auto cellsText = [](size_t n) { return std::to_string(n) + (n == 1 ? " cell" : " cells"); };
  std::string text = cellsText(cells.size()) + " of the map cannot be drawn and are shown empty:";
  if (empty) text += "\n" + cellsText(empty) + " of slots that hold no tileset";
  if (beyond) text += "\n" + cellsText(beyond) + " with tiles beyond their tileset's count";
  if (notSlot) text += "\n" + cellsText(notSlot) + " of slot 14, which holds no tileset";
  return text;
}

// Marks are stored column after column: with 40 rows, column 2 and row 5 are at 2 * 40 + 5 = 85.
// Both numbers are relative to the scroll position. The cast lets WalkMapCells reset a mark
// through its const pointer.
uint8_t* DirtyMark(const MapDirtyMarks* v, int col, int row) {
  if (!v || col < 0 || row < 0 || col >= v->dirtyColumns || row >= v->dirtyRows) return nullptr;
  return const_cast<uint8_t*>(&v->dirtyMarks[static_cast<size_t>(col) * v->dirtyRows + row]);
}

// The rows a cell's tile covers: the box, and for the high slopes the half
// cell above it.
WindowRect TileExtent(const MapViewGeometry& g, uint32_t t, int32_t px, int32_t sy) {
  // A slope with firstY -15 starts above the box: at zoom 8, shape 2 begins 15 pixels higher and
  // covers 1 + 31 + 15 = 47 rows. Codes from 15 up are measured as shape 0, the full diamond.
  const Tileset* slot = nullptr;
  int code = DrawnTileCode(t, &slot);
  const TileShape& shape = kTileShapes[code < TILE_SHAPE_COUNT ? code : 0];
  int32_t top = sy + ScaleUp(shape.firstY, g.zoom);
  int32_t rows = ScaleUp(TileShapeRows(code < TILE_SHAPE_COUNT ? code : 0), g.zoom);
  return WindowRect{px, top, 2 * g.cellPitch, rows};
}

namespace {

// A column without marks is passed over without looking at its cells.
bool ColumnMarked(const MapDirtyMarks* v, int col) {
  // Whoever sets a cell's mark must flag its column too, or the walk passes over the cell.
  return col >= 0 && static_cast<size_t>(col) < v->markedColumns.size() && v->markedColumns[col];
}

}  // namespace

// Relies on the same rule: a mark in a column that is not flagged would survive. WalkMapCells
// resets single marks but leaves the column flags set until this runs.
void ClearDirtyMarks(MapDirtyMarks* v) {
  for (size_t c = 0; c < v->markedColumns.size(); ++c) {
    if (!v->markedColumns[c]) continue;
    std::fill_n(v->dirtyMarks.begin() + static_cast<ptrdiff_t>(c * v->dirtyRows), v->dirtyRows, 0);
    v->markedColumns[c] = 0;
  }
}

namespace {

void DrawOneCell(const MapViewGeometry& g, const WindowRect& clip, int x, int y, uint32_t t,
                 int32_t px, int32_t sy) {
  TileBlit b;
  // The slot may come back null here; CellDrawFault below catches that case before DrawTile is
  // reached.
  b.code = DrawnTileCode(t, &b.slot);
  b.x = px;
  b.y = sy;
  b.zoom = g.zoom;
  b.clip = clip;
  b.gridFlags = g.gridFlags;
  b.light = CellLight(t);
  (void)x;
  (void)y;
  ++gMapDraw.cellsDrawn;
  // A cell of an empty slot or a tile past the tileset's end has no pixels:
  // it is cleared to the background, or the view would go on showing what
  // was drawn there before (another map's cell, after a load).
  if (CellDrawFault(t) != CellFault::kNone)
    FillTileShape(b, 0);
  else
    DrawTile(b);
}

}  // namespace

// Keeps, beside the overall box, one vertical range for each strip one cell pitch wide. With g.x 0
// and pitch 32, a rectangle at x 32 of width 64 touches strips 1 and 2. Rounding down puts
// anything left of g.x into a negative strip, which is skipped rather than added to strip 0.
void DrawnArea::Add(const MapViewGeometry& g, const WindowRect& r) {
  Unite(&box, r);
  const int32_t p = g.cellPitch;
  for (int32_t sx = FloorDiv(r.x - g.x, p); sx * p + g.x < r.x + r.width; ++sx) {
    if (sx < 0) continue;
    if (static_cast<size_t>(sx) >= strips.size()) strips.resize(sx + 1, {0, 0});
    auto& s = strips[sx];
    // An unused strip holds {0, 0}; merging with it would stretch the range up to row 0, so it is
    // replaced. A used strip grows to span both ranges, including any gap between them.
    if (s.first >= s.second) {
      s = {r.y, r.y + r.height};
    } else {
      s.first = std::min(s.first, r.y);
      s.second = std::max(s.second, r.y + r.height);
    }
  }
}

void WalkMapCells(const MapViewGeometry& g, const WindowRect& rect, const MapDirtyMarks* marks,
                  DrawnArea* drawn) {
  if (rect.width <= 0 || rect.height <= 0 || g.cellPitch <= 0) return;
  const int32_t p = g.cellPitch;
  // A cell box is two pitches wide and starts one pitch left of its column position. With pitch
  // 32, no scroll and g.x 0, pixels 64 to 127 give first 2 and last 5, so columns 2, 3 and 4 are
  // walked; column 2 covers pixels 32 to 95.
  const int first = (rect.x - g.x) / p + g.scrollX;
  // From the right edge: an unaligned rectangle may reach one more column
  // than its width alone says.
  const int last = (rect.x + rect.width - 1 - g.x) / p + g.scrollX + 2;
  // High slopes rise up to 15 rows above their box at pitch 32, so a box starting up to 14 rows
  // below the rectangle can still show in it.
  const int32_t bottom = rect.y + rect.height + p / 2 - 1;
  const int lastRow = MapRows() + 3;
  for (int x = std::max(first, 0); x < std::min(last, MapColumns()); ++x) {
    if (marks && !ColumnMarked(marks, x - g.scrollX)) continue;
    for (int y = g.scrollY; y <= lastRow; ++y) {
      uint32_t t = GetCell(x, y);
      int32_t px, py;
      CellToViewPixel(g, x, y, &px, &py);
      // Ground height moves the cell up the screen, so the row tests use the lifted position and
      // not the grid position.
      int32_t sy = py - CellLift(t, g.zoom);
      if (sy >= bottom) break;
      if (sy + p <= rect.y) continue;
      if (marks) {
        // The mark is reset even when the cell turns out not to be drawable. Cells passed over
        // because they lie outside the rectangle keep theirs for a later call.
        uint8_t* m = DirtyMark(marks, x - g.scrollX, y - g.scrollY);
        if (!m || !(*m & MV_DIRTY)) continue;
        *m = 0;
      }
      if (!DrawableCell(t)) continue;
      DrawOneCell(g, rect, x, y, t, px, sy);
      if (drawn) drawn->Add(g, TileExtent(g, t, px, sy));
    }
  }
}

// ---- overview ----------------------------------------------------------------------------

namespace {

// The mark's shading is applied after the conversion to a display colour. An empty slot or a tile
// beyond the count starts from colour 0.
uint16_t OverviewColour(uint32_t t) {
  int s = CellSlot(t);
  if (s >= MAX_TILESETS) return 0;
  uint16_t c = ToDisplayColour(TileColour(GetTilesetSlot(s), CellTileNumber(t)));
  uint32_t mark = t & MAP34_MARK_MASK;
  if (mark == MAP34_DARKEN) return LightPixel(c, MV_OVERVIEW_DARKEN);
  if (mark == MAP34_LIGHTEN) return LightPixel(c, MV_OVERVIEW_LIGHTEN);
  return c;
}

}  // namespace

// Bars are four pixels wide but columns step by two, and odd columns sit one pixel higher, so
// neighbours interlock without overlapping. With no scroll and g.x and g.y 0, cell (2, 3) fills x
// 2 to 5 on row 7 and cell (3, 3) fills x 4 to 7 on row 6.
void DrawOverviewBar(const MapViewGeometry& g, const WindowRect& clip, int x, int y) {
  uint32_t t = GetCell(x, y);
  if (!DrawableCell(t)) return;
  int32_t bx = g.x + 2 * (x - g.scrollX) - 2;
  int32_t by = g.y + 1 + 2 * (y - g.scrollY) - (x & 1);
  if (by < clip.y || by >= clip.y + clip.height) return;
  const uint16_t white = ToDisplayColour(MV_WHITE);
  const uint16_t colour = OverviewColour(t);
  uint16_t bar[4] = {colour, colour, colour, colour};
  if (GetCellAttrib(x, y) & 8) bar[1] = bar[2] = white;
  // A negative selLeft means there is no selection to outline.
  if ((g.style & MV_OUTLINE) && g.selLeft >= 0) {
    if ((y == g.selTop || y == g.selBottom) && x > g.selLeft && x < g.selRight) {
      bar[0] = bar[1] = bar[2] = bar[3] = white;
    } else if (y > g.selTop && y < g.selBottom) {
      // Two neighbouring columns share each upright edge. With selLeft 10 and no scroll, the right
      // half of column 10's bar and the left half of column 11's are both x 20 and 21, on
      // alternate rows, which makes an unbroken line two pixels wide.
      if (x == g.selLeft || x == g.selRight - 1) bar[2] = bar[3] = white;
      if (x == g.selRight || x == g.selLeft + 1) bar[0] = bar[1] = white;
    }
  }
  uint16_t* row = TargetRow(by);
  for (int i = 0; i < 4; ++i) {
    int32_t px = bx + i;
    if (px >= clip.x && px < clip.x + clip.width) row[px] = bar[i];
  }
}

void DrawMapCells(const MapViewGeometry& g, const WindowRect& rect, const MapDirtyMarks* marks) {
  WindowRect r;
  if (!DrawableArea(rect, &r)) return;
  WalkMapCells(g, r, marks, nullptr);
}

void DrawOverviewCells(const MapViewGeometry& g, const WindowRect& rect) {
  WindowRect r;
  if (!DrawableArea(rect, &r)) return;
  // Reverses the bar placement and adds one column and row for bars that only partly reach in:
  // pixels 10 to 13 need columns 5 to 7, as column 7's bar starts at x 12. DrawOverviewBar cuts
  // off the excess.
  int x0 = g.scrollX + (r.x - g.x) / 2, y0 = g.scrollY + (r.y - g.y) / 2;
  int x1 = x0 + (r.width - 1) / 2 + 1, y1 = y0 + (r.height - 1) / 2 + 1;
  for (int x = std::max(x0, 0); x <= std::min(x1, MapColumns() - 1); ++x)
    for (int y = std::max(y0, -4); y <= std::min(y1, MapRows() + 3); ++y)
      DrawOverviewBar(g, r, x, y);
}

// ---- buildings -----------------------------------------------------------------------------

namespace {

// At most this many areas are drawn with each building placed once; more go
// in further rounds.
constexpr size_t kAreasAtOnce = 16;

// The buildings into areas that do not overlap (target coordinates), each
// cleared in depth first. Every building is placed once for all the areas;
// inside each area they are drawn in list order, as for one area alone.
void DrawBuildingsInAreas(const MapViewGeometry& g, uint16_t* colour, uint8_t* depth, int32_t width,
                          int32_t height, int32_t originX, int32_t originY, const WindowRect* clips,
                          size_t count) {
  WindowRect areas[kAreasAtOnce];
  size_t n = 0;
  for (size_t i = 0; i < count && n < kAreasAtOnce; ++i) {
    const WindowRect& clip = clips[i];
    WindowRect& c = areas[n];
    // Moves the clip into buffer coordinates and cuts it to the buffer, which keeps the clearing
    // below within the depth memory. An area with nothing left does not advance n, so its entry is
    // reused.
    if (!Intersect(WindowRect{clip.x - originX, clip.y - originY, clip.width, clip.height},
                   WindowRect{0, 0, width, height}, &c))
      continue;
    for (int32_t y = c.y; y < c.y + c.height; ++y)
      std::memset(depth + static_cast<size_t>(y) * width + c.x, 0, static_cast<size_t>(c.width));
    ++n;
  }
  if (n == 0) return;
  DepthTarget t;
  t.colour = colour;
  t.depth = depth;
  t.width = width;
  t.height = height;
  t.eighths = g.zoom;
  for (const Building* b = FirstBuilding(); b; b = b->next) {
    const BuildingPicture* pic = b->picture;
    if (!pic) continue;
    int32_t px, py;
    CellToViewPixel(g, b->mapX, b->mapY, &px, &py);
    // Buildings are lifted by the ground under their cell, just as the cell itself is in
    // WalkMapCells.
    int32_t sy = py - CellLift(GetCell(b->mapX, b->mapY), g.zoom);
    // The picture's hot spot lands on the cell position. Zoom counts in eighths, and rounding down
    // treats both signs alike: -5 at zoom 4 is -20 / 8, which gives -3 where plain division would
    // give -2.
    int32_t left = px - originX - FloorDiv(pic->hotX * g.zoom, 8);
    int32_t top = sy - originY - FloorDiv(pic->hotY * g.zoom, 8);
    WindowRect box{left, top, ScaleUp(pic->width, g.zoom), ScaleUp(pic->height, g.zoom)};
    const uint32_t tint = (b->flags & BUILDING_TINTED) ? SCENE_DITHER : 0;
    for (size_t a = 0; a < n; ++a) {
      const WindowRect& c = areas[a];
      WindowRect meet;
      if (!Intersect(box, c, &meet)) continue;
      // One target serves all areas, so its clip has to be set again for each area before any part
      // is drawn.
      t.clipLeft = c.x;
      t.clipTop = c.y;
      t.clipRight = c.x + c.width;
      t.clipBottom = c.y + c.height;
      for (const BuildingPart& part : pic->parts) {
        const Cel* cel = part.cel;
        if (!cel) continue;
        const int32_t cx = left + FloorDiv(part.x * g.zoom, 8);
        const int32_t cy = top + FloorDiv(part.y * g.zoom, 8);
        // The cel's own box (either way round when mirrored), so that parts
        // away from a small redraw cost nothing.
        const int32_t reach = ScaleUp(cel->width + std::abs(cel->originX) + 1, g.zoom);
        WindowRect celBox{cx - reach, cy - ScaleUp(cel->originY, g.zoom) - 1, 2 * reach,
                          ScaleUp(cel->height, g.zoom) + 2};
        WindowRect unused;
        if (!Intersect(celBox, c, &unused)) continue;
        DrawCelToDepthTarget(t, cel, cx, cy, part.depth, part.mirror < 0 ? -1 : 1,
                             (static_cast<uint32_t>(part.mode) & 0xFF) | tint);
      }
    }
  }
}

}  // namespace

// The origin is the view position of the buffer's first pixel, and clip is in view coordinates as
// well.
void DrawBuildingsInto(const MapViewGeometry& g, uint16_t* colour, uint8_t* depth, int32_t width,
                       int32_t height, int32_t originX, int32_t originY, const WindowRect& clip) {
  if (!colour || !depth) return;
  DrawBuildingsInAreas(g, colour, depth, width, height, originX, originY, &clip, 1);
}

void DrawBuildingsIntoAreas(const MapViewGeometry& g, uint16_t* colour, uint8_t* depth,
                            int32_t width, int32_t height, const WindowRect* areas, size_t count) {
  if (!colour || !depth) return;
  // 40 areas go in rounds of 16, 16 and 8. Each round clears the depth of its own areas.
  for (size_t i = 0; i < count; i += kAreasAtOnce)
    DrawBuildingsInAreas(g, colour, depth, width, height, 0, 0, areas + i,
                         std::min(kAreasAtOnce, count - i));
}

// ---- geometry ----------------------------------------------------------------------------

void CellToViewPixel(const MapViewGeometry& g, int x, int y, int32_t* px, int32_t* py) {
  *px = g.x + (x - g.scrollX - 1) * g.cellPitch;
  *py = g.y + (y - g.scrollY) * g.cellPitch - ((x & 1) ? g.cellPitch / 2 : 0);
}

// ---- the whole map as a picture ----------------------------------------------------------

void MapImageSize(int zoom, int32_t* width, int32_t* height) {
  // At zoom 8, a map of 64 columns and 64 rows gives 63 * 32 = 2016 by 65 * 32 = 2080 pixels.
  zoom = std::clamp(zoom, MV_MIN_ZOOM, MV_MAX_ZOOM);
  // Column 0 lies half off the left edge at scroll 0 and the last column
  // needs its full box; the rows below the playing area show raised edges.
  *width = MapColumns() > 1 ? (MapColumns() - 1) * 4 * zoom : 0;
  *height = MapRows() > 0 ? (MapRows() + 1) * 4 * zoom : 0;
}

bool RenderMapImage(uint16_t* pixels, int32_t width, int32_t height, int zoom, int scrollX,
                    int scrollY, uint32_t gridFlags, bool noBuildings) {
  if (!pixels || width <= 0 || height <= 0) return false;
  zoom = std::clamp(zoom, MV_MIN_ZOOM, MV_MAX_ZOOM);
  MapViewGeometry g;
  g.width = width;
  g.height = height;
  g.zoom = zoom;
  g.cellPitch = 4 * zoom;
  g.scrollX = scrollX;
  g.scrollY = scrollY;
  g.gridFlags = gridFlags;
  RedirectRecord rr;
  // There must be no return between here and RestoreTarget, or later drawing would still go to the
  // caller's pixels.
  RedirectTarget(&rr, pixels, height, width);
  WindowRect all{0, 0, width, height};
  WalkMapCells(g, all, nullptr, nullptr);
  RestoreTarget(&rr);
  if (noBuildings || !FirstBuilding()) return true;
  // The memory starts uninitialised; DrawBuildingsInto clears the area it uses. If the allocation
  // fails, the result is false although the cells are already in pixels.
  uint8_t* depth = new (std::nothrow) uint8_t[static_cast<size_t>(width) * height];
  if (!depth) return false;
  DrawBuildingsInto(g, pixels, depth, width, height, 0, 0, all);
  delete[] depth;
  return true;
}

void ResetMapDrawState() { gMapDraw = MapDrawState{}; }
