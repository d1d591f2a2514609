// Fuzz target: the toolkit's text handling of texts that come from resource
// files: word wrap (any text, any font widths, any line budget) and the
// number formats of the string table.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"
#include "graphics/font.h"
#include "toolkit/window.h"

namespace {

// A font of characters 1..255 whose advances (0..8 pixels, zero-width
// glyphs included) follow the key, so each input also picks its widths.
Font* KeyedFont(uint8_t key) {
  std::vector<uint8_t> bytes = {1, 255, 0, 16};
  const size_t glyphs = 255;
  const size_t tableEnd = 2 * glyphs;  // offsets are counted from byte 4
  for (size_t i = 0; i < glyphs; ++i) {
    size_t at = tableEnd + 2 * i;
    bytes.push_back(static_cast<uint8_t>(at & 0xFF));
    bytes.push_back(static_cast<uint8_t>(at >> 8));
  }
  for (size_t i = 0; i < glyphs; ++i) {
    int advance = static_cast<int>(((i + 1) ^ key) % 9);
    bytes.push_back(static_cast<uint8_t>(advance << 3));
    bytes.push_back(0);
  }
  return ParseFont(bytes.data(), bytes.size());
}

// Characters DrawText would take for `length` counted characters from p,
// without passing the end of the text.
bool LineFits(const char* p, int length) {
  for (int n = 0; n < length; ++p) {
    if (!*p) return false;
    if (*p != '~') ++n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int32_t maxWidth = data[0] * 2;
  const int32_t maxLines = data[1] % 20;
  const int keepSpaces = data[2] & 1;
  Font* font = KeyedFont(data[3]);
  std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
  text = text.c_str();  // up to the first NUL, as the toolkit sees it
  const char* begin = text.c_str();
  const char* end = begin + text.size();

  TextLine lines[20];
  int32_t widest = -1;
  int count = WrapText(begin, lines, maxWidth, maxLines, &widest, font, keepSpaces);
  if (count < 0 || count > maxLines) __builtin_trap();
  if (count > 0 && widest < 0) __builtin_trap();
  const char* previous = nullptr;
  for (int i = 0; i < count; ++i) {
    const TextLine& l = lines[i];
    if (l.start < begin || l.start > end || l.length < 0) __builtin_trap();
    if (previous && l.start <= previous) __builtin_trap();  // the wrap always moves on
    if (!LineFits(l.start, l.length)) __builtin_trap();
    int32_t w = CaptionWidth(l.start, l.length, font);
    if (w > widest) __builtin_trap();
    // Wider than the budget only when a single character is.
    if (w > maxWidth && l.length > 1) __builtin_trap();
    previous = l.start;
  }

  char out[64];
  int n = FormatToolkitNumber(out, sizeof out, begin, static_cast<long>(data[0]) - 128);
  if (n < 0 || n >= static_cast<int>(sizeof out) || std::strlen(out) != static_cast<size_t>(n))
    __builtin_trap();
  FreeFont(font);
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  auto seed = [&](uint8_t width, uint8_t lines, uint8_t keep, uint8_t key, const std::string& t) {
    std::string s;
    s += static_cast<char>(width);
    s += static_cast<char>(lines);
    s += static_cast<char>(keep);
    s += static_cast<char>(key);
    seeds.push_back(s + t);
  };
  seed(40, 12, 0, 0, "The map could not be saved because the disk is full.");
  seed(20, 15, 0, 3, "~Name of the ~map");
  seed(60, 12, 1, 5, "a\r\nb\n\nc  d   e\r");
  seed(1, 19, 0, 7, "   leading spaces and a verylongwordthatnevereverfits");
  seed(0, 3, 0, 1, "zero width budget");
  seed(200, 12, 0, 2, "%d%%");
  seed(200, 12, 0, 2, "%s%n%-05ld %2147483648d %");
  seed(30, 0, 0, 0, "no lines allowed");
}
