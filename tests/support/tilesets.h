// Tilesets made in memory and put straight into a slot, with no file.
#pragma once

#include "map/tilwrite.h"

// The image's kind, pixels, colours and attributes into the slot, as if read
// from the file `name`. False when the slot refused it.
bool InstallTilesetImage(int slot, const TilesetImage& image, const char* name);
