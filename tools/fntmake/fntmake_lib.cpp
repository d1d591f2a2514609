// TrueType to bitmap font, through FreeType.
//
// Glyphs are hinted by the font's own instructions in both directions, so
// stems are whole pixels wide and sit on pixel edges. One bit per pixel is
// FreeType's monochrome rendering; two bits per pixel renders grey coverage
// and folds it into the three ink levels of the file: full colour, three
// quarters and half.

#include "tools/fntmake/fntmake_lib.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/regfile.h"

namespace {

// Codes 128-159 in the Windows Western code page; 0 where it has no character.
constexpr uint16_t kWestern[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

class Library {
 public:
  Library() {
    ok_ = FT_Init_FreeType(&lib_) == 0;
    // The classic TrueType interpreter applies the fonts' own instructions
    // in both directions, so stems land on whole pixels.
    FT_UInt version = TT_INTERPRETER_VERSION_35;
    if (ok_) FT_Property_Set(lib_, "truetype", "interpreter-version", &version);
  }
  ~Library() {
    if (face_) FT_Done_Face(face_);
    if (ok_) FT_Done_FreeType(lib_);
  }
  bool ok() const { return ok_; }
  // The font is read whole first, as a regular file only: FreeType's own
  // open would block on a named pipe and read a device without end.
  bool open(const std::string& path, std::string* why) {
    if (!ReadRegularFile(path.c_str(), &bytes_, why)) return false;
    if (!ok_ || FT_New_Memory_Face(lib_, bytes_.data(), static_cast<FT_Long>(bytes_.size()), 0,
                                   &face_) != 0) {
      *why = "not a font FreeType reads";
      return false;
    }
    return true;
  }
  FT_Face face() const { return face_; }

 private:
  FT_Library lib_{};
  FT_Face face_ = nullptr;
  std::vector<FT_Byte> bytes_;  // the face reads from here while it lives
  bool ok_ = false;
};

// One glyph laid out in the font's cell: ink levels by cell row and column.
struct Cell {
  int advance = 0;
  int width = 0;  // columns that carry ink (left bearing included)
  int top = 0;    // ink rows above the baseline (may exceed the cell)
  int below = 0;  // ink rows below it
  bool present = false;
  std::vector<uint8_t> ink;  // rows x width, 0..3, relative to the baseline row given
  int rows = 0;
  int originRow = 0;  // cell row of ink row 0
};

uint8_t Level(int coverage) {
  // Nearest of the four levels the file knows: nothing, half, three
  // quarters, full.
  if (coverage >= 224) return 1;
  if (coverage >= 160) return 2;
  if (coverage >= 64) return 3;
  return 0;
}

bool Load(FT_Face face, uint32_t unicode, int bits) {
  FT_UInt index = FT_Get_Char_Index(face, unicode);
  if (index == 0) return false;
  FT_Int32 flags = FT_LOAD_RENDER | (bits == 1 ? FT_LOAD_TARGET_MONO
                                               : (FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT));
  return FT_Load_Glyph(face, index, flags) == 0;
}

// Renders one character at the current size; baseline is the cell row of the
// baseline (only used to place the ink).
Cell RenderCell(FT_Face face, uint32_t unicode, int bits, int baseline) {
  Cell c;
  if (!unicode || !Load(face, unicode, bits)) return c;
  FT_GlyphSlot g = face->glyph;
  const FT_Bitmap& bm = g->bitmap;
  c.present = true;
  c.advance = static_cast<int>((g->advance.x + 32) >> 6);
  const int shift = g->bitmap_left < 0 ? -g->bitmap_left : 0;
  const int left = g->bitmap_left + shift;
  c.width = bm.width ? left + static_cast<int>(bm.width) : 0;
  c.top = g->bitmap_top;
  c.below = static_cast<int>(bm.rows) - g->bitmap_top;
  c.rows = static_cast<int>(bm.rows);
  c.originRow = baseline - g->bitmap_top;
  c.ink.assign(static_cast<size_t>(c.rows) * c.width, 0);
  for (int y = 0; y < c.rows; ++y) {
    const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < static_cast<int>(bm.width); ++x) {
      uint8_t v;
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
        v = (row[x >> 3] >> (7 - (x & 7))) & 1;
      else
        v = Level(row[x]);
      c.ink[static_cast<size_t>(y) * c.width + left + x] = v;
    }
  }
  return c;
}

struct Extents {
  int wAdvance = 0;
  int top = 0;     // ASCII ink above the baseline
  int below = 0;   // ASCII ink below it
  int topAll = 0;  // every code's ink above the baseline
};

Extents Measure(FT_Face face, const FntSpec& spec) {
  Extents e;
  for (int code = spec.first; code <= spec.last; ++code) {
    Cell c = RenderCell(face, FntCodeToUnicode(code), spec.bits, 0);
    if (!c.present || c.rows == 0) continue;
    if (code < 127) {
      e.top = std::max(e.top, c.top);
      e.below = std::max(e.below, c.below);
    }
    e.topAll = std::max(e.topAll, c.top);
  }
  Cell w = RenderCell(face, 'W', spec.bits, 0);
  e.wAdvance = w.advance;
  return e;
}

bool SetSize(FT_Face face, double px) {
  return FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(px * 64)), 72, 72) == 0;
}

}  // namespace

uint32_t FntCodeToUnicode(int code) {
  if (code < 32 || code > 255 || code == 127) return 0;
  if (code >= 128 && code < 160) return kWestern[code - 128];
  return static_cast<uint32_t>(code);
}

std::vector<std::string> FntPresetNames() { return {"CHAR1216", "610FULL", "CHAR1414"}; }

bool FntPreset(const std::string& name, const std::string& fontDir, FntSpec* out) {
  FntSpec s;
  std::string dir = fontDir.empty() ? "/usr/share/fonts/truetype/dejavu" : fontDir;
  if (name == "CHAR1216") {
    // The main font: 16 rows, "W" 12 wide; smooth edges.
    s.ttf = dir + "/DejaVuSans.ttf";
    s.height = 16;
    s.wWidth = 12;
    s.bits = 2;
  } else if (name == "610FULL") {
    // The system font: a fixed-pitch cell of 6 x 10.
    s.ttf = dir + "/DejaVuSansMono.ttf";
    s.height = 10;
    s.wWidth = 6;
    s.bits = 1;
  } else if (name == "CHAR1414") {
    // The small toolkit font for buttons and tight spaces: bold, 14 rows,
    // a little smaller than the main font.
    s.ttf = dir + "/DejaVuSans-Bold.ttf";
    s.height = 14;
    s.size = 11;
    s.bits = 1;
  } else {
    return false;
  }
  *out = s;
  return true;
}

FntResult RenderFnt(const FntSpec& spec) {
  FntResult r;
  if (spec.height < 1 || spec.height > 255) return r.error = "height must be 1 to 255", r;
  if (spec.bits != 1 && spec.bits != 2) return r.error = "bits must be 1 or 2", r;
  if (spec.first < 0 || spec.last > 255 || spec.first > spec.last)
    return r.error = "code range must lie within 0 to 255", r;
  if (spec.bits == 2 && spec.first == spec.last)
    return r.error = "a two-bit font needs at least two codes", r;
  if (spec.wWidth < 0 || spec.wWidth > kMaxPixels)
    return r.error = "the width of W must be 0 to " + std::to_string(kMaxPixels), r;
  // Written so that NaN fails too.
  if (!(spec.size >= 0 && spec.size <= kMaxPixels))
    return r.error = "the size must be 0 to " + std::to_string(kMaxPixels) + " pixels", r;
  Library lib;
  if (!lib.ok()) return r.error = "FreeType does not start", r;
  std::string why;
  if (!lib.open(spec.ttf, &why)) return r.error = "cannot read " + spec.ttf + ": " + why, r;
  FT_Face face = lib.face();

  // The size: as given, or the largest whose ASCII ink fits the height and
  // whose "W" has the wanted advance (the nearest advance when none has it).
  double size = spec.size;
  if (size <= 0) {
    double best = 0, bestMiss = 1e9;
    for (double s = 4.0; s <= 64.0; s += 0.25) {
      if (!SetSize(face, s)) continue;
      Extents e = Measure(face, spec);
      if (e.top + e.below > spec.height) break;  // only grows from here
      double miss = spec.wWidth ? std::abs(e.wAdvance - spec.wWidth) : 0;
      if (miss <= bestMiss) {
        bestMiss = miss;
        best = s;
      }
    }
    if (best == 0) return r.error = "no size fits " + std::to_string(spec.height) + " rows", r;
    size = best;
  }
  if (!SetSize(face, size)) return r.error = "cannot set the size", r;
  const Extents e = Measure(face, spec);
  // Baseline: as high as the tallest accented letter allows, never cutting
  // ASCII ink at either end; spare rows go below.
  int baseline = std::clamp(e.topAll, e.top, spec.height - e.below);
  r.size = size;
  r.baseline = baseline;
  r.wAdvance = e.wAdvance;

  const int count = spec.last - spec.first + 1;
  std::vector<uint8_t> out(4 + 2 * static_cast<size_t>(count), 0);
  out[0] = static_cast<uint8_t>(spec.bits == 2 ? spec.last : spec.first);
  out[1] = static_cast<uint8_t>(spec.bits == 2 ? spec.first : spec.last);
  out[2] = static_cast<uint8_t>(baseline);
  out[3] = static_cast<uint8_t>(spec.height);

  for (int code = spec.first; code <= spec.last; ++code) {
    const size_t at = out.size() - 4;
    if (at > 0xFFFF) return r.error = "glyphs do not fit 64 KB", r;
    out[4 + 2 * static_cast<size_t>(code - spec.first)] = static_cast<uint8_t>(at);
    out[5 + 2 * static_cast<size_t>(code - spec.first)] = static_cast<uint8_t>(at >> 8);

    Cell c = RenderCell(face, FntCodeToUnicode(code), spec.bits, baseline);
    int width = std::min(c.width, 31);
    int spacing = std::clamp(c.advance - width, 0, 7);
    if (c.advance - width > 7) width = std::min(31, c.advance - 7);
    // Ink rows inside the cell.
    int firstRow = spec.height, lastRow = -1;
    for (int y = 0; y < c.rows; ++y)
      for (int x = 0; x < std::min(width, c.width); ++x) {
        int row = c.originRow + y;
        if (row < 0 || row >= spec.height || !c.ink[static_cast<size_t>(y) * c.width + x]) continue;
        firstRow = std::min(firstRow, row);
        lastRow = std::max(lastRow, row);
      }
    int above, below;
    if (lastRow < 0) {
      above = std::min(15, spec.height);
      below = std::min(15, spec.height - above);
    } else {
      above = std::min(15, firstRow);
      below = std::min(15, spec.height - 1 - lastRow);
    }
    out.push_back(static_cast<uint8_t>((width << 3) | spacing));
    out.push_back(static_cast<uint8_t>(above | (below << 4)));
    uint32_t acc = 0;
    int nbits = 0;
    for (int row = above; row < spec.height - below; ++row)
      for (int x = 0; x < width; ++x) {
        int y = row - c.originRow;
        uint8_t v = 0;
        if (x < c.width && y >= 0 && y < c.rows) v = c.ink[static_cast<size_t>(y) * c.width + x];
        acc = (acc << spec.bits) | v;
        nbits += spec.bits;
        if (nbits == 8) {
          out.push_back(static_cast<uint8_t>(acc));
          acc = 0;
          nbits = 0;
        }
      }
    if (nbits) out.push_back(static_cast<uint8_t>(acc << (8 - nbits)));
  }
  r.bytes = std::move(out);
  return r;
}
