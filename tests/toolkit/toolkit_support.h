// A ready toolkit for tests: the headless platform with a 640 x 480 5:6:5
// screen, a block font as the main font (every printable glyph a solid
// 10 x 16 block, advance 12; space blank), the event queue, sound with three
// distinct click/start sounds, the root window, and a fresh data directory
// (the primary directory and the working directory) for files a test writes.
//
// Derive a test fixture from ToolkitTest. Input goes in through the headless
// script (Script("at 0 click 10 10")) or HeadlessPost...; a watchdog throws
// ModalWatchdog when the virtual clock passes WatchdogMs, so a dialog that
// never ends fails its test instead of hanging it. The software pointer is
// off unless a test turns it on, so pixels are never covered by it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "tests/support/fatal_throw.h"

struct Font;

struct ModalWatchdog : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file under the data directory ("bin\\DONE.img" style names work).
  void WriteDataFile(const std::string& name, const std::vector<uint8_t>& bytes);
  // Loads a headless input script (times are absolute virtual milliseconds
  // counted from now).
  void Script(const std::string& text);
  // A pixel of the screen, converted back to the stored 5:5:5 layout.
  uint16_t Pixel(int x, int y) const;
  // Counts pixels of the stored colour in a screen rectangle.
  int CountColour(const WindowRect& r, uint16_t stored) const;
  // The names of the sounds played so far ("click1", "click2", "start1").
  std::vector<std::string> Sounds() const;

  std::string dataDir;
  uint32_t watchdogMs = 120000;
  Font* font = nullptr;
};

// The block font's bytes (chars 32..126, height 16; space blank, the others
// solid 10 x 16 with 2 pixels of spacing).
std::vector<uint8_t> MakeBlockFont();
// A picture file: version, width, height, then the pixels (stored layout).
std::vector<uint8_t> MakePictureFile(int32_t width, int32_t height,
                                     const std::vector<uint16_t>& pixels, int32_t version = 100);
// A strip of frames, each width x height of one colour (colours[i] for frame i).
std::vector<uint16_t> SolidFrames(int32_t width, int32_t height,
                                  const std::vector<uint16_t>& colours);
// An 8-bit mono WAV whose samples are all `value`.
std::vector<uint8_t> MakeWav(uint8_t value, int samples = 64);

// Makes FatalExit and AssertFailed throw FatalThrown in this test.
void CatchFatal();
