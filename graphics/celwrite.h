// Writers for CEL pages and action sets, from in-memory descriptions. The
// demo data generator and the tests make their pictures and animations with
// these; the editor itself only reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/sprite.h"

struct CelRunDesc {
  int16_t x = 0;                 // relative to the reference point
  int16_t row = 0;               // relative to the reference point
  std::vector<uint16_t> pixels;  // stored layout; flagged pixels tint in sprites
};

struct CelDesc {
  int16_t originX = 0, originY = 0, baseRow = 0, width = 0, height = 0;
  std::vector<CelRunDesc> runs;
};

// A cel from a picture of width x height stored-layout pixels: every pixel
// equal to hole is left out, the rest become runs. The reference point is
// (originX, originY) from the picture's top-left.
CelDesc CelFromPicture(const uint16_t* pixels, int width, int height, int originX, int originY,
                       int baseRow, uint16_t hole);

// The bytes of one cel record (size, head, runs).
std::vector<uint8_t> WriteCelRecord(const CelDesc& cel);
// A whole page file: signature, count, offsets and records.
std::vector<uint8_t> WriteCelPage(const std::vector<CelDesc>& cels);

struct ActionDesc {
  int32_t id = 0;
  std::vector<FrameRecord> records;  // as they go to the file (page 0 = the set's own)
  uint16_t ignored = 0;              // the word after the record count
};

struct ActionSetDesc {
  uint16_t layers = 1;
  std::vector<ActionDesc> actions;  // written in the order given (ids should ascend)
};

std::vector<uint8_t> WriteActionSet(const ActionSetDesc& set);

// A frame record in one call: layer 0 with a duration, or another layer.
FrameRecord MakeFrame(int16_t page, int16_t cel, int16_t duration, int16_t x = 0, int16_t y = 0,
                      uint8_t layer = 0, int16_t facing = 1, int16_t depth = 0,
                      uint8_t optional = 0);
// An event record carrying value (duration -value).
FrameRecord MakeEvent(int16_t value);

// Writes bytes to a file, making no directories; false on any failure.
bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes);
