// Drawing the loaded map into a picture and writing it, for gridsmith-render.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PictureOptions {
  int zoom = 8;
  bool overview = false;
  bool grid = false;
  bool sprites = true;
  bool buildings = true;
};

// Display-layout pixels (5:5:5 unless the layout was set to 5:6:5), or the
// stored layout (the overview, which is the map file's preview).
struct MapPicture {
  std::vector<uint16_t> pixels;
  bool stored = false;
  int32_t width = 0;
  int32_t height = 0;
};

// The map loaded now: at the zoom through the main view's drawing, or the
// overview picture (the map file's preview). false with the reason when it
// cannot be had (too large, no memory).
bool RenderLoadedMap(const PictureOptions& options, MapPicture* out, std::string* error);

// The first frames of the map sprites into t at t.eighths, the picture's row
// top at the target's row 0.
struct DepthTarget;
void DrawMapSpritesInto(const DepthTarget& t, int32_t top);

// PNG beside the target, renamed over it.
bool WriteMapPicture(const MapPicture& picture, const std::string& path, std::string* error);
