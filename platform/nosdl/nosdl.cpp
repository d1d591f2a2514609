// Stands in for the SDL backend in programs that never open a window
// (gridsmith-render): PlatInit("sdl") then fails the way it does without a
// display, and nothing of SDL is linked.
#include "platform/backend.h"

PlatBackend* PlatMakeSdl() { return nullptr; }
