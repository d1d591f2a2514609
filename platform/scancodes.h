// Set-1 scan codes of the keys the editor reacts to by position rather than
// by character. The platform reports every key this way (bits 16-22 of a
// key message, the extended bit apart), the event queue passes the code on
// in the low byte of a key event, and the controls switch on these names.
#pragma once

#include <cstdint>

enum : int32_t {
  SCAN_ESCAPE = 0x01,
  SCAN_TAB = 0x0F,
  SCAN_ENTER = 0x1C,  // the keypad's Enter is the same code, extended
  SCAN_CTRL = 0x1D,   // left; the right one is extended
  SCAN_LSHIFT = 0x2A,
  SCAN_RSHIFT = 0x36,
  SCAN_ALT = 0x38,  // left; the right one is extended
  SCAN_SPACE = 0x39,
  SCAN_CAPSLOCK = 0x3A,
  SCAN_F1 = 0x3B,
  SCAN_F4 = 0x3E,
  SCAN_F10 = 0x44,
  SCAN_NUMLOCK = 0x45,
  // The keypad block, from 7 to the full stop: the cursor keys on it are the
  // same codes as the grey ones, which are extended.
  SCAN_KEYPAD_FIRST = 0x47,
  SCAN_HOME = 0x47,
  SCAN_UP = 0x48,
  SCAN_PAGEUP = 0x49,
  SCAN_LEFT = 0x4B,
  SCAN_RIGHT = 0x4D,
  SCAN_END = 0x4F,
  SCAN_DOWN = 0x50,
  SCAN_PAGEDOWN = 0x51,
  SCAN_INSERT = 0x52,
  SCAN_DELETE = 0x53,
  SCAN_F11 = 0x57,
  SCAN_F12 = 0x58,
};
