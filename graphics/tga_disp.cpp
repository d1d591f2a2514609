// TGA pictures: the streaming decoder that draws rows straight into the
// target, and the run-length encoder for screenshots.

#include "graphics/tga_disp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "base/fatal.h"
#include "graphics/gfx.h"
#include "graphics/gfx_io.h"

namespace {

constexpr size_t TGA_HEADER = 18;
constexpr size_t READ_BUFFER = 8096;

// Where the file bytes come from: an open data file or a memory image.
class TgaSource {
 public:
  explicit TgaSource(GfxFile* file) : file_(file) {}
  TgaSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Up to n bytes into out; the count read.
  size_t read(uint8_t* out, size_t n) {
    if (file_) return file_->read(out, n);
    size_t k = std::min(n, size_ - pos_);
    if (k) std::memcpy(out, data_ + pos_, k);
    pos_ += k;
    return k;
  }

 private:
  GfxFile* file_ = nullptr;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
};

// The read buffer: filled from the source, its unread tail moved to the front
// whenever it runs low, so a row is decoded from memory in one go.
class TgaBuffer {
 public:
  TgaBuffer(TgaSource* src, size_t capacity) : src_(src), buf_(capacity) {}

  size_t unread() const { return end_ - pos_; }
  void topUp() {
    if (pos_ > 0) {
      std::memmove(buf_.data(), buf_.data() + pos_, unread());
      end_ -= pos_;
      pos_ = 0;
    }
    while (end_ < buf_.size() && !eof_) {
      size_t got = src_->read(buf_.data() + end_, buf_.size() - end_);
      if (got == 0) eof_ = true;
      end_ += got;
    }
  }
  // Makes sure n bytes are unread if the source has them; false if not.
  bool want(size_t n) {
    if (unread() < n) topUp();
    return unread() >= n;
  }
  const uint8_t* here() const { return buf_.data() + pos_; }
  void take(size_t n) { pos_ += n; }
  bool skip(size_t n) {
    while (n) {
      if (!want(1)) return false;
      size_t k = std::min(n, unread());
      take(k);
      n -= k;
    }
    return true;
  }

 private:
  TgaSource* src_;
  std::vector<uint8_t> buf_;
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
};

// The run-length state kept from one row to the next within an image.
struct RleState {
  int pending = 0;  // pixels left in the current packet
  bool run = false;
  uint16_t pixel = 0;
};

enum class RowResult { Ok, Short };

// One row of type 10: packets are consumed until the row is filled exactly;
// a packet that reaches past the row end continues in the next row.
RowResult DecodeRleRow(TgaBuffer& in, RleState& st, uint16_t* row, int width) {
  int dest = 0;
  const int scanbytes = width;  // counted in pixels here
  while (dest < scanbytes) {
    if (st.pending == 0) {
      if (!in.want(1)) break;
      uint8_t h = *in.here();
      in.take(1);
      st.pending = (h & 0x7F) + 1;
      st.run = h & 0x80;
      if (st.run) {
        if (!in.want(2)) break;
        st.pixel = GetU16(in.here());
        in.take(2);
      }
    }
    int n = std::min(st.pending, scanbytes - dest);
    if (st.run) {
      std::fill_n(row + dest, n, st.pixel);
    } else {
      if (!in.want(2 * static_cast<size_t>(n))) {
        // Take what is there, so the failure below names the short row.
        n = static_cast<int>(in.unread() / 2);
        if (n == 0) break;
      }
      const uint8_t* p = in.here();
      for (int i = 0; i < n; ++i) row[dest + i] = GetU16(p + size_t{2} * i);
      in.take(2 * static_cast<size_t>(n));
    }
    dest += n;
    st.pending -= n;
  }
  // Running out of packets before the row is full is inconsistent data.
  GS_ASSERT_AT(dest == scanbytes, "dest == scanbytes", "tga_disp", __LINE__);
  return RowResult::Ok;
}

// One row of type 2, in pieces when the row is longer than the read buffer.
RowResult DecodeRawRow(TgaBuffer& in, uint16_t* row, int width) {
  for (int done = 0; done < width;) {
    if (!in.want(2)) return RowResult::Short;
    const int n = static_cast<int>(std::min<size_t>(in.unread() / 2, width - done));
    const uint8_t* p = in.here();
    for (int i = 0; i < n; ++i) row[done + i] = GetU16(p + size_t{2} * i);
    in.take(2 * static_cast<size_t>(n));
    done += n;
  }
  return RowResult::Ok;
}

// Non-negative remainder.
int64_t Wrap(int64_t v, int64_t m) {
  if (v >= 0 || m <= 0) return v;
  int64_t r = v % m;
  return r < 0 ? r + m : r;
}

void CopyPiece(const uint16_t* pixels, int64_t x, int64_t y, int64_t width, bool transparent) {
  if (width <= 0) return;
  if (transparent)
    CopyTransparent(pixels, static_cast<int32_t>(x), static_cast<int32_t>(y),
                    static_cast<int32_t>(width), 1);
  else
    CopyToTarget(pixels, static_cast<int32_t>(x), static_cast<int32_t>(y),
                 static_cast<int32_t>(width), 1);
}

int DrawTgaFrom(TgaSource& src, int x, int y, int width, int height, int offsetX, int offsetY,
                bool tile, bool transparent) {
  uint8_t hdr[TGA_HEADER];
  size_t got = 0;
  while (got < TGA_HEADER) {
    size_t k = src.read(hdr + got, TGA_HEADER - got);
    if (k == 0) break;
    got += k;
  }
  if (got < TGA_HEADER || hdr[16] != 16) return 1;
  const int idLength = hdr[0];
  const int mapType = hdr[1];
  const int imageType = hdr[2];
  const size_t mapLength = GetU16(hdr + 5);
  const size_t mapEntryBits = hdr[7];
  const int imageWidth = GetU16(hdr + 12);
  const int imageHeight = GetU16(hdr + 14);

  // Nowhere to draw (the screen is lost): nothing to do.
  if (!gGfx.pixels) return 0;

  TgaBuffer in(&src, READ_BUFFER);
  if (!in.skip(idLength)) return 0;
  if (mapType != 0 && !in.skip(mapEntryBits / 8 * mapLength)) return 0;

  // Limit the rectangle to the target; a part left of or above the target
  // moves into the offsets, so the image stays where it was.
  int64_t dx = std::min<int64_t>(width, int64_t{gGfx.width} - x);
  int64_t dy = std::min<int64_t>(height, int64_t{gGfx.height} - y);
  // Only a rectangle that is empty once limited to the target is a caller's
  // mistake; one that merely starts left of or above the target is not.
  GS_ASSERT(dx && dy, "tga_disp");
  int64_t ox = offsetX, oy = offsetY, rx = x, ry = y;
  if (rx < 0) {
    ox -= rx;
    dx += rx;
    rx = 0;
  }
  if (ry < 0) {
    oy -= ry;
    dy += ry;
    ry = 0;
  }
  ox = Wrap(ox, imageWidth);
  oy = Wrap(oy, imageHeight);
  if (tile) {
    // Tiled, an offset of whole images changes nothing; dropping them keeps
    // the placing loops short whatever offset the caller passes.
    if (imageWidth > 0) ox %= imageWidth;
    if (imageHeight > 0) oy %= imageHeight;
  }
  if (dx <= 0 || dy <= 0) return 0;  // wholly outside the target

  std::vector<uint16_t> row(static_cast<size_t>(imageWidth));
  RleState rle;
  const int64_t right = rx + dx, bottom = ry + dy;
  in.topUp();
  for (int r = imageHeight - 1; r >= 0; --r) {
    const int scanbytes = imageWidth * 2;
    GS_ASSERT(scanbytes > 0, "tga_disp");
    RowResult res;
    if (imageType == 2)
      res = DecodeRawRow(in, row.data(), imageWidth);
    else if (imageType == 10)
      res = DecodeRleRow(in, rle, row.data(), imageWidth);
    else
      GS_ASSERT_AT(false, "FALSE", "tga_disp", __LINE__), res = RowResult::Short;
    if (res != RowResult::Ok) break;  // a truncated picture is drawn as far as it goes
    ToDisplayImage(row.data(), imageWidth, 1);

    for (int64_t ty = ry + r - oy; ty < bottom; ty += imageHeight) {
      if (ty >= ry) {
        for (int64_t tx = rx - ox; tx < right; tx += imageWidth) {
          if (tx > rx) {
            int64_t w = std::min<int64_t>(imageWidth, right - tx);
            CopyPiece(row.data(), tx, ty, w, transparent);
          } else if (tx + imageWidth > rx) {
            int64_t skip = rx - tx;
            int64_t w = std::min<int64_t>(imageWidth - skip, dx);
            CopyPiece(row.data() + skip, rx, ty, w, transparent);
          }
          if (!tile) break;
        }
      }
      if (!tile) break;
    }
  }
  return 0;
}

}  // namespace

int DrawTga(const char* name, int x, int y, int width, int height, int offsetX, int offsetY,
            bool tile, bool transparent) {
  GfxFile f = OpenGfxFile(name);
  if (!f.ok()) return 1;
  TgaSource src(&f);
  return DrawTgaFrom(src, x, y, width, height, offsetX, offsetY, tile, transparent);
}

int DrawTgaMemory(const uint8_t* data, size_t size, int x, int y, int width, int height,
                  int offsetX, int offsetY, bool tile, bool transparent) {
  if (!data) return 1;
  TgaSource src(data, size);
  return DrawTgaFrom(src, x, y, width, height, offsetX, offsetY, tile, transparent);
}

int DrawTgaAt(const char* name, int x, int y) {
  return DrawTga(name, x, y, 10000, 10000, 0, 0, false, false);
}

namespace {

// One row as packets: a run where the next pixel repeats the current one,
// otherwise raw pixels up to the next pair of equal neighbours. Never looks
// past the row's last pixel.
void EncodeRow(const uint16_t* p, int n, ByteWriter& out) {
  int i = 0;
  while (i < n) {
    int c = 1;
    if (i + 1 < n && p[i + 1] == p[i]) {
      while (c < 128 && i + c < n && p[i + c] == p[i]) ++c;
      out.u8(static_cast<uint8_t>((c - 1) | 0x80));
      out.u16(p[i]);
    } else {
      while (c < 128 && i + c < n && !(i + c + 1 < n && p[i + c] == p[i + c + 1])) ++c;
      out.u8(static_cast<uint8_t>(c - 1));
      for (int k = 0; k < c; ++k) out.u16(p[i + k]);
    }
    i += c;
  }
}

}  // namespace

std::vector<uint8_t> EncodeTga(const uint16_t* pixels, int width, int height, int extra) {
  ByteWriter out;
  if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF || extra < 0) return {};
  if (!pixels && width && height) return {};
  out.u8(0);   // no image ID
  out.u8(0);   // no colour map
  out.u8(10);  // run-length true colour
  out.u16(0);
  out.u16(0);
  out.u8(0);
  out.u16(0);  // origin
  out.u16(0);
  out.u16(static_cast<uint16_t>(width));
  out.u16(static_cast<uint16_t>(height));
  out.u8(16);
  out.u8(1);
  const size_t pitch = static_cast<size_t>(width) + static_cast<size_t>(extra);
  for (int r = height - 1; r >= 0; --r) EncodeRow(pixels + r * pitch, width, out);
  return std::move(out.buffer());
}

bool SaveTga(const char* name, const uint16_t* pixels, int width, int height, int extra) {
  if (!name) return false;
  std::vector<uint8_t> bytes = EncodeTga(pixels, width, height, extra);
  if (bytes.empty()) return false;
  std::FILE* f = std::fopen(name, "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

bool SaveScreenTga(const char* name) {
  constexpr int W = 640, H = 480;
  if (!gGfx.pixels) return false;
  std::vector<uint16_t> shot(static_cast<size_t>(W) * H, 0);
  // The screen as it is, whatever the clip; a smaller target leaves black.
  const int w = std::min(W, gGfx.width), h = std::min(H, gGfx.height);
  for (int y = 0; y < h; ++y)
    std::memcpy(
        shot.data() + static_cast<size_t>(y) * W,
        reinterpret_cast<const uint8_t*>(gGfx.pixels) + static_cast<ptrdiff_t>(y) * gGfx.pitch,
        static_cast<size_t>(w) * 2);
  ToStoredPixels(shot.data(), W, H);
  return SaveTga(name, shot.data(), W, H, 0);
}
