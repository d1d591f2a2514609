#include "map34/reset.h"

#include "map34/map34.h"
#include "map34/map34adj.h"
#include "map34/map34bdg.h"
#include "map34/map34til.h"
#include "map34/mapfile.h"
#include "map34/mapview.h"
#include "toolkit/reset.h"

void ResetMap34Layer() {
  ResetMapFileState();
  ResetMapViewState();
  ResetBuildingState();
  ResetMapState();
  ResetMapViewTable();
  ResetAdjacencyState();
  ResetTilesetState();
  ResetToolkitLayer();
}
