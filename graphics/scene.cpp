// The scene buffer, the sprite row lists, the dirty intervals and the row
// compositor.
#include "graphics/scene.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/cel.h"
#include "graphics/gfx.h"
#include "graphics/sprite.h"

SceneState gScene;

namespace {

// Smallest screen x whose scene pixel is at or right of scene x v.
inline int32_t ScreenCeil(int32_t v) { return (v * (1 << gScene.shift) + 3) >> 2; }

void LinkPool() {
  gScene.freeList = nullptr;
  for (int i = SCENE_INTERVALS - 1; i >= 0; --i) {
    gScene.pool[i] = DirtyInterval{};
    gScene.pool[i].next = gScene.freeList;
    gScene.freeList = &gScene.pool[i];
  }
  gScene.freeCount = SCENE_INTERVALS;
  for (auto& d : gScene.dirty) d = nullptr;
  gScene.dirtyCost = 0;
  gScene.wholeDirty = false;
}

DirtyInterval* TakeInterval() {
  DirtyInterval* d = gScene.freeList;
  GS_ASSERT_AT(d != nullptr, "FALSE", "sprite", __LINE__);
  gScene.freeList = d->next;
  --gScene.freeCount;
  d->next = nullptr;
  return d;
}

void GiveInterval(DirtyInterval* d) {
  d->next = gScene.freeList;
  gScene.freeList = d;
  ++gScene.freeCount;
}

// The price of composing one dirty interval: its pixels on the screen (no
// more than a row holds) and the fixed price of a stretch.
int64_t IntervalCost(const DirtyInterval* d) {
  int64_t pixels = ((int64_t{d->end} - d->start + 1) << gScene.shift) >> 2;
  return SCENE_STRETCH_COST + std::clamp<int64_t>(pixels, 0, gScene.width);
}

void SetZoomSteps(int level) {
  gScene.zoom = level;
  gScene.shift = level == 2 ? 1 : level == 8 ? 3 : 2;
  gScene.inverse = level == 2 ? 3 : level == 8 ? 1 : 2;
}

}  // namespace

bool SceneExists() { return gScene.colour != nullptr; }
int SceneZoom() { return gScene.zoom; }
bool SceneChanged() { return gScene.changed; }

bool CreateSceneBuffer(int32_t extentX, int32_t extentY, int32_t screenX, int32_t screenY,
                       int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || height > SCENE_MAX_ROWS || width > 4096) return false;
  FreeSceneBuffer();
  size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  uint16_t* colour = new (std::nothrow) uint16_t[n]();
  uint8_t* depth = colour ? new (std::nothrow) uint8_t[n]() : nullptr;
  if (!colour || !depth) {
    delete[] colour;
    return false;
  }
  gScene.colour = colour;
  gScene.depth = depth;
  gScene.extentX = extentX;
  gScene.extentY = extentY;
  gScene.screenX = screenX;
  gScene.screenY = screenY;
  gScene.width = width;
  gScene.height = height;
  gScene.originX = 0;
  gScene.originY = 0;
  if (gScene.zoom != 2 && gScene.zoom != 8) SetZoomSteps(4);
  LinkPool();
  ClearSceneRows();
  RefreshParts();
  return true;
}

void FreeSceneBuffer() {
  delete[] gScene.colour;
  delete[] gScene.depth;
  gScene.colour = nullptr;
  gScene.depth = nullptr;
  ClearDirtyIntervals();
  gScene.width = gScene.height = 0;
  // Placed parts stay placed but no span may point into the old row lists.
  RefreshParts();
}

void SetSceneZoom(int level) {
  if (level != 2 && level != 4 && level != 8) return;
  SetZoomSteps(level);
  ClearDirtyIntervals();
  RefreshParts();
}

void SetSceneOrigin(int32_t x, int32_t y) {
  gScene.originX = x;
  gScene.originY = y;
  ClearDirtyIntervals();
  RefreshParts();
}

// ---- cels into the buffer --------------------------------------------------

namespace {

inline int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// One run drawn on one buffer row. Screen pixel i of the span shows source
// pixel srcStart + i * 8 / eighths; depth moves by slope every `every`
// screen pixels (slope 0: flat).
void DrawSpanToBuffer(const DepthTarget& t, const uint16_t* px, int32_t count, bool mirrored,
                      int32_t srcStart, int32_t sx, int32_t srow, int32_t slen, int32_t depth,
                      int slope, int every, bool dither) {
  const int32_t w = t.width;
  if (srow < t.clipTop || srow >= t.clipBottom || slen <= 0) return;
  const int z = t.eighths;
  int32_t first = 0;  // screen pixels of the span cut away on the left
  int phase = 0;
  if (sx < t.clipLeft) {
    first = t.clipLeft - sx;
    if (first >= slen) return;
    if (slope) {
      depth += slope * (first / every);
      phase = first % every;
    }
    slen -= first;
    sx = t.clipLeft;
  }
  if (sx >= t.clipRight) return;
  if (sx + slen > t.clipRight) slen = t.clipRight - sx;
  uint16_t* dst = t.colour + static_cast<size_t>(srow) * w + sx;
  uint8_t* dep = t.depth + static_cast<size_t>(srow) * w + sx;
  const uint16_t flag = gPixelLayout.flagMask;
  size_t pos = static_cast<size_t>(srow) * w + sx;
  if (z == 8 && !slope && !dither) {
    // Full size, flat depth: the common case of buildings, one source
    // pixel per screen pixel.
    int32_t f = srcStart + first;
    const int32_t n = std::min(slen, count - f);
    const int32_t d = depth < 0 ? 0 : depth;
    const uint8_t d8 = static_cast<uint8_t>(d > 255 ? 255 : d);
    const uint16_t* sp = mirrored ? px + (count - 1 - f) : px + f;
    const ptrdiff_t step = mirrored ? -1 : 1;
    for (int32_t i = 0; i < n; ++i, sp += step) {
      if (dep[i] > d) continue;
      const uint16_t v = *sp;
      if (v & flag) {
        dst[i] = TintPixel(v, dst[i]);
      } else {
        dst[i] = v;
        dep[i] = d8;
      }
    }
    return;
  }
  // Source pixel srcStart + (first + i) * 8 / z, the fraction carried.
  const int32_t whole = 8 / z, part = 8 % z;
  int32_t f = srcStart + ((first * 8) / z), rem = (first * 8) % z;
  for (int32_t i = 0; i < slen; ++i, ++pos) {
    if (i) {
      f += whole;
      rem += part;
      if (rem >= z) {
        rem -= z;
        ++f;
      }
    }
    if (f >= count) break;  // never past the run
    int32_t d = depth < 0 ? 0 : depth;
    if (dep[i] <= d) {
      uint16_t s = px[mirrored ? count - 1 - f : f];
      if (s & flag) {
        dst[i] = TintPixel(s, dst[i]);
      } else if (!(dither && ((pos + srow) & 1))) {
        dst[i] = s;
        dep[i] = static_cast<uint8_t>(d > 255 ? 255 : d);
      }
    }
    if (slope && ++phase == every) {
      phase = 0;
      depth += slope;
    }
  }
}

}  // namespace

void DrawCelToDepthTarget(const DepthTarget& t, const Cel* cel, int32_t x, int32_t y, int32_t depth,
                          int32_t facing, uint32_t mode) {
  if (!cel || !t.colour || !t.depth || t.eighths < 1 || t.eighths > 64) return;
  DepthTarget c = t;
  c.clipLeft = std::max(c.clipLeft, 0);
  c.clipTop = std::max(c.clipTop, 0);
  c.clipRight = std::min(c.clipRight, c.width);
  c.clipBottom = std::min(c.clipBottom, c.height);
  if (c.clipLeft >= c.clipRight || c.clipTop >= c.clipBottom) return;
  const bool dither = mode & SCENE_DITHER;
  const uint32_t rule = mode & 0x7FFF;
  int32_t base = depth + cel->baseRow;
  if (rule == 1) base -= cel->width / 2;
  if (rule == 3) base = cel->baseRow;
  const bool mirrored = facing < 0;
  const int z = c.eighths;
  // Below full size every (8 / z)-th source row and column shows; above it
  // every source row covers z / 8 screen rows.
  const int step = z < 8 ? 8 / z : 1;
  const int repeat = z > 8 ? z / 8 : 1;
  // The depth slope of modes 1 and 2 climbs one step every four source pixels.
  const int every = std::max(1, z / 2);
  const int slope = (rule == 1 ? 1 : rule == 2 ? -1 : 0) * (z < 2 ? 2 : 1);
  size_t at = 0;
  for (CelRun r; cel->NextRun(&at, &r);) {
    if (step > 1 && r.row % step) continue;
    const int32_t count = r.count;
    int32_t srow = y + FloorDiv(r.row * z, 8);
    if (srow + repeat <= c.clipTop || srow >= c.clipBottom) continue;
    int32_t start = mirrored ? -(r.x + count) : r.x;
    int32_t sx, slen, srcStart = 0;
    if (step > 1) {
      // Keep the sampling pattern on the scene's grid: the first shown source
      // pixel is the one on a column that is a multiple of the step, and the
      // run's last such column shows too (the next run begins right after).
      int32_t firstColumn = -FloorDiv(-start, step) * step;
      srcStart = firstColumn - start;
      sx = x + firstColumn / step;
      slen = srcStart < count ? (count - srcStart + step - 1) / step : 0;
    } else {
      sx = x + FloorDiv(start * z, 8);
      slen = FloorDiv(count * z, 8);
    }
    int32_t d = rule == 0 ? base - 1 : base - r.row;
    if (rule == 1 || rule == 2) {
      int32_t half = (mirrored ? cel->width - r.x - count : r.x) / 2;
      d += rule == 1 ? half : -half;
    }
    d /= 2;
    if (d < 0) d = 0;
    for (int k = 0; k < repeat; ++k)
      DrawSpanToBuffer(c, r.pixels, count, mirrored, srcStart, sx, srow + k, slen, d, slope, every,
                       dither);
  }
}

void DrawCelToScene(const Cel* cel, int32_t x, int32_t y, int32_t depth, int32_t facing,
                    uint32_t mode) {
  if (!gScene.colour) return;
  DepthTarget t;
  t.colour = gScene.colour;
  t.depth = gScene.depth;
  t.width = gScene.width;
  t.height = gScene.height;
  t.eighths = gScene.zoom * 2;
  t.clipRight = t.width;
  t.clipBottom = t.height;
  DrawCelToDepthTarget(t, cel, x, y, depth, facing, mode);
}

// ---- row lists ---------------------------------------------------------------

void LinkPartSpans(SpritePart* part) {
  if (!gScene.colour || !part->cel || !part->spans) return;
  const Cel* cel = part->cel;
  const int32_t rx = part->x - gScene.originX;
  const int32_t ry = part->y - gScene.originY;
  const int32_t left = rx - cel->originX;
  const int32_t top = ry - cel->originY;
  if (left + cel->width <= 0 || left >= gScene.extentX || top + cel->height <= 0 ||
      top >= gScene.extentY)
    return;
  part->flags |= PART_IN_SCENE;
  const bool mirrored = part->facing < 1;
  const int zoom = gScene.zoom;
  uint32_t used = 0;
  if (cel->runBox) {
    // Most of a crowd may lie outside the buffer (zoomed in, it shows a
    // small part of the map): no run of such a part would be linked, so its
    // runs are not walked.
    const int32_t firstRow = SceneToScreen(ry + cel->runTop);
    // (At double size a run's second row is inside only where its first is.)
    const int32_t lastRow = SceneToScreen(ry + cel->runBottom - 1);
    const int32_t lo = mirrored ? rx - cel->runRight : rx + cel->runLeft;
    const int32_t hiEnd = mirrored ? rx - cel->runLeft : rx + cel->runRight;
    if (lastRow < 0 || firstRow >= gScene.height || ScreenCeil(hiEnd) <= 0 ||
        ScreenCeil(lo) >= gScene.width) {
      part->spansUsed = 0;
      gScene.changed = true;
      return;
    }
  }
  size_t at = 0;
  for (CelRun r; cel->NextRun(&at, &r);) {
    if (zoom == 2 && (r.row & 1)) continue;
    int32_t sx = mirrored ? rx - r.x - r.count : rx + r.x;
    // Spans wholly left or right of the buffer are not linked: nothing would
    // show them, and every change of origin or zoom links all parts anew.
    if (sx < -16384 || sx > 16383 || ScreenCeil(sx + r.count) <= 0 ||
        ScreenCeil(sx) >= gScene.width)
      continue;
    int32_t d = part->depth + cel->baseRow - r.row;
    d = d < 0 ? 0 : d > 0xFFFF ? 0xFFFF : d;
    int32_t srow = SceneToScreen(ry + r.row);
    for (int k = 0; k < (zoom == 8 ? 2 : 1); ++k, ++srow) {
      if (srow < 0 || srow >= gScene.height) continue;
      if (used >= part->spanCount) break;
      Span& s = part->spans[used++];
      s.depth = static_cast<uint16_t>(d);
      s.length = r.count;
      s.x = static_cast<int16_t>(sx);
      s.step = mirrored ? -2 : 2;
      s.phase = static_cast<uint8_t>(sx & 1);
      s.row = static_cast<int16_t>(srow);
      s.pixels = mirrored ? r.pixels + r.count - 1 : r.pixels;
      s.owner = part;
      // To the end of the row's waiting list; SceneRow puts it in order.
      s.next = nullptr;
      s.link = nullptr;
      s.waiting = true;
      gScene.waiting[srow].emplace_back(s.x, &s);
      AddDirtyInterval(sx, r.count, srow);
    }
  }
  part->spansUsed = used;
  gScene.changed = true;
}

void UnlinkPartSpans(SpritePart* part) {
  if (!part->spans) return;
  uint32_t used = part->spansUsed < part->spanCount ? part->spansUsed : part->spanCount;
  for (uint32_t i = 0; i < used; ++i) {
    Span& s = part->spans[i];
    if (s.waiting) {
      // Placed and taken away before its row was read (a few at most).
      auto& w = gScene.waiting[s.row];
      auto at = std::find_if(w.begin(), w.end(), [&](const auto& e) { return e.second == &s; });
      if (at != w.end()) w.erase(at);
      s.waiting = false;
      AddDirtyInterval(s.x, s.length, s.row);
      continue;
    }
    if (!s.link) continue;
    *s.link = s.next;
    if (s.next) s.next->link = s.link;
    s.link = nullptr;
    s.next = nullptr;
    s.waiting = false;
    AddDirtyInterval(s.x, s.length, s.row);
  }
  part->spansUsed = 0;
  part->flags &= ~PART_IN_SCENE;
}

// Placing a crowd (every sprite changing on one tick) would walk a row list
// for every span, the bulk of the tick. The spans wait instead and join the
// list here, sorted, in one walk. Sorting them stably by x and merging them
// after the listed spans of equal x gives the very order that linking them
// one by one in the order they were placed gives, which decides between
// spans of equal depth.
const Span* SceneRow(int32_t row) {
  if (row < 0 || row >= SCENE_MAX_ROWS) return nullptr;
  auto& sorting = gScene.waiting[row];
  if (sorting.empty()) return gScene.rows[row];
  // The x beside the span in the list: sorting reads no span.
  auto before = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (sorting.size() <= 32) {
    // A tick's few spans a row: insertion, stable and without allocating.
    for (size_t i = 1; i < sorting.size(); ++i) {
      auto s = sorting[i];
      size_t j = i;
      for (; j > 0 && before(s, sorting[j - 1]); --j) sorting[j] = sorting[j - 1];
      sorting[j] = s;
    }
  } else {
    std::stable_sort(sorting.begin(), sorting.end(), before);
  }
  Span** link = &gScene.rows[row];
  for (auto [x, s] : sorting) {
    while (*link && (*link)->x <= x) link = &(*link)->next;
    s->next = *link;
    if (s->next) s->next->link = &s->next;
    s->link = link;
    s->waiting = false;
    *link = s;
    link = &s->next;
  }
  sorting.clear();  // keeps its room for the next tick
  return gScene.rows[row];
}

void ClearSceneRows() {
  for (int r = 0; r < SCENE_MAX_ROWS; ++r) {
    gScene.rows[r] = nullptr;
    gScene.waiting[r].clear();
  }
}

// ---- dirty intervals -----------------------------------------------------------

namespace {

void SceneRange(int32_t x, int32_t width, int32_t* xs, int32_t* xe);

// Many scattered intervals (every sprite of a crowd changing at once) cost
// more to compose one by one than the whole scene does: every row becomes one
// interval over the whole buffer, and what is added later mostly falls
// inside it. Pixels that were not dirty are composed to what the screen
// shows already, so the flush gives the same picture. Parts of intervals
// outside the buffer are never drawn, so nothing is lost by dropping them.
void MakeEveryRowDirty() {
  int32_t xs, xe;
  SceneRange(0, gScene.width, &xs, &xe);
  gScene.dirtyCost = 0;
  for (int r = 0; r < gScene.height; ++r) {
    DirtyInterval* d = gScene.dirty[r];
    while (d) {
      DirtyInterval* n = d->next;
      GiveInterval(d);
      d = n;
    }
    DirtyInterval* whole = TakeInterval();
    whole->start = xs;
    whole->end = xe;
    gScene.dirty[r] = whole;
    gScene.dirtyCost += IntervalCost(whole);
  }
  gScene.wholeDirty = true;
}

}  // namespace

void AddDirtyInterval(int32_t x, int32_t length, int32_t row) {
  if (row < 0 || row >= gScene.height || row >= SCENE_MAX_ROWS || length < 1) return;
  // Far beyond any buffer either way; keeps the sums below from overflowing.
  constexpr int32_t kFar = 1 << 24;
  if (x < -kFar) {
    length -= std::min(length, -kFar - x);
    x = -kFar;
    if (length < 1) return;
  }
  if (x > kFar) return;
  if (length > 2 * kFar) length = 2 * kFar;
  int32_t end = x + length - 1;
  DirtyInterval** link = &gScene.dirty[row];
  bool absorbed = false;
  for (DirtyInterval* d = *link; d; link = &d->next, d = d->next) {
    if (x <= d->end + SCENE_MERGE_GAP && end >= d->start - SCENE_MERGE_GAP) {
      if (x >= d->start && end <= d->end) return;  // nothing new
      gScene.dirtyCost -= IntervalCost(d);
      if (x < d->start) d->start = x;
      if (end > d->end) {
        d->end = end;
        // Followers that now touch are swallowed.
        while (d->next && d->next->start <= d->end + SCENE_MERGE_GAP) {
          DirtyInterval* n = d->next;
          if (n->end > d->end) d->end = n->end;
          d->next = n->next;
          gScene.dirtyCost -= IntervalCost(n);
          GiveInterval(n);
        }
      }
      gScene.dirtyCost += IntervalCost(d);
      absorbed = true;
      break;
    }
    if (d->start > end) break;  // goes before this one
  }
  if (!absorbed) {
    DirtyInterval* n = TakeInterval();
    n->start = x;
    n->end = end;
    n->next = *link;
    *link = n;
    gScene.dirtyCost += IntervalCost(n);
  }
  if (!gScene.wholeDirty &&
      gScene.dirtyCost > (int64_t{SCENE_STRETCH_COST} + gScene.width) * gScene.height)
    MakeEveryRowDirty();
}

namespace {

// The scene range under screen columns x .. x + width - 1. At double size a
// scene pixel covers two columns, so a range that starts or ends on the second
// of them must still take that pixel in.
void SceneRange(int32_t x, int32_t width, int32_t* xs, int32_t* xe) {
  constexpr int32_t kFar = 1 << 24;  // far beyond any buffer; keeps the shifts in range
  x = std::clamp(x, -kFar, kFar);
  width = std::clamp(width, 0, kFar);
  *xs = ScreenToScene(x);
  *xe = std::max(ScreenToScene(x + width) - 1, ScreenToScene(x + width - 1));
}

}  // namespace

void MarkSceneRectDirty(int32_t x, int32_t y, int32_t width, int32_t height) {
  int32_t sx, se;
  SceneRange(x, width, &sx, &se);
  int32_t sw = width < 1 ? 0 : se - sx + 1;
  int64_t r0 = std::max<int64_t>(y, 0), r1 = std::min<int64_t>(int64_t{y} + height, gScene.height);
  for (int64_t r = r0; r < r1; ++r) AddDirtyInterval(sx, sw, static_cast<int32_t>(r));
  gScene.changed = true;
}

void ClearDirtyIntervals() {
  for (int r = 0; r < SCENE_MAX_ROWS; ++r) {
    DirtyInterval* d = gScene.dirty[r];
    while (d) {
      DirtyInterval* n = d->next;
      GiveInterval(d);
      d = n;
    }
    gScene.dirty[r] = nullptr;
  }
  gScene.dirtyCost = 0;
  gScene.wholeDirty = false;
}

namespace {

void ComposeStretch(int32_t xStart, int32_t xEnd, int32_t row, const Span** from);

}  // namespace

void ComposeDirtyIntervals() {
  // The display reaches down through the hooks: the screen as the target
  // before the flush, released after, the pointer kept out of each row.
  if (!gHooks.refreshScreen()) {
    // The screen is away; its return repaints everything anyway.
    ClearDirtyIntervals();
    gScene.changed = false;
    return;
  }
  for (int r = 0; r < gScene.height; ++r) {
    DirtyInterval* d = gScene.dirty[r];
    gScene.dirty[r] = nullptr;
    // The row's stretches left to right with one walk of its span list.
    const Span* from = d ? SceneRow(r) : nullptr;
    while (d) {
      DirtyInterval* n = d->next;
      ComposeStretch(d->start, d->end, r, &from);
      GiveInterval(d);
      d = n;
    }
  }
  gScene.dirtyCost = 0;
  gScene.wholeDirty = false;
  gHooks.releaseScreen();
  gScene.changed = false;
}

void RenderSceneRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (width < 1) return;
  int32_t xs, xe;
  SceneRange(x, width, &xs, &xe);
  int64_t r0 = std::max<int64_t>(y, 0), r1 = std::min<int64_t>(int64_t{y} + height, gScene.height);
  for (int64_t r = r0; r < r1; ++r) ComposeRow(xs, xe, static_cast<int32_t>(r));
}

void ComposeDirtyInRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (width < 1 || height < 1) return;
  int32_t xs, xe;
  SceneRange(x, width, &xs, &xe);
  int64_t r0 = std::max<int64_t>(y, 0), r1 = std::min<int64_t>(int64_t{y} + height, gScene.height);
  for (int32_t r = static_cast<int32_t>(r0); r < r1; ++r) {
    DirtyInterval** link = &gScene.dirty[r];
    while (DirtyInterval* d = *link) {
      if (d->end < xs || d->start > xe) {
        link = &d->next;
        continue;
      }
      ComposeRow(std::max(d->start, xs), std::min(d->end, xe), r);
      bool keepLeft = d->start<xs, keepRight = d->end> xe;
      gScene.dirtyCost -= IntervalCost(d);
      if (keepLeft && keepRight) {
        DirtyInterval* right = TakeInterval();
        right->start = xe + 1;
        right->end = d->end;
        right->next = d->next;
        d->end = xs - 1;
        d->next = right;
        link = &right->next;
        gScene.dirtyCost += IntervalCost(d) + IntervalCost(right);
      } else if (keepLeft) {
        d->end = xs - 1;
        link = &d->next;
        gScene.dirtyCost += IntervalCost(d);
      } else if (keepRight) {
        d->start = xe + 1;
        link = &d->next;
        gScene.dirtyCost += IntervalCost(d);
      } else {
        *link = d->next;
        GiveInterval(d);
      }
    }
  }
}

// ---- the row compositor --------------------------------------------------------

namespace {

struct Active {
  const Span* span;
  int32_t depth;  // limited to 511 and halved: the buffer's scale
  int32_t end;    // screen x past its coverage
};

inline int32_t SpanScreenStart(const Span* s) { return ScreenCeil(s->x); }
inline int32_t SpanScreenEnd(const Span* s) { return ScreenCeil(s->x + s->length); }

inline uint16_t SpanPixel(const Span* s, int32_t sx) {
  int32_t i = ScreenToScene(sx) - s->x;
  return s->step > 0 ? s->pixels[i] : s->pixels[-i];
}

// Joins a span to the active set kept in descending depth (equal depths keep
// their joining order). With the set full, the deepest of them all is left out.
inline void Join(Active* act, int& n, const Span* s, int32_t end) {
  int32_t d = (s->depth > 511 ? 511 : s->depth) >> 1;
  if (n == SCENE_MAX_ACTIVE) {
    if (d >= act[0].depth) return;  // the newcomer is the deepest one
    std::memmove(act, act + 1, sizeof(Active) * (n - 1));
    --n;
  }
  int i = n;
  while (i > 0 && act[i - 1].depth < d) {
    act[i] = act[i - 1];
    --i;
  }
  act[i] = Active{s, d, end};
  ++n;
}

// The screen pixel at sx from the nearest active span, or the buffer's.
inline uint16_t ResolvePixel(const Active* act, int n, int32_t sx, uint16_t back, uint8_t bd,
                             uint16_t flag) {
  if (act[0].depth < bd) return back;
  uint16_t s = SpanPixel(act[0].span, sx);
  if (!(s & flag)) return s;
  // A filter: tint whatever shows through it.
  uint16_t under = back;
  for (int k = 1; k < n; ++k) {
    if (act[k].depth < bd) break;
    uint16_t p = SpanPixel(act[k].span, sx);
    if (!(p & flag)) {
      under = p;
      break;
    }
  }
  return TintPixel(s, under);
}

struct RowTarget {
  int32_t a = 0, b = -1;    // screen x range of the buffer row, inclusive
  uint16_t* dst = nullptr;  // target pixel of buffer column 0 of this row
};

// Clips the row range to the buffer and the drawing target.
bool PrepareRow(int32_t xStart, int32_t xEnd, int32_t row, RowTarget* t) {
  if (!gScene.colour || row < 0 || row >= gScene.height || !gGfx.pixels) return false;
  int32_t ty = gScene.screenY + row;
  if (ty < 0 || ty >= gGfx.height) return false;
  constexpr int32_t kFar = 1 << 24;  // no buffer reaches this far
  xStart = std::clamp(xStart, -kFar, kFar);
  xEnd = std::clamp(xEnd, -kFar, kFar);
  int32_t a = SceneToScreen(xStart);
  int32_t b = ScreenCeil(xEnd + 1) - 1;
  a = std::max({a, 0, -gScene.screenX});
  b = std::min({b, gScene.width - 1, gGfx.width - 1 - gScene.screenX});
  if (a > b) return false;
  t->a = a;
  t->b = b;
  t->dst = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gGfx.pixels) +
                                       static_cast<ptrdiff_t>(ty) * gGfx.pitch) +
           gScene.screenX;
  return true;
}

}  // namespace

void ComposeRowReference(int32_t xStart, int32_t xEnd, int32_t row) {
  RowTarget t;
  if (!PrepareRow(xStart, xEnd, row, &t)) return;
  const uint16_t* back = gScene.colour + static_cast<size_t>(row) * gScene.width;
  const uint8_t* bdep = gScene.depth + static_cast<size_t>(row) * gScene.width;
  const uint16_t flag = gPixelLayout.flagMask;
  Active act[SCENE_MAX_ACTIVE];
  int n = 0;
  const Span* s = SceneRow(row);
  while (s && SpanScreenEnd(s) <= t.a) s = s->next;
  for (int32_t sx = t.a; sx <= t.b; ++sx) {
    // Leave, then join, in list order.
    int k = 0;
    for (int i = 0; i < n; ++i)
      if (act[i].end > sx) act[k++] = act[i];
    n = k;
    for (; s && SpanScreenStart(s) <= sx; s = s->next) {
      int32_t end = SpanScreenEnd(s);
      if (end > sx) Join(act, n, s, end);
    }
    t.dst[sx] = n ? ResolvePixel(act, n, sx, back[sx], bdep[sx], flag) : back[sx];
  }
}

namespace {

// One stretch of a row. *from is where the walk of the row list starts: the
// row's head, or where the stretch before it (further left) stopped; every
// span before it ends left of this stretch. It is left at the first span
// that ends inside or after the stretch, for the next one.
void ComposeStretch(int32_t xStart, int32_t xEnd, int32_t row, const Span** from) {
  RowTarget t;
  if (!PrepareRow(xStart, xEnd, row, &t)) return;
  gHooks.excludeMouse(gScene.screenX + t.a, gScene.screenY + row, t.b - t.a + 1, 1);
  const uint16_t* back = gScene.colour + static_cast<size_t>(row) * gScene.width;
  const Span* s = *from;
  while (s && SpanScreenEnd(s) <= t.a) s = s->next;
  *from = s;
  if (!s) {
    // Nothing of a sprite on this stretch: the buffer as it is.
    std::memcpy(t.dst + t.a, back + t.a, sizeof(uint16_t) * (t.b - t.a + 1));
    gHooks.endExclude();
    return;
  }
  const uint8_t* bdep = gScene.depth + static_cast<size_t>(row) * gScene.width;
  const uint16_t flag = gPixelLayout.flagMask;
  Active act[SCENE_MAX_ACTIVE];
  int n = 0;
  int32_t sx = t.a;
  while (sx <= t.b) {
    // Spans starting here join (in list order), spans ending here leave.
    int k = 0;
    for (int i = 0; i < n; ++i)
      if (act[i].end > sx) act[k++] = act[i];
    n = k;
    for (; s && SpanScreenStart(s) <= sx; s = s->next) {
      int32_t end = SpanScreenEnd(s);
      if (end > sx) Join(act, n, s, end);
    }
    // The stretch up to the next change of the active set.
    int32_t stop = t.b + 1;
    if (s) stop = std::min(stop, std::max(SpanScreenStart(s), sx + 1));
    for (int i = 0; i < n; ++i) stop = std::min(stop, act[i].end);
    if (n == 0) {
      std::memcpy(t.dst + sx, back + sx, sizeof(uint16_t) * (stop - sx));
    } else if (n == 1) {
      // The common case: one part over the buffer.
      // The span's fields go to locals first: the target stores are 16-bit
      // like them, so the compiler would otherwise reload them per pixel.
      const Span* sp = act[0].span;
      const int32_t d = act[0].depth;
      const uint16_t* px = sp->pixels;
      const int32_t first = sp->x;
      const int inv = gScene.inverse;
      const bool forward = sp->step > 0;
      uint16_t* out = t.dst;
      for (int32_t x = sx; x < stop; ++x) {
        uint16_t p = back[x];
        if (d >= bdep[x]) {
          const int32_t i = ((x * (1 << inv)) >> 2) - first;
          const uint16_t v = forward ? px[i] : px[-i];
          p = (v & flag) ? TintPixel(v, p) : v;
        }
        out[x] = p;
      }
    } else {
      for (int32_t x = sx; x < stop; ++x)
        t.dst[x] = ResolvePixel(act, n, x, back[x], bdep[x], flag);
    }
    sx = stop;
  }
  gHooks.endExclude();
}

}  // namespace

void ComposeRow(int32_t xStart, int32_t xEnd, int32_t row) {
  if (row < 0 || row >= gScene.height) return;
  const Span* from = SceneRow(row);
  ComposeStretch(xStart, xEnd, row, &from);
}

// ---- picking ---------------------------------------------------------------------

void* PickSprite(int32_t screenX, int32_t screenY, int* kind) {
  if (kind) *kind = 0;
  int32_t row = screenY - gScene.screenY;
  int32_t col = screenX - gScene.screenX;
  if (!gScene.colour || row < 0 || row >= gScene.height || col < 0 || col >= gScene.width)
    return nullptr;
  int32_t x = ScreenToScene(col);
  const Span* best = nullptr;
  void* bestOwner = nullptr;
  uint16_t bestKind = 0;
  for (const Span* s = SceneRow(row); s && s->x <= x; s = s->next) {
    if (x >= s->x + s->length) continue;
    const SpritePart* part = static_cast<const SpritePart*>(s->owner);
    if (!part || !part->spans) continue;
    const Span& term = part->spans[part->spanCount];
    uint32_t flags = part->flags;
    if (term.depth == SPAN_OWNER_SPRITE) {
      const SPRITE* sp = static_cast<const SPRITE*>(term.owner);
      flags = sp && sp->_parts ? sp->_parts[0].flags : 0;
    }
    if (!(flags & PART_PICKABLE)) continue;
    if (!best || s->depth > best->depth) {
      best = s;
      bestOwner = term.owner;
      bestKind = term.depth;
    }
  }
  if (best && kind) *kind = bestKind;
  return bestOwner;
}

void ResetSceneState() {
  FreeSceneBuffer();
  gScene.screenX = gScene.screenY = 0;
  gScene.extentX = gScene.extentY = 0;
  gScene.originX = gScene.originY = 0;
  SetZoomSteps(4);
  gScene.changed = false;
  ClearSceneRows();
  LinkPool();
}
