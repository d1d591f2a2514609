#include "mapui/reset.h"

#include "map/reset.h"
#include "mapui/mapfileui.h"
#include "mapui/mapview.h"
#include "toolkit/reset.h"

void ResetMapUiLayer() {
  ResetMapViewState();
  // The map before the toolkit and the layers below it: its sprites hold
  // sprite instances, which the graphics layer's reset deletes.
  ResetMapModules();
  ResetToolkitLayer();
  InstallMapUiHooks();
}
