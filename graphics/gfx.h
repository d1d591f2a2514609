// Pixels, the one drawing target with its clip stack, and the primitives that
// draw into it.
//
// Pixels are 16 bits with five bits per channel and one flag bit. Files and
// colour constants use the stored layout (flag 15, red 10-14, green 5-9,
// blue 0-4); on a 5:6:5 display red and green move up one bit and the flag
// takes bit 5. Pictures are converted to the display layout once, when they
// are loaded; colour arguments of the primitives are stored-layout values and
// are converted once per call.
//
// Everything draws into the current target: the screen (set by the display)
// or, while redirected, an off-screen buffer. With an empty clip stack there
// is no clipping beyond the target itself: nothing is ever written outside
// the target's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// ---- rectangles ----------------------------------------------------------

// A screen rectangle: four signed 32-bit values. The toolkit's rectangle
// helpers work on this same type (include this header, don't redefine it).
// A point (px, py) is inside when x <= px < x + width and y <= py < y + height.
struct WindowRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// ---- pixel layout --------------------------------------------------------

constexpr uint16_t STORED_FLAG = 0x8000;  // transparency flag in the stored layout

// Set once by the display from the surface's channel masks.
struct PixelLayout {
  bool wideGreen = false;      // true on a 5:6:5 display
  uint16_t halfMask = 0x3DEF;  // channel bits that survive a right shift by one
  uint16_t flagMask = 0x8000;  // where the flag bit lives on the display
};
extern PixelLayout gPixelLayout;

// false: 5:5:5 (nothing is converted); true: 5:6:5.
void SetPixelLayout(bool wideGreen);

// Conversions; all of them leave the value alone on a 5:5:5 display.
inline uint16_t ToDisplayColour(uint16_t c) {
  if (!gPixelLayout.wideGreen) return c;
  return static_cast<uint16_t>((c & 0x1F) | ((c & 0x7FE0) << 1));  // flag dropped
}
inline uint16_t ToStoredColour(uint16_t c) {
  if (!gPixelLayout.wideGreen) return c;
  return static_cast<uint16_t>((c & 0x1F) | ((c & 0xFFC0) >> 1));
}
// In place, flag dropped (colours).
void ToDisplayPixels(uint16_t* pixels, int32_t width, int32_t height);
// In place, flag moved from bit 15 to bit 5 (every picture read from a file).
void ToDisplayImage(uint16_t* pixels, int32_t width, int32_t height);
void ToStoredPixels(uint16_t* pixels, int32_t width, int32_t height);

// ---- pixel arithmetic ----------------------------------------------------

// Half brightness, flag kept. source and destination may be the same buffer.
void HalvePixels(const uint16_t* source, uint16_t* destination, size_t count);

// The brightness table: 32 levels of 32 channel values; level 15 is the
// identity, level 0 gives a third, level 31 roughly doubles (capped at 31).
extern uint8_t gBrightness[32][32];
void BuildBrightnessTable();

// Each channel of the pixel through the level given by the same channel of
// levels (both in the display layout). The result carries no flag.
inline uint16_t TintPixel(uint16_t levels, uint16_t pixel) {
  if (gPixelLayout.wideGreen) {
    unsigned r = gBrightness[levels >> 11][pixel >> 11];
    unsigned g = gBrightness[(levels >> 6) & 31][(pixel >> 6) & 31];
    unsigned b = gBrightness[levels & 31][pixel & 31];
    return static_cast<uint16_t>((r << 11) | (g << 6) | b);
  }
  unsigned r = gBrightness[(levels >> 10) & 31][(pixel >> 10) & 31];
  unsigned g = gBrightness[(levels >> 5) & 31][(pixel >> 5) & 31];
  unsigned b = gBrightness[levels & 31][pixel & 31];
  return static_cast<uint16_t>((r << 10) | (g << 5) | b);
}
inline void TintPixel(uint16_t levels, uint16_t* destination) {
  *destination = TintPixel(levels, *destination);
}

// ---- picture files -------------------------------------------------------

// A picture file: a 12-byte header (version, width, height as 32-bit values)
// and 16-bit pixels, converted to the display layout on load. pixels holds
// every pixel that followed the header, never fewer than width x height.
struct Picture {
  int32_t version = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint16_t> pixels;
};

// None when the file is missing, unreadable, or holds fewer pixels than its
// header claims.
std::unique_ptr<Picture> LoadPictureFile(const char* name);
// The same from bytes already in memory (no conversion is skipped).
std::unique_ptr<Picture> ParsePictureFile(const uint8_t* data, size_t size);

// Reads byteCount bytes starting at byte 12 + skip of the file into
// destination and converts them as pixels; true only when all were read.
bool LoadPixelBlock(const char* name, uint16_t* destination, size_t byteCount, size_t skip);

// ---- drawing target and clip stack ---------------------------------------

// A clip rectangle on the stack. Records pushed with PushClip belong to the
// caller; PushNewClip allocates its own, freed when popped.
struct ClipRecord {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  ClipRecord* below = nullptr;
  bool owned = false;  // allocated by the stack
};

// Saved state of one redirection, owned by the caller.
struct RedirectRecord {
  uint16_t* pixels = nullptr;
  int32_t pitch = 0;
  int32_t width = 0;
  int32_t height = 0;
  ClipRecord* clip = nullptr;
  ClipRecord* own = nullptr;  // the clip the redirection pushed (internal)
};

// The process-wide target and clip state. Read it freely; change it only
// through the functions below.
struct GfxState {
  uint16_t* pixels = nullptr;  // top-left pixel; null disables drawing
  int32_t pitch = 0;           // bytes
  int32_t width = 0;
  int32_t height = 0;

  ClipRecord* clip = nullptr;  // top of the clip stack, null = no clipping
  // The current clip, cached from the top record.
  int32_t clipLeft = 0, clipTop = 0, clipWidth = 0, clipHeight = 0;
  int32_t clipRight = -1, clipBottom = -1;  // inclusive

  int redirections = 0;  // active RedirectTarget calls

  // Where the primitives may write: the clip cut to the target (right and
  // bottom exclusive). Derived; kept up to date by the functions below.
  int32_t drawLeft = 0, drawTop = 0, drawRight = 0, drawBottom = 0;
};
extern GfxState gGfx;

// Frees the clip records the stack owns and clears everything (layout back
// to 5:5:5, no target). For tests and shutdown.
void ResetGfxState();

// Sets the target (the display uses this for the screen; null disables
// drawing). The clip stack is kept.
void SetDrawTarget(uint16_t* pixels, int32_t pitch, int32_t width, int32_t height);

// Note the argument order: height before width. The buffer holds
// width x height pixels with no row padding.
void RedirectTarget(RedirectRecord* record, uint16_t* pixels, int32_t height, int32_t width);
void RestoreTarget(RedirectRecord* record);
bool IsRedirected();

void PushClip(ClipRecord* record, int32_t x, int32_t y, int32_t width, int32_t height);
void PushClipRect(ClipRecord* record, const WindowRect& rect);
void PushNewClip(int32_t x, int32_t y, int32_t width, int32_t height);
void PushNewClipRect(const WindowRect& rect);
void PopClip();
void PopClipTo(ClipRecord* record);
bool IsClipping();
// The current clip, or the whole target when the stack is empty.
void GetClip(WindowRect* out);

// ---- primitives ----------------------------------------------------------
// Colours are stored-layout values. Every primitive does nothing without a
// target and clips to the current clip.

void PlotPixel(int32_t x, int32_t y, uint16_t colour);
void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint16_t colour);
void ClearTarget();
// Blocks are packed rows of width pixels, already in the display layout.
void CopyToTarget(const uint16_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height);
// Parts of the block that are clipped away are left as they were.
void CopyFromTarget(int32_t x, int32_t y, uint16_t* pixels, int32_t width, int32_t height);
// Skips every source pixel whose flag (gPixelLayout.flagMask) is set.
void CopyTransparent(const uint16_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height);
// Both end points included.
void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);
