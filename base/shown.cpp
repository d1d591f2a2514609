/*
 * Builds an escaped copy byte by byte; a fixed field is measured first, then takes the same path.
 */
#include "base/shown.h"

#include <cstdio>

std::string ShownText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, 0xE9 would otherwise count as below 32.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string ShownField(const char* field, size_t n) {
  // A full field may have no NUL, so n is tested before each read.
  size_t len = 0;
  while (len < n && field[len]) ++len;
  return ShownText(std::string_view(field, len));
}
