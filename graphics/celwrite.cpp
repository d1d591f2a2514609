// CEL page and action set writers.
#include "graphics/celwrite.h"

#include <cstdio>

#include "base/bytes.h"
#include "graphics/cel.h"

// Turns pixel pictures and frame lists into the bytes of cel pages and action sets, and saves such
// bytes. CelFromPicture cuts a picture into runs, WriteCelPage puts the records of many cels
// behind one header and offset table, and WriteBytesToFile stores a finished buffer. Pixels stay
// in stored layout throughout, since ReadCelRecord converts them at load.
CelDesc CelFromPicture(const uint16_t* pixels, int width, int height, int originX, int originY,
                       int baseRow, uint16_t hole) {
  CelDesc c;
  c.originX = static_cast<int16_t>(originX);
  c.originY = static_cast<int16_t>(originY);
  c.baseRow = static_cast<int16_t>(baseRow);
  c.width = static_cast<int16_t>(width);
  c.height = static_cast<int16_t>(height);
  for (int y = 0; y < height; ++y) {
    const uint16_t* row = pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < width;) {
      if (row[x] == hole) {
        ++x;
        continue;
      }
      // A run ends at a hole, the row's end or 65535 pixels, the most its 16-bit count can hold.
      // With originX 4, a run starting at column 2 gets x = -2.
      CelRunDesc r;
      r.x = static_cast<int16_t>(x - originX);
      r.row = static_cast<int16_t>(y - originY);
      while (x < width && row[x] != hole && r.pixels.size() < 0xFFFF) r.pixels.push_back(row[x++]);
      c.runs.push_back(std::move(r));
    }
  }
  return c;
}

std::vector<uint8_t> WriteCelRecord(const CelDesc& cel) {
  ByteWriter w;
  w.u32(0);
  w.s16(cel.originX);
  w.s16(cel.originY);
  w.s16(cel.baseRow);
  w.s16(cel.width);
  w.s16(cel.height);
  for (const auto& r : cel.runs) {
    w.s16(r.x);
    w.s16(r.row);
    w.u16(static_cast<uint16_t>(r.pixels.size()));
    for (uint16_t p : r.pixels) w.u16(p);
  }
  // The size includes its own four bytes: one run of 3 pixels gives 14 + 6 + 6 = 26.
  w.patchU32(0, static_cast<uint32_t>(w.size()));
  return w.buffer();
}

std::vector<uint8_t> WriteCelPage(const std::vector<CelDesc>& cels) {
  ByteWriter w;
  w.bytes(CEL_SIGNATURE, CEL_SIGNATURE_SIZE);
  w.u32(0);
  w.u32(static_cast<uint32_t>(cels.size()));
  size_t table = w.size();
  for (size_t i = 0; i < cels.size(); ++i) w.u32(0);
  for (size_t i = 0; i < cels.size(); ++i) {
    // Offsets count from the file's start, so with two cels the first is 38 + 8 = 46. LoadCel
    // seeks by them, but ParseCelPage skips the table and needs the records in order without gaps.
    w.patchU32(table + 4 * i, static_cast<uint32_t>(w.size()));
    std::vector<uint8_t> rec = WriteCelRecord(cels[i]);
    w.bytes(rec.data(), rec.size());
  }
  return w.buffer();
}

std::vector<uint8_t> WriteActionSet(const ActionSetDesc& set) {
  ByteWriter w;
  w.bytes(ACTION_SET_SIGNATURE, ACTION_SET_SIGNATURE_SIZE);
  size_t total = 0;
  for (const auto& a : set.actions) total += a.records.size();
  w.u16(static_cast<uint16_t>(total));
  w.u16(static_cast<uint16_t>(set.actions.size()));
  w.u16(set.layers);
  for (const auto& a : set.actions) {
    w.u32(0);
    w.s32(a.id);
  }
  // The record lists follow the whole table, in the same order as its ids.
  for (const auto& a : set.actions) {
    w.u16(static_cast<uint16_t>(a.records.size()));
    w.u16(a.ignored);
    for (const auto& r : a.records) {
      w.s16(r.page);
      w.s16(r.cel);
      w.s16(r.duration);
      w.s16(r.facing);
      w.s16(r.x);
      w.s16(r.y);
      w.u8(r.layer);
      w.u8(r.optional);
      w.s16(r.depth);
    }
  }
  return w.buffer();
}

FrameRecord MakeFrame(int16_t page, int16_t cel, int16_t duration, int16_t x, int16_t y,
                      uint8_t layer, int16_t facing, int16_t depth, uint8_t optional) {
  FrameRecord r;
  r.page = page;
  r.cel = cel;
  r.duration = duration;
  r.x = x;
  r.y = y;
  r.layer = layer;
  r.facing = facing;
  r.depth = depth;
  r.optional = optional;
  return r;
}

FrameRecord MakeEvent(int16_t value) {
  FrameRecord r;
  r.cel = -1;
  r.duration = static_cast<int16_t>(-value);
  return r;
}

bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first so that a short write still releases the file; buffered bytes may also
  // fail only here.
  return std::fclose(f) == 0 && ok;
}
