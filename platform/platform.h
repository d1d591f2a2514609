// The only interface between the editor and the operating system.
//
// Two backends implement it: SDL2 for the real program and a headless one
// (memory screen, scripted input, virtual clock, recording sound device) for
// tests and batch runs. The backend is chosen explicitly by PlatInit.
//
// Message numbers are the ones the editor's event layer and main window
// expect (they follow the classic desktop numbering), so that layer needs no
// translation table of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs.h"

enum : uint32_t {
  PM_SIZE = 0x0005,         // x = new client width, y = new client height
  PM_PAINT = 0x000F,        // x, y, right, bottom: the update rectangle (right/bottom exclusive)
  PM_CLOSE = 0x0010,        // the user asked the window to close
  PM_QUIT = 0x0012,         // the program is asked to end
  PM_ACTIVATEAPP = 0x001C,  // active = 1 when the window gains the input focus, 0 when it loses it
  PM_KEYDOWN = 0x0100,
  PM_KEYUP = 0x0101,
  PM_SYSKEYDOWN = 0x0104,  // key down while Alt is held, and Alt itself
  PM_SYSKEYUP = 0x0105,
  PM_MOUSEMOVE = 0x0200,
  PM_LBUTTONDOWN = 0x0201,
  PM_LBUTTONUP = 0x0202,
  PM_LBUTTONDBLCLK = 0x0203,
  PM_RBUTTONDOWN = 0x0204,
  PM_RBUTTONUP = 0x0205,
  PM_RBUTTONDBLCLK = 0x0206,
  PM_MBUTTONDOWN = 0x0207,
  PM_MBUTTONUP = 0x0208,
  PM_MBUTTONDBLCLK = 0x0209,
};

// Bits of PlatMessage::keyData for key messages.
constexpr uint32_t PLAT_KEY_REPEAT_MASK = 0xFFFF;  // repeat count
constexpr int PLAT_KEY_SCAN_SHIFT = 16;            // set-1 scan code in bits 16-22
constexpr uint32_t PLAT_KEY_EXTENDED = 1u << 24;   // extended key (right Ctrl/Alt, arrows, ...)
constexpr uint32_t PLAT_KEY_PREVIOUS = 1u << 30;   // key was down before this message
constexpr uint32_t PLAT_KEY_RELEASED = 1u << 31;   // key-up transition

inline uint32_t PlatKeyData(int scan, bool extended, int repeat, bool up) {
  return (static_cast<uint32_t>(repeat) & PLAT_KEY_REPEAT_MASK) |
         ((static_cast<uint32_t>(scan) & 0x7F) << PLAT_KEY_SCAN_SHIFT) |
         (extended ? PLAT_KEY_EXTENDED : 0) | (up ? (PLAT_KEY_PREVIOUS | PLAT_KEY_RELEASED) : 0);
}

struct PlatMessage {
  uint32_t message = 0;
  uint32_t keyData = 0;  // key messages
  int32_t x = 0;         // mouse: client x; size: width; paint: left
  int32_t y = 0;         // mouse: client y; size: height; paint: top
  int32_t right = 0;     // paint only
  int32_t bottom = 0;    // paint only
  int32_t active = 0;    // PM_ACTIVATEAPP only
};

// ---- start-up ----------------------------------------------------------

// Chooses and starts a backend: "sdl", "headless" or "offscreen" (SDL
// with its memory-only video driver). A null name takes GRIDSMITH_VIDEO
// from the environment, "sdl" when unset. False when the backend cannot
// start: for "sdl", also when SDL finds no display and would fall back to a
// driver that shows nothing (unless SDL_VIDEODRIVER names that driver).
bool PlatInit(const char* backend = nullptr);
// Why the last PlatInit failed, so that the program says only what is so.
enum class PlatInitFailure : uint8_t {
  kNone,
  kNoDisplay,  // the backend could not start (or is not known)
  kScript,     // the headless input script is wrong; it said why on stderr
};
PlatInitFailure PlatLastInitFailure();
void PlatShutdown();

// ---- window and screen -------------------------------------------------

// The screen is memory owned by the platform, 16 bits per pixel; its layout is
// given by the channel masks (5:6:5 unless GRIDSMITH_PIXELS=555).
struct PlatScreen {
  uint16_t* pixels = nullptr;
  int32_t pitch = 0;  // bytes
  int32_t width = 0;
  int32_t height = 0;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0;
};

bool PlatCreateWindow(const char* title, int width, int height);
void PlatDestroyWindow();
bool PlatWindowExists();
// The window's caption (the title bar and the task list show it).
void PlatSetWindowTitle(const char* title);
// The current screen memory; false while the screen is lost (window hidden or
// resized away from the size the editor needs).
bool PlatGetScreen(PlatScreen* out);
// Tells the backend that rows y .. y+height-1 (columns x .. x+width-1) were
// drawn; the SDL backend copies them to the window in this order.
void PlatScreenChanged(int x, int y, int width, int height);
// Tells the backend that the program is about to draw into the screen, so
// that it looks for changes soon (the SDL backend otherwise looks only a few
// times a second for changes nobody announced).
void PlatScreenDrawing();
// Copies every pending change to the window now (the SDL backend also does
// this by itself from PlatPeekMessage and PlatWaitMessage).
void PlatPresent();

// Display modes the window can take (16 bits per pixel is what the editor
// asks for). Setting one replaces the screen memory; the old address is gone.
struct PlatDisplayMode {
  int width = 0;
  int height = 0;
  int bits = 0;
};
std::vector<PlatDisplayMode> PlatDisplayModes();
bool PlatSetDisplayMode(int width, int height, int bits);
// Gives the desktop its own mode back (the window keeps its memory screen).
void PlatRestoreDisplayMode();
// The system's own pointer over the window; the editor draws its own.
void PlatShowSystemCursor(bool show);

// What the window shows right now, as 0x00RRGGBB pixels (pending changes are
// presented first). The headless backend converts its memory screen.
bool PlatReadWindowPixels(std::vector<uint32_t>* out, int* width, int* height);
// Writes the screen memory to a picture file: PNG, or TGA when the name ends
// in ".tga" (any case).
bool PlatSaveScreenshot(const char* path);

// ---- messages ----------------------------------------------------------

// Takes the next message off the system queue (false when there is none).
bool PlatPeekMessage(PlatMessage* out);
// The window procedure receives messages handed back with PlatDispatchMessage
// (and the ones the platform delivers directly, such as paint and activation).
using PlatWindowProc = void (*)(const PlatMessage& message);
void PlatSetWindowProc(PlatWindowProc proc);
void PlatDispatchMessage(const PlatMessage& message);
void PlatPostQuit();

void PlatGetMousePosition(int* x, int* y);  // client coordinates
void PlatCaptureMouse(bool capture);
bool PlatCapsLockOn();
bool PlatNumLockOn();

// ---- clock -------------------------------------------------------------

uint32_t PlatTicks();  // milliseconds, wraps at 2^32
void PlatSleep(uint32_t ms);
// Sleeps until a message is waiting or ms have passed, whichever is first.
void PlatWaitMessage(uint32_t ms);
// Asks for a clock and sleep granularity of ms; true when granted.
bool PlatSetTimerResolution(uint32_t ms);

// ---- sound: one-shot 8-bit mono 11025 Hz buffers mixed in software ------

bool PlatSoundOpen();  // false when there is no audio device
void PlatSoundClose();
bool PlatSoundIsOpen();
// Returns a buffer id (> 0) holding a copy of the samples, 0 on failure.
int PlatSoundCreate(const uint8_t* samples, size_t count);
void PlatSoundRelease(int id);
// volume: 0 (full) down to -10000 (silent), in hundredths of a decibel;
// pan: -10000 (left) .. 10000 (right).
bool PlatSoundPlay(int id, int volume, int pan);
bool PlatSoundPlaying(int id);

// ---- desktop services --------------------------------------------------

void PlatMessageBox(const char* text, const char* title);
// True when this is the only running copy of the named program for this
// user on this display (DISPLAY, else WAYLAND_DISPLAY).
bool PlatAcquireSingleInstance(const char* name);
// Directory listing and the current directory: platform/fs.h.
