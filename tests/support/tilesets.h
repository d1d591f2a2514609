// Tilesets made in memory and put straight into a slot, with no file.
#pragma once

#include "map34/tilwrite.h"

// The image's kind, pixels, colours and attributes into the slot, as if read
// from the file `name`. False when the slot refused it.
bool InstallTilesetImage(int slot, const TilesetImage& image, const char* name);
