#include "tests/tools/render_support.h"

#include <cstring>

namespace {

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutName(std::vector<uint8_t>& out, const std::string& s, size_t n) {
  for (size_t i = 0; i < n; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

}  // namespace

std::vector<uint8_t> MapFileBytes(const FixtureMap& m) {
  std::vector<uint8_t> out;
  const char sig[] = "Copyright Quarne, Version 0.20\x1A";
  PutName(out, std::string(sig, sizeof sig - 1), 40);
  Put(out, static_cast<uint32_t>(m.version), 2);
  Put(out, static_cast<uint32_t>(m.columns * (m.height + 8) + 176), 4);
  Put(out, static_cast<uint32_t>(m.columns), 2);
  Put(out, static_cast<uint32_t>(m.height + 8), 2);
  for (const std::string& n : m.names) PutName(out, n, 9);
  for (uint16_t c : m.cells) {
    Put(out, c, 2);
    if (m.version <= 42) Put(out, 0xBEEF, 2);  // the second word readers skip
  }
  Put(out, static_cast<uint32_t>(m.buildings.size()), 2);
  for (const FixtureBuilding& b : m.buildings) {
    PutName(out, b.name, 8);
    if (m.version <= 20) {
      Put(out, static_cast<uint16_t>(b.mapX + 30), 2);
      Put(out, static_cast<uint16_t>(b.mapY), 2);
      Put(out, 0x1234, 2);
      Put(out, 0x5678, 2);
      continue;
    }
    Put(out, static_cast<uint16_t>(b.mapX), 2);
    Put(out, static_cast<uint16_t>(b.mapY), 2);
    Put(out, b.cellClass, 4);
    if (m.version >= 42) Put(out, b.destroyedClass, 4);
    Put(out, b.destroyable, 4);
    Put(out, b.flags, 1);
    if (m.version >= 40) {
      Put(out, b.destroyActionSet, 4);
      Put(out, b.destroyAction, 4);
      Put(out, b.extra, 1);
    }
  }
  if (m.version >= 35) {
    Put(out, static_cast<uint32_t>(m.sprites.size()), 2);
    for (const FixtureSprite& s : m.sprites) {
      Put(out, s.mapX, 1);
      Put(out, s.mapY, 1);
      Put(out, s.offX, 1);
      Put(out, s.offY, 1);
      Put(out, s.actionSet, 4);
      Put(out, static_cast<uint32_t>(s.startAction), 4);
      Put(out, static_cast<uint32_t>(s.playAction), 4);
      Put(out, static_cast<uint32_t>(s.thenAction), 4);
      Put(out, static_cast<uint32_t>(s.cellClass), 4);
      if (m.version >= 40) Put(out, static_cast<uint32_t>(s.gameValue1), 4);
      Put(out, static_cast<uint32_t>(s.gameValue2), 4);
      Put(out, s.gameByte1, 1);
      Put(out, s.gameByte2, 1);
      if (m.version >= 40) Put(out, s.gameByte3, 1);
    }
  }
  int pw = 2 * m.columns - 2, ph = 2 * m.height;
  out.insert(out.end(), static_cast<size_t>(pw) * ph * 2, 0);
  Put(out, static_cast<uint32_t>(pw / 2), 4);
  Put(out, static_cast<uint32_t>(ph / 2), 4);
  PutName(out, m.comment, 25);
  return out;
}
