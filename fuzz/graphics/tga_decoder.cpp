// Fuzz target: the TGA decoder, drawing into a small target with and without
// tiling, offsets and transparency. Its specified assertions (inconsistent
// run-length data, unknown image types) end the program by design: here they
// are caught and the next input goes on. Then the input, taken as pixels,
// must survive the screenshot encoder and decoder unchanged.
#include <stdexcept>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/fatal.h"
#include "fuzz/fuzz.h"
#include "graphics/gfx.h"
#include "graphics/tga_disp.h"

namespace {

constexpr int W = 64, H = 48;

struct Stop : std::exception {};

std::vector<uint16_t>& Screen() {
  static std::vector<uint16_t> screen(W * H);
  return screen;
}

void Draw(const uint8_t* data, size_t size, int x, int y, int w, int h, int ox, int oy, bool tile,
          bool transparent) {
  try {
    DrawTgaMemory(data, size, x, y, w, h, ox, oy, tile, transparent);
  } catch (const Stop&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    SetFatalEndAction([](const FatalEnd&) { throw Stop(); });
    return true;
  }();
  (void)ready;
  ResetFatalState();
  SetPixelLayout(size & 1);
  SetDrawTarget(Screen().data(), W * 2, W, H);
  Draw(data, size, 0, 0, 10000, 10000, 0, 0, false, false);
  Draw(data, size, -5, 7, 50, 30, -13, 70000, true, true);
  ClipRecord clip;
  PushClip(&clip, 5, 5, 20, 20);
  Draw(data, size, 3, -4, 40, 40, 3, -1, true, false);
  PopClip();

  // Round trip: the bytes as 16-bit pixels in rows of up to 37.
  const int count = static_cast<int>(size / 2);
  if (count > 0 && count <= 4096) {
    std::vector<uint16_t> px(count);
    for (int i = 0; i < count; ++i) px[i] = GetU16(data + 2 * i) & 0x7FFF;
    const int w = std::min(count, 37), extra = count > 37 ? 1 : 0;
    const int h = count / (w + extra);
    std::vector<uint8_t> file = EncodeTga(px.data(), w, h, extra);
    std::vector<uint16_t> back(static_cast<size_t>(w) * h, 0);
    SetPixelLayout(false);
    SetDrawTarget(back.data(), w * 2, w, h);
    if (h > 0 && DrawTgaMemory(file.data(), file.size(), 0, 0, w, h, 0, 0, false, false) != 0)
      __builtin_trap();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (back[static_cast<size_t>(y) * w + x] != px[static_cast<size_t>(y) * (w + extra) + x])
          __builtin_trap();
  }
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  auto header = [](int type, int w, int h, int depth, int idLength) {
    ByteWriter b;
    b.u8(static_cast<uint8_t>(idLength));
    b.u8(0);
    b.u8(static_cast<uint8_t>(type));
    b.u16(0);
    b.u16(0);
    b.u8(0);
    b.u16(0);
    b.u16(0);
    b.u16(static_cast<uint16_t>(w));
    b.u16(static_cast<uint16_t>(h));
    b.u8(static_cast<uint8_t>(depth));
    b.u8(0);
    for (int i = 0; i < idLength; ++i) b.u8('i');
    return b.buffer();
  };
  auto str = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
  std::vector<uint16_t> px(20 * 12);
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = static_cast<uint16_t>((i / 7) * 0x0421 | (i % 11 ? 0 : 0x8000));
  seeds.push_back(str(EncodeTga(px.data(), 20, 12, 0)));
  std::vector<uint8_t> raw = header(2, 20, 12, 16, 3);
  for (uint16_t p : px)
    raw.push_back(static_cast<uint8_t>(p)), raw.push_back(static_cast<uint8_t>(p >> 8));
  seeds.push_back(str(raw));
  std::vector<uint8_t> cross = header(10, 3, 2, 16, 0);
  cross.insert(cross.end(), {0x83, 0x11, 0x00, 0x01, 0x22, 0x00, 0x33, 0x00});
  seeds.push_back(str(cross));
  std::vector<uint8_t> over = header(10, 4, 4, 16, 0);
  over.insert(over.end(), {0xFF, 1, 0, 0x7F, 5, 0});  // runs past the image, raw past the file
  seeds.push_back(str(over));
  seeds.push_back(str(header(2, 1, 1, 24, 0)));
  seeds.push_back(str(header(3, 2, 2, 16, 0)));
}
