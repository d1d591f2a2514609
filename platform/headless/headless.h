// Controls of the headless backend, for tests and scripted batch runs.
//
// The headless backend has a memory screen, a virtual clock that moves only
// when the program sleeps or a test advances it, a queue of system messages
// fed by the test or by a timed input script, and a sound device that keeps
// a record of every request. PlatInit("headless") starts it; HeadlessReset
// puts it back to its start-up state (call it at the start of every test).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// Back to start-up: no window, clock 0, empty queue and script, no sounds,
// sound device present, 5:6:5 screen (or the GRIDSMITH_PIXELS choice), the
// standard list of display modes, mouse at (0, 0), lock keys off.
void HeadlessReset();

// ---- screen ------------------------------------------------------------

// The channel masks of the screen the next mode set makes. Any masks are
// accepted here, so a test can offer a layout the display must refuse.
void HeadlessSetPixelMasks(uint32_t red, uint32_t green, uint32_t blue);
// Replaces the list of modes PlatDisplayModes reports (and PlatSetDisplayMode
// accepts).
void HeadlessSetDisplayModes(const std::vector<PlatDisplayMode>& modes);
// While lost, PlatGetScreen fails (a window that lost its surface).
void HeadlessSetScreenLost(bool lost);
// Reads one pixel of the memory screen (0 outside it).
uint16_t HeadlessPixel(int x, int y);
// Rectangles announced with PlatScreenChanged since the last call.
struct HeadlessRect {
  int x = 0, y = 0, width = 0, height = 0;
};
std::vector<HeadlessRect> HeadlessTakeChanges();

// ---- clock -------------------------------------------------------------

uint32_t HeadlessClock();
void HeadlessSetClock(uint32_t ms);
void HeadlessAdvanceClock(uint32_t ms);
// Total virtual time spent in PlatSleep and PlatWaitMessage.
uint64_t HeadlessSleptMs();

// ---- input -------------------------------------------------------------

// Appends a message to the system queue now.
void HeadlessPostMessage(const PlatMessage& message);
// A key message: set-1 scan code, extended flag, up or down; sys selects
// PM_SYSKEYDOWN/PM_SYSKEYUP.
void HeadlessPostKey(int scan, bool extended, bool up, int repeat = 1, bool sys = false);
// A mouse message; the pointer position follows it.
void HeadlessPostMouse(uint32_t message, int x, int y);
void HeadlessSetMousePosition(int x, int y);
void HeadlessSetLockKeys(bool capsLock, bool numLock);
bool HeadlessMouseCaptured();

// Timed input script (one event per line, described in headless.cpp and the
// README). Events whose time has come move into the system queue whenever
// the program looks at it. Returns false with a message naming the line for
// a script it cannot read; nothing of a bad script is queued.
bool HeadlessLoadScript(const std::string& text, std::string* error);
bool HeadlessLoadScriptFile(const std::string& path, std::string* error);
// Script events not yet delivered.
size_t HeadlessPendingScriptEvents();

// Messages the event layer handed back to the system (PlatDispatchMessage),
// oldest first, since the last call.
std::vector<PlatMessage> HeadlessTakeDispatched();

// ---- sound -------------------------------------------------------------

// Whether PlatSoundOpen finds a device.
void HeadlessSetSoundAvailable(bool available);
struct HeadlessSound {
  int id = 0;
  uint32_t time = 0;  // virtual clock when it was started
  int volume = 0;
  int pan = 0;
  std::vector<uint8_t> samples;
};
// Every PlatSoundPlay so far, oldest first. A sound plays for its length at
// 11025 samples a second of virtual time.
const std::vector<HeadlessSound>& HeadlessSoundLog();
// Buffers created and not yet released.
int HeadlessLiveSoundBuffers();

// ---- desktop -----------------------------------------------------------

// Texts given to PlatMessageBox, as "title: text".
const std::vector<std::string>& HeadlessMessageBoxes();
// Screenshots the script asked for and wrote, by file name.
const std::vector<std::string>& HeadlessScreenshots();
// The window's caption as last set.
const std::string& HeadlessWindowTitle();
