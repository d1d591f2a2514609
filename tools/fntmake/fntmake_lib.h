// Renders a TrueType font into a bitmap font file (.FNT) of a given height.
//
// The file: first code, last code (swapped for two bits per pixel), the
// baseline row (not used when drawing), the height; then a 16-bit glyph
// offset per code, counted from byte 4; then the glyphs: width << 3 | extra
// spacing, blank rows above | blank rows below << 4, and the rows of ink,
// width pixels each, packed most significant bit first without row padding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A cell is at most 255 rows; no size, width or advance asked for may be
// larger.
constexpr int kMaxPixels = 255;

struct FntSpec {
  std::string ttf;  // TrueType file
  int height = 16;  // rows of the font
  int bits = 1;     // 1 or 2 bits per pixel
  int first = 32;   // code range; 128-159 follow the Windows Western page,
  int last = 255;   //   160-255 are Latin-1
  int wWidth = 0;   // wanted advance of "W" (0: take the size as given)
  double size = 0;  // pixels per em (0: the largest that fits), at most kMaxPixels
};

// The ready-made fonts the editor expects: "CHAR1216" (the main font),
// "610FULL" (the system font) and "CHAR1414" (the small toolkit font).
// false for an unknown name. fontDir is where the DejaVu files are.
bool FntPreset(const std::string& name, const std::string& fontDir, FntSpec* out);
std::vector<std::string> FntPresetNames();

struct FntResult {
  std::vector<uint8_t> bytes;  // the .FNT file
  double size = 0;             // pixels per em chosen
  int baseline = 0;            // row of the baseline
  int wAdvance = 0;
  std::string error;  // empty on success
};

FntResult RenderFnt(const FntSpec& spec);

// The Unicode character a code of the font stands for.
uint32_t FntCodeToUnicode(int code);
