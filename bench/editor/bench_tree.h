// The data tree the editor benchmarks run the program on: a copy of the
// program with everything beside it (fonts, resource files and, once built,
// the demo data). Without the demo tilesets three small standard ones are
// drawn here. Header only: every .cpp of this folder is a benchmark.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "map/tilwrite.h"

inline std::string MakeBenchTree() {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/gs-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return "";
  fs::path root = tmpl;
  std::error_code ec;
  fs::copy(GS_PROGRAM_DIR, root, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
           ec);
  fs::copy_file(GRIDSMITH_EXE, root / "gridsmith", fs::copy_options::overwrite_existing, ec);
  if (!fs::exists(root / "til" / "ARIDIM.TIL")) {
    fs::create_directories(root / "til", ec);
    struct Set {
      const char* name;
      int kind, count;
    } sets[] = {{"ARIDIM.TIL", TILESET_HEIGHT_BLEND, 60},
                {"WTRARID.TIL", TILESET_BLEND, 20},
                {"LVARID.TIL", TILESET_FIXED, 50}};
    for (const Set& s : sets) {
      TilesetImage image = MakeTilesetImage(s.kind, s.count);
      for (int t = 0; t < s.count; ++t)
        PaintTile(image, t,
                  [t](int x, int y) { return static_cast<uint16_t>(0x2540 + t + (x ^ y) % 7); });
      WriteTilesetFile((root / "til" / s.name).string(), image);
    }
    // The scroll bars' pictures: five blocks of four 16 x 16 looks, plain.
    fs::create_directories(root / "bin", ec);
    std::ofstream out(root / "bin" / "scroll.img", std::ios::binary);
    const uint32_t header[3] = {100, 16, 16 * 20};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (int i = 0; i < 16 * 16 * 20; ++i) {
      const uint16_t grey = (i / 16) % 16 == 0 ? 0x3DEF : 0x2D6B;
      out.write(reinterpret_cast<const char*>(&grey), 2);
    }
  }
  return root.string();
}

inline void RemoveBenchTree(const std::string& dir) {
  std::error_code ec;
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}
