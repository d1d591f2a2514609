/*
 * Turns plain map descriptions into file bytes and writes the small data tree those maps draw
 * from. SmallFixtureMap fills a description, MapFileBytes lays it out in the record format of its
 * version, and MakeRenderTree writes the tilesets, cels, buildings and action set. The parts share
 * no state but agree through literals: the names GROUND, COTTAGE0 and STORAGE0, the 40 tiles, set
 * 1 and actions 0 and 5 must match on both sides. Descriptions are not validated, so a broken one
 * is written out as it stands.
 */
#include "tests/tools/render_support.h"

#include <cstring>

namespace {

// Appends the low bytes of v, least significant first: 0xBEEF in 2 bytes becomes EF BE. Higher
// bytes are dropped, and bytes may be at most 4, as v has 32 bits to shift.
void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Appends exactly n bytes, so the fields after it keep their offsets: a short name is padded with
// zeros, a long one is cut, and one of n characters or more gets no terminator.
void PutName(std::vector<uint8_t>& out, const std::string& s, size_t n) {
  for (size_t i = 0; i < n; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

}  // namespace

// Every version starts with the same 176 bytes: 40 of signature, 10 of numbers and 14 names of 9.
// What differs between versions is the cell size, the building and sprite records, and whether
// sprites are there at all. The map needs at least one column, or the preview width goes negative.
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
    // The oldest records are 16 bytes and store the column 30 higher, so mapX 2 is written as 32.
    // Classes, flags and the destroy action have no place in them and are dropped.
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
  // Below version 35 there is no sprite block, not even a count, so sprites in the description are
  // silently left out.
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
      if (m.version >= 40)
        Put(out, s.gameByte3, 1);
      else
        Put(out, 0, 3);  // older records are 33 bytes apart, their fields take 30
    }
  }
  // A map of 9 columns and 6 rows gets a preview of 16 x 12 pixels, 384 bytes, followed by 8 and 6
  // as its halved size. Those two numbers and the comment make up the last 33 bytes.
  int pw = 2 * m.columns - 2, ph = 2 * m.height;
  out.insert(out.end(), static_cast<size_t>(pw) * ph * 2, 0);
  Put(out, static_cast<uint32_t>(pw / 2), 4);
  Put(out, static_cast<uint32_t>(ph / 2), 4);
  PutName(out, m.comment, 25);
  return out;
}

#include <sys/stat.h>

#include "graphics/celwrite.h"
#include "map/map34.h"
#include "map/tilwrite.h"

namespace {

// Each part must hold seven values, as they are read by index without a check. The cell count
// comes before the hot spot and the cells themselves after it; each cell is written with as many
// words as it has.
std::vector<uint8_t> BuildingFile(int16_t width, int16_t height,
                                  const std::vector<std::vector<int16_t>>& parts,
                                  const std::vector<std::vector<int16_t>>& cells, int16_t hotX,
                                  int16_t hotY) {
  std::vector<uint8_t> out;
  const char sig[] = "(C) 1996 Quarne Version 3.00 Structures\x1A";
  PutName(out, std::string(sig, sizeof sig - 1), 40);
  Put(out, static_cast<uint16_t>(width), 2);
  Put(out, static_cast<uint16_t>(height), 2);
  Put(out, static_cast<uint16_t>(parts.size()), 2);
  for (const auto& p : parts) {  // page, picture, mode, mirror, depth, x, y
    Put(out, static_cast<uint16_t>(p[0]), 2);
    Put(out, static_cast<uint16_t>(p[1]), 2);
    Put(out, static_cast<uint8_t>(p[2]), 1);
    Put(out, static_cast<uint8_t>(p[3]), 1);
    Put(out, static_cast<uint16_t>(p[4]), 2);
    Put(out, static_cast<uint16_t>(p[5]), 2);
    Put(out, static_cast<uint16_t>(p[6]), 2);
  }
  Put(out, static_cast<uint16_t>(cells.size()), 2);
  Put(out, static_cast<uint16_t>(hotX), 2);
  Put(out, static_cast<uint16_t>(hotY), 2);
  for (const auto& c : cells)
    for (int16_t v : c) Put(out, static_cast<uint16_t>(v), 2);
  return out;
}

// A one-colour cel whose left column is half as bright. The mask drops the bit each channel shifts
// into the one below: 0x7C00 halves to 0x3E00, and clearing bit 9 leaves 0x3C00, red 15 with no
// green.
CelDesc Block(int w, int h, uint16_t colour, int originX, int originY) {
  std::vector<uint16_t> px(static_cast<size_t>(w) * h, colour);
  for (int y = 0; y < h; ++y)
    px[static_cast<size_t>(y) * w] = static_cast<uint16_t>(colour >> 1 & 0x3DEF);
  return CelFromPicture(px.data(), w, h, originX, originY, h, 0x8000);
}

}  // namespace

bool MakeRenderTree(const std::string& root) {
  // The results are not looked at: a folder that already exists is fine, and one that could not be
  // made shows up when writing into it fails. root itself must exist.
  for (const char* d : {"til", "CEL", "bdg", "SET"}) ::mkdir((root + "/" + d).c_str(), 0777);
  TilesetImage ground = MakeTilesetImage(TILESET_FIXED, 40);
  for (int t = 0; t < 40; ++t) {
    // Every channel stays below 32 for all 40 tiles, so none spills into the next: tile 39 has red
    // 23, green 25 and blue under 28.
    PaintTile(ground, t, [&](int x, int y) {
      return ((4 + t % 20) << 10) | ((8 + (t * 3) % 20) << 5) | ((x / 8 + (y + 16) / 6 + t) % 28);
    });
    ground.colours[t] = static_cast<uint16_t>(((4 + t % 20) << 10) | (12 << 5) | 6);
    ground.attributes[t] = static_cast<uint8_t>(t % 4 == 0 ? 8 : 0);
  }
  TilesetImage hills = MakeTilesetImage(TILESET_HEIGHT, 30);
  for (int t = 0; t < 30; ++t) {
    PaintTile(hills, t,
              [&](int x, int y) { return (10 << 10) | ((10 + t / 2) << 5) | ((x + y + 16) % 32); });
    hills.colours[t] = 0x2A4A;
  }
  bool ok = WriteTilesetFile(root + "/til/GROUND.til", ground) &&
            WriteTilesetFile(root + "/til/HILLS.til", hills);
  // The order in the list gives the cel numbers: building parts name page 1 with pictures 0 and 1,
  // and the action frames use cel 2.
  ok = ok &&
       WriteBytesToFile(root + "/CEL/PAGE0001.CEL",
                        WriteCelPage({Block(40, 30, 0x5294, 20, 30), Block(44, 12, 0x7C00, 22, 12),
                                      Block(10, 14, 0x03E0, 5, 14)}));
  // HOUSE: walls and a roof over two cells.
  std::vector<uint8_t> house =
      BuildingFile(96, 64, {{1, 0, 0, 0, 10, 40, 50}, {1, 1, 0, 0, 20, 42, 26}},
                   {{0, 0, 2, 7}, {1, 0, 2, 0x1000}}, 32, 48);
  std::vector<uint8_t> ruin =
      BuildingFile(96, 64, {{1, 0, 0, 0, 10, 40, 56}}, {{0, 0, 1, 7}, {1, 0, 1, 7}}, 32, 48);
  std::vector<uint8_t> shed =
      BuildingFile(64, 48, {{1, 0, 0, -1, 10, 30, 40}}, {{0, 0, 1, 3}}, 32, 32);
  ok = ok && WriteBytesToFile(root + "/bdg/COTTAGE0.bdg", house) &&
       WriteBytesToFile(root + "/bdg/COTTAGE1.bdg", ruin) &&
       WriteBytesToFile(root + "/bdg/STORAGE0.bdg", shed);
  ActionSetDesc set;
  set.layers = 1;
  // Action numbers are given explicitly and leave a gap from 1 to 4, so an action's number is not
  // its position in the list.
  set.actions.push_back(ActionDesc{0, {MakeFrame(1, 2, 100, 0, 0), MakeFrame(1, 1, 100, 2, 0)}, 0});
  set.actions.push_back(ActionDesc{5, {MakeFrame(1, 2, 100, 0, -4)}, 0});
  ok = ok && WriteBytesToFile(root + "/SET/SET0001.BIN", WriteActionSet(set));
  return ok;
}

// The sprites stand as far out as column 7, row 4, so a map under 8 columns or 5 rows would have
// one outside it.
FixtureMap SmallFixtureMap(int version, int columns, int height) {
  FixtureMap m(columns, height);
  m.version = version;
  m.names[0] = "GROUND";
  m.comment = "small \"test\" map";
  // Steps of one level every few columns and rows, within one level of
  // every neighbour.
  auto level = [&](int x, int y) {
    // Off the grid counts as lower than any cell, so the map's edge never raises a corner.
    if (x < 0 || x >= m.columns || y < -4 || y >= m.height + 4) return -1;
    // Columns 0 to 5 are at level 0 and 6 to 11 at level 1; from 12 on, blocks of 6 columns by 7
    // rows alternate between 1 and 2. A map of 9 columns therefore has a single step.
    return x >= 6 ? 1 + ((x / 6 + (y + 4) / 7) % 2) * (x >= 12) : 0;
  };
  for (int x = 0; x < m.columns; ++x)
    for (int y = -4; y < m.height + 4; ++y) {
      // Below a step the corners toward it rise, as the adjacency rules
      // choose them, so that no side is left open; elsewhere any tile.
      int up = 0;
      for (int d = 0; d < 8; ++d) {
        int nx, ny;
        NeighbourOf(x, y, d, &nx, &ny);
        if (level(nx, ny) > level(x, y)) up |= kCornerMask[d];
      }
      // Flat tiles run from 15 to 39, the last one GROUND has; y + 4 keeps the remainder from
      // going negative in the rows above the map.
      int tile = up ? up : 15 + (x * 3 + y + 4) % 25;
      // The level goes in from bit 4 and the tile from bit 7, while the low four bits stay 0 for
      // slot 0. Column 7, row 0 has level 1 and tile 15, giving 16 + 1920 = 1936.
      m.cell(x, y) = static_cast<uint16_t>((level(x, y) << 4) | (tile << 7));
    }
  FixtureBuilding house;
  house.name = "COTTAGE0";
  house.mapX = 2;
  house.mapY = 1;
  FixtureBuilding shed;
  shed.name = "STORAGE0";
  shed.mapX = 5;
  shed.mapY = 3;
  // Version 20 records cannot hold these fields, so they keep their defaults there. The two
  // classes are equal because records below version 42 store only the first.
  if (version > 20) {
    house.cellClass = house.destroyedClass = 2;
    house.destroyable = 3;
    house.flags = 8;
    shed.flags = 4;
  }
  m.buildings = {house, shed};
  if (version >= 35) {
    FixtureSprite a;
    a.mapX = 1;
    a.mapY = 2;
    a.offX = 10;
    a.offY = 12;
    a.actionSet = 1;
    a.startAction = 0;
    a.thenAction = 5;
    a.gameValue2 = 77;
    a.gameByte1 = 1;
    a.gameByte2 = 2;
    // The second sprite starts in the action the first one goes on to. gameValue1 and gameByte3
    // keep their defaults in both, since sprite records below version 40 lack them.
    FixtureSprite b = a;
    b.mapX = 7;
    b.mapY = 4;
    b.startAction = 5;
    b.thenAction = -1;
    b.cellClass = 3;
    m.sprites = {a, b};
  }
  return m;
}
