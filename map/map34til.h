// Tilesets: the .til file, the 14 slots the cells name, and the tile shapes
// (the pixel layout of the flat tile and the fourteen slopes), which the
// drawing and the picking share.
//
// .til file: the 29-byte signature, count and kind (signed 32 bits each),
// count x 1024 stored-layout pixels, count colours, count attribute bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/map34.h"

constexpr const char* TILESET_SIGNATURE = "Tileset (C) 1996 Kav Ver 3.00";
constexpr size_t TILESET_SIGNATURE_SIZE = 29;
constexpr size_t TILESET_HEADER_SIZE = 37;
constexpr int TILE_PIXELS = 1024;  // 2048 bytes per tile
constexpr size_t TILE_FILE_BYTES = 2 * TILE_PIXELS + 2 + 1;
// Tiles of a blend tileset (kind 0) are drawn as 29 + their number.
constexpr int BLEND_TILE_BASE = 29;
// The editor's string table text for a tileset that cannot be used.
constexpr int TILESET_ERROR_MESSAGE = 30002;

enum TilesetKind {
  TILESET_BLEND = 0,
  TILESET_FIXED = 1,
  TILESET_HEIGHT = 2,
  TILESET_HEIGHT_BLEND = 3
};

// One slot. The buffers belong to the slot. For a blend tileset the drawn
// tile 29 + m shows file tile m: firstTile is 29 then, else 0, and pixels
// always points at file tile 0.
struct Tileset {
  int32_t kind = -1;
  int32_t count = -1;
  uint16_t* pixels = nullptr;  // display layout, count x 1024
  uint16_t* colours = nullptr;
  uint8_t* attributes = nullptr;
  char name[MAP34_NAME_SIZE] = "!empty!";
  int32_t firstTile = 0;
};

// ---- slots -------------------------------------------------------------------

// The slot record of an index 0 .. 13 (asserted).
Tileset* GetTilesetSlot(int slotIndex);

// Loads "til\<fileName>" into slot (slotIndex is the slot's number, which
// selects the name table entry and the kind-2 rule). 1 when loaded, 0 when a
// height tileset (kind 2) is offered for a slot other than 0: that slot keeps
// what it held. A file that cannot be opened, has another signature or holds
// fewer bytes than its count needs ends the program (message 30002).
int LoadTileset(Tileset* slot, const char* fileName, int slotIndex);
void EmptyTileset(Tileset* slot);
// false for -1; other indices outside 0 .. 13 fail an assertion.
bool IsTilesetLoaded(int slotIndex);

int TilesetKind(const Tileset* slot);
// The kind of the tileset a cell's slot number names: -1 for an empty slot
// and for 14, 15 or anything else outside the table (no assertion: cells
// from files name such slots).
int SlotTilesetKind(int slotIndex);
const uint16_t* TilesetPixels(const Tileset* slot);  // file tile 0
// 0 for a tile number the slot does not hold.
uint16_t TileColour(const Tileset* slot, int tile);
uint8_t TileAttribute(const Tileset* slot, int tile);

// Source pixels of a drawn tile code (blend offset already added): the shape's
// own area for codes 0 .. 14 (the flat tile and the slopes), else the full
// diamond of the code's tile number (bits 0-6; the flip bits 7 and 8 only
// change how it is read). Null when the slot does not hold those pixels (an
// empty slot, a tile number beyond the count): draw nothing then.
const uint16_t* TileSourcePixels(const Tileset* slot, int drawnTile);

// The attribute byte that a cell's terrain word contributes (0 for a border
// cell, an empty slot or a tile beyond the count).
uint8_t CellTileAttribute(uint32_t terrain);

void SetSlotName(int slotIndex, const char* name);
void ClearSlotNames();

// Empties all 14 slots (start-up and shutdown).
void EmptyAllTilesets();

// ---- reading without the file layer ----------------------------------------

enum TilesetParse {
  TILESET_OK = 0,
  TILESET_BAD_SIGNATURE,  // short file or another signature
  TILESET_BAD_COUNT,      // negative, or more tiles than the file holds
  TILESET_NO_MEMORY,
};

// The contents of a .til file, pixels still in the stored layout.
struct TilesetData {
  int32_t kind = 0;
  int32_t count = 0;
  std::vector<uint16_t> pixels;
  std::vector<uint16_t> colours;
  std::vector<uint8_t> attributes;
};

// Reads count and kind only (for the kind-2 rule); false on a bad signature.
bool ParseTilesetHeader(const uint8_t* data, size_t size, int32_t* count, int32_t* kind);
TilesetParse ParseTileset(const uint8_t* data, size_t size, TilesetData* out);

// Installs parsed contents into a slot under a name (cut at its first "."
// to 8 characters), converting the pixels to the display layout.
// false when memory cannot be had (the slot is then empty).
bool InstallTileset(Tileset* slot, const TilesetData& data, const char* fileName);

// ---- tile shapes -------------------------------------------------------------

struct TileSegment {
  int8_t xStep;
  int8_t widthStep;
  int8_t rows;
  int8_t mask;
};

struct TileShape {
  int16_t firstX;
  int16_t firstY;
  int16_t firstWidth;
  int16_t firstMask;
  int32_t pixelOffset;  // from the start of the pixel area, in pixels
  TileSegment segments[3];
  int32_t pixelCount;
};

constexpr int TILE_SHAPE_COUNT = 15;
extern const TileShape kTileShapes[TILE_SHAPE_COUNT];

// Number of rows of a shape (first row included).
int TileShapeRows(int shape);
// true when (x, y), relative to the cell's 64 x 32 box, is inside the shape;
// shapes 15 and above test shape 0.
bool PointInTileShape(int x, int y, int shape);

// Calls fn(x, y, index) for every pixel of a shape in storage order; index
// counts pixels from the shape's first. Shapes 15 and above walk shape 0.
template <typename Fn>
void ForEachShapePixel(int shape, Fn&& fn) {
  const TileShape& s = kTileShapes[shape >= 0 && shape < TILE_SHAPE_COUNT ? shape : 0];
  int x = s.firstX, y = s.firstY, w = s.firstWidth, index = 0;
  for (int i = 0; i < w; ++i) fn(x + i, y, index++);
  for (const TileSegment& seg : s.segments) {
    for (int r = 0; r < seg.rows; ++r) {
      x += seg.xStep;
      w += seg.widthStep;
      ++y;
      for (int i = 0; i < w; ++i) fn(x + i, y, index++);
    }
  }
}

// ---- state -------------------------------------------------------------------

struct TilesetState {
  Tileset slots[MAX_TILESETS];
};
extern TilesetState gTilesets;

// Empties every slot.
void ResetTilesetState();
