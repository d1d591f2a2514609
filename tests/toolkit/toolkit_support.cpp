/*
 * Brings the toolkit up on the headless platform before each test and takes it down afterwards,
 * and builds in memory the font, pictures and sounds that tests feed to the loaders. The platform
 * starts once per process, while the screen, font, event queue, sound and root window are made
 * anew in that order. Scripted input and the watchdog share one virtual clock. Results are read
 * back from the headless screen and the headless sound log.
 */
#include "toolkit_support.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/bytes.h"
#include "base/fatal.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "resfiles/resfiles.h"
#include "system/caret.h"
#include "system/display.h"
#include "system/event.h"
#include "system/sound.h"
#include "toolkit/dialog.h"
#include "toolkit/msgbox.h"
#include "toolkit/reset.h"
#include "toolkit/window.h"

namespace {

// Virtual time at which a test is given up; 0 means disarmed.
uint32_t g_watchdogDeadline = 0;

void Watchdog() {
  // The signed difference keeps working when the 32-bit tick count wraps: at 0xFFFFFFF0 with a
  // deadline of 0x10 it is -32, so not yet due.
  if (g_watchdogDeadline && static_cast<int32_t>(PlatTicks() - g_watchdogDeadline) > 0) {
    // Disarmed before the throw, so ticks during unwinding or teardown can't throw a second time.
    g_watchdogDeadline = 0;
    throw ModalWatchdog("the dialog never ended (virtual clock ran out)");
  }
}

// Each sound is filled with its own sample value, and Sounds() tells them apart by the first
// sample alone.
constexpr uint8_t SOUND_CLICK1 = 0x11, SOUND_CLICK2 = 0x22, SOUND_START1 = 0x33;

void PutLE16(std::vector<uint8_t>* v, uint32_t x) {
  v->push_back(static_cast<uint8_t>(x));
  v->push_back(static_cast<uint8_t>(x >> 8));
}
void PutLE32(std::vector<uint8_t>* v, uint32_t x) {
  PutLE16(v, x & 0xFFFF);
  PutLE16(v, x >> 16);
}

}  // namespace

// Layout: four header bytes, a table of 95 two-byte offsets, then the glyphs. Each glyph is two
// bytes plus 160 bits of bitmap, 22 bytes in all, so offsets run from 190 to 2258 and fit 16 bits.
std::vector<uint8_t> MakeBlockFont() {
  const int first = 32, last = 126, height = 16, width = 10, spacing = 2;
  int count = last - first + 1;
  std::vector<uint8_t> f = {static_cast<uint8_t>(first), static_cast<uint8_t>(last), 0,
                            static_cast<uint8_t>(height)};
  size_t tableAt = f.size();
  f.resize(tableAt + 2 * count);
  size_t bitmapBytes = (width * height + 7) / 8;
  for (int c = first; c <= last; ++c) {
    size_t offset = f.size() - 4;  // counted from byte 4
    f[tableAt + 2 * (c - first)] = static_cast<uint8_t>(offset);
    f[tableAt + 2 * (c - first) + 1] = static_cast<uint8_t>(offset >> 8);
    // Spacing sits in the low three bits and width above them: 10 and 2 give 0x52, an advance of
    // 12.
    f.push_back(static_cast<uint8_t>((width << 3) | spacing));
    f.push_back(0);
    f.insert(f.end(), bitmapBytes, c == ' ' ? 0x00 : 0xFF);
  }
  return f;
}

// The pixel count is not checked against width and height, so the caller must pass matching data.
std::vector<uint8_t> MakePictureFile(int32_t width, int32_t height,
                                     const std::vector<uint16_t>& pixels, int32_t version) {
  std::vector<uint8_t> out;
  PutLE32(&out, static_cast<uint32_t>(version));
  PutLE32(&out, static_cast<uint32_t>(width));
  PutLE32(&out, static_cast<uint32_t>(height));
  for (uint16_t p : pixels) PutLE16(&out, p);
  return out;
}

std::vector<uint16_t> SolidFrames(int32_t width, int32_t height,
                                  const std::vector<uint16_t>& colours) {
  std::vector<uint16_t> out;
  for (uint16_t c : colours) out.insert(out.end(), static_cast<size_t>(width) * height, c);
  return out;
}

std::vector<uint8_t> MakeWav(uint8_t value, int samples) {
  std::vector<uint8_t> w = {'R', 'I', 'F', 'F'};
  // The size field leaves out its own first eight bytes: the header is 44 bytes, so 64 samples
  // give 100 in a file of 108.
  PutLE32(&w, static_cast<uint32_t>(36 + samples));
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLE32(&w, 16);
  PutLE16(&w, 1);
  PutLE16(&w, 1);
  PutLE32(&w, 11025);
  PutLE32(&w, 11025);
  PutLE16(&w, 1);
  PutLE16(&w, 8);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  PutLE32(&w, static_cast<uint32_t>(samples));
  w.insert(w.end(), static_cast<size_t>(samples), value);
  return w;
}

void CatchFatal() { ThrowFatalEnds(); }

void ToolkitTest::SetUp() {
  static bool started = false;
  if (!started) {
    ASSERT_TRUE(PlatInit("headless"));
    started = true;
  }
  HeadlessReset();
  ResetToolkitLayer();

  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/tktestXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dataDir = pattern;
  SetDataDirectoriesFor((dataDir + "/gridsmith").c_str(), "");

  WriteDataFile("s\\click1.wav", MakeWav(SOUND_CLICK1));
  WriteDataFile("s\\click2.wav", MakeWav(SOUND_CLICK2));
  WriteDataFile("s\\start1.wav", MakeWav(SOUND_START1));

  static int windowToken = 0;
  hMain = &windowToken;
  ASSERT_TRUE(PlatCreateWindow("toolkit test", 640, 480));
  gDisplay.window = hMain;
  ASSERT_TRUE(SetScreenMode(640, 480, 16));
  std::vector<uint8_t> fontBytes = MakeBlockFont();
  font = ParseFont(fontBytes.data(), fontBytes.size());
  ASSERT_NE(font, nullptr);
  SetSystemFont(font);
  gDisplay.mainFont = font;
  gDisplay.charWidth = CharAdvance('W', font);
  gDisplay.lineHeight = FontHeight(font);
  BuildBrightnessTable();

  CreateEventQueue();
  gCursor.enabled = false;  // keep the pointer out of pixel checks
  OpenSound(hMain, 0);
  InitWindowSystem();

  // Counted from the end of set-up. A fixture that wants another limit must change watchdogMs
  // before calling this SetUp.
  g_watchdogDeadline = PlatTicks() + watchdogMs;
  AddTickHandler(Watchdog);
}

void ToolkitTest::TearDown() {
  g_watchdogDeadline = 0;
  RemoveTickHandler(Watchdog);
  CloseSound();
  // The toolkit was given this font, so it is reset before the font is freed.
  ResetToolkitLayer();
  FreeFont(font);
  font = nullptr;
  PlatDestroyWindow();
  std::error_code ec;
  // Leaves the data directory before deleting it. Errors go to ec, because a failed clean-up
  // should not throw.
  std::filesystem::current_path("/tmp", ec);
  if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ec);
}

void ToolkitTest::WriteDataFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  std::filesystem::path full = std::filesystem::path(dataDir) / path;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void ToolkitTest::Script(const std::string& input) {
  // "at N" counts from now, so a test can run several scripted dialogs in turn.
  std::string text, line;
  size_t pos = 0;
  while (pos <= input.size()) {
    size_t end = input.find('\n', pos);
    if (end == std::string::npos) end = input.size();
    line = input.substr(pos, end - pos);
    size_t lead = line.find_first_not_of(" \t");
    if (lead != std::string::npos && line.compare(lead, 3, "at ") == 0) {
      size_t numEnd = line.find_first_of(" \t", lead + 3);
      // With the clock at 500, "at 20 click 10 10" becomes "at 520 click 10 10". Text that isn't a
      // number after "at" makes stoul throw.
      uint32_t at = static_cast<uint32_t>(std::stoul(line.substr(lead + 3, numEnd - lead - 3)));
      line = "at " + std::to_string(at + PlatTicks()) +
             (numEnd == std::string::npos ? "" : line.substr(numEnd));
    }
    text += line + "\n";
    pos = end + 1;
  }
  std::string error;
  ASSERT_TRUE(HeadlessLoadScript(text, &error)) << error;
}

uint16_t ToolkitTest::Pixel(int x, int y) const {
  return ToStoredColour(HeadlessPixel(x, y)) & 0x7FFF;
}

int ToolkitTest::CountColour(const WindowRect& r, uint16_t stored) const {
  int n = 0;
  for (int y = r.y; y < r.y + r.height; ++y) {
    for (int x = r.x; x < r.x + r.width; ++x) n += Pixel(x, y) == stored;
  }
  return n;
}

std::vector<std::string> ToolkitTest::Sounds() const {
  std::vector<std::string> out;
  for (const HeadlessSound& s : HeadlessSoundLog()) {
    // A sound without samples reads as 0 and is listed as "other".
    uint8_t v = s.samples.empty() ? 0 : s.samples[0];
    out.push_back(v == SOUND_CLICK1   ? "click1"
                  : v == SOUND_CLICK2 ? "click2"
                  : v == SOUND_START1 ? "start1"
                                      : "other");
  }
  return out;
}
