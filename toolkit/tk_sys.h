// The toolkit sits on the system layer and includes its headers where it
// uses them: the modal loop takes events from the event queue and the key
// handlers read the key code word (system/event.h), the edit field and the
// dialogs drive the caret (system/caret.h), and a dialog keeps the pointer's
// state across its run (system/display.h). Wrapping those would only rename
// them. What is here are the few services the toolkit uses in its own way,
// each decided in one place: the click sounds, the tick service of a busy
// loop, the clock of the repeat timing, and the screen's size (the display's,
// not the drawing target's). The pointer is hidden around drawing by
// PointerHidden (base/hooks.h).
#pragma once

#include <cstdint>

void TkPlaySound(const char* name);
void TkServiceTicks();
uint32_t TkClock();
int32_t TkScreenWidth();
int32_t TkScreenHeight();
