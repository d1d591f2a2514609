// The few services the toolkit takes from the editor's system layer (mouse
// pointer, event queue, caret, sound), reached through one place so that the
// toolkit's modules name each of them once.
#pragma once

#include <cstdint>

void TkHideMouse();
void TkShowMouse();
void TkPlaySound(const char* name);
void TkServiceTicks();
uint32_t TkClock();
int32_t TkScreenWidth();
int32_t TkScreenHeight();
