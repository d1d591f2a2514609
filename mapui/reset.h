// The map UI: the map views' state, the map model's modules, the toolkit and
// every layer below it (the order is in base/reset.h), then the map model's
// hooks filled in again.
#pragma once

void ResetMapUiLayer();
