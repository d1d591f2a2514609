/*
 * Puts the map modules back to their starting state, alone or together with the graphics layer.
 */
#include "map/reset.h"

#include "graphics/reset.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "map/mapdraw.h"
#include "map/mapfile.h"
#include "map/tileblit.h"

void ResetMapModules() {
  ResetMapFileState();
  ResetBuildingState();
  ResetMapState();
  ResetMapViewTable();
  ResetMapDrawState();
  ResetTileBlitState();
  ResetAdjacencyState();
  ResetTilesetState();
}

void ResetMapLayer() {
  // The upper layer is reset before the one it draws on.
  ResetMapModules();
  ResetGraphicsLayer();
}
