// Rectangle and scale arithmetic shared by the tile blitter, the map
// drawing and the map view.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "graphics/gfx.h"

inline int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
inline int32_t CeilDiv(int32_t a, int32_t b) { return -FloorDiv(-a, b); }
// A full-size length at the zoom (eighths), rounded up.
inline int32_t ScaleUp(int32_t v, int zoom) { return CeilDiv(v * zoom, 8); }

inline bool Intersect(const WindowRect& a, const WindowRect& b, WindowRect* out) {
  int32_t l = std::max(a.x, b.x), t = std::max(a.y, b.y);
  int32_t r = std::min(a.x + a.width, b.x + b.width), bt = std::min(a.y + a.height, b.y + b.height);
  if (r <= l || bt <= t) {
    *out = WindowRect{l, t, 0, 0};
    return false;
  }
  *out = WindowRect{l, t, r - l, bt - t};
  return true;
}

inline void Unite(WindowRect* into, const WindowRect& r) {
  if (r.width <= 0 || r.height <= 0) return;
  if (into->width <= 0 || into->height <= 0) {
    *into = r;
    return;
  }
  int32_t l = std::min(into->x, r.x), t = std::min(into->y, r.y);
  int32_t rt = std::max(into->x + into->width, r.x + r.width);
  int32_t bt = std::max(into->y + into->height, r.y + r.height);
  *into = WindowRect{l, t, rt - l, bt - t};
}

// Where the drawing may write: the rectangle cut to the current clip and the
// target.
inline bool DrawableArea(const WindowRect& rect, WindowRect* out) {
  if (!gGfx.pixels) return false;
  WindowRect bounds{gGfx.drawLeft, gGfx.drawTop, gGfx.drawRight - gGfx.drawLeft,
                    gGfx.drawBottom - gGfx.drawTop};
  return Intersect(rect, bounds, out);
}

inline uint16_t* TargetRow(int32_t y) {
  return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gGfx.pixels) +
                                     static_cast<ptrdiff_t>(y) * gGfx.pitch);
}
