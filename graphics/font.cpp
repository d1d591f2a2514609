// Bitmap fonts and text drawing.
//
// Glyphs are drawn straight from the file image. Nothing in a font file is
// trusted: every table entry and every bitmap bit is checked against the end
// of the file when it is used, so a damaged font draws what it soundly can
// and never reads past its buffer.

#include "graphics/font.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "graphics/gfx.h"
#include "graphics/gfx_io.h"

FontState gFont;

namespace {

// The glyph record of a character, or null when the character is outside the
// font or its record lies outside the file.
const uint8_t* GlyphRecord(int character, const Font* font, size_t* bytesLeft) {
  if (!font || character < font->first || character > font->last) return nullptr;
  const size_t n = font->bytes.size();
  const size_t entryAt = 4 + 2 * static_cast<size_t>(character - font->first);
  if (entryAt + 2 > n) return nullptr;
  const size_t at = 4 + static_cast<size_t>(font->bytes[entryAt] | (font->bytes[entryAt + 1] << 8));
  if (at + 2 > n) return nullptr;
  *bytesLeft = n - at;
  return font->bytes.data() + at;
}

inline int Advance(const uint8_t* glyph) { return (glyph[0] >> 3) + (glyph[0] & 7); }

int ConvertX(int x) {
  if (x > 5000) {
    x -= 10000;
    if (gGfx.width > 320) x *= 2;
  }
  return x;
}

int ConvertY(int y) {
  if (y > 5000) {
    y -= 10000;
    if (gGfx.height > 200) y *= 2;
  }
  return y;
}

}  // namespace

void ResetFontState() { gFont = FontState{}; }

void SetSystemFont(Font* font) {
  gFont.systemFont = font;
  if (font) {
    gFont.cellWidth = CharAdvance('W', font);
    gFont.cellHeight = FontHeight(font);
  }
}

Font* ParseFont(const uint8_t* data, size_t size) {
  if (!data || size < 4) return nullptr;
  Font* font = new Font;
  font->bytes.assign(data, data + size);
  int a = data[0], b = data[1];
  font->twoBit = b < a;
  font->first = std::min(a, b);
  font->last = std::max(a, b);
  font->height = data[3];
  return font;
}

Font* LoadFont(const char* name) {
  std::string file(name ? name : "");
  if (file.size() > 75) file.resize(75);
  file += ".FNT";
  GfxFile f = OpenGfxFile(file.c_str());
  std::vector<uint8_t> bytes;
  Font* font = nullptr;
  if (ReadRest(f, &bytes)) font = ParseFont(bytes.data(), bytes.size());
  if (!font) FatalExit("Error loading %s!\n", file.c_str());
  return font;
}

void FreeFont(Font* font) { delete font; }

int CharAdvance(int character, const Font* font) {
  size_t left;
  const uint8_t* g = GlyphRecord(character, font, &left);
  return g ? Advance(g) : 0;
}

int FontHeight(const Font* font) { return font ? font->height : 0; }

int TextWidth(const char* text, const Font* font, int length) {
  if (!text || !font) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  int width = 0;
  if (length < 0) {
    for (; *p; ++p)
      if (*p != '~') width += CharAdvance(*p, font);
    return width;
  }
  for (int count = 0; count < length; ++p) {
    if (!*p) {
      width += (length - count) * CharAdvance(' ', font);
      break;
    }
    if (*p == '~') continue;
    width += CharAdvance(*p, font);
    ++count;
  }
  return width;
}

int DrawGlyph(int character, int x, int y, uint16_t colour, const Font* font, int clipLeft,
              int clipRight, int clipTop, int clipBottom, uint16_t shade1, uint16_t shade2) {
  size_t left;
  const uint8_t* g = GlyphRecord(character, font, &left);
  if (!g) return 0;
  const int advance = Advance(g);
  if (!gGfx.pixels) return advance;

  const int width = g[0] >> 3;
  const int above = g[1] & 15, below = g[1] >> 4;
  const int lastRow = font->height - below;  // exclusive
  if (width == 0 || above >= lastRow) return advance;

  // Whatever the caller asked, never write outside the clip and the target.
  const int64_t gx = x, gy = y;
  const int colFrom = static_cast<int>(std::max<int64_t>({0, clipLeft, gGfx.drawLeft - gx}));
  int colTo = static_cast<int>(std::min<int64_t>({width, clipRight, gGfx.drawRight - gx}));
  const int rowFrom = static_cast<int>(std::max<int64_t>({above, clipTop, gGfx.drawTop - gy}));
  const int rowTo =
      static_cast<int>(std::min<int64_t>({lastRow, clipBottom, gGfx.drawBottom - gy}));
  if (colFrom >= colTo || rowFrom >= rowTo) return advance;

  const uint8_t* bits = g + 2;
  const uint64_t bitsAvailable = static_cast<uint64_t>(left - 2) * 8;
  const int bpp = font->twoBit ? 2 : 1;
  const uint16_t shades[4] = {0, colour, shade1, shade2};

  for (int row = rowFrom; row < rowTo; ++row) {
    // Rows and columns outside the limits are stepped over by position, so
    // the stream stays aligned for the rows that follow.
    uint64_t bit = (static_cast<uint64_t>(row - above) * width + colFrom) * bpp;
    if (bit + static_cast<uint64_t>(colTo - colFrom) * bpp > bitsAvailable) {
      // A truncated bitmap: draw the part of this row that is there, then stop.
      int fit = static_cast<int>(bit >= bitsAvailable ? 0 : (bitsAvailable - bit) / bpp);
      if (fit <= 0) break;
      colTo = colFrom + fit;
    }
    uint16_t* dst = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gGfx.pixels) +
                                                static_cast<ptrdiff_t>(y + row) * gGfx.pitch) +
                    (x + colFrom);
    if (bpp == 1) {
      for (int col = colFrom; col < colTo; ++col, ++bit, ++dst)
        if (bits[bit >> 3] & (0x80 >> (bit & 7))) *dst = colour;
    } else {
      for (int col = colFrom; col < colTo; ++col, bit += 2, ++dst) {
        int v = (bits[bit >> 3] >> (6 - (bit & 7))) & 3;
        if (v) *dst = shades[v];
      }
    }
  }
  return advance;
}

void TextShades(uint16_t colour, uint16_t* threeQuarters, uint16_t* half) {
  const uint16_t hm = gPixelLayout.halfMask, flag = gPixelLayout.flagMask;
  const uint16_t h = static_cast<uint16_t>((colour >> 1) & hm);
  const uint16_t hh = static_cast<uint16_t>((h >> 1) & hm);
  *half = static_cast<uint16_t>(h | (colour & flag));
  *threeQuarters = static_cast<uint16_t>((h + hh) | (colour & flag));
}

void DrawText(int x, int y, const char* text, int length, int colour, int background, int highlight,
              const Font* font, int flags) {
  if (!gGfx.pixels || !text || !font) return;
  x = ConvertX(x);
  y = ConvertY(y);

  const uint16_t normal = ToDisplayColour(static_cast<uint16_t>(colour));
  const uint16_t hot = highlight == -1 ? normal : ToDisplayColour(static_cast<uint16_t>(highlight));
  uint16_t normal1, normal2, hot1, hot2;
  TextShades(normal, &normal1, &normal2);
  TextShades(hot, &hot1, &hot2);

  const bool box = flags & TEXT_BOX;
  const int height = FontHeight(font);
  int width = 0;
  if (background != -1 || (flags & (TEXT_CENTRE_X | TEXT_CENTRE_Y | TEXT_RIGHT | TEXT_BOTTOM)))
    width = TextWidth(text, font, box ? -1 : length);

  const int x0 = x;
  if (flags & TEXT_CENTRE_X)
    x -= width / 2;
  else if (flags & TEXT_RIGHT)
    x -= width;
  if (flags & TEXT_CENTRE_Y)
    y -= height / 2;
  else if (flags & TEXT_BOTTOM)
    y -= height;

  if (background != -1) {
    if (box) {
      int bx = x0;
      if (flags & TEXT_CENTRE_X)
        bx -= length / 2;
      else if (flags & TEXT_RIGHT)
        bx -= length;
      FillRect(bx, y, length, height, static_cast<uint16_t>(background));
    } else {
      FillRect(x, y, width, height, static_cast<uint16_t>(background));
    }
  }

  // The glyph clip: the current clip in glyph-relative terms, recomputed per
  // character since x moves. DrawGlyph also keeps to the target.
  WindowRect clip;
  GetClip(&clip);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  // A negative length (outside box mode) draws the whole text.
  int64_t limit = length < 0 ? INT64_MAX : length;
  for (int64_t drawn = 0; drawn < limit && *p;) {
    bool highlighted = false;
    if (*p == '~') {
      // The marker counts as a character and widens the limit by one, so
      // it costs nothing against the length.
      ++p;
      ++drawn;
      if (limit != INT64_MAX) ++limit;
      if (!*p) break;
      highlighted = *p != '~';
    }
    const int64_t gx = x, gy = y;
    int adv;
    if (gGfx.clip && (gx > gGfx.clipRight || gy > gGfx.clipBottom)) {
      adv = CharAdvance(*p, font);  // right of or below the clip: not drawn
    } else {
      const int skipL = static_cast<int>(std::max<int64_t>(0, clip.x - gx));
      const int limR =
          static_cast<int>(std::clamp<int64_t>(clip.x + int64_t{clip.width} - gx, -1, 1 << 20));
      const int skipT = static_cast<int>(std::max<int64_t>(0, clip.y - gy));
      const int limB =
          static_cast<int>(std::clamp<int64_t>(clip.y + int64_t{clip.height} - gy, -1, 1 << 20));
      adv = highlighted
                ? DrawGlyph(*p, x, y, hot, font, skipL, limR, skipT, limB, hot1, hot2)
                : DrawGlyph(*p, x, y, normal, font, skipL, limR, skipT, limB, normal1, normal2);
    }
    x += adv;
    ++p;
    ++drawn;
  }
}

void DrawSystemText(int x, int y, const char* text, int length, int colour, int background,
                    int highlight) {
  if (!gFont.systemFont) gFont.systemFont = LoadFont("610FULL");
  DrawText(x, y, text, length, colour, background, highlight, gFont.systemFont, 0);
}
