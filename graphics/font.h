// Bitmap fonts (.FNT) and text drawing.
//
// A font file is kept whole in memory and glyphs are drawn straight from it,
// bit by bit. Fonts have one bit per pixel, or two (two extra shades of the
// text colour for smooth edges).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Font {
  std::vector<uint8_t> bytes;  // the whole file
  int first = 0;               // first and last character code
  int last = -1;
  bool twoBit = false;
  int height = 0;  // rows
};

// Process-wide font state. The display's main font is the system font: it
// sets it (SetSystemFont) when it loads "CHAR1216"; DrawSystemText loads
// "610FULL" when nothing was set. The cell metrics size layout units and
// text fields.
struct FontState {
  Font* systemFont = nullptr;
  int cellWidth = 12;   // advance of "W" in the system font
  int cellHeight = 16;  // its height
};
extern FontState gFont;

// Forgets the system font (without freeing it: others may hold it) and puts
// the metrics back to 12 x 16. For tests.
void ResetFontState();

// Makes font the system font and takes the cell metrics from it.
void SetSystemFont(Font* font);

// Appends ".FNT" (the name cut to 75 characters) and loads the file through
// the file layer. Any failure ends the program ("Error loading %s!\n").
Font* LoadFont(const char* name);
// The same from bytes already in memory; null when fewer than 4 bytes.
// Glyph offsets and bitmaps are checked when drawn, so any bytes are safe.
Font* ParseFont(const uint8_t* data, size_t size);
void FreeFont(Font* font);

// Width + extra spacing; 0 outside the font's range (or for a glyph whose
// record lies outside the file).
int CharAdvance(int character, const Font* font);
int FontHeight(const Font* font);

// "~" is skipped and not counted. length >= 0: that many characters, a text
// shorter than that counted as spaces up to the length; length < 0: to the
// terminating zero.
int TextWidth(const char* text, const Font* font, int length);

// Draws one glyph with its top-left corner at (x, y). The clip values are
// glyph-relative: columns to skip on the left, column limit, rows to skip at
// the top, row limit. shade1 and shade2 are the three-quarter and half
// shades of colour for two-bit fonts; all three are display-layout colours.
// Returns the advance.
int DrawGlyph(int character, int x, int y, uint16_t colour, const Font* font, int clipLeft,
              int clipRight, int clipTop, int clipBottom, uint16_t shade1, uint16_t shade2);

// Flags of DrawText.
enum : int {
  TEXT_CENTRE_X = 1,
  TEXT_CENTRE_Y = 2,
  TEXT_RIGHT = 4,
  TEXT_BOTTOM = 8,
  TEXT_BOX = 16,  // length is the background box width; the text runs to its zero
};

// Colours are stored-layout values; background and highlight -1 mean none
// (highlight -1 draws highlighted characters in the text colour). An x (y)
// above 5000 is x - 10000 in a 320 x 200 layout, doubled on a larger target.
void DrawText(int x, int y, const char* text, int length, int colour, int background, int highlight,
              const Font* font, int flags);
void DrawSystemText(int x, int y, const char* text, int length, int colour, int background,
                    int highlight);

// The two shades a two-bit font uses for colour (display layout): three
// quarters and half brightness, flag kept.
void TextShades(uint16_t colour, uint16_t* threeQuarters, uint16_t* half);
