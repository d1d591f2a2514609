// The map model: file, buildings, the current map, the view table, drawing,
// adjacency, tilesets, then every layer below (the order is in base/reset.h).
#pragma once

void ResetMapLayer();
// The map model's modules alone, for a layer above that resets what lies
// below the model itself.
void ResetMapModules();
