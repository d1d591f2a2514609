// Fuzz target: the font loader, then every code measured and drawn, with and
// without a clip, in both pixel layouts, so glyph tables and bitmaps that
// point anywhere are walked the way text drawing walks them.
#include <string>
#include <vector>

#include "fuzz/fuzz.h"
#include "graphics/font.h"
#include "graphics/gfx.h"

namespace {

constexpr int W = 80, H = 40;

std::vector<uint16_t>& Screen() {
  static std::vector<uint16_t> screen(W * H);
  return screen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Font* font = ParseFont(data, size);
  if (!font) return 0;
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  for (bool wide : {false, true}) {
    SetPixelLayout(wide);
    SetDrawTarget(Screen().data(), W * 2, W, H);
    TextWidth(all.c_str(), font, -1);
    TextWidth("A~B", font, 40);
    for (int c = 0; c < 256; ++c) {
      CharAdvance(c, font);
      DrawGlyph(c, -7, -3, 0xFFFF, font, 0, 1 << 20, 0, 1 << 20, 1, 2);
      DrawGlyph(c, W - 5, H - 5, 0xFFFF, font, 2, 6, 1, 3, 1, 2);
    }
    DrawText(-20, -10, all.c_str(), -1, 0x7FFF, 0x1234, 0x7C00, font, 0);
    DrawText(W / 2, H / 2, all.c_str(), 300, 0x7FFF, 0x1234, 0x7C00, font,
             TEXT_CENTRE_X | TEXT_CENTRE_Y);
    ClipRecord clip;
    PushClip(&clip, 3, 4, 30, 9);
    DrawText(1, 2, all.c_str(), 200, 0x7FFF, -1, 0x7C00, font, TEXT_BOX | TEXT_RIGHT);
    DrawText(10000 + 5, 10000 + 3, "~~a~", -1, 0x7FFF, -1, -1, font, TEXT_BOTTOM);
    PopClip();
  }
  FreeFont(font);
  return 0;
}

namespace {

// A font of the codes first..last whose glyphs are diagonal strokes.
std::string MakeFont(int first, int last, int height, bool twoBit) {
  std::vector<uint8_t> f(4 + 2 * (last - first + 1), 0);
  f[0] = static_cast<uint8_t>(twoBit ? last : first);
  f[1] = static_cast<uint8_t>(twoBit ? first : last);
  f[3] = static_cast<uint8_t>(height);
  for (int c = first; c <= last; ++c) {
    size_t at = f.size() - 4;
    f[4 + 2 * (c - first)] = static_cast<uint8_t>(at);
    f[5 + 2 * (c - first)] = static_cast<uint8_t>(at >> 8);
    int width = 1 + c % 9;
    f.push_back(static_cast<uint8_t>(width << 3 | 1));
    f.push_back(0x21);  // two blank rows below, one above
    int bits = (height - 3) * width * (twoBit ? 2 : 1);
    for (int i = 0; i < (bits + 7) / 8; ++i) f.push_back(static_cast<uint8_t>(0x93 ^ (c + i)));
  }
  return std::string(f.begin(), f.end());
}

}  // namespace

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(MakeFont(32, 126, 12, false));
  seeds.push_back(MakeFont(32, 255, 16, true));
  seeds.push_back(MakeFont(65, 66, 5, false));
  std::string bad = MakeFont(32, 90, 10, false);
  bad[4 + 2 * 10] = '\xFF';  // a glyph offset past the end
  bad[5 + 2 * 10] = '\x7F';
  seeds.push_back(bad);
  std::string tall = MakeFont(40, 60, 10, true);
  tall[3] = '\xFF';  // rows the bitmaps do not have
  seeds.push_back(tall);
}
