// Pixels, the drawing target, the clip stack and the primitives.
//
// The hot loops work on whole rows with 16-byte vector operations (the
// compiler's portable vector extension), so a fill, a copy and a transparent
// copy all run at memory speed with no branch per pixel.

#include "graphics/gfx.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "base/bytes.h"
#include "graphics/gfx_io.h"

PixelLayout gPixelLayout;
GfxState gGfx;
uint8_t gBrightness[32][32];

namespace {

using V8 = uint16_t __attribute__((vector_size(16)));

inline V8 LoadV8(const uint16_t* p) {
  V8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void StoreV8(uint16_t* p, V8 v) { std::memcpy(p, &v, sizeof v); }

// Applies f to every pixel, eight at a time. f is written once for both a
// scalar and a vector argument.
template <class F>
void MapPixels(const uint16_t* src, uint16_t* dst, size_t n, F f) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) StoreV8(dst + i, f(LoadV8(src + i)));
  for (; i < n; ++i) dst[i] = static_cast<uint16_t>(f(src[i]));
}

size_t PixelCount(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<size_t>(width) * static_cast<size_t>(height);
}

struct BrightnessInit {
  BrightnessInit() { BuildBrightnessTable(); }
} brightnessInit;

// The rectangle the primitives may write: the clip cut to the target, so that
// nothing is ever written outside the target's memory even when a clip
// outlives a target change or no clip is pushed at all. Right and bottom are
// exclusive.
void UpdateBounds() {
  int64_t l = 0, t = 0, r = gGfx.width, b = gGfx.height;
  if (gGfx.clip) {
    l = std::max<int64_t>(l, gGfx.clipLeft);
    t = std::max<int64_t>(t, gGfx.clipTop);
    r = std::min<int64_t>(r, static_cast<int64_t>(gGfx.clipLeft) + gGfx.clipWidth);
    b = std::min<int64_t>(b, static_cast<int64_t>(gGfx.clipTop) + gGfx.clipHeight);
  }
  if (!gGfx.pixels || r < l || b < t) l = t = r = b = 0;
  gGfx.drawLeft = static_cast<int32_t>(l);
  gGfx.drawTop = static_cast<int32_t>(t);
  gGfx.drawRight = static_cast<int32_t>(r);
  gGfx.drawBottom = static_cast<int32_t>(b);
}

void CacheClip() {
  if (const ClipRecord* c = gGfx.clip) {
    gGfx.clipLeft = c->x;
    gGfx.clipTop = c->y;
    gGfx.clipWidth = c->width;
    gGfx.clipHeight = c->height;
    gGfx.clipRight = c->x + c->width - 1;
    gGfx.clipBottom = c->y + c->height - 1;
  } else {
    gGfx.clipLeft = gGfx.clipTop = gGfx.clipWidth = gGfx.clipHeight = 0;
    gGfx.clipRight = gGfx.clipBottom = -1;
  }
  UpdateBounds();
}

// Records the stack allocated and has not freed yet. A reset frees them from
// here rather than walking the stack, whose caller-owned records may be long
// gone by then.
std::vector<ClipRecord*>& Allocated() {
  static std::vector<ClipRecord*> records;
  return records;
}

ClipRecord* NewRecord() {
  ClipRecord* r = new ClipRecord;
  r->owned = true;
  Allocated().push_back(r);
  return r;
}

// Frees r unless it was freed already (a redirection's clip popped by
// someone else).
void FreeRecord(ClipRecord* r) {
  auto& all = Allocated();
  auto it = std::find(all.rbegin(), all.rend(), r);
  if (it == all.rend()) return;
  all.erase(std::next(it).base());
  delete r;
}

void PopOne() {
  ClipRecord* top = gGfx.clip;
  if (!top) return;
  gGfx.clip = top->below;
  top->below = nullptr;
  if (top->owned) FreeRecord(top);
}

inline uint16_t* PixelAt(int32_t x, int32_t y) {
  return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gGfx.pixels) +
                                     static_cast<ptrdiff_t>(y) * gGfx.pitch) +
         x;
}

// Cuts a block to the drawable rectangle. cutCols and cutRows say how far
// the block's first visible pixel lies from its top-left corner.
bool ClipBlock(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t& cutCols, int32_t& cutRows) {
  cutCols = cutRows = 0;
  if (!gGfx.pixels || w <= 0 || h <= 0) return false;
  const int64_t L = gGfx.drawLeft, T = gGfx.drawTop, R = gGfx.drawRight, B = gGfx.drawBottom;
  if (x >= R || y >= B || static_cast<int64_t>(x) + w <= L || static_cast<int64_t>(y) + h <= T)
    return false;
  if (static_cast<int64_t>(y) + h > B) h = static_cast<int32_t>(B - y);
  if (y < T) {
    cutRows = static_cast<int32_t>(T - y);
    h -= cutRows;
    y = static_cast<int32_t>(T);
  }
  if (static_cast<int64_t>(x) + w > R) w = static_cast<int32_t>(R - x);
  if (x < L) {
    cutCols = static_cast<int32_t>(L - x);
    w -= cutCols;
    x = static_cast<int32_t>(L);
  }
  return w > 0 && h > 0;
}

// The row loops are built twice on x86-64: for the baseline and for AVX2,
// chosen once when the program starts, so that wide vectors are used where
// the processor has them.
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define GS_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GS_ROW_CLONES
#endif

// Sixteen pixels at a time: one AVX2 register, or two SSE2 ones.
using V16 = uint16_t __attribute__((vector_size(32)));

GS_ROW_CLONES void FillRow(uint16_t* p, int32_t n, uint16_t c) {
  const V16 v = c - V16{};
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) std::memcpy(p + i, &v, sizeof v);
  for (; i < n; ++i) p[i] = c;
}

// Sixteen pixels from s over d where the source's flag is clear.
inline void TransparentVector(const uint16_t* s, uint16_t* d, uint16_t flag) {
  V16 sv, dv;
  std::memcpy(&sv, s, sizeof sv);
  std::memcpy(&dv, d, sizeof dv);
  dv = (sv & flag) == 0 ? sv : dv;
  std::memcpy(d, &dv, sizeof dv);
}

GS_ROW_CLONES void TransparentRow(const uint16_t* s, uint16_t* d, int32_t n, uint16_t flag) {
  if (n < 16) {
    for (int32_t i = 0; i < n; ++i) {
      uint16_t keep = static_cast<uint16_t>(-static_cast<int>((s[i] & flag) == 0));
      d[i] = static_cast<uint16_t>((s[i] & keep) | (d[i] & ~keep));
    }
    return;
  }
  // Copying a pixel twice gives what copying it once does, so the row starts
  // and ends with one vector each wherever they fall, and the loop between
  // them stores whole 32-byte blocks of the screen, two a step, each choice
  // made by one blend.
  TransparentVector(s, d, flag);
  int32_t i = static_cast<int32_t>((32 - (reinterpret_cast<uintptr_t>(d) & 31)) & 31) / 2;
  for (; i + 32 <= n; i += 32) {
    V16 s0, s1, d0, d1;
    std::memcpy(&s0, s + i, sizeof s0);
    std::memcpy(&s1, s + i + 16, sizeof s1);
    std::memcpy(&d0, d + i, sizeof d0);
    std::memcpy(&d1, d + i + 16, sizeof d1);
    d0 = (s0 & flag) == 0 ? s0 : d0;
    d1 = (s1 & flag) == 0 ? s1 : d1;
    std::memcpy(d + i, &d0, sizeof d0);
    std::memcpy(d + i + 16, &d1, sizeof d1);
  }
  if (i + 16 <= n) {
    TransparentVector(s + i, d + i, flag);
    i += 16;
  }
  if (i < n) TransparentVector(s + n - 16, d + n - 16, flag);
}

}  // namespace

// ---- pixel layout --------------------------------------------------------

void SetPixelLayout(bool wideGreen) {
  gPixelLayout.wideGreen = wideGreen;
  gPixelLayout.halfMask = wideGreen ? 0x7BCF : 0x3DEF;
  gPixelLayout.flagMask = wideGreen ? 0x0020 : 0x8000;
}

void ToDisplayPixels(uint16_t* pixels, int32_t width, int32_t height) {
  if (!gPixelLayout.wideGreen || !pixels) return;
  MapPixels(pixels, pixels, PixelCount(width, height),
            [](auto p) { return decltype(p)((p & 0x1F) | ((p & 0x7FE0) << 1)); });
}

void ToDisplayImage(uint16_t* pixels, int32_t width, int32_t height) {
  if (!gPixelLayout.wideGreen || !pixels) return;
  MapPixels(pixels, pixels, PixelCount(width, height), [](auto p) {
    return decltype(p)(((p & 0x7FE0) << 1) | (p & 0x1F) | ((p & 0x8000) >> 10));
  });
}

void ToStoredPixels(uint16_t* pixels, int32_t width, int32_t height) {
  if (!gPixelLayout.wideGreen || !pixels) return;
  MapPixels(pixels, pixels, PixelCount(width, height),
            [](auto p) { return decltype(p)((p & 0x1F) | ((p & 0xFFC0) >> 1)); });
}

// ---- pixel arithmetic ----------------------------------------------------

void HalvePixels(const uint16_t* source, uint16_t* destination, size_t count) {
  if (!source || !destination) return;
  const uint16_t half = gPixelLayout.halfMask, flag = gPixelLayout.flagMask;
  MapPixels(source, destination, count,
            [half, flag](auto p) { return decltype(p)(((p >> 1) & half) | (p & flag)); });
}

void BuildBrightnessTable() {
  for (int l = 0; l < 32; ++l)
    for (int v = 0; v < 32; ++v) {
      int out = l < 16 ? (2 * l + 15) * v / 45 : std::min(31, v * l / 15);
      gBrightness[l][v] = static_cast<uint8_t>(out);
    }
}

// ---- picture files -------------------------------------------------------

namespace {

// ToDisplayImage over any number of pixels.
void ConvertImage(uint16_t* pixels, size_t count) {
  for (size_t done = 0; done < count;) {
    size_t n = std::min<size_t>(count - done, INT32_MAX);
    ToDisplayImage(pixels + done, static_cast<int32_t>(n), 1);
    done += n;
  }
}

}  // namespace

std::unique_ptr<Picture> ParsePictureFile(const uint8_t* data, size_t size) {
  if (!data || size < 12) return nullptr;
  ByteReader r(data, size);
  auto pic = std::make_unique<Picture>();
  pic->version = r.s32();
  pic->width = r.s32();
  pic->height = r.s32();
  if (pic->width < 0 || pic->height < 0) return nullptr;
  size_t count = r.left() / 2;
  if (static_cast<uint64_t>(pic->width) * static_cast<uint64_t>(pic->height) > count)
    return nullptr;
  pic->pixels.resize(count);
  for (size_t i = 0; i < count; ++i) pic->pixels[i] = r.u16();
  ConvertImage(pic->pixels.data(), count);
  return pic;
}

std::unique_ptr<Picture> LoadPictureFile(const char* name) {
  GfxFile f = OpenGfxFile(name);
  std::vector<uint8_t> bytes;
  if (!ReadRest(f, &bytes)) return nullptr;
  return ParsePictureFile(bytes.data(), bytes.size());
}

bool LoadPixelBlock(const char* name, uint16_t* destination, size_t byteCount, size_t skip) {
  if (!destination && byteCount) return false;
  GfxFile f = OpenGfxFile(name);
  if (!f.ok() || !f.skip(static_cast<long>(12 + skip))) return false;
  size_t got = f.read(destination, byteCount);
  size_t pixels = got / 2;
  if constexpr (std::endian::native == std::endian::big) {
    for (size_t i = 0; i < pixels; ++i)
      destination[i] = GetU16(reinterpret_cast<const uint8_t*>(destination + i));
  }
  ConvertImage(destination, pixels);
  return got == byteCount;
}

// ---- drawing target and clip stack ---------------------------------------

void ResetGfxState() {
  for (ClipRecord* r : Allocated()) delete r;
  Allocated().clear();
  gGfx = GfxState{};
  CacheClip();
  SetPixelLayout(false);
}

void SetDrawTarget(uint16_t* pixels, int32_t pitch, int32_t width, int32_t height) {
  gGfx.pixels = pixels;
  gGfx.pitch = pitch;
  gGfx.width = std::max(0, width);
  gGfx.height = std::max(0, height);
  UpdateBounds();
}

void RedirectTarget(RedirectRecord* record, uint16_t* pixels, int32_t height, int32_t width) {
  record->pixels = gGfx.pixels;
  record->pitch = gGfx.pitch;
  record->width = gGfx.width;
  record->height = gGfx.height;
  record->clip = gGfx.clip;
  gGfx.clip = nullptr;
  SetDrawTarget(pixels, 2 * std::max(0, width), width, height);
  record->own = NewRecord();
  PushClip(record->own, 0, 0, width, height);
  ++gGfx.redirections;
}

void RestoreTarget(RedirectRecord* record) {
  // Pop down to and including the clip the redirection pushed; anything a
  // careless pusher left above it goes too, so the saved stack comes back
  // intact.
  if (record->own) {
    bool found = false;
    for (ClipRecord* c = gGfx.clip; c; c = c->below) found |= (c == record->own);
    if (found) {
      while (gGfx.clip != record->own) PopOne();
      PopOne();
    } else {
      FreeRecord(record->own);
    }
    record->own = nullptr;
  }
  gGfx.pixels = record->pixels;
  gGfx.pitch = record->pitch;
  gGfx.width = record->width;
  gGfx.height = record->height;
  // Records pushed while redirected are unlinked, never freed here: they
  // belong to whoever pushed them.
  gGfx.clip = record->clip;
  CacheClip();
  if (gGfx.redirections > 0) --gGfx.redirections;
}

bool IsRedirected() { return gGfx.redirections > 0; }

void PushClip(ClipRecord* record, int32_t x, int32_t y, int32_t width, int32_t height) {
  int64_t bx = 0, by = 0, bw = gGfx.width, bh = gGfx.height;
  if (gGfx.clip) {
    bx = gGfx.clipLeft;
    by = gGfx.clipTop;
    bw = gGfx.clipWidth;
    bh = gGfx.clipHeight;
  }
  int64_t l = std::max<int64_t>(x, bx), t = std::max<int64_t>(y, by);
  int64_t r = std::min<int64_t>(static_cast<int64_t>(x) + std::max(0, width), bx + bw);
  int64_t b = std::min<int64_t>(static_cast<int64_t>(y) + std::max(0, height), by + bh);
  record->x = static_cast<int32_t>(l);
  record->y = static_cast<int32_t>(t);
  record->width = static_cast<int32_t>(std::max<int64_t>(0, r - l));
  record->height = static_cast<int32_t>(std::max<int64_t>(0, b - t));
  record->below = gGfx.clip;
  gGfx.clip = record;
  CacheClip();
}

void PushClipRect(ClipRecord* record, const WindowRect& rect) {
  PushClip(record, rect.x, rect.y, rect.width, rect.height);
}

void PushNewClip(int32_t x, int32_t y, int32_t width, int32_t height) {
  PushClip(NewRecord(), x, y, width, height);
}

void PushNewClipRect(const WindowRect& rect) {
  PushNewClip(rect.x, rect.y, rect.width, rect.height);
}

void PopClip() {
  PopOne();
  CacheClip();
}

void PopClipTo(ClipRecord* record) {
  bool found = false;
  for (ClipRecord* c = gGfx.clip; c; c = c->below) found |= (c == record);
  if (!found) return;  // not on the stack: popping would empty it
  while (gGfx.clip != record) PopOne();
  // The given record is the caller's; one the stack allocated is freed all
  // the same, since nobody else can free it once it is off the stack.
  PopOne();
  CacheClip();
}

bool IsClipping() { return gGfx.clip != nullptr; }

void GetClip(WindowRect* out) {
  if (gGfx.clip)
    *out = WindowRect{gGfx.clipLeft, gGfx.clipTop, gGfx.clipWidth, gGfx.clipHeight};
  else
    *out = WindowRect{0, 0, gGfx.width, gGfx.height};
}

// ---- primitives ----------------------------------------------------------

void PlotPixel(int32_t x, int32_t y, uint16_t colour) {
  if (!gGfx.pixels) return;
  if (x < gGfx.drawLeft || x >= gGfx.drawRight || y < gGfx.drawTop || y >= gGfx.drawBottom) return;
  *PixelAt(x, y) = ToDisplayColour(colour);
}

void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint16_t colour) {
  int32_t cc, cr;
  if (!ClipBlock(x, y, width, height, cc, cr)) return;
  const uint16_t c = ToDisplayColour(colour);
  uint16_t* row = PixelAt(x, y);
  for (int32_t j = 0; j < height; ++j) {
    FillRow(row, width, c);
    row = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(row) + gGfx.pitch);
  }
}

void ClearTarget() { FillRect(0, 0, gGfx.width, gGfx.height, 0); }

void CopyToTarget(const uint16_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!pixels) return;
  const int32_t stride = width;
  int32_t cc, cr;
  if (!ClipBlock(x, y, width, height, cc, cr)) return;
  const uint16_t* src = pixels + static_cast<ptrdiff_t>(cr) * stride + cc;
  uint16_t* row = PixelAt(x, y);
  for (int32_t j = 0; j < height; ++j) {
    std::memcpy(row, src, static_cast<size_t>(width) * 2);
    src += stride;
    row = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(row) + gGfx.pitch);
  }
}

void CopyFromTarget(int32_t x, int32_t y, uint16_t* pixels, int32_t width, int32_t height) {
  if (!pixels) return;
  const int32_t stride = width;
  int32_t cc, cr;
  if (!ClipBlock(x, y, width, height, cc, cr)) return;
  uint16_t* dst = pixels + static_cast<ptrdiff_t>(cr) * stride + cc;
  const uint16_t* row = PixelAt(x, y);
  for (int32_t j = 0; j < height; ++j) {
    std::memcpy(dst, row, static_cast<size_t>(width) * 2);
    dst += stride;
    row = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(row) + gGfx.pitch);
  }
}

void CopyTransparent(const uint16_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!pixels) return;
  const int32_t stride = width;
  int32_t cc, cr;
  if (!ClipBlock(x, y, width, height, cc, cr)) return;
  const uint16_t flag = gPixelLayout.flagMask;
  const uint16_t* src = pixels + static_cast<ptrdiff_t>(cr) * stride + cc;
  uint16_t* row = PixelAt(x, y);
  for (int32_t j = 0; j < height; ++j) {
    TransparentRow(src, row, width, flag);
    src += stride;
    row = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(row) + gGfx.pitch);
  }
}

namespace {

// Ends far outside the clip make d x distance x 10 overflow 64 bits.
using Wide = __int128;

constexpr int OUT_LEFT = 0x1000, OUT_RIGHT = 0x100, OUT_ABOVE = 0x10, OUT_BELOW = 0x01;

struct LineBox {
  int64_t left, top, right, bottom;  // inclusive
  int code(int64_t x, int64_t y) const {
    return (x < left ? OUT_LEFT : 0) | (x > right ? OUT_RIGHT : 0) | (y < top ? OUT_ABOVE : 0) |
           (y > bottom ? OUT_BELOW : 0);
  }
};

// Moves (x, y) onto the edges its outcode names, the other coordinate
// following the line to (ox, oy) in tenths with rounding. false when, after
// a move, both ends lie beyond the same edge.
bool MoveOntoClip(const LineBox& box, int64_t& x, int64_t& y, int64_t ox, int64_t oy) {
  int c = box.code(x, y);
  if (c & (OUT_LEFT | OUT_RIGHT)) {
    int64_t edge = (c & OUT_LEFT) ? box.left : box.right;
    int64_t d = std::llabs(edge - x);
    int64_t den = std::llabs(ox - x) * 10;
    if (den) y += static_cast<int64_t>((Wide{d} * (oy - y) * 10 + 5) / den);
    x = edge;
    if (box.code(x, y) & box.code(ox, oy)) return false;
  }
  c = box.code(x, y);
  if (c & (OUT_ABOVE | OUT_BELOW)) {
    int64_t edge = (c & OUT_ABOVE) ? box.top : box.bottom;
    int64_t d = std::llabs(edge - y);
    int64_t den = std::llabs(oy - y) * 10;
    if (den) x += static_cast<int64_t>((Wide{d} * (ox - x) * 10 + 5) / den);
    y = edge;
    if (box.code(x, y) & box.code(ox, oy)) return false;
  }
  return true;
}

}  // namespace

void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour) {
  if (!gGfx.pixels || gGfx.drawRight <= gGfx.drawLeft || gGfx.drawBottom <= gGfx.drawTop) return;
  const LineBox box{gGfx.drawLeft, gGfx.drawTop, gGfx.drawRight - 1, gGfx.drawBottom - 1};
  int64_t ax = x1, ay = y1, bx = x2, by = y2;
  int ca = box.code(ax, ay), cb = box.code(bx, by);
  if (ca & cb) return;
  if (ca | cb) {
    if (ca && !MoveOntoClip(box, ax, ay, bx, by)) return;
    if (box.code(bx, by) && !MoveOntoClip(box, bx, by, ax, ay)) return;
  }

  const uint16_t c = ToDisplayColour(colour);
  int64_t dx = bx - ax, dy = by - ay;
  int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool xMajor = adx >= ady;
  const int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  int16_t err = static_cast<int16_t>(2 * minor - major);
  const int16_t addLow = static_cast<int16_t>(2 * minor);
  const int16_t addHigh = static_cast<int16_t>(2 * (minor - major));
  int64_t x = ax, y = ay;
  // Rounding on the clip edges can leave an end a pixel outside the box;
  // such pixels are skipped rather than written past the clip.
  for (int64_t i = 0; i <= major; ++i) {
    if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom)
      *PixelAt(static_cast<int32_t>(x), static_cast<int32_t>(y)) = c;
    if (err < 0) {
      err = static_cast<int16_t>(err + addLow);
    } else {
      err = static_cast<int16_t>(err + addHigh);
      if (xMajor)
        y += sy;
      else
        x += sx;
    }
    if (xMajor)
      x += sx;
    else
      y += sy;
  }
}
