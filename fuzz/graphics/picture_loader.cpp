// Fuzz target: picture files, read from memory and from a file (the whole
// file and a block of it), then drawn plainly and transparently.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "fuzz/fuzz.h"
#include "graphics/gfx.h"

namespace {

constexpr int W = 64, H = 48;

std::vector<uint16_t>& Screen() {
  static std::vector<uint16_t> screen(W * H);
  return screen;
}

const std::string& TempName() {
  static std::string name =
      std::string(P_tmpdir) + "/fuzz_picture_" + std::to_string(getpid()) + ".img";
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetPixelLayout(size & 1);
  SetDrawTarget(Screen().data(), W * 2, W, H);
  if (auto pic = ParsePictureFile(data, size)) {
    // Only what the header promises is drawn; the loader guarantees it is there.
    if (pic->width <= 4096 && pic->height <= 4096) {
      CopyToTarget(pic->pixels.data(), -3, 5, pic->width, pic->height);
      CopyTransparent(pic->pixels.data(), 10, -2, pic->width, pic->height);
      HalvePixels(pic->pixels.data(), pic->pixels.data(), pic->pixels.size());
    }
  }
  if (FILE* f = std::fopen(TempName().c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (auto pic = LoadPictureFile(TempName().c_str())) {
      if (pic->pixels.size() < static_cast<size_t>(pic->width) * pic->height) __builtin_trap();
    }
    uint16_t block[64];
    size_t skip = size ? data[0] : 0;
    LoadPixelBlock(TempName().c_str(), block, sizeof block, skip);
    std::remove(TempName().c_str());
  }
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  auto picture = [](int32_t w, int32_t h, int pixels) {
    ByteWriter b;
    b.s32(1);
    b.s32(w);
    b.s32(h);
    for (int i = 0; i < pixels; ++i)
      b.u16(static_cast<uint16_t>(i * 0x1357 | (i % 5 ? 0 : 0x8000)));
    return std::string(b.buffer().begin(), b.buffer().end());
  };
  seeds.push_back(picture(4, 3, 12));
  seeds.push_back(picture(32, 32, 1024));
  seeds.push_back(picture(5, 5, 20));         // short
  seeds.push_back(picture(-1, 7, 7));         // negative width
  seeds.push_back(picture(65536, 65536, 3));  // a header of gigabytes
}
