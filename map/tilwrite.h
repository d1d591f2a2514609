// Makes .til files from tiles held in memory: the demo data and the tests
// draw their art and write it through this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map/map34til.h"

// A tileset being made: pixels in the stored layout, count x 1024 of them.
// Except in blend tilesets (kind 0), tiles 0 .. 14 are the packed shapes of
// the tile shape table (that is how they are drawn), so use PaintTile rather
// than writing rows by hand.
struct TilesetImage {
  int32_t kind = TILESET_FIXED;
  std::vector<uint16_t> pixels;
  std::vector<uint16_t> colours;
  std::vector<uint8_t> attributes;

  int32_t count() const { return static_cast<int32_t>(colours.size()); }
};

// An image of count tiles, every pixel, colour and attribute 0.
TilesetImage MakeTilesetImage(int32_t kind, int32_t count);

// Paints tile `tile` of the image: paint(x, y) gives the stored-layout pixel
// at (x, y) of the cell's box (x 0 .. 63, y from -15 for the high slopes).
// Tiles 0 .. 14 follow their shape except in blend tilesets; all others are
// full diamonds. false when the tile does not fit the image.
template <typename Paint>
bool PaintTile(TilesetImage& image, int tile, Paint&& paint);

// The .til bytes of the image.
std::vector<uint8_t> BuildTilesetFile(const TilesetImage& image);
// Writes the file at path (an ordinary path, not through the data
// directories). false when it cannot be written completely.
bool WriteTilesetFile(const std::string& path, const TilesetImage& image);

// ---- implementation ------------------------------------------------------

// Where a tile's pixels start in the pixel area and which shape they follow.
bool TileImageLayout(const TilesetImage& image, int tile, int* shape, size_t* first);

template <typename Paint>
bool PaintTile(TilesetImage& image, int tile, Paint&& paint) {
  int shape = 0;
  size_t first = 0;
  if (!TileImageLayout(image, tile, &shape, &first)) return false;
  uint16_t* out = image.pixels.data() + first;
  ForEachShapePixel(
      shape, [&](int x, int y, int index) { out[index] = static_cast<uint16_t>(paint(x, y)); });
  return true;
}
