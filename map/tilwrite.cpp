// The .til writer.
#include "map/tilwrite.h"

#include <cstdio>

#include "base/bytes.h"

// Makes a zeroed tileset image in memory, finds where a tile's pixels lie in it and turns it into
// .til bytes on disk. The length of colours is the tile count, so BuildTilesetFile pads missing
// pixels and attributes with 0 and drops any beyond it.
TilesetImage MakeTilesetImage(int32_t kind, int32_t count) {
  TilesetImage image;
  image.kind = kind;
  if (count < 0) count = 0;
  image.pixels.assign(static_cast<size_t>(count) * TILE_PIXELS, 0);
  image.colours.assign(static_cast<size_t>(count), 0);
  image.attributes.assign(static_cast<size_t>(count), 0);
  return image;
}

bool TileImageLayout(const TilesetImage& image, int tile, int* shape, size_t* first) {
  if (tile < 0) return false;
  // Blend tiles are stored one per 2048 bytes and always drawn whole; every
  // other kind packs its tiles 0 .. 14 by the shape table.
  if (image.kind != TILESET_BLEND && tile < TILE_SHAPE_COUNT) {
    *shape = tile;
    *first = static_cast<size_t>(kTileShapes[tile].pixelOffset);
  } else {
    *shape = 0;
    *first = static_cast<size_t>(tile) * TILE_PIXELS;
  }
  // Tile 20 starts at pixel 20 * 1024 = 20480. Its whole shape must end inside the image, or
  // PaintTile refuses it before writing anything.
  size_t count = static_cast<size_t>(kTileShapes[*shape].pixelCount);
  return *first + count <= image.pixels.size();
}

std::vector<uint8_t> BuildTilesetFile(const TilesetImage& image) {
  ByteWriter out;
  out.bytes(TILESET_SIGNATURE, TILESET_SIGNATURE_SIZE);
  out.s32(image.count());
  out.s32(image.kind);
  size_t pixels = static_cast<size_t>(image.count()) * TILE_PIXELS;
  for (size_t i = 0; i < pixels; ++i) out.u16(i < image.pixels.size() ? image.pixels[i] : 0);
  for (uint16_t c : image.colours) out.u16(c);
  for (size_t i = 0; i < image.colours.size(); ++i)
    out.u8(i < image.attributes.size() ? image.attributes[i] : 0);
  return std::move(out.buffer());
}

bool WriteTilesetFile(const std::string& path, const TilesetImage& image) {
  std::vector<uint8_t> bytes = BuildTilesetFile(image);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first in the test so the file is closed even after a short write, and a failed
  // flush counts as a failure.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}
