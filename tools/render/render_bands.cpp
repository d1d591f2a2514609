#include "tools/render/render_bands.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "map34/map34.h"
#include "map34/map34bdg.h"
#include "map34/map34til.h"
#include "map34/mapview.h"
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

// ---- PNG a row at a time -------------------------------------------------------------

// As the picture writer widens them, so that the bytes are the same.
inline uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
inline uint8_t Widen6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

void RowToRgb(const uint16_t* p, int32_t w, bool wide, uint8_t* out) {
  if (wide) {
    for (int32_t x = 0; x < w; ++x, out += 3) {
      uint32_t v = p[x];
      out[0] = Widen5(v >> 11);
      out[1] = Widen6((v >> 5) & 63);
      out[2] = Widen5(v & 31);
    }
  } else {
    for (int32_t x = 0; x < w; ++x, out += 3) {
      uint32_t v = p[x];
      out[0] = Widen5((v >> 10) & 31);
      out[1] = Widen5((v >> 5) & 31);
      out[2] = Widen5(v & 31);
    }
  }
}

struct PngOut {
  FILE* file = nullptr;
  int error = 0;  // errno of the first failed write
};

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<PngOut*>(png_get_io_ptr(png));
  errno = 0;
  if (std::fwrite(data, 1, n, out->file) != n) {
    out->error = errno ? errno : EIO;
    png_error(png, "write");
  }
}
void PngFlush(png_structp) {}
void PngQuiet(png_structp, png_const_charp) {}
[[noreturn]] void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The libpng calls, with nothing that has a destructor in the frames that
// setjmp returns to. The settings are the picture writer's at its fast
// level, so that a picture comes out as the whole-picture path writes it.
bool PngBegin(png_structp png, png_infop info, PngOut* out, int32_t w, int32_t h) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, kPngFastLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  return true;
}

bool PngRows(png_structp png, const uint16_t* pixels, int32_t w, int32_t rows, bool wide,
             uint8_t* rgb) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int32_t y = 0; y < rows; ++y) {
    RowToRgb(pixels + static_cast<size_t>(y) * w, w, wide, rgb);
    png_write_row(png, rgb);
  }
  return true;
}

bool PngEnd(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, info);
  return true;
}

// A new file beside path, renamed over it once whole: a failed write leaves
// the old picture, and a link planted at path is replaced, not followed.
struct ReplacingFile {
  std::string path, temp;
  FILE* file = nullptr;

  bool Open(const std::string& target, std::string* error) {
    path = target;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      *error = "not a regular file";
      return false;
    }
    temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
      *error = std::strerror(errno);
      return false;
    }
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file = ::fdopen(fd, "wb");
    if (!file) {
      *error = std::strerror(errno);
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    return true;
  }
  bool Commit(std::string* error) {
    int err = std::fclose(file) != 0 ? errno : 0;
    file = nullptr;
    if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
      ::unlink(temp.c_str());
      *error = std::strerror(err);
      return false;
    }
    return true;
  }
  ~ReplacingFile() {
    if (file) {
      std::fclose(file);
      ::unlink(temp.c_str());
    }
  }
};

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
  std::vector<uint8_t> rgb;
  try {
    b.colour.resize(static_cast<size_t>(drawn) * w);
    if (b.buildings || b.sprites) b.depth.resize(static_cast<size_t>(rows) * w);
    rgb.resize(static_cast<size_t>(w) * 3);
  } catch (const std::bad_alloc&) {
    *error = "not enough memory to draw the map";
    return false;
  }

  auto cannotWrite = [&](const std::string& why) {
    *error = "cannot write " + path + ": " + why;
    return false;
  };
  ReplacingFile file;
  std::string why;
  if (!file.Open(path, &why)) return cannotWrite(why);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    *error = "not enough memory to write the picture";
    return false;
  }
  PngOut out;
  out.file = file.file;
  const bool wide = gPixelLayout.wideGreen;
  bool ok = PngBegin(png, info, &out, w, b.height);
  for (int32_t top = 0; ok && top < b.height; top += rows) {
    const int32_t n = std::min(rows, b.height - top);
    ok = PngRows(png, DrawBand(b, top, n), w, n, wide, rgb.data());
  }
  ok = ok && PngEnd(png, info);
  png_destroy_write_struct(&png, &info);
  if (!ok) return cannotWrite(out.error ? std::strerror(out.error) : "libpng failed");
  if (!file.Commit(&why)) return cannotWrite(why);
  return true;
}
