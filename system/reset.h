// Caret, sound, event queue and timers, display and cursor,
// then every layer below (the order is in base/reset.h).
#pragma once

void ResetSystemLayer();
