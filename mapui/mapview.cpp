// The map view: its window class, the full-scale and overview drawing, the
// partial redraws, scrolling, zoom and picking.
#include "map34/mapview.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/cel.h"
#include "graphics/scene.h"
#include "map34/map34bdg.h"
#include "map34/map34til.h"
#include "system/event.h"

MapViewState gMapView;

namespace {

// ---- small arithmetic -------------------------------------------------------------

inline int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
inline int32_t CeilDiv(int32_t a, int32_t b) { return -FloorDiv(-a, b); }
// A full-size length at the zoom (eighths), rounded up.
inline int32_t ScaleUp(int32_t v, int zoom) { return CeilDiv(v * zoom, 8); }

bool Intersect(const WindowRect& a, const WindowRect& b, WindowRect* out) {
  int32_t l = std::max(a.x, b.x), t = std::max(a.y, b.y);
  int32_t r = std::min(a.x + a.width, b.x + b.width), bt = std::min(a.y + a.height, b.y + b.height);
  if (r <= l || bt <= t) {
    *out = WindowRect{l, t, 0, 0};
    return false;
  }
  *out = WindowRect{l, t, r - l, bt - t};
  return true;
}

void Unite(WindowRect* into, const WindowRect& r) {
  if (r.width <= 0 || r.height <= 0) return;
  if (into->width <= 0 || into->height <= 0) {
    *into = r;
    return;
  }
  WindowRect u;
  UnionRect(*into, r, &u);
  *into = u;
}

// Where the drawing may write: the rectangle cut to the current clip and the
// target.
bool DrawableArea(const WindowRect& rect, WindowRect* out) {
  if (!gGfx.pixels) return false;
  WindowRect bounds{gGfx.drawLeft, gGfx.drawTop, gGfx.drawRight - gGfx.drawLeft,
                    gGfx.drawBottom - gGfx.drawTop};
  return Intersect(rect, bounds, out);
}

inline uint16_t* TargetRow(int32_t y) {
  return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gGfx.pixels) +
                                     static_cast<ptrdiff_t>(y) * gGfx.pitch);
}

// ---- pixel operations of the blitters ------------------------------------------------

// Each pixel through one level of the brightness table, flag dropped; one
// type per screen layout so that the loop carries no test of it.
template <bool kWide>
struct Lit {
  const uint8_t* table;
  uint16_t operator()(uint16_t p) const {
    if constexpr (kWide)
      return static_cast<uint16_t>((table[p >> 11] << 11) | (table[(p >> 6) & 31] << 6) |
                                   table[p & 31]);
    return static_cast<uint16_t>((table[(p >> 10) & 31] << 10) | (table[(p >> 5) & 31] << 5) |
                                 table[p & 31]);
  }
};
// The same through the red-green table of the level: two look-ups a pixel.
struct LitPair {
  const uint16_t* redGreen;
  const uint8_t* blue;
  int shift;  // where green starts: 6 on a 5:6:5 screen, 5 on 5:5:5
  uint16_t operator()(uint16_t p) const {
    return static_cast<uint16_t>(redGreen[(p >> shift) & 0x3FF] | blue[p & 31]);
  }
};

LitPair LitPairFor(int level) {
  level &= 31;
  const bool wide = gPixelLayout.wideGreen;
  if (gMapView.litWide != wide) {
    gMapView.litBuilt = 0;
    gMapView.litWide = wide;
  }
  const uint8_t* t = gBrightness[level];
  const int shift = wide ? 6 : 5;
  if (!(gMapView.litBuilt & (1u << level))) {
    for (int i = 0; i < 1024; ++i)
      gMapView.litRedGreen[level][i] =
          static_cast<uint16_t>((t[i >> 5] << (shift + 5)) | (t[i & 31] << shift));
    gMapView.litBuilt |= 1u << level;
  }
  return LitPair{gMapView.litRedGreen[level], t, shift};
}

// Level 15 is the identity: the pixel as it is.
struct Plain {
  uint16_t operator()(uint16_t p) const { return p; }
};

inline uint16_t Halve(uint16_t p) {
  return static_cast<uint16_t>((p >> 1) & gPixelLayout.halfMask);
}

uint16_t LightPixel(uint16_t p, int level) {
  if (level == MV_LIGHT_NORMAL) return p;
  const uint8_t* t = gBrightness[level & 31];
  return gPixelLayout.wideGreen ? Lit<true>{t}(p) : Lit<false>{t}(p);
}

// ---- tile geometry -------------------------------------------------------------------

// The rows of a tile shape, worked out once from the shape table: box
// position, width, pixel offset (from the shape's first pixel) and the grid
// mask of each row.
struct ShapeRows {
  int count = 0;
  int firstY = 0;
  int16_t x[64] = {};
  int16_t width[64] = {};
  int32_t offset[64] = {};
  int8_t mask[64] = {};
};

struct ShapeTable {
  ShapeRows shapes[TILE_SHAPE_COUNT];
  ShapeTable() {
    for (int n = 0; n < TILE_SHAPE_COUNT; ++n) {
      const TileShape& s = kTileShapes[n];
      ShapeRows& out = shapes[n];
      out.firstY = s.firstY;
      int x = s.firstX, w = s.firstWidth, off = 0, k = 0;
      auto add = [&](int mask) {
        if (k >= 64) return;
        out.x[k] = static_cast<int16_t>(x);
        out.width[k] = static_cast<int16_t>(w);
        out.offset[k] = off;
        out.mask[k] = static_cast<int8_t>(mask);
        off += w;
        ++k;
      };
      add(s.firstMask);
      for (const TileSegment& seg : s.segments)
        for (int r = 0; r < seg.rows; ++r) {
          x += seg.xStep;
          w += seg.widthStep;
          add(seg.mask);
        }
      out.count = k;
    }
  }
};

const ShapeTable& Shapes() {
  static const ShapeTable table;
  return table;
}

// Everything a blit needs, worked out once per tile.
struct BlitPlan {
  const ShapeRows* rows = nullptr;
  const uint16_t* source = nullptr;
  bool diamond = false;   // grid ends on every row
  bool flipRows = false;  // code bit 7
  bool mirror = false;    // code bit 8
  int zoom = 8;
  int32_t top = 0;       // target row of the first row
  int32_t topInBox = 0;  // the same from the box's top
  int32_t destRows = 0;
  WindowRect clip;
};

bool PlanBlit(const TileBlit& b, BlitPlan* plan) {
  if (!b.slot || b.zoom < 1) return false;
  const int code = b.code;
  const bool diamond = code >= TILE_SHAPE_COUNT;
  plan->source = TileSourcePixels(b.slot, code);
  if (!plan->source) return false;
  if (!DrawableArea(b.clip, &plan->clip)) return false;
  plan->rows = &Shapes().shapes[diamond ? 0 : code];
  plan->diamond = diamond;
  plan->flipRows = diamond && (code & 0x80);
  plan->mirror = diamond && (code & 0x100);
  plan->zoom = b.zoom;
  plan->topInBox = ScaleUp(plan->rows->firstY, b.zoom);
  plan->top = b.y + plan->topInBox;
  plan->destRows = ScaleUp(plan->rows->count, b.zoom);
  return true;
}

// The shape row that target row k (from the plan's top) shows: the one under
// that row's own full-size position in the box. Counting from the shape's
// first row instead would read a row too high wherever the first row lies
// between two target rows, and a slope's edge, drawn a row narrower, would
// leave holes beside its neighbour. At or past the shape's row count the
// target row shows nothing.
inline int SourceRow(const BlitPlan& p, int32_t k) {
  return FloorDiv((p.topInBox + k) * 8, p.zoom) - p.rows->firstY;
}

// Source row r as drawn on one target row: where it starts, how wide it is,
// its pixels and whether its end pixels (or all of it) are halved.
struct RowPlan {
  int32_t x, width;
  const uint16_t* pixels;
  int32_t sourceWidth;
  bool ends, whole;
};

inline RowPlan PlanRow(const BlitPlan& p, const TileBlit& b, int r) {
  const ShapeRows& s = *p.rows;
  RowPlan row;
  if (p.zoom == MV_FULL_ZOOM) {
    row.x = b.x + s.x[r];
    row.width = s.width[r];
  } else {
    row.x = b.x + ScaleUp(s.x[r], p.zoom);
    row.width = ScaleUp(s.width[r], p.zoom);
  }
  row.sourceWidth = s.width[r];
  int from = p.flipRows ? s.count - 1 - r : r;
  row.pixels = p.source + s.offset[from];
  if (!b.gridFlags) {
    row.ends = row.whole = false;
  } else if (p.diamond) {
    row.ends = true;
    row.whole = false;
  } else {
    row.whole = r == 0 && (s.mask[0] & b.gridFlags);
    row.ends = r > 0 && (s.mask[r] & b.gridFlags);
  }
  return row;
}

// One target row: pixels ja .. jb - 1 of the drawn row, source pixel of
// drawn pixel j is j * 8 / zoom (the fraction carried), read backwards when
// mirrored.
template <bool kUnit, bool kMirror, typename Op>
void BlitSpan(uint16_t* out, const uint16_t* src, int32_t sourceWidth, int32_t ja, int32_t jb,
              int zoom, Op op) {
  if constexpr (kUnit && !kMirror && std::is_same_v<Op, Plain>) {
    std::memcpy(out + ja, src + ja, sizeof(uint16_t) * static_cast<size_t>(jb - ja));
  } else if constexpr (kUnit) {
    if constexpr (kMirror) {
      const uint16_t* s = src + sourceWidth - 1 - ja;
      for (int32_t j = ja; j < jb; ++j) out[j] = op(*s--);
    } else {
      const uint16_t* s = src + ja;
      for (int32_t j = ja; j < jb; ++j) out[j] = op(*s++);
    }
  } else {
    const int32_t whole = 8 / zoom, part = 8 % zoom;
    int32_t i = (ja * 8) / zoom, rem = (ja * 8) % zoom;
    for (int32_t j = ja; j < jb; ++j) {
      out[j] = op(kMirror ? src[sourceWidth - 1 - i] : src[i]);
      i += whole;
      rem += part;
      if (rem >= zoom) {
        rem -= zoom;
        ++i;
      }
    }
  }
}

template <typename Op>
void BlitRows(const BlitPlan& p, const TileBlit& b, Op op) {
  const int zoom = p.zoom;
  const bool unit = zoom == 8;
  int32_t k0 = std::max<int32_t>(0, p.clip.y - p.top);
  int32_t k1 = std::min<int32_t>(p.destRows, p.clip.y + p.clip.height - p.top);
  const int32_t clipL = p.clip.x, clipR = p.clip.x + p.clip.width;
  for (int32_t k = k0; k < k1; ++k) {
    const int r = unit ? k : SourceRow(p, k);
    if (r >= p.rows->count) break;
    const RowPlan row = PlanRow(p, b, r);
    int32_t ja = std::max<int32_t>(0, clipL - row.x);
    int32_t jb = std::min<int32_t>(row.width, clipR - row.x);
    if (ja >= jb) continue;
    uint16_t* out = TargetRow(p.top + k) + row.x;
    auto halved = [op](uint16_t px) { return op(Halve(px)); };
    if (row.whole) {
      if (unit)
        p.mirror ? BlitSpan<true, true>(out, row.pixels, row.sourceWidth, ja, jb, zoom, halved)
                 : BlitSpan<true, false>(out, row.pixels, row.sourceWidth, ja, jb, zoom, halved);
      else
        p.mirror ? BlitSpan<false, true>(out, row.pixels, row.sourceWidth, ja, jb, zoom, halved)
                 : BlitSpan<false, false>(out, row.pixels, row.sourceWidth, ja, jb, zoom, halved);
      continue;
    }
    if (unit)
      p.mirror ? BlitSpan<true, true>(out, row.pixels, row.sourceWidth, ja, jb, zoom, op)
               : BlitSpan<true, false>(out, row.pixels, row.sourceWidth, ja, jb, zoom, op);
    else
      p.mirror ? BlitSpan<false, true>(out, row.pixels, row.sourceWidth, ja, jb, zoom, op)
               : BlitSpan<false, false>(out, row.pixels, row.sourceWidth, ja, jb, zoom, op);
    if (row.ends) {
      // An end the clip cut off is not drawn, so it is not darkened either.
      auto at = [&](int32_t j) {
        int32_t i = (j * 8) / zoom;
        if (i >= row.sourceWidth) i = row.sourceWidth - 1;
        return row.pixels[p.mirror ? row.sourceWidth - 1 - i : i];
      };
      if (ja == 0) out[0] = halved(at(0));
      if (jb == row.width) out[row.width - 1] = halved(at(row.width - 1));
    }
  }
}

}  // namespace

// ---- the blitters ----------------------------------------------------------------------

void DrawTile(const TileBlit& b) {
  BlitPlan p;
  if (!PlanBlit(b, &p)) return;
  if (b.light == MV_LIGHT_NORMAL)
    BlitRows(p, b, Plain{});
  else
    BlitRows(p, b, LitPairFor(b.light));
}

void DrawTileReference(const TileBlit& b) {
  BlitPlan p;
  if (!PlanBlit(b, &p)) return;
  const WindowRect& c = p.clip;
  for (int32_t k = 0; k < p.destRows; ++k) {
    const int r = SourceRow(p, k);
    if (r >= p.rows->count) break;
    const RowPlan row = PlanRow(p, b, r);
    const int32_t y = p.top + k;
    for (int32_t j = 0; j < row.width; ++j) {
      const int32_t x = row.x + j;
      if (x < c.x || x >= c.x + c.width || y < c.y || y >= c.y + c.height) continue;
      int32_t i = std::min<int32_t>((j * 8) / p.zoom, row.sourceWidth - 1);
      uint16_t px = row.pixels[p.mirror ? row.sourceWidth - 1 - i : i];
      if (row.whole || (row.ends && (j == 0 || j == row.width - 1))) px = Halve(px);
      TargetRow(y)[x] = LightPixel(px, b.light);
    }
  }
}

// ---- cells -------------------------------------------------------------------------------

namespace {

int CellLight(uint32_t terrain) {
  uint32_t mark = terrain & MAP34_MARK_MASK;
  if (mark == MAP34_LIGHTEN) return MV_LIGHT_LIGHTEN;
  if (mark == MAP34_DARKEN) return MV_LIGHT_DARKEN;
  return MV_LIGHT_NORMAL;
}

// The code the blitters draw: blend tiles show as 29 + their number.
int DrawnCode(uint32_t terrain, const Tileset** slot) {
  int s = CellSlot(terrain);
  *slot = s < MAX_TILESETS ? GetTilesetSlot(s) : nullptr;
  int code = CellTileCode(terrain);
  if (*slot && (*slot)->kind == TILESET_BLEND) code += BLEND_TILE_BASE;
  return code;
}

inline int32_t Lift(uint32_t terrain, int zoom) {
  return (16 * CellHeightLevel(terrain) * zoom) / 8;
}

inline bool Drawable(uint32_t terrain) {
  return terrain != MAP34_BORDER_CELL && CellSlot(terrain) != static_cast<int>(MAP34_BORDER_SLOT);
}

uint8_t* DirtyMark(const MapView* v, int col, int row) {
  if (!v || col < 0 || row < 0 || col >= v->dirtyColumns || row >= v->dirtyRows) return nullptr;
  return const_cast<uint8_t*>(&v->dirtyMarks[static_cast<size_t>(col) * v->dirtyRows + row]);
}

// The rows a cell's tile covers: the box, and for the high slopes the half
// cell above it.
WindowRect TileExtent(const MapViewGeometry& g, uint32_t t, int32_t px, int32_t sy) {
  const Tileset* slot = nullptr;
  int code = DrawnCode(t, &slot);
  const TileShape& shape = kTileShapes[code < TILE_SHAPE_COUNT ? code : 0];
  int32_t top = sy + ScaleUp(shape.firstY, g.zoom);
  int32_t rows = ScaleUp(TileShapeRows(code < TILE_SHAPE_COUNT ? code : 0), g.zoom);
  return WindowRect{px, top, 2 * g.cellPitch, rows};
}

// A column without marks is passed over without looking at its cells.
bool ColumnMarked(const MapView* v, int col) {
  return col >= 0 && static_cast<size_t>(col) < v->markedColumns.size() && v->markedColumns[col];
}

void ClearDirtyMarks(MapView* v) {
  for (size_t c = 0; c < v->markedColumns.size(); ++c) {
    if (!v->markedColumns[c]) continue;
    std::fill_n(v->dirtyMarks.begin() + static_cast<ptrdiff_t>(c * v->dirtyRows), v->dirtyRows, 0);
    v->markedColumns[c] = 0;
  }
}

void DrawOneCell(const MapViewGeometry& g, const WindowRect& clip, int x, int y, uint32_t t,
                 int32_t px, int32_t sy) {
  TileBlit b;
  b.code = DrawnCode(t, &b.slot);
  b.x = px;
  b.y = sy;
  b.zoom = g.zoom;
  b.clip = clip;
  b.gridFlags = g.gridFlags;
  b.light = CellLight(t);
  (void)x;
  (void)y;
  ++gMapView.cellsDrawn;
  DrawTile(b);
}

// The cells of the rectangle (target coordinates, inside the current clip),
// columns left to right, each top to bottom, so that nearer cells overdraw.
// With marks, only the marked cells, whose marks are then cleared. drawn
// receives the union of the boxes drawn.
// What a walk drew: the bounding box, and per strip of the view one cell
// pitch wide (strip 0 starts at the geometry's x) the rows drawn in it.
struct DrawnArea {
  WindowRect box{};
  std::vector<std::pair<int32_t, int32_t>> strips;  // top, bottom; empty when top >= bottom

  void Add(const MapViewGeometry& g, const WindowRect& r) {
    Unite(&box, r);
    const int32_t p = g.cellPitch;
    for (int32_t sx = FloorDiv(r.x - g.x, p); sx * p + g.x < r.x + r.width; ++sx) {
      if (sx < 0) continue;
      if (static_cast<size_t>(sx) >= strips.size()) strips.resize(sx + 1, {0, 0});
      auto& s = strips[sx];
      if (s.first >= s.second) {
        s = {r.y, r.y + r.height};
      } else {
        s.first = std::min(s.first, r.y);
        s.second = std::max(s.second, r.y + r.height);
      }
    }
  }
};

void WalkCells(const MapViewGeometry& g, const WindowRect& rect, const MapView* marks,
               DrawnArea* drawn) {
  if (rect.width <= 0 || rect.height <= 0 || g.cellPitch <= 0) return;
  const int32_t p = g.cellPitch;
  const int first = (rect.x - g.x) / p + g.scrollX;
  // From the right edge: an unaligned rectangle may reach one more column
  // than its width alone says.
  const int last = (rect.x + rect.width - 1 - g.x) / p + g.scrollX + 2;
  const int32_t bottom = rect.y + rect.height + p / 2 - 1;
  const int lastRow = MapRows() + 3;
  for (int x = std::max(first, 0); x < std::min(last, MapColumns()); ++x) {
    if (marks && !ColumnMarked(marks, x - g.scrollX)) continue;
    for (int y = g.scrollY; y <= lastRow; ++y) {
      uint32_t t = GetCell(x, y);
      int32_t px, py;
      CellToViewPixel(g, x, y, &px, &py);
      int32_t sy = py - Lift(t, g.zoom);
      if (sy >= bottom) break;
      if (sy + p <= rect.y) continue;
      if (marks) {
        uint8_t* m = DirtyMark(marks, x - g.scrollX, y - g.scrollY);
        if (!m || !(*m & MV_DIRTY)) continue;
        *m = 0;
      }
      if (!Drawable(t)) continue;
      DrawOneCell(g, rect, x, y, t, px, sy);
      if (drawn) drawn->Add(g, TileExtent(g, t, px, sy));
    }
  }
}

// ---- overview ----------------------------------------------------------------------------

uint16_t OverviewColour(uint32_t t) {
  int s = CellSlot(t);
  if (s >= MAX_TILESETS) return 0;
  uint16_t c = ToDisplayColour(TileColour(GetTilesetSlot(s), CellTileNumber(t)));
  uint32_t mark = t & MAP34_MARK_MASK;
  if (mark == MAP34_DARKEN) return LightPixel(c, MV_OVERVIEW_DARKEN);
  if (mark == MAP34_LIGHTEN) return LightPixel(c, MV_OVERVIEW_LIGHTEN);
  return c;
}

void DrawBar(const MapViewGeometry& g, const WindowRect& clip, int x, int y) {
  uint32_t t = GetCell(x, y);
  if (!Drawable(t)) return;
  int32_t bx = g.x + 2 * (x - g.scrollX) - 2;
  int32_t by = g.y + 1 + 2 * (y - g.scrollY) - (x & 1);
  if (by < clip.y || by >= clip.y + clip.height) return;
  const uint16_t white = ToDisplayColour(MV_WHITE);
  const uint16_t colour = OverviewColour(t);
  uint16_t bar[4] = {colour, colour, colour, colour};
  if (GetCellAttrib(x, y) & 8) bar[1] = bar[2] = white;
  if ((g.style & MV_OUTLINE) && g.selLeft >= 0) {
    if ((y == g.selTop || y == g.selBottom) && x > g.selLeft && x < g.selRight) {
      bar[0] = bar[1] = bar[2] = bar[3] = white;
    } else if (y > g.selTop && y < g.selBottom) {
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

}  // namespace

void DrawMapCells(const MapViewGeometry& g, const WindowRect& rect, const MapView* marks) {
  WindowRect r;
  if (!DrawableArea(rect, &r)) return;
  WalkCells(g, r, marks, nullptr);
}

void DrawOverviewCells(const MapViewGeometry& g, const WindowRect& rect) {
  WindowRect r;
  if (!DrawableArea(rect, &r)) return;
  int x0 = g.scrollX + (r.x - g.x) / 2, y0 = g.scrollY + (r.y - g.y) / 2;
  int x1 = x0 + (r.width - 1) / 2 + 1, y1 = y0 + (r.height - 1) / 2 + 1;
  for (int x = std::max(x0, 0); x <= std::min(x1, MapColumns() - 1); ++x)
    for (int y = std::max(y0, -4); y <= std::min(y1, MapRows() + 3); ++y) DrawBar(g, r, x, y);
}

// ---- buildings -----------------------------------------------------------------------------

void DrawBuildingsInto(const MapViewGeometry& g, uint16_t* colour, uint8_t* depth, int32_t width,
                       int32_t height, int32_t originX, int32_t originY, const WindowRect& clip) {
  if (!colour || !depth) return;
  WindowRect c;
  if (!Intersect(WindowRect{clip.x - originX, clip.y - originY, clip.width, clip.height},
                 WindowRect{0, 0, width, height}, &c))
    return;
  for (int32_t y = c.y; y < c.y + c.height; ++y)
    std::memset(depth + static_cast<size_t>(y) * width + c.x, 0, static_cast<size_t>(c.width));
  DepthTarget t;
  t.colour = colour;
  t.depth = depth;
  t.width = width;
  t.height = height;
  t.eighths = g.zoom;
  t.clipLeft = c.x;
  t.clipTop = c.y;
  t.clipRight = c.x + c.width;
  t.clipBottom = c.y + c.height;
  for (const Building* b = FirstBuilding(); b; b = b->next) {
    const BuildingPicture* pic = b->picture;
    if (!pic) continue;
    int32_t px, py;
    CellToViewPixel(g, b->mapX, b->mapY, &px, &py);
    int32_t sy = py - Lift(GetCell(b->mapX, b->mapY), g.zoom);
    int32_t left = px - originX - FloorDiv(pic->hotX * g.zoom, 8);
    int32_t top = sy - originY - FloorDiv(pic->hotY * g.zoom, 8);
    WindowRect box{left, top, ScaleUp(pic->width, g.zoom), ScaleUp(pic->height, g.zoom)};
    WindowRect meet;
    if (!Intersect(box, c, &meet)) continue;
    const uint32_t tint = (b->flags & BUILDING_TINTED) ? SCENE_DITHER : 0;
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

// ---- geometry ----------------------------------------------------------------------------

MapViewGeometry MapView::Geometry() const {
  MapViewGeometry g;
  g.x = x;
  g.y = y;
  g.width = width;
  g.height = height;
  g.zoom = zoom;
  g.cellPitch = cellPitch;
  g.scrollX = scrollX;
  g.scrollY = scrollY;
  g.gridFlags = gridFlags;
  g.style = style;
  g.selLeft = selLeft;
  g.selTop = selTop;
  g.selRight = selRight;
  g.selBottom = selBottom;
  return g;
}

void CellToViewPixel(const MapViewGeometry& g, int x, int y, int32_t* px, int32_t* py) {
  *px = g.x + (x - g.scrollX - 1) * g.cellPitch;
  *py = g.y + (y - g.scrollY) * g.cellPitch - ((x & 1) ? g.cellPitch / 2 : 0);
}

void CellToViewPixel(const MapView* view, int x, int y, int32_t* px, int32_t* py) {
  CellToViewPixel(view->Geometry(), x, y, px, py);
}

// ---- drawing a view ----------------------------------------------------------------------

namespace {

bool UsesScene(const MapView* v) { return v->sceneBuffer && SceneExists() && !v->Overview(); }

// The geometry in scene buffer coordinates.
MapViewGeometry InScene(MapViewGeometry g) {
  g.x -= gScene.screenX;
  g.y -= gScene.screenY;
  return g;
}

// After cells changed inside area (buffer coordinates): the buildings there
// again.
void FinishScene(const MapView* v, const MapViewGeometry& g, const WindowRect& area) {
  if (!(v->style & MV_NO_BUILDINGS))
    DrawBuildingsInto(g, gScene.colour, gScene.depth, gScene.width, gScene.height, 0, 0, area);
}

void PresentScene(const WindowRect& area, int present) {
  if (area.width <= 0 || area.height <= 0) return;
  if (present)
    RenderSceneRect(area.x, area.y, area.width, area.height);
  else
    MarkSceneRectDirty(area.x, area.y, area.width, area.height);
}

// The view's rectangle cut by rect and the current clip.
bool ViewArea(const MapView* v, const WindowRect* rect, WindowRect* out) {
  WindowRect r = v->Rect();
  if (rect && !Intersect(r, *rect, &r)) return false;
  WindowRect clip;
  GetClip(&clip);
  return Intersect(r, clip, out);
}

void DrawInScene(MapView* v, const WindowRect& area, const MapView* marks, int present) {
  MapViewGeometry g = InScene(v->Geometry());
  WindowRect r{area.x - gScene.screenX, area.y - gScene.screenY, area.width, area.height};
  WindowRect inBuffer;
  if (!Intersect(r, WindowRect{0, 0, gScene.width, gScene.height}, &inBuffer)) return;
  RedirectRecord rr;
  RedirectTarget(&rr, gScene.colour, gScene.height, gScene.width);
  WindowRect changed;
  bool any;
  if (!marks) {
    WalkCells(g, inBuffer, nullptr, nullptr);
    changed = inBuffer;
    any = true;
    FinishScene(v, g, changed);
  } else {
    // Only the strips where cells were drawn get their buildings again: a
    // few cells spread over five columns touch far less than their box.
    DrawnArea drawn;
    drawn.strips.reserve(static_cast<size_t>(v->visibleColumns) + 4);
    WalkCells(g, inBuffer, marks, &drawn);
    any = Intersect(drawn.box, inBuffer, &changed);
    for (size_t i = 0; any && i < drawn.strips.size(); ++i) {
      auto [top, bottom] = drawn.strips[i];
      // Neighbouring strips of the same rows go together.
      size_t j = i;
      while (j + 1 < drawn.strips.size() && drawn.strips[j + 1] == drawn.strips[i]) ++j;
      WindowRect strip{g.x + static_cast<int32_t>(i) * g.cellPitch, top,
                       static_cast<int32_t>(j - i + 1) * g.cellPitch, bottom - top};
      WindowRect part;
      if (top < bottom && Intersect(strip, changed, &part)) FinishScene(v, g, part);
      i = j;
    }
  }
  RestoreTarget(&rr);
  if (any) PresentScene(changed, present);
}

}  // namespace

void DrawMapView(MapView* v, int present, const WindowRect* rect) {
  if (!v) return;
  WindowRect area;
  if (!ViewArea(v, rect, &area)) return;
  PointerHidden hidden;
  if (v->Overview()) {
    DrawOverviewCells(v->Geometry(), area);
  } else if (UsesScene(v)) {
    DrawInScene(v, area, nullptr, present);
  } else {
    DrawMapCells(v->Geometry(), area, nullptr);
  }
}

void RedrawDirtyCells(MapView* v, const WindowRect* rect) {
  if (!v || v->Overview()) return;
  WindowRect area;
  if (!ViewArea(v, rect, &area)) return;
  PointerHidden hidden;
  if (UsesScene(v)) {
    DrawInScene(v, area, v, 1);
  } else {
    WindowRect r;
    if (DrawableArea(area, &r)) WalkCells(v->Geometry(), r, v, nullptr);
  }
  // The drawn marks were cleared on the way. After a pass over the whole
  // view the others belong to cells below its edge: a later pass would draw
  // them out of order, so they go too.
  if (!rect) ClearDirtyMarks(v);
}

void RedrawMapCell(MapView* v, int x, int y, int now) {
  if (!v) return;
  gMapView.pickValid = false;
  if (v->Overview()) {
    if (!v->shown) return;
    WindowRect area;
    if (!ViewArea(v, nullptr, &area)) return;
    WindowRect r;
    if (!DrawableArea(area, &r)) return;
    PointerHidden hidden;
    DrawBar(v->Geometry(), r, x, y);
    return;
  }
  uint32_t t = GetCell(x, y);
  if (t == MAP34_BORDER_CELL) return;
  int32_t px, py;
  CellToViewPixel(v, x, y, &px, &py);
  const int32_t p = v->cellPitch;
  int32_t sy = py - Lift(t, v->zoom);
  if (px + 2 * p < v->x || sy + p < v->y || px >= v->x + v->width ||
      sy >= v->y + v->height + p / 2 - 1)
    return;
  if (now && v->shown) {
    // The cell and whatever overlaps it, in drawing order.
    WindowRect r{px, sy - 16, 2 * p, 3 * p};
    DrawMapView(v, 1, &r);
    return;
  }
  if (uint8_t* m = DirtyMark(v, x - v->scrollX, y - v->scrollY)) {
    *m |= MV_DIRTY;
    v->markedColumns[x - v->scrollX] = 1;
  }
}

void RedrawAllMapViews() {
  for (int i = 0; i < MapViewCount(); ++i) {
    const MapViewEntry& e = gMapViews.views[i];
    if (e.ops && e.ops->drawMapView) e.ops->drawMapView(e.view, 1);
  }
}

// ---- the whole map as a picture ----------------------------------------------------------

void MapImageSize(int zoom, int32_t* width, int32_t* height) {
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
  RedirectTarget(&rr, pixels, height, width);
  WindowRect all{0, 0, width, height};
  WalkCells(g, all, nullptr, nullptr);
  RestoreTarget(&rr);
  if (noBuildings || !FirstBuilding()) return true;
  uint8_t* depth = new (std::nothrow) uint8_t[static_cast<size_t>(width) * height];
  if (!depth) return false;
  DrawBuildingsInto(g, pixels, depth, width, height, 0, 0, all);
  delete[] depth;
  return true;
}

// ---- scrolling, zoom, grid ---------------------------------------------------------------

namespace {

void Recount(MapView* v) {
  v->visibleColumns = (v->width + v->cellPitch - 1) / v->cellPitch + 1;
  v->visibleRows = (v->height + v->cellPitch - 1) / v->cellPitch;
}

int Limit(int scroll, int delta, int visible, int size) {
  int to = std::min(scroll + delta, size - visible);
  to = std::max(to, 0);
  return to - scroll;
}

void FollowScene(MapView* v) {
  if (!UsesScene(v)) return;
  // The scene shows full, half and double size; other zooms keep the
  // nearest of them for the sprites.
  int level = v->zoom <= 4 ? 2 : v->zoom >= 16 ? 8 : 4;
  if (SceneZoom() != level) SetSceneZoom(level);
  SetSceneOrigin(32 * v->scrollX, 32 * v->scrollY);
}

void UpdateOverviewsOf(MapView* v) {
  for (int i = 0; i < MapViewCount(); ++i) {
    MapView* o = MapViewAt(i);
    if (o && o != v && o->linkedView == v) UpdateLinkedOutline(o);
  }
}

// Moves without drawing; true when it moved.
bool MoveBy(MapView* v, int dx, int dy) {
  dx = Limit(v->scrollX, dx, v->visibleColumns, MapColumns());
  dy = Limit(v->scrollY, dy, v->visibleRows, MapRows());
  if (!dx && !dy) return false;
  v->scrollX += dx;
  v->scrollY += dy;
  gMapView.pickValid = false;
  ClearDirtyMarks(v);  // they count from the first cell shown
  return true;
}

}  // namespace

void ScrollMapViewBy(MapView* v, int dx, int dy, int present) {
  if (!v || !MoveBy(v, dx, dy)) return;
  FollowScene(v);
  if (v->shown) DrawMapView(v, present, nullptr);
  UpdateOverviewsOf(v);
}

void ScrollMapViewTo(MapView* v, int x, int y, int present) {
  if (!v) return;
  ScrollMapViewBy(v, x < 0 ? 0 : x - v->scrollX, y < 0 ? 0 : y - v->scrollY, present);
}

void CentreMapView(MapView* v, int x, int y, int present) {
  if (!v) return;
  ScrollMapViewBy(v, x - v->visibleColumns / 2 - v->scrollX, y - v->visibleRows / 2 - v->scrollY,
                  present);
}

void SetMapViewZoom(MapView* v, int level, int direction) {
  if (!v || v->Overview()) return;
  if (level < 0) {
    if (direction == 0) return;
    level = direction < 0 ? v->zoom / 2 : v->zoom * 2;
  }
  level = std::clamp(level, MV_MIN_ZOOM, MV_MAX_ZOOM);
  if (level == v->zoom) return;
  int oldColumns = v->visibleColumns, oldRows = v->visibleRows;
  v->cellPitch = 4 * level;
  Recount(v);
  MoveBy(v, (oldColumns - v->visibleColumns) / 2, (oldRows - v->visibleRows) / 2);
  v->zoom = level;
  gMapView.pickValid = false;
  FollowScene(v);
  DrawMapView(v, 1, nullptr);
  UpdateOverviewsOf(v);
}

void SetMapViewGrid(MapView* v, int flags, int present) {
  if (!v) return;
  if (flags >= 0)
    v->gridFlags = static_cast<uint32_t>(flags);
  else
    v->gridFlags = v->gridFlags ? 0 : MV_GRID_ON;
  if (v->shown) DrawMapView(v, present, nullptr);
}

// ---- outline -------------------------------------------------------------------------------

namespace {

// Calls fn(x, y) for the cells the outline's frame is drawn on.
template <typename Fn>
void ForOutlineCells(int l, int t, int r, int b, Fn&& fn) {
  if (l < 0) return;
  for (int x = l + 1; x < r; ++x) {
    fn(x, t);
    fn(x, b);
  }
  for (int y = t + 1; y < b; ++y)
    for (int x : {l, l + 1, r - 1, r}) fn(x, y);
}

}  // namespace

void SetViewOutline(MapView* o, int left, int top, int right, int bottom) {
  if (!o) return;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  int ol = o->selLeft, ot = o->selTop, orr = o->selRight, ob = o->selBottom;
  o->selLeft = left;
  o->selTop = top;
  o->selRight = right;
  o->selBottom = bottom;
  if (!o->shown || !o->Overview()) return;
  WindowRect area;
  if (!ViewArea(o, nullptr, &area)) return;
  WindowRect r;
  if (!DrawableArea(area, &r)) return;
  PointerHidden hidden;
  const MapViewGeometry g = o->Geometry();
  ForOutlineCells(ol, ot, orr, ob, [&](int x, int y) { DrawBar(g, r, x, y); });
  ForOutlineCells(left, top, right, bottom, [&](int x, int y) { DrawBar(g, r, x, y); });
}

void UpdateLinkedOutline(MapView* o) {
  if (!o || !o->linkedView) return;
  const MapView* w = o->linkedView;
  PointerHidden hidden;
  SetViewOutline(o, w->scrollX, w->scrollY, w->scrollX + w->visibleColumns - 1,
                 w->scrollY + w->visibleRows - 1);
}

// ---- picking -------------------------------------------------------------------------------

namespace {

// The first cell of the walk whose box holds the point, raised building
// parts only or every cell.
bool PickWalk(const MapView* v, int column, int32_t lx, int32_t oy, bool raisedOnly, int* outX,
              int* outY) {
  for (int k = -1; k <= 7; ++k) {
    for (int c = 0; c < 2; ++c) {
      const int x = column + c;
      const int32_t cx = c == 0 ? lx + 32 : lx;
      // The row of column x whose unlifted box holds the point.
      const int32_t local = oy + ((x & 1) ? 16 : 0);
      const int row0 = v->scrollY + FloorDiv(local, 32);
      const int32_t ly = local - 32 * FloorDiv(local, 32);
      const int y = row0 + k;
      uint32_t t = GetCell(x, y);
      if (!Drawable(t) || !IsMapCell(x, y)) continue;
      if (raisedOnly) {
        if (!(t & MAP34_RAISED)) continue;
        int lift = 16 * (CellHeightLevel(t) + static_cast<int>((t & MAP34_BUILDING_HEIGHT_MASK) >>
                                                               MAP34_BUILDING_HEIGHT_SHIFT));
        int32_t yy = ly - (32 * k - lift);
        if (yy < 0 || yy >= 64 || !PointInTileShape(cx, yy, 0)) continue;
      } else {
        int32_t yy = ly - (32 * k - 16 * CellHeightLevel(t));
        const Tileset* slot = nullptr;
        int shape = DrawnCode(t, &slot);
        if (slot && slot->kind == TILESET_BLEND) shape = 0;
        if (!PointInTileShape(cx, yy, shape)) continue;
      }
      *outX = x;
      *outY = y;
      return true;
    }
  }
  return false;
}

}  // namespace

bool PickMapCell(MapView* v, int32_t sx, int32_t sy, int* outX, int* outY) {
  *outX = *outY = -1;
  if (!v) return false;
  if (gMapView.pickValid && gMapView.pickView == v && gMapView.pickX == sx &&
      gMapView.pickY == sy) {
    *outX = gMapView.pickCellX;
    *outY = gMapView.pickCellY;
    return *outX >= 0;
  }
  int x = -1, y = -1;
  if (PointInRect(v->Rect(), sx, sy)) {
    if (v->Overview()) {
      y = (sy - v->y) / 2 + v->scrollY;
      x = (sx - v->x) / 2 + v->scrollX + 1 - (y & 1);
    } else {
      const int32_t ox = ((sx - v->x) * 8) / v->zoom;
      const int32_t oy = ((sy - v->y) * 8) / v->zoom;
      const int column = v->scrollX + ox / 32;
      const int32_t lx = ox % 32;
      if (!PickWalk(v, column, lx, oy, true, &x, &y) && !PickWalk(v, column, lx, oy, false, &x, &y))
        x = y = -1;
    }
  }
  gMapView.pickView = v;
  gMapView.pickX = sx;
  gMapView.pickY = sy;
  gMapView.pickCellX = x;
  gMapView.pickCellY = y;
  gMapView.pickValid = true;
  *outX = x;
  *outY = y;
  return x >= 0;
}

// ---- the window ------------------------------------------------------------------------------

namespace {

void OpsDraw(MapView* v, int present) { DrawMapView(v, present, nullptr); }
void OpsRedrawCell(MapView* v, int x, int y, int now) { RedrawMapCell(v, x, y, now); }
void OpsRedrawDirty(MapView* v) { RedrawDirtyCells(v, nullptr); }
const MapViewOps kViewOps = {OpsDraw, OpsRedrawCell, OpsRedrawDirty};

}  // namespace

MapView::MapView() = default;

MapView::~MapView() {
  if (Registered()) DestroyMapView(this);
}

void MapView::Hide() { shown = 0; }

void MapView::Destroy(int flags) {
  DestroyMapView(this);
  Window::Destroy(flags);
}

const char* MapView::ClassName() const { return "NORMAL"; }

MsgArg MapView::Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) {
  if (window != this) return Window::Handle(window, message, a, b);
  switch (message) {
    case MSG_INIT:
      selLeft = selTop = 0;
      return 1;
    case MSG_SETFOCUS:
      style |= WS_FOCUSMARK;
      SendMessage(this, MSG_DRAW);
      return 1;
    case MSG_KILLFOCUS:
      if (GetCaptureTop() == this) PopCapture(this);
      if (style & WS_FOCUSMARK) {
        style &= ~WS_FOCUSMARK;
        SendMessage(this, MSG_DRAW);
      }
      return 1;
    case MSG_DRAW:
      if ((style & WS_NODRAW) || !shown) return 0;
      DrawToolkitBevel(Rect(), false, 1);
      DrawToolkitBevel(Rect(), true, 2);
      return 1;
    case MSG_PAINT: {
      if (!shown) return 0;
      const WindowRect* clip = a == 1 ? reinterpret_cast<const WindowRect*>(b) : nullptr;
      if (!UsesScene(this)) {
        DrawMapView(this, 1, clip);
        return 1;
      }
      WindowRect area;
      if (!ViewArea(this, clip, &area)) return 1;
      PointerHidden hidden;
      RenderSceneRect(area.x - gScene.screenX, area.y - gScene.screenY, area.width, area.height);
      return 1;
    }
    case MSG_SIZE: {
      MsgArg r = Window::Handle(window, message, a, b);
      Recount(this);
      return r;
    }
    case MSG_TIMER:
      return 1;
    case MSG_LBUTTONDOWN:
      return (scrollX + selLeft) + 65536 * static_cast<MsgArg>(scrollY + selTop);
    default:
      return Window::Handle(window, message, a, b);
  }
}

MapView* CreateMapView(MapView* memory, Window* parent, int32_t id, int32_t x, int32_t y,
                       int32_t width, int32_t height, uint32_t style, int32_t scale,
                       MapView* linkedView) {
  MapView* v = memory ? memory : new MapView;
  style &= ~(MV_OVERVIEW | MV_OWN_SCENE);
  ConstructWindow(v, parent, id, x, y, width, height, style, 15, 0);
  if (scale >= 4) {
    v->zoom = scale / 4;
    v->cellPitch = scale;
  } else {
    v->style |= MV_OVERVIEW;
    v->cellPitch = std::max(scale, 1);
    v->zoom = MV_FULL_ZOOM;
  }
  Recount(v);
  if (!v->Overview()) {
    // Sized for the smallest cell pitch (zoom 1), so that zooming out never
    // reaches past the marks.
    v->dirtyColumns = (v->width + 3) / 4 + 2;
    v->dirtyRows = (v->height + 3) / 4 + 9;
    v->dirtyMarks.assign(static_cast<size_t>(v->dirtyColumns) * v->dirtyRows, 0);
    v->markedColumns.assign(static_cast<size_t>(v->dirtyColumns), 0);
  }
  if (v->style & MV_OUTLINE)
    v->selLeft = v->selTop = v->selRight = v->selBottom = -1;
  else
    v->selLeft = v->selTop = v->selRight = v->selBottom = 0;
  if (!HaveMapGrid()) CreateMapGrid(MAP34_NEW_WIDTH, MAP34_NEW_HEIGHT);
  v->gridFlags = MV_GRID_ON;
  v->scrollX = v->scrollY = 0;
  v->linkedView = linkedView;
  AddMapViewEntry(v, &kViewOps);
  if (linkedView) {
    v->style |= MV_LINKED;
    UpdateLinkedOutline(v);
  }
  if ((v->style & MV_SCENE) && !v->Overview()) {
    if (!SceneExists()) {
      if (!CreateSceneBuffer(MV_SCENE_EXTENT_X, MV_SCENE_EXTENT_Y, v->x, v->y, v->width, v->height))
        FatalExit("%s", "");
      v->style |= MV_OWN_SCENE;
    }
    v->sceneBuffer = true;
    FollowScene(v);
  }
  DrawMapView(v, 1, nullptr);
  if (scale >= 3) AddTimer(new TimerRecord, v, MV_TIMER_PERIOD);
  return v;
}

void DestroyMapView(MapView* v) {
  if (!v) return;
  if ((v->style & MV_OWN_SCENE) && SceneExists()) FreeSceneBuffer();
  v->style &= ~MV_OWN_SCENE;
  v->sceneBuffer = false;
  v->dirtyMarks.clear();
  v->dirtyMarks.shrink_to_fit();
  v->markedColumns.clear();
  v->dirtyColumns = v->dirtyRows = 0;
  RemoveMapViewEntry(v);
  RemoveOwnerTimers(v);
  for (int i = 0; i < MapViewCount(); ++i)
    if (MapView* o = MapViewAt(i); o && o->linkedView == v) o->linkedView = nullptr;
  if (gMapView.pickView == v) gMapView.pickValid = false;
}

void ResetMapViewState() { gMapView = MapViewState{}; }
