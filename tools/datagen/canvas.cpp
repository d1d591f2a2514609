/*
 * Paints shapes given as signed distances into a float canvas, then converts it to 15-bit pixels.
 * Each Fill composites over what earlier calls left, so call order is paint order. Colours are
 * stored unmultiplied by alpha, which lets both conversions blend them with a background directly.
 */
#include "tools/datagen/canvas.h"

#include <algorithm>
#include <cmath>

namespace art {

float CircleDistance(float x, float y, float cx, float cy, float r) {
  return std::hypot(x - cx, y - cy) - r;
}

float BoxDistance(float x, float y, float x0, float y0, float x1, float y1) {
  float dx = std::max(x0 - x, x - x1), dy = std::max(y0 - y, y - y1);
  // Inside, the less negative value belongs to the nearest side: 3 from the left and 5 from the
  // top gives -3.
  if (dx <= 0 && dy <= 0) return std::max(dx, dy);
  return std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
}

float SegmentDistance(float x, float y, float ax, float ay, float bx, float by) {
  float vx = bx - ax, vy = by - ay;
  float len2 = vx * vx + vy * vy;
  // Clamping keeps the nearest point between the ends; a zero-length segment becomes a point. The
  // distance is never negative, so subtract a half thickness before passing it to Fill.
  float t = len2 > 0 ? Clamp01(((x - ax) * vx + (y - ay) * vy) / len2) : 0;
  return std::hypot(x - (ax + t * vx), y - (ay + t * vy));
}

float TriangleDistance(float x, float y, float ax, float ay, float bx, float by, float cx,
                       float cy) {
  // Signed distance to each edge line (inside negative for either winding).
  auto edge = [x, y](float px, float py, float qx, float qy, float rx, float ry) {
    float nx = qy - py, ny = px - qx;
    float len = std::hypot(nx, ny);
    float d = ((x - px) * nx + (y - py) * ny) / len;
    float side = ((rx - px) * nx + (ry - py) * ny) / len;
    // The third corner tells which side is inside, so the sign is flipped to make that side
    // negative.
    return side > 0 ? -d : d;
  };
  return std::max(
      {edge(ax, ay, bx, by, cx, cy), edge(bx, by, cx, cy, ax, ay), edge(cx, cy, ax, ay, bx, by)});
}

Canvas::Canvas(int w, int h)
    : width(w), height(h), colour(static_cast<size_t>(w) * h), alpha(static_cast<size_t>(w) * h) {}

void Canvas::Fill(const std::function<float(float, float)>& distance,
                  const std::function<Rgb(float, float)>& colourAt, float opacity) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int inside = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          inside += distance(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) < 0;
      // Skipping here also saves the colourAt call for untouched pixels.
      if (!inside) continue;
      float a = opacity * inside / 16.0f;
      size_t i = static_cast<size_t>(y) * width + x;
      Rgb c = colourAt(x + 0.5f, y + 0.5f);
      // Over-compositing: the new paint over what is there.
      float outA = a + alpha[i] * (1 - a);
      // Half coverage over alpha 0.5 gives 0.75, so the new colour weighs 2/3 and the old 1/3.
      // Zero opacity on a clear pixel would otherwise divide by zero.
      if (outA > 0) colour[i] = (c * a + colour[i] * (alpha[i] * (1 - a))) * (1 / outA);
      alpha[i] = outA;
    }
}

void Canvas::Fill(const std::function<float(float, float)>& distance, Rgb c, float opacity) {
  Fill(
      distance, [c](float, float) { return c; }, opacity);
}

Image Canvas::ToImage(Rgb edgeBackground) const {
  Image out(width, height);
  for (size_t i = 0; i < colour.size(); ++i) {
    // Skipped pixels keep the 0x8000 fill from the Image constructor, a value Stored cannot
    // produce with its 15 bits.
    if (alpha[i] < 0.5f) continue;
    out.pixels[i] = Stored(Mix(edgeBackground, colour[i], alpha[i]));
  }
  return out;
}

Image Canvas::ToOpaqueImage(Rgb background) const {
  Image out(width, height);
  for (size_t i = 0; i < colour.size(); ++i)
    out.pixels[i] = Stored(Mix(background, colour[i], alpha[i]));
  return out;
}

}  // namespace art
