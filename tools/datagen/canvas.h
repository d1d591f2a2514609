// A small floating-point canvas for the generator's pictures: shapes given
// as coverage functions are filled with 4 x 4 samples per pixel, so edges
// come out smooth; the result becomes stored pixels with one-bit
// transparency (pixels under half coverage are clear).
#pragma once

#include <functional>
#include <vector>

#include "tools/datagen/art.h"

namespace art {

// The signed distance helpers: negative inside.
float CircleDistance(float x, float y, float cx, float cy, float r);
float BoxDistance(float x, float y, float x0, float y0, float x1, float y1);
// Distance to the segment (ax, ay)-(bx, by).
float SegmentDistance(float x, float y, float ax, float ay, float bx, float by);
// Inside the triangle: negative; an approximate distance outside.
float TriangleDistance(float x, float y, float ax, float ay, float bx, float by, float cx,
                       float cy);

struct Canvas {
  int width = 0, height = 0;
  std::vector<Rgb> colour;
  std::vector<float> alpha;

  Canvas(int w, int h);
  // Paints the colour where inside(x, y) < 0, weighted by the share of the
  // pixel's samples inside; colourAt may vary over the shape.
  void Fill(const std::function<float(float, float)>& distance,
            const std::function<Rgb(float, float)>& colourAt, float opacity = 1.0f);
  void Fill(const std::function<float(float, float)>& distance, Rgb c, float opacity = 1.0f);
  // The picture: pixels under half coverage are clear (0x8000); partly
  // covered edge pixels are blended toward edgeBackground, the colour the
  // picture is usually shown on.
  Image ToImage(Rgb edgeBackground) const;
  // Opaque: every pixel blended over the background.
  Image ToOpaqueImage(Rgb background) const;
};

}  // namespace art
