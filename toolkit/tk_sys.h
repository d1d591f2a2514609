// The few services the toolkit takes from the editor's system layer (event
// queue, sound, the screen's size), reached through one place so that the
// toolkit's modules name each of them once. The pointer is hidden around
// drawing by PointerHidden (base/hooks.h).
#pragma once

#include <cstdint>

void TkPlaySound(const char* name);
void TkServiceTicks();
uint32_t TkClock();
int32_t TkScreenWidth();
int32_t TkScreenHeight();
