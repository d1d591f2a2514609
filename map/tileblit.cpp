// The tile blitters: one tile of a tileset slot into the current drawing
// target at any zoom, with the grid, the light level and the clip, as
// templates over small per-pixel function objects; and the plain per-pixel
// version the fast one is held to.
#include "map/tileblit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "map/drawrect.h"
#include "map/map34til.h"

TileBlitState gTileBlit;

namespace {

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
  if (gTileBlit.litWide != wide) {
    gTileBlit.litBuilt = 0;
    gTileBlit.litWide = wide;
  }
  const uint8_t* t = gBrightness[level];
  const int shift = wide ? 6 : 5;
  if (!(gTileBlit.litBuilt & (1u << level))) {
    for (int i = 0; i < 1024; ++i)
      gTileBlit.litRedGreen[level][i] =
          static_cast<uint16_t>((t[i >> 5] << (shift + 5)) | (t[i & 31] << shift));
    gTileBlit.litBuilt |= 1u << level;
  }
  return LitPair{gTileBlit.litRedGreen[level], t, shift};
}

// Level 15 is the identity: the pixel as it is.
struct Plain {
  uint16_t operator()(uint16_t p) const { return p; }
};

inline uint16_t Halve(uint16_t p) {
  return static_cast<uint16_t>((p >> 1) & gPixelLayout.halfMask);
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

uint16_t LightPixel(uint16_t p, int level) {
  if (level == MV_LIGHT_NORMAL) return p;
  const uint8_t* t = gBrightness[level & 31];
  return gPixelLayout.wideGreen ? Lit<true>{t}(p) : Lit<false>{t}(p);
}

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

void FillTileShape(const TileBlit& b, uint16_t colour) {
  if (b.zoom < 1) return;
  BlitPlan p;
  if (!DrawableArea(b.clip, &p.clip)) return;
  const int code = b.code & 0x1FF;
  const bool diamond = code >= TILE_SHAPE_COUNT;
  p.rows = &Shapes().shapes[diamond ? 0 : code];
  p.diamond = diamond;
  p.zoom = b.zoom;
  p.topInBox = ScaleUp(p.rows->firstY, b.zoom);
  p.top = b.y + p.topInBox;
  p.destRows = ScaleUp(p.rows->count, b.zoom);
  const ShapeRows& s = *p.rows;
  const WindowRect& c = p.clip;
  int32_t k0 = std::max<int32_t>(0, c.y - p.top);
  int32_t k1 = std::min<int32_t>(p.destRows, c.y + c.height - p.top);
  for (int32_t k = k0; k < k1; ++k) {
    const int r = SourceRow(p, k);
    if (r >= s.count) break;
    if (r < 0) continue;
    int32_t x = b.x + (p.zoom == MV_FULL_ZOOM ? s.x[r] : ScaleUp(s.x[r], p.zoom));
    int32_t w = p.zoom == MV_FULL_ZOOM ? s.width[r] : ScaleUp(s.width[r], p.zoom);
    int32_t from = std::max(x, c.x), to = std::min(x + w, c.x + c.width);
    if (from >= to) continue;
    std::fill(TargetRow(p.top + k) + from, TargetRow(p.top + k) + to, colour);
  }
}

void ResetTileBlitState() { gTileBlit = TileBlitState{}; }
