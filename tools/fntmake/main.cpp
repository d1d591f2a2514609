// fntmake: renders a TrueType font into a bitmap font file (.FNT).
//
//   fntmake [options] font.ttf out.FNT
//   fntmake --preset NAME [--font-dir DIR] out.FNT
//
// Options: --height N (rows, default 16), --bits 1|2 (default 1),
// --first N, --last N (codes, default 32 and 255), --w-width N (pick the
// size at which "W" advances N pixels), --size PX (pixels per em).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

bool Number(const char* s, double* out) {
  char* end = nullptr;
  *out = std::strtod(s, &end);
  return end != s && *end == 0;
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
      double d = 0;
      if (a == "--preset") {
        preset = v;
        continue;
      }
      if (a == "--font-dir") {
        fontDir = v;
        continue;
      }
      if (!Number(v, &d)) return Usage();
      if (a == "--height")
        spec.height = static_cast<int>(d);
      else if (a == "--bits")
        spec.bits = static_cast<int>(d);
      else if (a == "--first")
        spec.first = static_cast<int>(d);
      else if (a == "--last")
        spec.last = static_cast<int>(d);
      else if (a == "--w-width")
        spec.wWidth = static_cast<int>(d);
      else if (a == "--size")
        spec.size = d;
      else
        return Usage();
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

  FntResult r = RenderFnt(spec);
  if (!r.error.empty()) {
    std::fprintf(stderr, "fntmake: %s\n", r.error.c_str());
    return 1;
  }
  // Written beside the target first, so a failed write never leaves half a
  // font under the real name.
  std::string tmp = outName + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "fntmake: cannot write %s\n", tmp.c_str());
    return 1;
  }
  bool ok = std::fwrite(r.bytes.data(), 1, r.bytes.size(), f) == r.bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), outName.c_str()) != 0) {
    std::remove(tmp.c_str());
    std::fprintf(stderr, "fntmake: cannot write %s\n", outName.c_str());
    return 1;
  }
  std::printf("%s: %d rows, %d bit%s, %.2f px per em, baseline %d, W %d, %zu bytes\n",
              outName.c_str(), spec.height, spec.bits, spec.bits == 1 ? "" : "s", r.size,
              r.baseline, r.wAdvance, r.bytes.size());
  return 0;
}
