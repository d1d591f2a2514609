// What a backend supplies to the platform layer. Only platform/ sees this.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

class PlatBackend {
 public:
  virtual ~PlatBackend() = default;
  virtual bool CreateWindow(const char* title, int width, int height) = 0;
  virtual void DestroyWindow() = 0;
  virtual bool WindowExists() const = 0;
  virtual bool GetScreen(PlatScreen* out) = 0;
  virtual void ScreenChanged(int x, int y, int width, int height) = 0;
  virtual void Present() = 0;
  virtual void ScreenDrawing() {}
  virtual std::vector<PlatDisplayMode> DisplayModes() = 0;
  virtual bool SetDisplayMode(int width, int height, int bits) = 0;
  virtual void RestoreDisplayMode() {}
  virtual void ShowSystemCursor(bool) {}
  virtual bool ReadWindowPixels(std::vector<uint32_t>* out, int* width, int* height) = 0;

  // The system queue; the platform layer's own posted messages come after.
  virtual bool PeekMessage(PlatMessage* out) = 0;
  virtual void Dispatched(const PlatMessage&) {}
  virtual void GetMousePosition(int* x, int* y) = 0;
  virtual void CaptureMouse(bool capture) = 0;
  virtual bool CapsLockOn() = 0;
  virtual bool NumLockOn() = 0;

  virtual uint32_t Ticks() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  virtual void WaitMessage(uint32_t ms) = 0;

  virtual bool SoundOpen() = 0;
  virtual void SoundClose() = 0;
  virtual bool SoundIsOpen() = 0;
  virtual int SoundCreate(const uint8_t* samples, size_t count) = 0;
  virtual void SoundRelease(int id) = 0;
  virtual bool SoundPlay(int id, int volume, int pan) = 0;
  virtual bool SoundPlaying(int id) = 0;

  virtual void MessageBox(const char* text, const char* title) = 0;
  virtual bool SingleInstance() const { return true; }  // take the real lock
  // Called once before the backend goes at process exit: what the system
  // tidies up by itself need not be waited for.
  virtual void ProcessEnding() {}
  virtual void SetWindowTitle(const char*) {}
};

// Each backend's maker (null when it cannot start).
PlatBackend* PlatMakeHeadless();
PlatBackend* PlatMakeSdl();
// A backend that cannot start tells PlatInit why.
void PlatNoteInitFailure(PlatInitFailure why);
// The running backend, or null.
PlatBackend* PlatCurrentBackend();

// Converts a 16-bit screen to 0x00RRGGBB, 5-bit channels widened to 8.
void PlatScreenToRgb(const PlatScreen& screen, std::vector<uint32_t>* out);
