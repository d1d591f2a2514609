// SDL scancodes to set-1 scan codes, as the desktop reports them in key
// messages: the code and whether it is an extended (0xE0-prefixed) key.
#pragma once

// False for keys the editor's keyboard has no code for.
bool SdlScancodeToSet1(int sdlScancode, int* scan, bool* extended);
