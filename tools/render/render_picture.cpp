#include "tools/render/render_picture.h"

#include <new>

#include "graphics/gfx.h"
#include "map34/map34.h"
#include "map34/mapview.h"
#include "platform/image_write.h"
#include "tools/render/render.h"

namespace {

bool Allocate(MapPicture* out, int32_t w, int32_t h, std::string* error) {
  if (w <= 0 || h <= 0) {
    *error = "the map has no cells to draw";
    return false;
  }
  uint64_t n = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  if (n > RENDER_MAX_PIXELS) {
    *error = "the picture would be " + std::to_string(w) + " x " + std::to_string(h) +
             " pixels; use a smaller --zoom";
    return false;
  }
  try {
    out->pixels.assign(static_cast<size_t>(n), 0);
  } catch (const std::bad_alloc&) {
    *error = "not enough memory for the picture";
    return false;
  }
  out->width = w;
  out->height = h;
  return true;
}

// The overview as the map saver draws its preview: 2 pixels per column,
// scrolled to column 0, row 0, previewWidth x previewHeight.
bool RenderOverview(MapPicture* out, std::string* error) {
  int32_t w = 2 * MapColumns() - 2, h = 2 * MapRows();
  if (!Allocate(out, w, h, error)) return false;
  MapViewGeometry g;
  g.width = w;
  g.height = h;
  g.cellPitch = 2;
  g.style = MV_OVERVIEW;
  g.gridFlags = 0;
  RedirectRecord rec;
  RedirectTarget(&rec, out->pixels.data(), h, w);
  WindowRect all{0, 0, w, h};
  DrawOverviewCells(g, all);
  RestoreTarget(&rec);
  return true;
}

}  // namespace

bool RenderLoadedMap(const PictureOptions& o, MapPicture* out, std::string* error) {
  *out = MapPicture{};
  if (o.overview) return RenderOverview(out, error);
  int32_t w = 0, h = 0;
  MapImageSize(o.zoom, &w, &h);
  if (!Allocate(out, w, h, error)) return false;
  if (!RenderMapImage(out->pixels.data(), w, h, o.zoom, 0, -4, o.grid ? MV_GRID_ON : 0,
                      !o.buildings)) {
    *error = "not enough memory to draw the map";
    return false;
  }
  return true;
}

bool WriteMapPicture(const MapPicture& p, const std::string& path, std::string* error) {
  ImageRows rows;
  rows.pixels = p.pixels.data();
  rows.pitch = static_cast<size_t>(p.width) * 2;
  rows.width = p.width;
  rows.height = p.height;
  rows.format = gPixelLayout.wideGreen ? ImageRows::kRgb565 : ImageRows::kRgb555;
  return WriteImageFile(path, rows, error, kPngFastLevel);
}
