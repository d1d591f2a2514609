// The map: file, views, buildings, cells and sprites, adjacency, tilesets,
// then every layer below (the order is in base/reset.h).
#pragma once

void ResetMap34Layer();
