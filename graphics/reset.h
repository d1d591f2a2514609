// Sprites, cels, the scene buffer, fonts and the drawing target,
// then every layer below (the order is in base/reset.h).
#pragma once

void ResetGraphicsLayer();
