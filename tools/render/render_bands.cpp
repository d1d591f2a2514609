#include "tools/render/render_bands.h"

#include <algorithm>
#include <new>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "map/map34.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "map/mapdraw.h"
#include "platform/image_write.h"

namespace {

// ---- drawing one band ----------------------------------------------------------------

int32_t CeilDiv8(int32_t v) { return v >= 0 ? (v + 7) / 8 : -((-v) / 8); }

// How far outside a band the cells must still be drawn for its rows to come
// out as in the whole picture. The cell walk goes down each column and stops
// at the first cell whose lifted top lies half a cell below the area, and
// passes over cells that end above it; a band's own edge would cut off a
// tile that still reaches in, or a cell further down raised above one
// before it. Drawing a few rows beyond the band on either side, by what the
// map and the tile shapes need, leaves the band's rows whole.
struct BandMargins {
  int32_t above = 0, below = 0;
};

BandMargins MarginsFor(const MapViewGeometry& g) {
  const int32_t p = g.cellPitch;
  int32_t reachAbove = 0, reachBelow = 0;  // of a tile from its lifted top
  for (int s = 0; s < TILE_SHAPE_COUNT; ++s) {
    int32_t top = CeilDiv8(kTileShapes[s].firstY * g.zoom);
    reachAbove = std::max(reachAbove, -top);
    reachBelow = std::max(reachBelow, top + CeilDiv8(TileShapeRows(s) * g.zoom));
  }
  // The most a cell further down a column is drawn above one before it.
  int32_t raised = 0;
  for (int x = 0; x < MapColumns(); ++x) {
    bool first = true;
    int32_t highest = 0;
    for (int y = g.scrollY; y <= MapRows() + 3; ++y) {
      int32_t px, py;
      CellToViewPixel(g, x, y, &px, &py);
      // The view's lift of a cell by its height.
      const int32_t sy = py - (16 * CellHeightLevel(GetCell(x, y)) * g.zoom) / 8;
      if (!first) raised = std::max(raised, highest - sy);
      highest = first ? sy : std::max(highest, sy);
      first = false;
    }
  }
  BandMargins m;
  m.above = std::max(0, reachBelow - p);
  m.below = std::max(0, raised) + std::max(0, reachAbove - p / 2) + 1;
  return m;
}

struct Band {
  const PictureOptions* options = nullptr;
  int32_t width = 0, height = 0;  // the whole picture
  MapViewGeometry whole;          // the whole picture's geometry
  BandMargins margins;
  std::vector<uint16_t> colour;  // rows drawn: the band and its margins
  std::vector<uint8_t> depth;    // the band's rows
  bool buildings = false, sprites = false;
};

// Picture rows top .. top + rows - 1 as the whole picture has them; their
// first pixel is returned.
const uint16_t* DrawBand(Band& b, int32_t top, int32_t rows) {
  const int32_t w = b.width;
  const int32_t from = std::max(0, top - b.margins.above);
  const int32_t to = std::min(b.height, top + rows + b.margins.below);
  std::fill_n(b.colour.begin(), static_cast<size_t>(to - from) * w, 0);
  // The cells through the view's drawing, its geometry moved up so that
  // the rows drawn start at the target's top.
  MapViewGeometry g = b.whole;
  g.y = -from;
  RedirectRecord rr;
  RedirectTarget(&rr, b.colour.data(), to - from, w);
  DrawMapCells(g, WindowRect{0, 0, w, to - from}, nullptr);
  RestoreTarget(&rr);
  uint16_t* band = b.colour.data() + static_cast<size_t>(top - from) * w;
  // Buildings and sprites clip where they are drawn, so the band's rows
  // alone get them.
  if (b.buildings)
    DrawBuildingsInto(b.whole, band, b.depth.data(), w, rows, 0, top, WindowRect{0, top, w, rows});
  else if (b.sprites)
    std::fill_n(b.depth.begin(), static_cast<size_t>(rows) * w, 0);
  if (b.sprites) {
    DepthTarget t;
    t.colour = band;
    t.depth = b.depth.data();
    t.width = w;
    t.height = rows;
    t.eighths = b.options->zoom;
    t.clipRight = w;
    t.clipBottom = rows;
    DrawMapSpritesInto(t, top);
  }
  return band;
}

}  // namespace

bool PictureNeedsBands(const PictureOptions& o) {
  if (o.overview) return false;
  int32_t w = 0, h = 0;
  MapImageSize(o.zoom, &w, &h);
  return static_cast<uint64_t>(std::max(w, 0)) * static_cast<uint64_t>(std::max(h, 0)) >
         RENDER_BAND_PIXELS;
}

bool WriteMapPictureInBands(const PictureOptions& o, const std::string& path, int32_t bandRows,
                            std::string* error) {
  Band b;
  b.options = &o;
  MapImageSize(o.zoom, &b.width, &b.height);
  if (b.width <= 0 || b.height <= 0) {
    *error = "the map has no cells to draw";
    return false;
  }
  const int32_t w = b.width;
  // Even, so that the dither of tinted buildings keeps its pattern across
  // the bands.
  int32_t rows = bandRows > 0 ? bandRows
                              : static_cast<int32_t>(std::min<uint64_t>(
                                    RENDER_BAND_PIXELS / static_cast<uint64_t>(w), 1 << 20));
  rows = std::max(2, rows & ~1);
  b.whole.width = w;
  b.whole.height = b.height;
  b.whole.zoom = o.zoom;
  b.whole.cellPitch = 4 * o.zoom;
  b.whole.gridFlags = o.grid ? MV_GRID_ON : 0;
  b.margins = MarginsFor(b.whole);
  b.buildings = o.buildings && FirstBuilding();
  b.sprites = o.sprites && FirstMapSprite();
  const int32_t drawn = std::min(b.height, rows + b.margins.above + b.margins.below);
  try {
    b.colour.resize(static_cast<size_t>(drawn) * w);
    if (b.buildings || b.sprites) b.depth.resize(static_cast<size_t>(rows) * w);
  } catch (const std::bad_alloc&) {
    *error = "not enough memory to draw the map";
    return false;
  }

  PngFileWriter png;
  std::string why;
  auto cannotWrite = [&]() {
    *error = "cannot write " + path + ": " + why;
    return false;
  };
  if (!png.Open(path, w, b.height, kPngFastLevel, &why)) return cannotWrite();
  ImageRows band;
  band.width = w;
  band.pitch = static_cast<size_t>(w) * 2;
  band.format = gPixelLayout.wideGreen ? ImageRows::kRgb565 : ImageRows::kRgb555;
  for (int32_t top = 0; top < b.height; top += rows) {
    band.height = std::min(rows, b.height - top);
    band.pixels = DrawBand(b, top, band.height);
    if (!png.WriteRows(band, &why)) return cannotWrite();
  }
  if (!png.Finish(&why)) return cannotWrite();
  return true;
}
