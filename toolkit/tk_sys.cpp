#include "toolkit/tk_sys.h"

#include "graphics/gfx.h"
#include "platform/platform.h"
#include "system/display.h"
#include "system/event.h"
#include "system/sound.h"

void TkPlaySound(const char* name) { PlaySoundFile(name); }
void TkServiceTicks() { ServiceTicks(); }
uint32_t TkClock() { return PlatTicks(); }
// The screen's size, not the drawing target's: layout units follow the
// display even while a menu draws into an off-screen buffer.
int32_t TkScreenWidth() {
  if (gDisplay.screenWidth > 0) return gDisplay.screenWidth;
  return gGfx.redirections == 0 && gGfx.pixels ? gGfx.width : 640;
}
int32_t TkScreenHeight() {
  if (gDisplay.screenHeight > 0) return gDisplay.screenHeight;
  return gGfx.redirections == 0 && gGfx.pixels ? gGfx.height : 480;
}
