/*
 * Resets the system layer module by module, then goes on to the graphics layer.
 */
#include "system/reset.h"

#include "graphics/reset.h"
#include "system/caret.h"
#include "system/display.h"
#include "system/event.h"
#include "system/sound.h"

void ResetSystemLayer() {
  ResetCaretState();
  ResetSoundState();
  ResetEventState();
  ResetDisplayState();
  ResetGraphicsLayer();
}
