#include "tools/render/render_picture.h"

#include <algorithm>
#include <new>

#include "graphics/cel.h"
#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "graphics/sprite.h"
#include "map/map34.h"
#include "map/map34bdg.h"
#include "map/mapdraw.h"
#include "map/mapfile.h"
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

// The overview is the map file's own preview, drawn by the same code as a
// save draws it.
bool RenderOverview(MapPicture* out, std::string* error) {
  int32_t w = 2 * MapColumns() - 2, h = 2 * MapRows();
  if (!Allocate(out, w, h, error)) return false;
  out->stored = true;
  if (!RenderMapPreview(w, h, &out->pixels)) {
    *error = "not enough memory for the picture";
    return false;
  }
  return true;
}

}  // namespace

namespace {

int32_t FloorDiv8(int32_t v) { return v >= 0 ? v / 8 : -((-v + 7) / 8); }

// The first frame of a map sprite's start action, as the sprite shows it
// when it is created: positions relative to the sprite's place (its mode is
// relative), event records before the frame passed over, optional records
// left out (no option bits are set) and the layers drawn in record order.
void DrawFirstFrame(const DepthTarget& t, const MapSprite& s, int eighths, int32_t top) {
  const ActionSet* set = GetActionSet(static_cast<int>(s.actionSet));
  int count = 0;
  const FrameRecord* r = set ? FindAction(set, s.startAction, &count) : nullptr;
  if (!r) return;
  int i = 0;
  while (i < count && r[i].layer == 0 && r[i].duration < 0) ++i;
  if (i == count) return;
  int32_t x0 = s.screenX + r[i].x, y0 = s.screenY + r[i].y;
  for (int k = i; k < count && (k == i || r[k].layer != 0); ++k) {
    const FrameRecord& f = r[k];
    if (f.optional) continue;
    if (f.cel < 0 || f.layer >= set->layerCount) continue;
    int32_t x = k == i ? x0 : x0 + f.x, y = k == i ? y0 : y0 + f.y;
    int page = f.page < 0 ? -f.page : f.page;
    const Cel* cel = GetCel(page, f.cel, 0);
    if (!cel) continue;
    DrawCelToDepthTarget(t, cel, FloorDiv8(x * eighths), FloorDiv8(y * eighths) - top,
                         std::max<int32_t>(0, f.depth), f.facing < 1 ? -1 : 1, 0);
  }
}

}  // namespace

void DrawMapSpritesInto(const DepthTarget& t, int32_t top) {
  for (const MapSprite* s = FirstMapSprite(); s; s = s->next) DrawFirstFrame(t, *s, t.eighths, top);
}

bool RenderLoadedMap(const PictureOptions& o, MapPicture* out, std::string* error) {
  *out = MapPicture{};
  if (o.overview) return RenderOverview(out, error);
  int32_t w = 0, h = 0;
  MapImageSize(o.zoom, &w, &h);
  if (!Allocate(out, w, h, error)) return false;
  // The cells through the view's own whole-map drawing, then buildings and
  // sprites into one depth buffer, so that sprites stand behind or before
  // the building parts as their depths say.
  if (!RenderMapImage(out->pixels.data(), w, h, o.zoom, 0, 0, o.grid ? MV_GRID_ON : 0, true)) {
    *error = "not enough memory to draw the map";
    return false;
  }
  bool buildings = o.buildings && FirstBuilding();
  bool sprites = o.sprites && FirstMapSprite();
  if (!buildings && !sprites) return true;
  std::vector<uint8_t> depth;
  try {
    depth.assign(out->pixels.size(), 0);
  } catch (const std::bad_alloc&) {
    *error = "not enough memory to draw the map";
    return false;
  }
  MapViewGeometry g;
  g.width = w;
  g.height = h;
  g.zoom = o.zoom;
  g.cellPitch = 4 * o.zoom;
  g.gridFlags = o.grid ? MV_GRID_ON : 0;
  WindowRect all{0, 0, w, h};
  if (buildings) DrawBuildingsInto(g, out->pixels.data(), depth.data(), w, h, 0, 0, all);
  if (sprites) {
    DepthTarget t;
    t.colour = out->pixels.data();
    t.depth = depth.data();
    t.width = w;
    t.height = h;
    // At the picture's own zoom, like the cells and the buildings. (The main
    // view shows sprites through the scene buffer, which has only half, full
    // and double size; at zooms 1, 2 and 32 it keeps the nearest of those,
    // so there its sprites stand apart from their cells. A preview should
    // not copy that.)
    t.eighths = o.zoom;
    t.clipRight = w;
    t.clipBottom = h;
    DrawMapSpritesInto(t, 0);
  }
  return true;
}

bool WriteMapPicture(const MapPicture& p, const std::string& path, std::string* error) {
  ImageRows rows;
  rows.pixels = p.pixels.data();
  rows.pitch = static_cast<size_t>(p.width) * 2;
  rows.width = p.width;
  rows.height = p.height;
  rows.format = p.stored || !gPixelLayout.wideGreen ? ImageRows::kRgb555 : ImageRows::kRgb565;
  return WriteImageFile(path, rows, error, kPngFastLevel);
}
