// Tilesets: reading .til files into the slots, the slot accessors and the
// tile shapes.
#include "map/map34til.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/gfx.h"
#include "resfiles/resfiles.h"

// Turns the bytes of a tileset file into a filled slot and answers questions about single tiles
// for drawing and picking. LoadTileset reads the file, ParseTileset checks it and splits it into
// vectors, and InstallTileset copies those into malloc'ed buffers that the slot owns. An empty
// slot has kind -1, count -1 and null buffers, so TileColour and TileAttribute test the buffer and
// the tile number before they read. Pointers handed out by TilesetPixels and TileSourcePixels go
// stale as soon as their slot is installed again or emptied.
TilesetState gTilesets;

// clang-format off
const TileShape kTileShapes[TILE_SHAPE_COUNT] = {
  {30,   1,  4, 0,     0, {{-2,  4, 15, 3}, { 2, -4, 15, 3}, {0, 0,  0, 0}}, 1024},
  { 0,   0, 32, 1,  1024, {{ 1,  1, 16, 2}, { 1, -3, 15, 2}, {0, 0,  0, 0}}, 1040},
  {31, -15,  2, 1,  2064, {{-1,  2, 31, 3}, { 2, -4, 15, 3}, {0, 0,  0, 0}}, 1536},
  {30, -15,  3, 0,  3600, {{-2,  3, 15, 3}, { 1,  0, 16, 2}, {1, -3, 15, 2}}, 1536},
  {32,   0, 32, 1,  5136, {{-2,  1, 16, 1}, { 2, -3, 15, 1}, {0, 0,  0, 0}}, 1040},
  { 0,   0, 64, 1,  6176, {{ 1, -2, 31, 0}, { 0,  0,  0, 0}, {0, 0,  0, 0}}, 1056},
  {31, -15,  3, 0,  7232, {{-1,  3, 15, 3}, {-1,  0, 16, 1}, {2, -3, 15, 1}}, 1536},
  {30, -15,  4, 0,  8768, {{-2,  4, 15, 3}, { 1, -2, 31, 0}, {0, 0,  0, 0}}, 1536},
  {30,   1,  4, 0, 10304, {{-2,  4, 14, 3}, { 0,  0,  0, 0}, {0, 0,  0, 0}},  480},
  { 0,   0, 32, 1, 10784, {{ 2,  0, 15, 3}, { 0,  0,  0, 0}, {0, 0,  0, 0}},  512},
  {31, -15,  2, 0, 11296, {{-1,  2, 30, 3}, { 0,  0,  0, 0}, {0, 0,  0, 0}},  992},
  {30, -15,  3, 0, 12288, {{-2,  3, 15, 3}, { 2, -1, 15, 3}, {0, 0,  0, 0}}, 1008},
  {32,   0, 32, 1, 13296, {{-2,  0, 15, 3}, { 0,  0,  0, 0}, {0, 0,  0, 0}},  512},
  { 0,   0, 64, 1, 13808, {{ 2, -4, 15, 3}, { 0,  0,  0, 0}, {0, 0,  0, 0}},  544},
  {31, -15,  3, 0, 14352, {{-1,  3, 15, 3}, {-1, -1, 15, 3}, {0, 0,  0, 0}}, 1008},
};
// clang-format on

namespace {

// The pointers are nulled so that a second call does no harm. Kind and count keep their old values
// here, so the caller has to set them before the slot is read again.
void FreeBuffers(Tileset* slot) {
  std::free(slot->pixels);
  std::free(slot->colours);
  std::free(slot->attributes);
  slot->pixels = nullptr;
  slot->colours = nullptr;
  slot->attributes = nullptr;
}

// The file name up to its first ".", at most 8 characters.
void CutName(char out[MAP34_NAME_SIZE], const char* fileName) {
  // "grass.til" gives "grass"; a null name or one that starts with a dot gives an empty string.
  // The limit leaves one byte of out for the terminator.
  size_t n = 0;
  if (fileName)
    while (n < MAP34_NAME_SIZE - 1 && fileName[n] && fileName[n] != '.') ++n;
  if (n) std::memcpy(out, fileName, n);
  out[n] = 0;
}

// Message 30002 with the file name in place of its "%s". The text comes from
// a resource file, so it is never used as a printf format itself.
[[noreturn]] void TilesetFatal(const char* fileName) {
  // Message 30002 of the editor's string table; without one (tests, tools)
  // the built-in text.
  const char* text = gHooks.messageText(TILESET_ERROR_MESSAGE);
  if (!text || !*text || std::strcmp(text, "(null)") == 0) text = "Unable to load tileset %s";
  std::string out;
  bool named = false;
  // "%%" becomes a single percent sign. The first "%s" takes the file name, and a later one is
  // copied as it stands.
  for (const char* p = text; *p; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else if (!named && p[0] == '%' && p[1] == 's') {
      out += fileName ? fileName : "";
      named = true;
      ++p;
    } else {
      out += *p;
    }
  }
  // The finished text goes through "%s" because the file name may itself contain a percent sign.
  FatalExit("%s", out.c_str());
}

}  // namespace

// ---- reading -----------------------------------------------------------------

bool ParseTilesetHeader(const uint8_t* data, size_t size, int32_t* count, int32_t* kind) {
  // This one test covers all the reads below: the signature ends at byte 29 and the two 4-byte
  // numbers end at byte 37, the header size. On failure count and kind stay as they were.
  if (!data || size < TILESET_HEADER_SIZE) return false;
  if (std::memcmp(data, TILESET_SIGNATURE, TILESET_SIGNATURE_SIZE) != 0) return false;
  *count = GetS32(data + 29);
  *kind = GetS32(data + 33);
  return true;
}

// A tile takes 2048 + 2 + 1 = 2051 bytes, so a file of 4139 bytes holds (4139 - 37) / 2051 = 2
// tiles and a count of 3 is refused. Dividing the size avoids multiplying a count that is not yet
// checked. The two early error returns leave out untouched, and bytes after the last tile are
// ignored.
TilesetParse ParseTileset(const uint8_t* data, size_t size, TilesetData* out) {
  int32_t count = 0, kind = 0;
  if (!ParseTilesetHeader(data, size, &count, &kind)) return TILESET_BAD_SIGNATURE;
  // The count must fit what the file really holds before anything is sized by it.
  if (count < 0 || static_cast<uint64_t>(count) > (size - TILESET_HEADER_SIZE) / TILE_FILE_BYTES)
    return TILESET_BAD_COUNT;
  ByteReader in(data, size);
  in.skip(TILESET_HEADER_SIZE);
  size_t n = static_cast<size_t>(count);
  out->kind = kind;
  out->count = count;
  out->pixels.resize(n * TILE_PIXELS);
  out->colours.resize(n);
  out->attributes.resize(n);
  // The file stores all pixels, then all colours, then all attributes, so the order of these reads
  // is fixed.
  for (auto& p : out->pixels) p = in.u16();
  for (auto& c : out->colours) c = in.u16();
  if (n) in.bytes(out->attributes.data(), n);
  return in.ok() ? TILESET_OK : TILESET_BAD_COUNT;
}

// The old buffers go first, so a failure leaves the slot empty and does not bring back the
// previous tileset. The map's name table is not touched here; LoadTileset does that.
bool InstallTileset(Tileset* slot, const TilesetData& data, const char* fileName) {
  FreeBuffers(slot);
  size_t n = data.count > 0 ? static_cast<size_t>(data.count) : 0;
  // Contents made by hand (tests, tools) must hold what their count says.
  if (data.count < 0 || data.pixels.size() < n * TILE_PIXELS || data.colours.size() < n ||
      data.attributes.size() < n) {
    EmptyTileset(slot);
    return false;
  }
  // One extra byte keeps the allocations valid for an empty tileset.
  slot->pixels = static_cast<uint16_t*>(std::malloc(n * TILE_PIXELS * 2 + 2));
  slot->colours = static_cast<uint16_t*>(std::malloc(n * 2 + 2));
  slot->attributes = static_cast<uint8_t*>(std::malloc(n + 1));
  // EmptyTileset also releases whichever of the three allocations succeeded, since free accepts
  // null.
  if (!slot->pixels || !slot->colours || !slot->attributes) {
    EmptyTileset(slot);
    return false;
  }
  if (n) {
    std::memcpy(slot->pixels, data.pixels.data(), n * TILE_PIXELS * 2);
    std::memcpy(slot->colours, data.colours.data(), n * 2);
    std::memcpy(slot->attributes, data.attributes.data(), n);
    // The conversion works on the slot's copy, so data keeps the stored layout and can be
    // installed again.
    ToDisplayImage(slot->pixels, TILE_PIXELS, data.count);
  }
  slot->kind = data.kind;
  slot->count = data.count;
  slot->firstTile = data.kind == TILESET_BLEND ? BLEND_TILE_BASE : 0;
  CutName(slot->name, fileName);
  return true;
}

// The header is read before the slot is touched, which is what lets a refused height tileset leave
// the old contents in place. TilesetFatal does not return, so each failure ends here. A slotIndex
// outside the table still loads, but writes no name entry.
int LoadTileset(Tileset* slot, const char* fileName, int slotIndex) {
  std::string path = std::string("til\\") + (fileName ? fileName : "");
  std::vector<uint8_t> bytes;
  int32_t count = 0, kind = 0;
  if (!ReadDataFile(path.c_str(), &bytes) ||
      !ParseTilesetHeader(bytes.data(), bytes.size(), &count, &kind))
    TilesetFatal(fileName);
  // A pure height tileset only makes sense under every other slot.
  if (slotIndex != 0 && kind == TILESET_HEIGHT) return 0;
  TilesetData data;
  if (ParseTileset(bytes.data(), bytes.size(), &data) != TILESET_OK) TilesetFatal(fileName);
  // The raw file is dropped before the slot's buffers are allocated, so that file, vectors and
  // slot are not all held at once.
  bytes.clear();
  bytes.shrink_to_fit();
  if (!InstallTileset(slot, data, fileName)) TilesetFatal(fileName);
  if (slotIndex >= 0 && slotIndex < MAX_TILESETS) SetSlotName(slotIndex, slot->name);
  return 1;
}

// ---- slots -------------------------------------------------------------------

Tileset* GetTilesetSlot(int slotIndex) {
  GS_ASSERT(slotIndex >= 0 && slotIndex < MAX_TILESETS, "map34til");
  return &gTilesets.slots[slotIndex];
}

// The buffer pointers must be null or owned by the slot, because they are freed. A count of -1
// makes any tile number fail the range tests.
void EmptyTileset(Tileset* slot) {
  FreeBuffers(slot);
  slot->kind = -1;
  slot->count = -1;
  slot->firstTile = 0;
  std::memcpy(slot->name, MAP34_EMPTY_SLOT_NAME, std::strlen(MAP34_EMPTY_SLOT_NAME) + 1);
}

void EmptyAllTilesets() {
  for (Tileset& t : gTilesets.slots) EmptyTileset(&t);
}

bool IsTilesetLoaded(int index) {
  if (index == -1) return false;
  GS_ASSERT(index >= 0, "map34til");
  GS_ASSERT(index < MAX_TILESETS, "map34til");
  return gTilesets.slots[index].kind != -1;
}

int TilesetKind(const Tileset* slot) { return slot->kind; }

int SlotTilesetKind(int slotIndex) {
  if (slotIndex < 0 || slotIndex >= MAX_TILESETS) return -1;
  return gTilesets.slots[slotIndex].kind;
}
const uint16_t* TilesetPixels(const Tileset* slot) { return slot->pixels; }

uint16_t TileColour(const Tileset* slot, int tile) {
  if (!slot->colours || tile < 0 || tile >= slot->count) return 0;
  return slot->colours[tile];
}

uint8_t TileAttribute(const Tileset* slot, int tile) {
  if (!slot->attributes || tile < 0 || tile >= slot->count) return 0;
  return slot->attributes[tile];
}

const uint16_t* TileSourcePixels(const Tileset* slot, int drawnTile) {
  if (!slot->pixels || slot->count <= 0) return nullptr;
  size_t total = static_cast<size_t>(slot->count) * TILE_PIXELS;
  // The code, flip bits included, picks the blitter: only codes 0 .. 14 are
  // shapes. A flipped code is a full diamond at its tile number even when
  // that number is below 15.
  const int code = drawnTile & 0x1FF;
  // Shape areas lie back to back with different sizes, so codes 0 to 14 take their place from the
  // table. Other codes multiply: in a blend tileset code 31 is file tile 31 - 29 = 2, starting at
  // pixel 2048.
  size_t first = 0, pixels = TILE_PIXELS;
  if (code >= 0 && code < TILE_SHAPE_COUNT) {
    first = static_cast<size_t>(kTileShapes[code].pixelOffset);
    pixels = static_cast<size_t>(kTileShapes[code].pixelCount);
  } else {
    int fileTile = (code & 0x7F) - slot->firstTile;
    if (fileTile < 0) return nullptr;
    first = static_cast<size_t>(fileTile) * TILE_PIXELS;
  }
  // A shape can reach past the tile of its own number: shape 1 covers pixels 1024 to 2063, so two
  // tiles (2048 pixels) are too few and three are needed.
  if (first + pixels > total) return nullptr;
  return slot->pixels + first;
}

// The tile number is used without the blend offset, because attributes are indexed by file tile.
uint8_t CellTileAttribute(uint32_t terrain) {
  int slot = CellSlot(terrain);
  if (slot >= MAX_TILESETS) return 0;
  return TileAttribute(&gTilesets.slots[slot], CellTileNumber(terrain));
}

// Writes the current map's name table, which is separate from the name in the slot itself. Longer
// names are cut and null gives an empty string.
void SetSlotName(int slotIndex, const char* name) {
  if (slotIndex < 0 || slotIndex >= MAX_TILESETS) return;
  char* out = CurrentMap().slotNames[slotIndex];
  size_t n = name ? strnlen(name, MAP34_NAME_SIZE - 1) : 0;
  if (n) std::memcpy(out, name, n);
  out[n] = 0;
}

void ClearSlotNames() {
  for (int i = 0; i < MAX_TILESETS; ++i) SetSlotName(i, MAP34_EMPTY_SLOT_NAME);
}

void ResetTilesetState() { EmptyAllTilesets(); }

// ---- shapes ------------------------------------------------------------------

int TileShapeRows(int shape) {
  const TileShape& s = kTileShapes[shape >= 0 && shape < TILE_SHAPE_COUNT ? shape : 0];
  int rows = 1;
  for (const TileSegment& seg : s.segments) rows += seg.rows;
  return rows;
}

// Moves down a whole segment at a time instead of row by row. For shape 0 and y = 17, below is 16:
// 15 rows of the first segment widen the start (30, 4) to (0, 64), and one row of the second
// narrows it to (2, 60), so x from 2 to 61 is inside.
bool PointInTileShape(int x, int y, int shape) {
  if (shape < 0 || shape >= TILE_SHAPE_COUNT) shape = 0;
  const TileShape& s = kTileShapes[shape];
  int below = y - s.firstY;
  if (below < 0 || below >= TileShapeRows(shape)) return false;
  int first = s.firstX, width = s.firstWidth;
  for (const TileSegment& seg : s.segments) {
    if (below == 0) break;
    int n = below < seg.rows ? below : seg.rows;
    first += n * seg.xStep;
    width += n * seg.widthStep;
    below -= n;
  }
  return first <= x && x < first + width;
}
