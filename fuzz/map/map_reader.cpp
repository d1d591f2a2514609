// Fuzz target: the map file reader on any bytes, in a data tree that holds
// the tileset and the building the seeds name; then the chooser's trailer
// and preview reads of the same bytes, and a save of whatever was loaded.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "base/hooks.h"
#include "fuzz/fuzz.h"
#include "graphics/gfx.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "map/tilwrite.h"
#include "mapui/mapfileui.h"
#include "resfiles/resfiles.h"

namespace {

std::string g_root;
// The directory the fuzzer started in: loading makes the data directory
// current, and libFuzzer reads its corpus by relative names.
int g_startDir = -1;

void Put(const std::string& rel, const std::vector<uint8_t>& bytes) {
  if (FILE* f = std::fopen((g_root + "/" + rel).c_str(), "wb")) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

std::vector<uint8_t> Tileset() {
  TilesetImage image = MakeTilesetImage(TILESET_FIXED, 45);
  for (int t = 0; t < 45; ++t) {
    image.colours[t] = static_cast<uint16_t>(0x0400 + t);
    image.attributes[t] = static_cast<uint8_t>(t);
  }
  return BuildTilesetFile(image);
}

std::vector<uint8_t> BuildingFile() {
  ByteWriter w;
  w.bytes(BDG_SIGNATURE, BDG_SIGNATURE_SIZE);
  for (int16_t v : {64, 48, 0, 2, 32, 40, 0, 0, 2, 7, 1, 0, 1, 0}) w.s16(v);
  return w.buffer();
}

// A data tree of its own, made once per process.
void Setup() {
  if (!g_root.empty()) return;
  g_startDir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // In memory where the system offers it: the chooser's reads rewrite a
  // file on every run.
  char shm[] = "/dev/shm/gs-fuzz-map-XXXXXX";
  char tmp[] = "/tmp/gs-fuzz-map-XXXXXX";
  const char* made = mkdtemp(shm);
  if (!made) made = mkdtemp(tmp);
  if (!made) std::abort();
  g_root = made;
  std::atexit([] {
    nftw(
        g_root.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
  });
  for (const char* d : {"til", "bdg", "mpp"}) mkdir((g_root + "/" + d).c_str(), 0755);
  Put("til/GRASS.til", Tileset());
  Put("bdg/COTTAGE0.bdg", BuildingFile());
  Put("bdg/COTTAGE1.bdg", BuildingFile());
  SetDataDirectoriesFor((g_root + "/gridsmith").c_str(), "");
  gHooks.notice = [](const char*) {};
  gBuildings.message = [](const char*) {};
  if (g_startDir >= 0 && fchdir(g_startDir) != 0) std::abort();
}

// A small map of any version in the layout that version has.
std::vector<uint8_t> OldMap(int version, int columns, int height) {
  ByteWriter w;
  std::vector<uint8_t> sig(40, 0);
  std::memcpy(sig.data(), MAP_FILE_SIGNATURE, sizeof MAP_FILE_SIGNATURE);
  w.bytes(sig.data(), sig.size());
  w.u16(static_cast<uint16_t>(version));
  w.u32(static_cast<uint32_t>(columns * (height + 8) + 176));
  w.u16(static_cast<uint16_t>(columns));
  w.u16(static_cast<uint16_t>(height + 8));
  for (int i = 0; i < MAX_TILESETS; ++i) w.name(i == 0 ? "GRASS" : "!empty!", 9);
  for (int x = 0; x < columns; ++x)
    for (int y = -4; y < height + 4; ++y) {
      w.u16(static_cast<uint16_t>(MakeTerrain(0, (x + y) & 3, 15 + (x * 7 + y) % 30)));
      if (version <= 42) w.u16(0);
    }
  w.u16(1);
  w.bytes("COTTAGE0", 8);
  w.s16(static_cast<int16_t>(version <= 20 ? 33 : 3));
  w.s16(2);
  if (version <= 20) {
    w.u32(0);
  } else {
    w.u32(2);
    if (version >= 42) w.u32(6);
    w.u32(3);
    w.u8(4);
    if (version >= 40) {
      w.u32(993);
      w.u32(1);
      w.u8(0);
    }
  }
  if (version >= 35) {
    w.u16(2);
    for (int i = 0; i < 2; ++i) {
      for (uint8_t v : {static_cast<uint8_t>(1 + i), uint8_t{1}, uint8_t{4}, uint8_t{5}}) w.u8(v);
      w.u32(7);
      for (int32_t v : {0, -1, 1, 3}) w.s32(v);
      if (version >= 40) w.s32(-1);
      w.s32(9);
      w.u8(1);
      w.u8(2);
      w.u8(3);
      if (version < 40) w.u16(0);
    }
  }
  for (int i = 0; i < (2 * columns - 2) * 2 * height; ++i) w.u16(0x1234);
  w.s32(columns - 1);
  w.s32(height);
  w.name("fuzz seed", MAP_COMMENT_BYTES);
  return w.buffer();
}

std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  std::vector<uint8_t> bytes(data, data + size);
  if (FILE* f = size ? fmemopen(bytes.data(), bytes.size(), "rb") : nullptr) {
    MapReadReport report;
    ReadMapFile(f, 0, &report);
    std::fclose(f);
    if (!report.refused) {
      // Whatever the reader built must save again.
      if (FILE* out = std::tmpfile()) {
        WriteMapFile(out, "again");
        std::fclose(out);
      }
    }
  }
  // The chooser's reads of the same bytes as a file.
  Put("mpp/f.mpp", bytes);
  int32_t w = 0, h = 0;
  char comment[MAP34_COMMENT_SIZE];
  if (ReadMapTrailer("mpp\\f.mpp", &w, &h, comment)) {
    if (std::strlen(comment) > MAP_COMMENT_BYTES) __builtin_trap();
    static uint16_t screen[64 * 64];
    RedirectRecord saved;
    RedirectTarget(&saved, screen, 64, 64);
    DrawMapPreview("mpp\\f.mpp", 0, 0, w, h);
    RestoreTarget(&saved);
  }
  if (g_startDir >= 0 && fchdir(g_startDir) != 0) std::abort();
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  for (int version : {20, 34, 35, 39, 41, 42, 50}) seeds.push_back(Text(OldMap(version, 5, 3)));
  // Near misses: sizes the file cannot hold, no rows, a missing tileset.
  std::vector<uint8_t> base = OldMap(50, 5, 3);
  for (auto [at, v] : {std::pair{MAP_HDR_COLUMNS, 0xFFFF}, std::pair{MAP_HDR_ROWS, 0xFFFF},
                       std::pair{MAP_HDR_ROWS, 8}, std::pair{MAP_HDR_COLUMNS, 1}}) {
    std::vector<uint8_t> b = base;
    PutU16(&b[at], static_cast<uint16_t>(v));
    seeds.push_back(Text(b));
  }
  std::vector<uint8_t> missing = base;
  std::memcpy(&missing[MAP_HDR_NAMES + 9], "NOSUCH\0", 7);
  seeds.push_back(Text(missing));
  std::vector<uint8_t> manyBuildings = base;
  PutU16(&manyBuildings[176 + 2 * 5 * 11], 0xFFFF);
  seeds.push_back(Text(manyBuildings));
  std::vector<uint8_t> hugeTrailer = base;
  PutU32(&hugeTrailer[hugeTrailer.size() - 33], 0x7FFFFFFF);
  seeds.push_back(Text(hugeTrailer));
}
