// The display and the software mouse cursor.
#include "system/display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "platform/platform.h"

DisplayState gDisplay;
CursorState gCursor;

namespace {

struct Rect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
};

bool Intersect(const Rect& a, const Rect& b, Rect* out) {
  int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int32_t x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (a.Empty() || b.Empty() || x1 <= x0 || y1 <= y0) return false;
  if (out) *out = Rect{x0, y0, x1 - x0, y1 - y0};
  return true;
}

bool SameRect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool gExitRegistered = false;

uint16_t* ScreenRow(int32_t y) {
  return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gDisplay.screenPixels) +
                                     static_cast<size_t>(y) * gDisplay.pitch);
}

void Announce(const Rect& r) {
  if (!r.Empty()) PlatScreenChanged(r.x, r.y, r.w, r.h);
}

// The cursor's rectangle with its hot spot at (x, y), cut to the screen.
Rect CursorRectAt(int32_t x, int32_t y) {
  Rect r{x - gCursor.hotX, y - gCursor.hotY, gCursor.width, gCursor.height};
  if (r.x + r.w > gDisplay.screenWidth) r.w = gDisplay.screenWidth - r.x;
  if (r.y + r.h > gDisplay.screenHeight) r.h = gDisplay.screenHeight - r.y;
  if (r.x < 0) {
    r.w += r.x;
    r.x = 0;
  }
  if (r.y < 0) {
    r.h += r.y;
    r.y = 0;
  }
  if (r.Empty()) r.w = r.h = 0;
  return r;
}

Rect CursorRect() { return CursorRectAt(gCursor.x, gCursor.y); }
Rect SavedRect() { return Rect{gCursor.savedX, gCursor.savedY, gCursor.savedW, gCursor.savedH}; }
void SetSaved(const Rect& r) {
  gCursor.savedX = r.x;
  gCursor.savedY = r.y;
  gCursor.savedW = r.w;
  gCursor.savedH = r.h;
}

// The picture and the rectangles it covers must fit the buffers.
bool PictureFits() {
  return gCursor.picture && gCursor.width > 0 && gCursor.height > 0 &&
         static_cast<int64_t>(gCursor.width) * gCursor.height * 2 <= gCursor.capacity;
}

// Screen pixels of r into a packed buffer (rows of r.w).
void SaveScreen(const Rect& r, uint16_t* buffer) {
  for (int32_t row = 0; row < r.h; ++row)
    std::memcpy(buffer + static_cast<size_t>(row) * r.w, ScreenRow(r.y + row) + r.x,
                static_cast<size_t>(r.w) * 2);
}

// Part of a packed buffer that belongs at `whole` back to the screen, for
// the sub-rectangle part.
void RestorePart(const Rect& whole, const uint16_t* buffer, const Rect& part) {
  if (part.Empty()) return;
  for (int32_t row = 0; row < part.h; ++row) {
    const uint16_t* src =
        buffer + static_cast<size_t>(part.y - whole.y + row) * whole.w + (part.x - whole.x);
    std::memcpy(ScreenRow(part.y + row) + part.x, src, static_cast<size_t>(part.w) * 2);
  }
  Announce(part);
}

// Composites rows [rowFrom, rowTo) of the saved rectangle: the save-under
// pixels go into the work buffer at their offset from the cursor's corner,
// the picture over them with the transparent copy, and the result to the
// screen in one copy per row.
void ComposeRows(int32_t rowFrom, int32_t rowTo) {
  Rect s = SavedRect();
  if (s.Empty() || !PictureFits()) return;
  const int32_t pw = gCursor.width;
  const int32_t ox = s.x - (gCursor.x - gCursor.hotX);
  const int32_t oy = s.y - (gCursor.y - gCursor.hotY);
  const uint16_t flag = gDisplay.flagBit;
  for (int32_t row = rowFrom; row < rowTo; ++row) {
    const uint16_t* __restrict under = gCursor.saveUnder + static_cast<size_t>(row) * s.w;
    const uint16_t* __restrict pic = gCursor.picture + static_cast<size_t>(oy + row) * pw + ox;
    uint16_t* __restrict work = gCursor.work + static_cast<size_t>(oy + row) * pw + ox;
    // One pass, without a branch per pixel: a pointer's edge flips between
    // clear and opaque too often for the branch to be guessed.
    for (int32_t col = 0; col < s.w; ++col) {
      uint16_t p = pic[col];
      work[col] = (p & flag) ? under[col] : p;
    }
    std::memcpy(ScreenRow(s.y + row) + s.x, work, static_cast<size_t>(s.w) * 2);
  }
  Announce(Rect{s.x, s.y + rowFrom, s.w, rowTo - rowFrom});
}

// Draws the cursor (ShowMouse and MoveMouse).
void DrawCursor() {
  if (gCursor.showLevel < 1 || !gDisplay.screenPixels || !PictureFits()) return;
  if (!gCursor.drawn) {
    Rect r = CursorRect();
    SaveScreen(r, gCursor.saveUnder);
    SetSaved(r);
    gCursor.drawn = true;
  }
  // The saved rectangle must lie where the picture is; after a move that
  // was not followed by an update it is taken again.
  Rect s = SavedRect();
  Rect c = Rect{gCursor.x - gCursor.hotX, gCursor.y - gCursor.hotY, gCursor.width, gCursor.height};
  Rect inside;
  if (!s.Empty() && (!Intersect(s, c, &inside) || !SameRect(inside, s))) return;
  ComposeRows(0, s.h);
}

// Moves the saved rectangle to the cursor's place, or erases the cursor
// when the show level is below 1 (HideMouse and MoveMouse).
void UpdateCursor() {
  if (!gDisplay.screenPixels) {
    gCursor.drawn = false;
    return;
  }
  if (!gCursor.drawn) return;
  Rect old = SavedRect();
  if (gCursor.showLevel < 1) {
    RestorePart(old, gCursor.saveUnder, old);
    gCursor.drawn = false;
    return;
  }
  Rect n = CursorRect();
  Rect overlap;
  if (!Intersect(old, n, &overlap)) {
    RestorePart(old, gCursor.saveUnder, old);
    SetSaved(n);
    SaveScreen(n, gCursor.saveUnder);
    return;
  }
  if (SameRect(old, n)) return;
  // The rectangles overlap: put back only the strips of the old one that
  // the new one leaves uncovered (at most four).
  RestorePart(old, gCursor.saveUnder, Rect{old.x, old.y, old.w, overlap.y - old.y});
  RestorePart(old, gCursor.saveUnder,
              Rect{old.x, overlap.y + overlap.h, old.w, old.y + old.h - (overlap.y + overlap.h)});
  RestorePart(old, gCursor.saveUnder, Rect{old.x, overlap.y, overlap.x - old.x, overlap.h});
  RestorePart(
      old, gCursor.saveUnder,
      Rect{overlap.x + overlap.w, overlap.y, old.x + old.w - (overlap.x + overlap.w), overlap.h});
  // The new background: the screen, except where the old cursor was drawn,
  // whose true background the old save-under holds.
  SaveScreen(n, gCursor.work);
  for (int32_t row = 0; row < overlap.h; ++row) {
    const uint16_t* src = gCursor.saveUnder + static_cast<size_t>(overlap.y - old.y + row) * old.w +
                          (overlap.x - old.x);
    uint16_t* dst =
        gCursor.work + static_cast<size_t>(overlap.y - n.y + row) * n.w + (overlap.x - n.x);
    std::memcpy(dst, src, static_cast<size_t>(overlap.w) * 2);
  }
  std::swap(gCursor.saveUnder, gCursor.work);
  SetSaved(n);
}

bool ScreenAvailable() { return gDisplay.screenPixels || RefreshScreenPointer(); }

// Shown when MOUSE.MSK cannot be read: a plain arrow, white with a black
// edge, hot spot at its tip.
void DrawFallbackArrow(uint16_t* picture) {
  static const char* const kArrow[] = {
      "X",         "XX",        "X.X",        "X..X",        "X...X",        "X....X",   "X.....X",
      "X......X",  "X.......X", "X........X", "X.........X", "X......XXXXX", "X...X..X", "X..XX..X",
      "X.X  X..X", "XX   X..X", "X     X..X", "      X..X",  "       XX",
  };
  const uint16_t clear = gDisplay.flagBit;
  const uint16_t white = ToDisplayColour(0x7FFF);
  for (int i = 0; i < 32 * 32; ++i) picture[i] = clear;
  for (size_t row = 0; row < sizeof kArrow / sizeof kArrow[0]; ++row) {
    for (size_t col = 0; kArrow[row][col]; ++col) {
      char c = kArrow[row][col];
      if (c == 'X') picture[row * 32 + col] = 0;
      if (c == '.') picture[row * 32 + col] = white;
    }
  }
}

bool CursorAllowed() { return gCursor.enabled && gCursor.exclusion == 0 && !IsRedirected(); }

// The scene buffer sits below us and reaches up through these: its flush
// wants the screen as the target, and each row it composes is an exclusion.
bool SceneRefreshScreen() { return RefreshScreenPointer() != nullptr; }
void SceneExcludeMouse(int32_t x, int32_t y, int32_t width, int32_t height) {
  ExcludeMouseRect(x, y, width, height, false);
}
// The row is written whole, so the screen is the source.
void SceneEndExclude() { EndMouseExclude(nullptr); }

}  // namespace

// ---- display -------------------------------------------------------------

uint16_t* RefreshScreenPointer() {
  if (!gDisplay.haveSurface) return nullptr;
  for (const ClipRecord* c = gGfx.clip; c; c = c->below)
    if (c->width == 0) return nullptr;  // suspended: nothing may reach the screen
  PlatScreen s;
  // A lost surface is restored once, then asked again.
  bool ok = PlatGetScreen(&s) || PlatGetScreen(&s);
  if (ok) {
    PlatScreenDrawing();
    gDisplay.screenPixels = s.pixels;
    gDisplay.pitch = s.pitch;
    gDisplay.screenWidth = s.width;
    gDisplay.screenHeight = s.height;
  } else {
    gDisplay.screenPixels = nullptr;
  }
  if (!IsRedirected())
    SetDrawTarget(gDisplay.screenPixels, gDisplay.pitch, gDisplay.screenWidth,
                  gDisplay.screenHeight);
  return gDisplay.screenPixels;
}

bool SetScreenMode(int width, int height, int bits) {
  if (!PlatSetDisplayMode(width, height, bits)) return false;
  // The old screen memory is gone with the old mode.
  gDisplay.haveSurface = false;
  gDisplay.screenPixels = nullptr;
  gCursor.drawn = false;
  if (!IsRedirected()) SetDrawTarget(nullptr, 0, 0, 0);
  PlatScreen s;
  if (!PlatGetScreen(&s)) return false;
  gDisplay.pitch = s.pitch;
  gDisplay.screenWidth = s.width;
  gDisplay.screenHeight = s.height;
  if (s.redMask == 0x7C00 && s.greenMask == 0x03E0 && s.blueMask == 0x001F) {
    gDisplay.wideGreen = 0;
    gDisplay.halfMask = 0x3DEF;
    gDisplay.flagBit = 0x8000;
  } else if (s.redMask == 0xF800 && s.greenMask == 0x07E0 && s.blueMask == 0x001F) {
    gDisplay.wideGreen = 1;
    gDisplay.halfMask = 0x7BCF;
    gDisplay.flagBit = 0x0020;
  } else {
    return false;
  }
  SetPixelLayout(gDisplay.wideGreen != 0);
  gDisplay.haveSurface = true;
  HideMouse();
  if (RefreshScreenPointer() && !IsRedirected()) ClearTarget();
  PlatScreenChanged(0, 0, gDisplay.screenWidth, gDisplay.screenHeight);
  ShowMouse();
  return true;
}

bool InitDisplay(void* window, bool lowResolution, const char* fontName) {
  gDisplay.window = window;
  if (!PlatWindowExists()) {
    PlatMessageBox("DirectDrawCreate Failed", "Exiting");
    return false;
  }
  gDisplay.found320 = gDisplay.found640 = false;
  for (const PlatDisplayMode& m : PlatDisplayModes()) {
    if (m.bits != 16) continue;
    if (m.width == 320 && m.height == 200) gDisplay.found320 = true;
    if (m.width == 640 && m.height == 480) gDisplay.found640 = true;
    if (gDisplay.found320 && gDisplay.found640) break;
  }
  if (!gDisplay.found640) {
    PlatMessageBox("EnumDisplayModes Failed", "Exiting");
    return false;
  }
  if (!(lowResolution ? SetScreenMode(320, 200, 16) : SetScreenMode(640, 480, 16))) return false;
  gHooks.refreshScreen = SceneRefreshScreen;

  if (fontName) {
    // The old font is kept alive: the toolkit may still hold it.
    Font* font = LoadFont(fontName);
    gDisplay.mainFont = font;
    SetSystemFont(font);
    gDisplay.charWidth = CharAdvance('W', font);
    gDisplay.lineHeight = FontHeight(font);
  } else if (!gDisplay.mainFont) {
    gDisplay.lineHeight = 16;
    gDisplay.charWidth = 12;
    gDisplay.mainFont = LoadFont("610FULL");
    gFont.systemFont = gDisplay.mainFont;
  }
  BuildBrightnessTable();
  return true;
}

void ShutdownDisplay() {
  gDisplay.haveSurface = false;
  PlatRestoreDisplayMode();
  gDisplay.screenPixels = nullptr;
  gCursor.drawn = false;
  if (!IsRedirected()) SetDrawTarget(nullptr, 0, 0, 0);
}

void ResetDisplayState() {
  ShutdownMouseCursor();
  // Only our own hooks: a test may have put its own there.
  auto restore = [](auto& field, auto ours, auto fallback) {
    if (field == ours) field = fallback;
  };
  restore(gHooks.refreshScreen, SceneRefreshScreen, kDefaultHooks.refreshScreen);
  restore(gHooks.excludeMouse, SceneExcludeMouse, kDefaultHooks.excludeMouse);
  restore(gHooks.endExclude, SceneEndExclude, kDefaultHooks.endExclude);
  restore(gHooks.hideMouse, HideMouse, kDefaultHooks.hideMouse);
  restore(gHooks.showMouse, ShowMouse, kDefaultHooks.showMouse);
  restore(gHooks.cursorReset, ResetMouse, kDefaultHooks.cursorReset);
  gDisplay = DisplayState{};
  gCursor = CursorState{};
}

// ---- software cursor -----------------------------------------------------

bool InitMouseCursor(int32_t capacity) {
  if (gCursor.enabled) ShutdownMouseCursor();
  if (capacity < 2) return false;
  size_t n = static_cast<size_t>(capacity) / 2;
  gCursor.saveUnder = new (std::nothrow) uint16_t[n];
  gCursor.defaultPicture = new (std::nothrow) uint16_t[n];
  gCursor.work = new (std::nothrow) uint16_t[n];
  if (!gCursor.saveUnder || !gCursor.defaultPicture || !gCursor.work) {
    ShutdownMouseCursor();
    return false;
  }
  gCursor.capacity = capacity;
  gCursor.picture = gCursor.defaultPicture;
  gCursor.enabled = true;
  if (!gExitRegistered) {
    std::atexit(ShutdownMouseCursor);
    gExitRegistered = true;
  }
  // The layers below and beside us hide the pointer, keep it out of the
  // scene's rows and take it off for the fatal path through these.
  gHooks.cursorReset = ResetMouse;
  gHooks.hideMouse = HideMouse;
  gHooks.showMouse = ShowMouse;
  gHooks.excludeMouse = SceneExcludeMouse;
  gHooks.endExclude = SceneEndExclude;
  gCursor.width = gCursor.height = 32;
  gCursor.hotX = gCursor.defaultHotX;
  gCursor.hotY = gCursor.defaultHotY;
  if (capacity >= 2048 && !LoadPixelBlock("MOUSE.MSK", gCursor.defaultPicture, 2048, 0))
    DrawFallbackArrow(gCursor.defaultPicture);
  gCursor.drawn = false;
  gCursor.showLevel = 0;
  gCursor.exclusion = 0;
  return true;
}

void ShowMouse() {
  if (!CursorAllowed()) return;
  if (++gCursor.showLevel == 1) {
    if (!gDisplay.screenPixels) RefreshScreenPointer();
    DrawCursor();
  }
}

void HideMouse() {
  if (!CursorAllowed()) return;
  if (--gCursor.showLevel == 0) {
    if (RefreshScreenPointer())
      UpdateCursor();
    else
      gCursor.drawn = false;
  }
}

void MoveMouse(int32_t x, int32_t y) {
  if (!gCursor.enabled) return;
  if (gCursor.exclusion == 1) {
    Rect ex{gCursor.exX, gCursor.exY, gCursor.exW, gCursor.exH};
    if (Intersect(CursorRectAt(x, y), ex, nullptr)) {
      gCursor.exclusion = 2;
      gCursor.exPosX = gCursor.x;
      gCursor.exPosY = gCursor.y;
    }
  }
  gCursor.x = x;
  gCursor.y = y;
  if (!ScreenAvailable()) {
    gCursor.drawn = false;
    return;
  }
  UpdateCursor();
  if (gCursor.exclusion < 2) DrawCursor();
}

void ExcludeMouseRect(int32_t x, int32_t y, int32_t width, int32_t height, bool hideNow) {
  if (!gCursor.enabled || gCursor.showLevel < 1 || IsRedirected()) return;
  gCursor.exX = x;
  gCursor.exY = y;
  gCursor.exW = width;
  gCursor.exH = height;
  if (Intersect(CursorRect(), Rect{x, y, width, height}, nullptr)) {
    gCursor.exPosX = gCursor.x;
    gCursor.exPosY = gCursor.y;
    gCursor.exclusion = 3;
    if (hideNow) {
      gCursor.exclusion = 0;
      HideMouse();
      gCursor.exclusion = 4;
      return;
    }
  } else {
    gCursor.exclusion = 1;
  }
  RefreshScreenPointer();
}

void EndMouseExclude(const uint16_t* source) {
  if (!gCursor.enabled) return;
  if (gCursor.exclusion == 4) {
    gCursor.exclusion = 0;
    ShowMouse();
  }
  if (gCursor.showLevel >= 1 && gDisplay.screenPixels) {
    if (gCursor.exclusion == 2 || gCursor.exclusion == 3) {
      // The drawing went under the saved rectangle: its background there is
      // the new drawing. (In state 2 the save-under was taken when the
      // cursor moved in, before the drawing was finished, so it is renewed
      // the same way.)
      Rect ex{gCursor.exX, gCursor.exY, gCursor.exW, gCursor.exH};
      Rect s = SavedRect();
      Rect o;
      if (gCursor.drawn && Intersect(ex, s, &o)) {
        for (int32_t row = 0; row < o.h; ++row) {
          uint16_t* dst =
              gCursor.saveUnder + static_cast<size_t>(o.y - s.y + row) * s.w + (o.x - s.x);
          const uint16_t* src =
              source ? source + static_cast<size_t>(o.y - ex.y + row) * ex.w + (o.x - ex.x)
                     : ScreenRow(o.y + row) + o.x;
          std::memcpy(dst, src, static_cast<size_t>(o.w) * 2);
        }
      }
      gCursor.exclusion = 0;
      if (gCursor.drawn && (gCursor.x != gCursor.exPosX || gCursor.y != gCursor.exPosY)) {
        UpdateCursor();
        DrawCursor();
      } else if (gCursor.drawn) {
        // Not moved: the picture again over the rows that were drawn.
        int32_t from = std::max(ex.y, s.y) - s.y;
        int32_t to = std::min(ex.y + ex.h, s.y + s.h) - s.y;
        if (to > from) ComposeRows(from, to);
      } else {
        DrawCursor();
      }
    } else if (gCursor.exclusion == 1) {
      gCursor.exclusion = 0;
    }
  }
  // However it went, the exclusion is over: a state left behind would make
  // every later ShowMouse and HideMouse a no-op.
  gCursor.exclusion = 0;
}

void DefaultMouseImage() {
  HideMouse();
  gCursor.hotX = gCursor.defaultHotX;
  gCursor.hotY = gCursor.defaultHotY;
  gCursor.picture = gCursor.defaultPicture;
  gCursor.width = gCursor.height = 32;
  ShowMouse();
}

void SetMouseImage(const uint16_t* picture, int32_t width, int32_t height, int32_t hotX,
                   int32_t hotY) {
  if (!gCursor.enabled || !picture || width <= 0 || height <= 0 ||
      static_cast<int64_t>(width) * height * 2 > gCursor.capacity)
    return;
  HideMouse();
  gCursor.picture = picture;
  gCursor.width = width;
  gCursor.height = height;
  gCursor.hotX = hotX;
  gCursor.hotY = hotY;
  ShowMouse();
}

void SaveMouseState(MouseState* state) {
  state->width = gCursor.width;
  state->height = gCursor.height;
  state->hotX = gCursor.hotX;
  state->hotY = gCursor.hotY;
  state->picture = gCursor.picture;
  state->showLevel = gCursor.showLevel;
}

void RestoreMouseState(const MouseState* state) {
  if (!gCursor.enabled) return;
  ResetMouse();
  gCursor.picture = state->picture;
  gCursor.width = state->width;
  gCursor.height = state->height;
  gCursor.hotX = state->hotX;
  gCursor.hotY = state->hotY;
  RestoreMouseLevel(state->showLevel);
  RefreshScreenPointer();
}

void RestoreMouseLevel(int32_t level) {
  if (!gCursor.enabled) return;
  gCursor.showLevel = level - 1;
  ShowMouse();
  // ShowMouse draws only on the way to 1; a saved level above that must
  // bring the pointer back as well.
  if (gCursor.showLevel > 1 && !gCursor.drawn && ScreenAvailable()) DrawCursor();
}

void ResetMouse() {
  if (!gCursor.enabled) return;
  // Forcing the cursor off ends any exclusion, or HideMouse would refuse.
  gCursor.exclusion = 0;
  if (gCursor.showLevel < 1) {
    gCursor.showLevel = 0;
    RefreshScreenPointer();
  } else {
    gCursor.showLevel = 1;
    HideMouse();
  }
}

void ShutdownMouseCursor() {
  gCursor.showLevel = 0;
  // Asked afresh: at process exit the window may be gone already.
  if (gCursor.enabled && gCursor.drawn && RefreshScreenPointer()) {
    Rect s = SavedRect();
    RestorePart(s, gCursor.saveUnder, s);
  }
  gCursor.drawn = false;
  gCursor.enabled = false;
  delete[] gCursor.saveUnder;
  delete[] gCursor.defaultPicture;
  delete[] gCursor.work;
  gCursor.saveUnder = gCursor.defaultPicture = gCursor.work = nullptr;
  gCursor.picture = nullptr;
}
