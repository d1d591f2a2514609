// The loaded map as JSON, the file's own building and sprite records, and the
// check of a loaded map.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "base/bytes.h"
#include "graphics/sprite.h"
#include "map/map34.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "map/mapdraw.h"
#include "map/mapfile.h"
#include "map/mapseams.h"
#include "resfiles/resfiles.h"
#include "tools/mapjson/mapjson.h"
#include "tools/render/render.h"

std::string MapJson(const std::string& file, int version) { return MapToJson(file, version); }

// Fails only when the header or the grid it describes cannot be used. A file that ends later still
// gives true, with cut set and every record read up to that point kept, so the caller can check
// what is there. The result is reset first, so nothing from an earlier scan stays in it.
bool ScanMapBytes(const std::vector<uint8_t>& bytes, RawMap* out, std::string* error) {
  *out = RawMap{};
  MapFileHeader h;
  if (!ParseMapHeader(bytes.data(), bytes.size(), &h)) {
    *error = bytes.size() < MAP_HEADER_SIZE ? "shorter than a map header" : "no map file signature";
    return false;
  }
  std::string why = CheckMapGrid(h, bytes.size() - MAP_HEADER_SIZE);
  if (!why.empty()) {
    *error = why;
    return false;
  }
  out->version = h.version;
  out->columns = h.columns;
  out->rows = h.rows;
  // A name that fills its whole field has no terminating zero, so its length is bounded by the
  // field size.
  for (int i = 0; i < MAX_TILESETS; ++i)
    out->slotNames[i] = std::string(h.names[i], strnlen(h.names[i], MAP34_NAME_SIZE));

  ByteReader in(bytes);
  // Multiplied in 64 bits, so that large column and row counts cannot wrap to a small size and put
  // the building records in the wrong place.
  uint64_t cells = MapCellBytes(h.version) * uint64_t{h.columns} * h.rows;
  if (!in.seek(MAP_HEADER_SIZE) || !in.skip(static_cast<size_t>(cells))) {
    out->cut = true;
    return true;
  }
  const int v = h.version;
  uint16_t count = in.u16();
  size_t record = BuildingRecordSize(v);
  // A record is read only when all of it is there. With a count of 5 and bytes for 3, the loop
  // ends with 3 buildings, and the comparison of size and count below marks the file as cut.
  for (uint16_t i = 0; i < count && in.has(record); ++i) {
    RawBuilding b;
    b.name = in.name(8);
    b.mapX = in.s16();
    b.mapY = in.s16();
    // These versions store the column 30 too high: 45 becomes 15, while 30 or less marks a record
    // that is not created. The test has to come before the subtraction. This branch reads 16 bytes
    // and skips no remainder, so it relies on the record being that long.
    if (v <= 20) {
      in.skip(4);
      b.created = b.mapX > 30;
      b.mapX -= 30;
      b.destroyable = 0;
    } else {
      in.skip(4);  // cellClass
      if (v >= 42) in.skip(4);
      b.destroyable = in.u32();
      // Steps over the fields not kept. By here 20 bytes of the record are used, or 24 from
      // version 42 on; a new read above must be added to this sum, or every later record is read
      // out of step.
      in.skip(record - (8 + 2 + 2 + 4 + (v >= 42 ? 4 : 0) + 4));
    }
    out->buildings.push_back(b);
  }
  // Sprites follow directly after the buildings, so once the buildings are incomplete there is no
  // position to read sprites from.
  if (!in.ok() || out->buildings.size() < count) {
    out->cut = true;
    return true;
  }
  // Older versions have no sprite section, so ending here does not count as cut.
  if (v < MAP_V_SPRITES) return true;
  count = in.u16();
  size_t srecord = v >= MAP_V_LONG_SPRITES ? MAP_SPRITE_RECORD : MAP_OLD_SPRITE_RECORD;
  for (uint16_t i = 0; i < count && in.has(srecord); ++i) {
    RawSprite s;
    s.mapX = in.u8();
    s.mapY = in.u8();
    s.offX = in.u8();
    s.offY = in.u8();
    s.actionSet = in.u32();
    s.startAction = in.s32();
    s.playAction = in.s32();
    s.thenAction = in.s32();
    // Four single bytes and four 32-bit values make the 20 bytes already read.
    in.skip(srecord - 20);
    out->sprites.push_back(s);
  }
  if (!in.ok() || out->sprites.size() < count) out->cut = true;
  return true;
}

namespace {

std::string At(const std::string& file, int x, int y) {
  return file + ": column " + std::to_string(x) + ", row " + std::to_string(y) + ": ";
}

bool FileThere(const std::string& name) {
  FILE* f = OpenArchivedFile(name.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// What is wrong with a sprite's action, or "".
std::string ActionProblem(const ActionSet* set, const char* which, int32_t action) {
  // An action that is found but leaves n at 0 is reported like one that is not found. The set must
  // not be null, since the message reads its number.
  int n = 0;
  if (!FindAction(set, action, &n) || n == 0)
    return std::string(which) + " action " + std::to_string(action) + " is not in action set " +
           std::to_string(set->number);
  return "";
}

}  // namespace

// Draws on two sources that must describe the same map: the loaded map for cells, heights, open
// sides and footprints, and raw for the building and sprite records. Problems are appended; out is
// not cleared.
void CheckLoadedMap(const std::string& file, const RawMap& raw,
                    const std::vector<std::string>& slotProblems, std::vector<std::string>* out) {
  for (const std::string& p : slotProblems) out->push_back(file + ": " + p);
  if (raw.cut) out->push_back(file + ": the file ends early");

  const int w = MapColumns(), h = MapRows();
  // Tiles beyond their tileset, and cells of slots that hold no tileset:
  // the cells the editor's views cannot draw.
  for (const UndrawableCell& c : FindUndrawableCells())
    out->push_back(At(file, c.x, c.y) + UndrawableCellReason(c));

  // Neighbouring heights: every pair once (the four directions that look
  // east and south), border cells left out as the height rules leave them.
  static const int kDirs[] = {1, 2, 6, 7};
  // Rows run four beyond MapRows() at both ends, so heights are compared there too.
  for (int x = 0; x < w; ++x)
    for (int y = -4; y < h + 4; ++y) {
      uint32_t t = GetCell(x, y);
      if (CellSlot(t) == static_cast<int>(MAP34_BORDER_SLOT)) continue;
      for (int d : kDirs) {
        int nx, ny;
        NeighbourOf(x, y, d, &nx, &ny);
        if (!IsMapCell(nx, ny)) continue;
        uint32_t n = GetCell(nx, ny);
        if (CellSlot(n) == static_cast<int>(MAP34_BORDER_SLOT)) continue;
        // One level of difference is allowed: 3 beside 4 passes, 3 beside 5 is reported.
        int diff = CellHeightLevel(t) - CellHeightLevel(n);
        if (diff > 1 || diff < -1)
          out->push_back(At(file, x, y) + "height " + std::to_string(CellHeightLevel(t)) +
                         " next to height " + std::to_string(CellHeightLevel(n)) + " at column " +
                         std::to_string(nx) + ", row " + std::to_string(ny));
      }
    }

  // Sides that stand above a lower neighbour which does not rise to meet
  // them: the picture shows a hole there.
  for (const OpenSide& side : FindOpenSides())
    out->push_back(At(file, side.x, side.y) + "open side");

  // Buildings, as the file names them (the loader leaves out those it
  // cannot load).
  for (const RawBuilding& b : raw.buildings) {
    if (!b.created) continue;
    std::string where = At(file, b.mapX, b.mapY) + "building " + b.name;
    // A name is only ever a file in bdg; one that would reach elsewhere is
    // not looked up at all.
    if (b.name.empty() || b.name.find_first_of("/\\") != std::string::npos || b.name == "." ||
        b.name == "..") {
      out->push_back(where + ": the name cannot be a building file");
      continue;
    }
    std::string path = "bdg\\" + b.name + ".bdg";
    BuildingPicture* pic = FileThere(path) ? GetBuildingPicture(path.c_str()) : nullptr;
    if (!pic) {
      out->push_back(where + ": " + path + " is missing");
      continue;
    }
    if (pic->damaged) out->push_back(where + ": " + path + " is damaged");
    if (b.destroyable) {
      char destroyed[32];
      // Seven characters of the name at most, then a 1, which keeps the result within eight:
      // ABCDEFGH gives ABCDEFG1, ABC gives ABC1.
      std::snprintf(destroyed, sizeof destroyed, "bdg\\%.7s1.bdg", b.name.c_str());
      if (!FileThere(destroyed))
        out->push_back(where + ": its destroyed version " + destroyed + " is missing");
    }
  }
  // Footprints come from the loaded buildings, as they need the picture; one without a picture has
  // nothing to test.
  for (const Building* b = FirstBuilding(); b; b = b->next) {
    if (!b->picture) continue;
    for (const FootprintCell& c : b->picture->footprint) {
      int x, y;
      FootprintCellAt(b->mapX, b->mapY, c, &x, &y);
      if (!IsMapCell(x, y))
        out->push_back(At(file, b->mapX, b->mapY) + "building " + b->picture->name +
                       ": footprint cell at column " + std::to_string(x) + ", row " +
                       std::to_string(y) + " is off the grid");
    }
  }

  // Map sprites, as the file holds them.
  for (const RawSprite& s : raw.sprites) {
    std::string where = At(file, s.mapX, s.mapY) + "map sprite: ";
    // A bad position does not end the checks, so the same sprite can also be reported for its
    // actions. When offset and cell are both out of range, only the offset is named.
    if (s.mapX >= w || s.mapY >= h || s.mapX >= 255 || s.mapY >= 255 || s.offX >= 127 ||
        s.offY >= 127) {
      std::string why = s.offX >= 127 || s.offY >= 127
                            ? "offset " + std::to_string(s.offX) + ", " + std::to_string(s.offY) +
                                  " is outside its cell"
                            : std::string("outside the map");
      out->push_back(where + why);
    }
    const ActionSet* set = GetActionSet(static_cast<int>(s.actionSet));
    // A set without actions counts as missing. Skipping the rest also keeps a null set away from
    // ActionProblem.
    if (!set || set->actionCount == 0) {
      out->push_back(where + "action set " + std::to_string(s.actionSet) + " is missing");
      continue;
    }
    std::string p = ActionProblem(set, "start", s.startAction);
    if (!p.empty()) out->push_back(where + p);
    // Here and for the then action, -1 means there is none and is no problem; the start action has
    // no such exception.
    if (s.playAction != -1 && !(p = ActionProblem(set, "play", s.playAction)).empty())
      out->push_back(where + p);
    if (s.thenAction != -1 && !(p = ActionProblem(set, "then", s.thenAction)).empty())
      out->push_back(where + p);
  }
}
