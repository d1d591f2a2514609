// Bitmap fonts: loading, measuring, glyph clipping, text flags, and the three
// fonts the build renders.

#include "graphics/font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "graphics/gfx.h"
#include "graphics/reset.h"
#include "tests/support/fatal_throw.h"

namespace {

// Glyph art: one string per font row, '.' blank, '#' full colour, '+' three
// quarters, '-' half. Blank rows at the top and bottom are stored as counts.
struct Art {
  int code;
  int spacing;
  std::vector<std::string> rows;
};

// Writes a font file image that ParseFont can read: a four-byte header, a table of 16-bit offsets
// and then the glyph records. The first two header bytes hold the code range, and their order
// tells the depth: ascending means one bit per pixel, descending means two. Widths must stay below
// 32, spacing below 8 and blank row counts below 16 to fit their bit fields.
std::vector<uint8_t> BuildFont(int height, bool twoBit, int first, int last,
                               const std::vector<Art>& glyphs) {
  std::map<int, const Art*> byCode;
  for (const Art& a : glyphs) byCode[a.code] = &a;
  const int count = last - first + 1;
  std::vector<uint8_t> out(4 + 2 * count, 0);
  out[0] = static_cast<uint8_t>(twoBit ? last : first);
  out[1] = static_cast<uint8_t>(twoBit ? first : last);
  out[3] = static_cast<uint8_t>(height);
  for (int code = first; code <= last; ++code) {
    // Offsets count from the end of the four-byte header. With the 95 codes from ' ' to '~' the
    // table takes 190 bytes, so the first glyph's entry is 190 although it lies at byte 194.
    size_t at = out.size() - 4;
    out[4 + 2 * (code - first)] = static_cast<uint8_t>(at);
    out[5 + 2 * (code - first)] = static_cast<uint8_t>(at >> 8);
    // A code without art still gets a two-byte record of width 0, so each table entry points at a
    // real glyph.
    const Art* a = byCode.count(code) ? byCode[code] : nullptr;
    int width = a && !a->rows.empty() ? static_cast<int>(a->rows[0].size()) : 0;
    int top = 0, bottom = a ? height : 0;
    if (a) {
      while (top < height && a->rows[top].find_first_not_of('.') == std::string::npos) ++top;
      // Stopping at top keeps an entirely blank glyph consistent: ' ' in a five-row font gives top
      // 5 and bottom 5, thus no bitmap bytes.
      while (bottom > top && a->rows[bottom - 1].find_first_not_of('.') == std::string::npos)
        --bottom;
    }
    // Width sits in the upper five bits and spacing in the lower three; 'A' with width 3 and
    // spacing 1 becomes 25.
    out.push_back(static_cast<uint8_t>((width << 3) | (a ? a->spacing : 0)));
    // Blank rows above go in the low nibble and those below in the high one. '~' in the test font
    // has ink in rows 1 and 2 of five, which gives 0x21.
    out.push_back(static_cast<uint8_t>(top | ((height - bottom) << 4)));
    uint32_t acc = 0;
    int n = 0;
    // Pixels run on from row to row without padding. The four inked rows of 'A' are 010 101 111
    // 101, stored as 0x57 and 0xD0.
    for (int r = top; r < bottom; ++r)
      for (char ch : a->rows[r]) {
        int v = ch == '#' ? 1 : ch == '+' ? 2 : ch == '-' ? 3 : 0;
        acc = (acc << (twoBit ? 2 : 1)) | v;
        n += twoBit ? 2 : 1;
        // One and two both divide eight, so the bit count reaches 8 exactly and no pixel is split
        // between bytes.
        if (n == 8) out.push_back(static_cast<uint8_t>(acc)), acc = 0, n = 0;
      }
    // The last partial byte is shifted up because readers take bits from the top.
    if (n) out.push_back(static_cast<uint8_t>(acc << (8 - n)));
  }
  return out;
}

// A five-row font: 'A' 3 wide, 'B' 2 wide with a column of spacing, ' '.
const std::vector<Art> kGlyphs = {
    {'A', 1, {"...", ".#.", "#.#", "###", "#.#"}},      {'B', 1, {"##", "#.", "##", "#.", "##"}},
    {'~', 0, {"..", "#.", ".#", "..", ".."}},           {' ', 2, {".", ".", ".", ".", "."}},
    {'c', 1, {"....", "....", "####", "#...", "####"}},
};

// Gives each test a one-bit font parsed from bytes1 and a cleared 64 by 24 target. bytes1 stays
// available so that tests can cut or damage a copy of the same file.
class Fonts : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGraphicsLayer();
    // A fatal error now throws, which lets a test catch it and read its text.
    SetFatalEndAction(ThrowOnFatal);
    bytes1 = BuildFont(5, false, ' ', '~', kGlyphs);
    font1 = ParseFont(bytes1.data(), bytes1.size());
    target.assign(static_cast<size_t>(W) * H, 0);
    // The pitch is in bytes, hence two for each 16-bit pixel.
    SetDrawTarget(target.data(), W * 2, W, H);
  }
  void TearDown() override {
    FreeFont(font1);
    ResetGraphicsLayer();
  }
  uint16_t at(int x, int y) const { return target[static_cast<size_t>(y) * W + x]; }
  // The target as art over a rectangle, with the given colours named.
  std::vector<std::string> Grab(int x0, int y0, int w, int h,
                                const std::map<uint16_t, char>& names) const {
    std::vector<std::string> out;
    for (int y = y0; y < y0 + h; ++y) {
      std::string row;
      for (int x = x0; x < x0 + w; ++x) {
        auto it = names.find(at(x, y));
        // Zero is background whatever the names say, and a colour without a name becomes '?', so
        // an unexpected shade fails the comparison.
        row += at(x, y) == 0 ? '.' : it == names.end() ? '?' : it->second;
      }
      out.push_back(row);
    }
    return out;
  }

  static constexpr int W = 64, H = 24;
  std::vector<uint8_t> bytes1;
  Font* font1 = nullptr;
  std::vector<uint16_t> target;
};

using Rows = std::vector<std::string>;

TEST_F(Fonts, HeaderAndMeasuring) {
  EXPECT_FALSE(font1->twoBit);
  EXPECT_EQ(FontHeight(font1), 5);
  EXPECT_EQ(CharAdvance('A', font1), 4);
  EXPECT_EQ(CharAdvance('B', font1), 3);
  EXPECT_EQ(CharAdvance('d', font1), 0);   // a zero-width glyph
  EXPECT_EQ(CharAdvance(0x1F, font1), 0);  // before the first code
  EXPECT_EQ(CharAdvance(0x7F, font1), 0);  // after the last
  // A length of -1 measures up to the terminator. Positions past the end of the text count 3
  // pixels each, so "AB" at length 4 is 4 + 3 + 6 = 13. A highlight mark uses up no length: "A~B"
  // at length 2 still covers both letters.
  struct Case {
    const char* text;
    int length;
    int width;
  } cases[] = {
      {"AB", 4, 4 + 3 + 2 * 3}, {"AB", -1, 7}, {"AB", 1, 4}, {"A~B", 2, 7},
      {"A~B", -1, 7},           {"", 2, 6},    {"AB", 0, 0}, {"~~", -1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TextWidth(c.text, font1, c.length), c.width) << c.text;

  // The two-bit header stores the range backwards, but the parsed font must report first and last
  // in ascending order.
  std::vector<uint8_t> two = BuildFont(5, true, ' ', '~', kGlyphs);
  Font* f2 = ParseFont(two.data(), two.size());
  EXPECT_TRUE(f2->twoBit);
  EXPECT_EQ(f2->first, ' ');
  EXPECT_EQ(f2->last, '~');
  EXPECT_EQ(CharAdvance('A', f2), 4);
  FreeFont(f2);
}

TEST_F(Fonts, LoadFontAddsTheExtensionAndFailsFatally) {
  // The process number in the name keeps test programs running at the same time off each other's
  // file.
  std::string base = std::string(::testing::TempDir()) + "/font_" + std::to_string(getpid());
  FILE* f = std::fopen((base + ".FNT").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes1.data(), 1, bytes1.size(), f);
  std::fclose(f);
  Font* font = LoadFont(base.c_str());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->bytes, bytes1);
  FreeFont(font);
  // With the file gone, the same call that has just succeeded must take the fatal path.
  std::remove((base + ".FNT").c_str());
  try {
    LoadFont(base.c_str());
    FAIL() << "a missing font must end the program";
  } catch (const FatalThrown& e) {
    EXPECT_EQ(std::string(e.what()), "Error loading " + base + ".FNT!\n");
  }
}

TEST_F(Fonts, GlyphsAndClipping) {
  // The return value is the advance, 3 + 1. The glyph's blank top row is kept, so drawing at y 1
  // puts the first ink in target row 2.
  EXPECT_EQ(DrawGlyph('A', 1, 1, 7, font1, 0, 100, 0, 100, 0, 0), 4);
  EXPECT_EQ(Grab(0, 0, 5, 7, {{7, '#'}}),
            (Rows{".....", ".....", "..#..", ".#.#.", ".###.", ".#.#.", "....."}));
  // Half the glyph left of the clip: the visible column keeps its rows.
  std::fill(target.begin(), target.end(), 0);
  ClipRecord k;
  PushClip(&k, 10, 0, 20, 5);
  // The clip covers columns 10 to 29 and rows 0 to 4. 'c' spans columns 8 to 11, so its right half
  // remains.
  DrawText(8, 0, "c", 1, 0x001F, -1, -1, font1, 0);
  // Starting two rows above the clip, 'A' loses its blank row and its tip; font row 2 lands in
  // target row 0.
  DrawText(20, -2, "A", 1, 0x001F, -1, -1, font1, 0);
  EXPECT_EQ(Grab(8, 0, 4, 5, {{0x1F, '#'}}), (Rows{"....", "....", "..##", "....", "..##"}));
  EXPECT_EQ(Grab(20, 0, 3, 4, {{0x1F, '#'}}), (Rows{"#.#", "###", "#.#", "..."}));
  PopClip();

  // Two bits: the shades come from the colour at half and three quarters.
  std::vector<uint8_t> two = BuildFont(3, true, 'a', 'b', {{'a', 0, {"#+-", ".#.", "-.+"}}});
  Font* f2 = ParseFont(two.data(), two.size());
  for (bool wide : {false, true}) {
    SetPixelLayout(wide);
    std::fill(target.begin(), target.end(), 0);
    DrawText(0, 0, "a", 1, 0x7C00, -1, -1, f2, 0);  // pure red, channel 31
    // Half of 31 is 15. The darker step's 22 equals 15 + 7, a half and a quarter each rounded
    // down, where 31 * 3 / 4 in one step would give 23.
    const uint16_t full = ToDisplayColour(0x7C00), half = ToDisplayColour(15 << 10),
                   most = ToDisplayColour(22 << 10);
    EXPECT_EQ(Grab(0, 0, 3, 3, {{full, '#'}, {most, '+'}, {half, '-'}}),
              (Rows{"#+-", ".#.", "-.+"}))
        << wide;
  }
  FreeFont(f2);
}

TEST_F(Fonts, TextHighlightAlignmentAndBox) {
  const std::map<uint16_t, char> names = {{1, '#'}, {2, '*'}, {3, '='}};
  // The "~" colours just the next character and is not counted, so a length of 3 reaches 'c',
  // which is back in the normal colour. A background of -1 leaves the pixels around the ink alone.
  DrawText(0, 0, "A~Bc", 3, 1, -1, 2, font1, 0);
  EXPECT_EQ(Grab(0, 0, 12, 5, names),
            (Rows{"....**......", ".#..*.......", "#.#.**.####.", "###.*..#....", "#.#.**.####."}));
  std::fill(target.begin(), target.end(), 0);
  // The '~' glyph is 2 wide without spacing, so 'B' starts at 4 + 2 = 6.
  DrawText(0, 0, "A~~B", 3, 1, -1, 2, font1, 0);  // "~~" is a plain "~"
  EXPECT_EQ(Grab(0, 0, 9, 3, names), (Rows{"......##.", ".#..#.#..", "#.#..###."}));

  // Centred on (30, 10): text 7 wide, 5 high; background over the text only.
  std::fill(target.begin(), target.end(), 0);
  // The text starts at 30 - 7 / 2 = 27 and 10 - 5 / 2 = 8. The grabbed area is one pixel larger on
  // each side to show where the background stops.
  DrawText(30, 10, "AB", 2, 1, 3, 2, font1, TEXT_CENTRE_X | TEXT_CENTRE_Y);
  EXPECT_EQ(Grab(26, 7, 9, 7, names), (Rows{".........", ".====##=.", ".=#==#==.", ".#=#=##=.",
                                            ".###=#==.", ".#=#=##=.", "........."}));
  // Right and bottom aligned.
  std::fill(target.begin(), target.end(), 0);
  // The advance of 3 includes the spacing column, so 'B' starts at 40 - 3 = 37, and its top row is
  // 20 - 5 = 15.
  DrawText(40, 20, "B", 1, 1, -1, 2, font1, TEXT_RIGHT | TEXT_BOTTOM);
  EXPECT_EQ(at(37, 15), 1);
  EXPECT_EQ(at(37, 14), 0);
  EXPECT_EQ(at(36, 15), 0);
  // Box mode: a 20-pixel box centred on x, the text centred in it.
  std::fill(target.begin(), target.end(), 0);
  // In box mode the fourth argument is a width in pixels instead of a character count: the
  // background runs from 30 - 10 = 20 up to and including 39.
  DrawText(30, 0, "A", 20, 1, 3, 2, font1, TEXT_BOX | TEXT_CENTRE_X);
  EXPECT_EQ(at(19, 0), 0);
  EXPECT_EQ(at(20, 0), 3);
  EXPECT_EQ(at(39, 4), 3);
  EXPECT_EQ(at(40, 4), 0);
  EXPECT_EQ(at(29, 1), 1);  // 'A' at 30 - 4 / 2
}

// Coordinates from 10000 up are positions on a 320 by 200 screen. On a 640 by 400 target (100, 50)
// doubles to (200, 100), while on a 320 by 200 target it is used as it is. 'B' has ink in its top
// left corner, so one pixel proves the position.
TEST_F(Fonts, LowResolutionCoordinates) {
  std::vector<uint16_t> big(static_cast<size_t>(640) * 400, 0), small(320 * 200, 0);
  SetDrawTarget(big.data(), 640 * 2, 640, 400);
  DrawText(10000 + 100, 10000 + 50, "B", 1, 1, -1, -1, font1, 0);
  EXPECT_EQ(big[100 * 640 + 200], 1);
  SetDrawTarget(small.data(), 320 * 2, 320, 200);
  DrawText(10000 + 100, 10000 + 50, "B", 1, 1, -1, -1, font1, 0);
  EXPECT_EQ(small[50 * 320 + 100], 1);
}

TEST_F(Fonts, DamagedFontsDrawOnlyWhatIsThere) {
  // Glyph offsets past the end, a table cut short, a bitmap cut short.
  std::vector<uint8_t> bad = bytes1;
  const size_t aEntry = 4 + 2 * ('A' - ' ');
  // The entry now reads 65535, far past the end of the file, and the glyph must count as absent.
  bad[aEntry] = 0xFF;
  bad[aEntry + 1] = 0xFF;
  Font* f = ParseFont(bad.data(), bad.size());
  EXPECT_EQ(CharAdvance('A', f), 0);
  // No pixel is checked here; the point is that drawing a glyph with a bad offset returns
  // normally.
  DrawText(0, 0, "AAA", -1, 1, 2, -1, f, 0);
  FreeFont(f);
  // Ten entries cover ' ' to ')', so the entry for 'A' is itself outside the data.
  f = ParseFont(bytes1.data(), 4 + 2 * 10);  // table ends before 'A'
  EXPECT_EQ(CharAdvance('A', f), 0);
  FreeFont(f);
  const size_t cEntry = 4 + 2 * ('c' - ' ');
  // Table offsets leave out the header, so 4 is added to get a file position.
  size_t cAt = 4 + (bytes1[cEntry] | (bytes1[cEntry + 1] << 8));
  f = ParseFont(bytes1.data(), cAt + 3);  // header and one byte of bits
  std::fill(target.begin(), target.end(), 0);
  // One byte holds two rows of the four-pixel glyph. These are drawn, the third inked row stays
  // blank, and the advance is still the full 4 + 1.
  EXPECT_EQ(DrawGlyph('c', 0, 0, 1, f, 0, 100, 0, 100, 0, 0), 5);
  EXPECT_EQ(Grab(0, 0, 4, 5, {{1, '#'}}), (Rows{"....", "....", "####", "#...", "...."}));
  FreeFont(f);
  // A giant header over a tiny file.
  const uint8_t huge[] = {0, 255, 0, 255, 2, 0, 0xFF, 0x0F};
  // Eight bytes claim codes 0 to 255, whose table alone needs 512 bytes. Just two entries fit, and
  // the one for code 1 reads 0x0FFF, past the end.
  f = ParseFont(huge, sizeof huge);
  DrawText(-5, -5, "\x01\x02WWW", -1, 1, 2, -1, f, TEXT_CENTRE_X);
  FreeFont(f);
  // Three bytes cannot hold the header, and this is reported as null instead of a font without
  // glyphs.
  EXPECT_EQ(ParseFont(huge, 3), nullptr);
}

// ---- the fonts the build renders ----------------------------------------

// Reads one glyph of a font file with a decoder of its own, as cell art.
Rows DecodeGlyph(const std::vector<uint8_t>& f, int code) {
  // Works straight from the file bytes, so an error in ParseFont or DrawGlyph cannot hide in the
  // expected picture. It checks no bounds: the code must be in the font's range and the file
  // complete.
  int first = std::min(f[0], f[1]), height = f[3];
  bool two = f[1] < f[0];
  size_t at = 4 + (f[4 + 2 * (code - first)] | (f[5 + 2 * (code - first)] << 8));
  int width = f[at] >> 3, above = f[at + 1] & 15, below = f[at + 1] >> 4;
  Rows rows(height, std::string(width, '.'));
  // The bit position carries over from row to row, as the rows are packed without padding.
  size_t bit = 0;
  for (int r = above; r < height - below; ++r)
    for (int c = 0; c < width; ++c) {
      int v = 0;
      for (int k = 0; k < (two ? 2 : 1); ++k, ++bit)
        v = (v << 1) | ((f[at + 2 + bit / 8] >> (7 - bit % 8)) & 1);
      // The stored value picks the character: 1 full, 2 three quarters, 3 half, the same numbering
      // BuildFont writes.
      rows[r][c] = ".#+-"[v];
    }
  return rows;
}

// A file that cannot be opened gives an empty vector, so callers must check the size before they
// decode.
std::vector<uint8_t> ReadBuilt(const char* name) {
  std::string path = std::string(GS_BINARY_DIR) + "/bin/" + name + ".FNT";
  std::vector<uint8_t> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

// Joining the rows gives one string that can serve as a map key and be compared with the golden
// art.
std::string Joined(const Rows& rows) {
  std::string s;
  for (const std::string& r : rows) s += r + "\n";
  return s;
}

TEST_F(Fonts, BuiltFontsDrawTheirGlyphs) {
  struct Expect {
    const char* name;
    int height;
    int wAdvance;  // 0: any
    bool twoBit;
  } fonts[] = {{"CHAR1216", 16, 12, true}, {"610FULL", 10, 6, false}, {"CHAR1414", 14, 0, false}};
  for (const Expect& e : fonts) {
    SCOPED_TRACE(e.name);
    std::vector<uint8_t> bytes = ReadBuilt(e.name);
    ASSERT_GT(bytes.size(), 4u) << "the build makes " << e.name << ".FNT in bin/";
    Font* font = ParseFont(bytes.data(), bytes.size());
    EXPECT_EQ(FontHeight(font), e.height);
    EXPECT_EQ(font->twoBit, e.twoBit);
    // This and the next check make the range cover printable ASCII, which DecodeGlyph relies on
    // below.
    EXPECT_LE(font->first, ' ');
    EXPECT_EQ(font->last, 255);
    if (e.wAdvance) {
      EXPECT_EQ(CharAdvance('W', font), e.wAdvance);
    }

    // Every printable ASCII character has ink and a shape of its own.
    std::map<std::string, int> seen;
    for (int c = '!'; c <= '~'; ++c) {
      std::string art = Joined(DecodeGlyph(bytes, c));
      EXPECT_NE(art.find_first_of("#+-"), std::string::npos) << char(c);
      // The insertion fails when an earlier character has the same art, and the message then names
      // that one.
      EXPECT_TRUE(seen.emplace(art, c).second) << char(c) << " looks like " << char(seen[art]);
    }
    // Stems and descenders where a reader expects them.
    auto inkRows = [&](int c) {
      Rows g = DecodeGlyph(bytes, c);
      int top = -1, bottom = -1;
      for (int r = 0; r < static_cast<int>(g.size()); ++r)
        if (g[r].find_first_of("#+-") != std::string::npos) bottom = r, top = top < 0 ? r : top;
      return std::make_pair(top, bottom);
    };
    EXPECT_GT(inkRows('g').second, inkRows('a').second);
    EXPECT_LT(inkRows('l').first, inkRows('a').first);
    EXPECT_EQ(inkRows('x').second, inkRows('a').second);
    // The dot must begin on the baseline of 'a' or at most two rows above it: with a baseline in
    // row 12, rows 10 to 12 pass.
    EXPECT_LE(inkRows('.').first, inkRows('a').second);
    EXPECT_GE(inkRows('.').first, inkRows('a').second - 2);

    // A line of text lands glyph by glyph where the advances put it.
    std::vector<uint16_t> px(static_cast<size_t>(300) * e.height, 0);
    SetDrawTarget(px.data(), 600, 300, e.height);
    const char* text = "Map LW.g~E";
    // The text starts at 3 so that a lost start position shows, and the "~" tests the highlight
    // shades on its last letter.
    DrawText(3, 0, text, -1, 0x7FFF, -1, 0x001F, font, 0);
    uint16_t half, most;
    TextShades(0x7FFF, &most, &half);
    uint16_t hotHalf, hotMost;
    TextShades(0x001F, &hotMost, &hotHalf);
    // Follows the pen through the text using CharAdvance, separately from DrawText's own position.
    int x = 3;
    for (const char* p = text; *p; ++p) {
      bool hot = false;
      // The mark has no cell and no advance; the flag is declared inside the loop, so it lasts for
      // one character.
      if (*p == '~') ++p, hot = true;
      Rows g = DecodeGlyph(bytes, static_cast<unsigned char>(*p));
      for (int r = 0; r < e.height; ++r)
        for (int c = 0; c < static_cast<int>(g[r].size()); ++c) {
          // No background was asked for, so blank cells must still hold the cleared zero.
          uint16_t want = 0;
          switch (g[r][c]) {
            case '#':
              want = hot ? 0x001F : 0x7FFF;
              break;
            case '+':
              want = hot ? hotMost : most;
              break;
            case '-':
              want = hot ? hotHalf : half;
              break;
          }
          ASSERT_EQ(px[static_cast<size_t>(r) * 300 + x + c], want) << *p << " " << r << "," << c;
        }
      x += CharAdvance(static_cast<unsigned char>(*p), font);
    }
    // Ties measuring to drawing: the summed advances must equal TextWidth for a text that contains
    // a mark.
    EXPECT_EQ(x, 3 + TextWidth(text, font, -1));
    FreeFont(font);
  }
}

// A few glyphs as they must look: the simplest shapes, which hinting renders
// the same way on every FreeType.
TEST_F(Fonts, BuiltFontsKnownShapes) {
  struct Golden {
    const char* font;
    int code;
    const char* art;
  } goldens[] = {
      {"610FULL", 'L',
       "......\n"
       ".#....\n"
       ".#....\n"
       ".#....\n"
       ".#....\n"
       ".#....\n"
       ".#....\n"
       ".#####\n"
       "......\n"
       "......\n"},
      {"CHAR1414", '-',
       "....\n"
       "....\n"
       "....\n"
       "....\n"
       "....\n"
       "....\n"
       "....\n"
       ".###\n"
       ".###\n"
       "....\n"
       "....\n"
       "....\n"
       "....\n"
       "....\n"},
      {"CHAR1216", 'I',
       "..\n"
       "..\n"
       "..\n"
       ".#\n"
       ".#\n"
       ".#\n"
       ".#\n"
       ".#\n"
       ".#\n"
       ".#\n"
       ".#\n"
       ".#\n"
       "..\n"
       "..\n"
       "..\n"
       "..\n"},
  };
  for (const Golden& g : goldens) {
    std::vector<uint8_t> bytes = ReadBuilt(g.font);
    ASSERT_GT(bytes.size(), 4u);
    // Blank rows and columns are part of the comparison, so a glyph that is right in shape but
    // shifted by a pixel fails too.
    EXPECT_EQ(Joined(DecodeGlyph(bytes, g.code)), g.art) << g.font << " '" << char(g.code) << "'";
  }
}

}  // namespace
