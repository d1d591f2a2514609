#include "graphics/reset.h"

#include "graphics/cel.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "graphics/sprite.h"
#include "resfiles/reset.h"

void ResetGraphicsLayer() {
  // Sprites before cels and scene: their parts point into both.
  ResetSpriteState();
  ResetCelState();
  ResetSceneState();
  ResetFontState();
  ResetGfxState();
  ResetResfilesLayer();
}
