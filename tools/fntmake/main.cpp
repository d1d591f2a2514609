// fntmake: renders a TrueType font into a bitmap font file (.FNT).
//
//   fntmake [options] font.ttf out.FNT
//   fntmake --preset NAME [--font-dir DIR] out.FNT
//
// Options: --height N (rows, default 16), --bits 1|2 (default 1),
// --first N, --last N (codes, default 32 and 255), --w-width N (pick the
// size at which "W" advances N pixels), --size PX (pixels per em). Every
// number is checked against its range; anything else is refused.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/regfile.h"
#include "tools/fntmake/fntmake_lib.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: fntmake [--height N] [--bits 1|2] [--first N] [--last N] [--w-width N]\n"
               "               [--size PX] font.ttf out.FNT\n"
               "       fntmake --preset NAME [--font-dir DIR] out.FNT\n"
               "presets:");
  for (const std::string& n : FntPresetNames()) std::fprintf(stderr, " %s", n.c_str());
  std::fprintf(stderr, "\n");
  return 2;
}

// A whole number from lo to hi, the whole text of s.
bool WholeNumber(const char* s, long lo, long hi, int* out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s, &end, 10);
  if (end == s || *end != 0 || errno == ERANGE || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

// A finite number from lo to hi, the whole text of s.
bool RealNumber(const char* s, double lo, double hi, double* out) {
  char* end = nullptr;
  double v = std::strtod(s, &end);
  if (end == s || *end != 0 || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

int BadNumber(const std::string& option, const char* value, const char* range) {
  std::fprintf(stderr, "fntmake: %s %s: takes %s\n", option.c_str(), value, range);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  FntSpec spec;
  std::string preset, fontDir, files[2];
  int nfiles = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      if (i + 1 >= argc) return Usage();
      const char* v = argv[++i];
      if (a == "--preset") {
        preset = v;
        continue;
      }
      if (a == "--font-dir") {
        fontDir = v;
        continue;
      }
      struct Whole {
        const char* name;
        long lo, hi;
        int* to;
        const char* range;
      } const wholes[] = {
          {"--height", 1, kMaxPixels, &spec.height, "a whole number from 1 to 255"},
          {"--bits", 1, 2, &spec.bits, "1 or 2"},
          {"--first", 0, 255, &spec.first, "a code from 0 to 255"},
          {"--last", 0, 255, &spec.last, "a code from 0 to 255"},
          {"--w-width", 0, kMaxPixels, &spec.wWidth, "a whole number from 0 to 255"},
      };
      bool known = false;
      for (const Whole& w : wholes)
        if (a == w.name) {
          if (!WholeNumber(v, w.lo, w.hi, w.to)) return BadNumber(a, v, w.range);
          known = true;
        }
      if (a == "--size") {
        if (!RealNumber(v, 0, kMaxPixels, &spec.size))
          return BadNumber(a, v, "a number of pixels from 0 to 255");
        known = true;
      }
      if (!known) return Usage();
    } else if (nfiles < 2) {
      files[nfiles++] = a;
    } else {
      return Usage();
    }
  }
  std::string outName;
  if (!preset.empty()) {
    if (nfiles != 1 || !FntPreset(preset, fontDir, &spec)) return Usage();
    outName = files[0];
  } else {
    if (nfiles != 2) return Usage();
    spec.ttf = files[0];
    outName = files[1];
  }

  // The font is replaced by a fresh file renamed over it at the end, so an
  // output named like the input would destroy the TrueType file.
  if (FileIdOf(outName.c_str()) == FileIdOf(spec.ttf.c_str())) {
    std::fprintf(stderr, "fntmake: %s is the TrueType file read\n", outName.c_str());
    return 1;
  }
  FntResult r = RenderFnt(spec);
  if (!r.error.empty()) {
    std::fprintf(stderr, "fntmake: %s\n", r.error.c_str());
    return 1;
  }
  std::string why;
  if (!ReplaceFileWith(outName, r.bytes.data(), r.bytes.size(), &why)) {
    std::fprintf(stderr, "fntmake: cannot write %s: %s\n", outName.c_str(), why.c_str());
    return 1;
  }
  std::printf("%s: %d rows, %d bit%s, %.2f px per em, baseline %d, W %d, %zu bytes\n",
              outName.c_str(), spec.height, spec.bits, spec.bits == 1 ? "" : "s", r.size,
              r.baseline, r.wAdvance, r.bytes.size());
  return 0;
}
