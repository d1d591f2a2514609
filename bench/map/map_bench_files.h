// What the map-loading benchmarks share: a small map whose sprites name
// many action sets, and a scratch data tree removed when the program ends.
#pragma once

#include <ftw.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "map/map34.h"
#include "map/mapfile.h"

// A 9 x 14 map of the current version whose sprites name sets 0 .. count - 1.
inline std::vector<uint8_t> SpriteMap(int count) {
  ByteWriter w;
  std::vector<uint8_t> sig(MAP_SIGNATURE_FIELD, 0);
  std::memcpy(sig.data(), MAP_FILE_SIGNATURE, sizeof MAP_FILE_SIGNATURE);
  w.bytes(sig.data(), sig.size());
  w.u16(MAP_FILE_VERSION);
  w.u32(9 * 14 + 176);
  w.u16(9);
  w.u16(14);
  for (int i = 0; i < MAX_TILESETS; ++i) w.name(i == 0 ? "GRASS" : "!empty!", 9);
  for (int i = 0; i < 9 * 14; ++i) w.u16(static_cast<uint16_t>(MakeTerrain(0, 0, 20)));
  w.u16(0);
  w.u16(static_cast<uint16_t>(count));
  for (int i = 0; i < count; ++i) {
    for (uint8_t v : {2, 2, 0, 0}) w.u8(v);
    w.u32(static_cast<uint32_t>(i));
    for (int32_t v : {0, -1, -1, -1, -1, 0}) w.s32(v);
    for (int k = 0; k < 3; ++k) w.u8(0);
  }
  return w.buffer();
}

// A fresh folder under /tmp named after the benchmark, removed with all it
// holds when the program ends.
inline std::string ScratchTree(const char* tag) {
  static std::string root;
  std::string tmpl = std::string("/tmp/gs-bench-") + tag + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) std::abort();
  root = tmpl;
  std::atexit([] {
    nftw(
        root.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); },
        16, FTW_DEPTH | FTW_PHYS);
  });
  return root;
}
