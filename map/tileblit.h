// The tile blitters: one tile of a tileset slot as the map drawing draws
// it, a fast version and the plain per-pixel reference it is held to.
#pragma once

#include <cstdint>

#include "graphics/gfx.h"

struct Tileset;

constexpr uint32_t MV_GRID_ON = 3;
constexpr int MV_FULL_ZOOM = 8;
constexpr int MV_MIN_ZOOM = 1;
constexpr int MV_MAX_ZOOM = 32;
constexpr int MV_LIGHT_NORMAL = 15;
constexpr int MV_LIGHT_LIGHTEN = 22;
constexpr int MV_LIGHT_DARKEN = 8;
constexpr int MV_OVERVIEW_LIGHTEN = 17;
constexpr int MV_OVERVIEW_DARKEN = 13;
constexpr uint16_t MV_WHITE = 0x7FFF;

// One tile as DrawMapCells draws it: the slot's pixel area, the drawn tile
// code (blend offset added; flips in bits 7 and 8), the box position, zoom,
// clip (target coordinates), grid flags and light level.
struct TileBlit {
  const Tileset* slot = nullptr;
  int code = 0;
  int32_t x = 0, y = 0;
  int zoom = MV_FULL_ZOOM;
  WindowRect clip;
  uint32_t gridFlags = 0;
  int light = MV_LIGHT_NORMAL;
};

// Into the current drawing target. Codes 15 and above: the full diamond,
// else the shape of that number.
void DrawTile(const TileBlit& blit);
// The plain per-pixel version the fast one is held to.
void DrawTileReference(const TileBlit& blit);
// Fills the shape DrawTile would draw for the blit's code with one colour
// (the slot is not looked at): a cell the views cannot draw is cleared so,
// rather than left showing whatever was there before.
void FillTileShape(const TileBlit& blit, uint16_t colour);

// A display-layout pixel through a light level (15: as it is).
uint16_t LightPixel(uint16_t pixel, int level);

struct TileBlitState {
  // Red and green of a pixel through a light level in one look-up, built on
  // first use per level for the screen layout in litWide.
  uint16_t litRedGreen[32][1024] = {};
  uint32_t litBuilt = 0;  // bit per level
  bool litWide = false;
};
extern TileBlitState gTileBlit;

void ResetTileBlitState();
