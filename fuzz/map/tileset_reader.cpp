// Fuzz target: the .til reader, and every tile look-up on what it accepted.
#include <cstring>

#include "base/bytes.h"
#include "fuzz/fuzz.h"
#include "map/map34til.h"
#include "map/tilwrite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t count = 0, kind = 0;
  if (!ParseTilesetHeader(data, size, &count, &kind)) return 0;
  TilesetData parsed;
  if (ParseTileset(data, size, &parsed) != TILESET_OK) return 0;
  Tileset slot;
  if (!InstallTileset(&slot, parsed, "fuzz.til")) return 0;
  // Every tile code a cell can name, flip bits included: whatever a look-up
  // hands out must lie inside the tileset's own pixels.
  volatile uint32_t sum = 0;
  for (int code = 0; code < 512; ++code) {
    if (const uint16_t* p = TileSourcePixels(&slot, code)) {
      int n = code < TILE_SHAPE_COUNT ? kTileShapes[code].pixelCount : TILE_PIXELS;
      const uint16_t* end = slot.pixels + static_cast<size_t>(slot.count) * TILE_PIXELS;
      if (p < slot.pixels || p + n > end) __builtin_trap();
      sum = sum + p[0] + p[n - 1];
    }
    sum = sum + TileColour(&slot, code) + TileAttribute(&slot, code);
  }
  EmptyTileset(&slot);
  return 0;
}

namespace {

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TilesetImage Painted(int kind, int count) {
  TilesetImage image = MakeTilesetImage(kind, count);
  for (int t = 0; t < count; ++t) {
    PaintTile(image, t, [t](int x, int y) { return (t * 31 + x + y * 64) & 0xFFFF; });
    image.colours[t] = static_cast<uint16_t>(0x4210 + t);
    image.attributes[t] = static_cast<uint8_t>(t);
  }
  return image;
}

}  // namespace

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  std::vector<uint8_t> blend = BuildTilesetFile(Painted(TILESET_BLEND, 16));
  std::vector<uint8_t> height = BuildTilesetFile(Painted(TILESET_HEIGHT, 15));
  std::vector<uint8_t> fixed = BuildTilesetFile(Painted(TILESET_FIXED, 2));
  std::vector<uint8_t> none = BuildTilesetFile(MakeTilesetImage(TILESET_HEIGHT_BLEND, 0));
  seeds.push_back(Bytes(blend));
  seeds.push_back(Bytes(height));
  seeds.push_back(Bytes(fixed));
  seeds.push_back(Bytes(none));
  // Near misses: counts the file cannot hold, a kind the format lacks, a
  // signature one letter off.
  for (uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu, 3u, 0x80000000u}) {
    std::vector<uint8_t> b = fixed;
    PutU32(b.data() + 29, count);
    seeds.push_back(Bytes(b));
  }
  std::vector<uint8_t> oddKind = fixed;
  PutU32(oddKind.data() + 33, 9);
  seeds.push_back(Bytes(oddKind));
  std::vector<uint8_t> sig = fixed;
  sig[0] = 't';
  seeds.push_back(Bytes(sig));
}
