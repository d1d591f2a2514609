/*
 * Fills a TilesetData from an in-memory image and installs it in the numbered slot, returning
 * InstallTileset's result.
 */
#include "tests/support/tilesets.h"

bool InstallTilesetImage(int slot, const TilesetImage& image, const char* name) {
  TilesetData data;
  data.kind = image.kind;
  data.count = image.count();
  data.pixels = image.pixels;
  data.colours = image.colours;
  data.attributes = image.attributes;
  return InstallTileset(GetTilesetSlot(slot), data, name);
}
