// The demo maps: three 71 x 70 maps built with the editor's own map core on
// the tree's tilesets, buildings and animated objects, saved by the map
// file writer. A map the user has changed and saved under a demo map's name
// is never replaced: the sums of the maps this program wrote are kept in the
// stage directory, and a file that matches none of them is the user's.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "map/mapfile.h"
#include "platform/fs.h"
#include "resfiles/resfiles.h"
#include "tools/datagen/art.h"
#include "tools/datagen/datagen.h"

namespace {

// Slot contents of one map.
struct Slots {
  std::vector<std::string> files;  // "ARIDIM.TIL", ... slot 0 first
};

void LoadSlots(const Slots& s) {
  ClearSlotNames();
  EmptyAllTilesets();
  for (size_t i = 0; i < s.files.size(); ++i)
    LoadTileset(GetTilesetSlot(static_cast<int>(i)), s.files[i].c_str(), static_cast<int>(i));
}

bool Inside(int x, int y) { return x >= 1 && x < MapColumns() - 1 && y >= 0 && y < MapRows(); }

// Paints a slot on a cell and lets the tile rules choose its tile and its
// neighbours' tiles.
void PaintSlot(int x, int y, int slot) {
  if (!Inside(x, y)) return;
  uint32_t t = GetCell(x, y);
  SetCell(x, y, MakeTerrain(slot, CellHeightLevel(t), 0), 1, 0);
}

// A hand-chosen tile of a fixed set.
void PlaceTile(int x, int y, int slot, int tile) {
  if (!Inside(x, y)) return;
  uint32_t t = GetCell(x, y);
  SetCell(x, y, MakeTerrain(slot, CellHeightLevel(t), tile), 1, 0);
}

// Raises the ground to follow height(x, y) (levels, rounded), one level at a
// time so that the spreading rule only ever smooths; cells whose slot is not
// the height set are left flat.
void RaiseTerrain(const std::function<float(int, int)>& height) {
  for (int level = 1; level <= 7; ++level)
    for (int x = 1; x < MapColumns() - 1; ++x)
      for (int y = 0; y < MapRows(); ++y) {
        uint32_t t = GetCell(x, y);
        if (CellSlot(t) != 0 || CellHeightLevel(t) >= level) continue;
        if (static_cast<int>(std::lround(height(x, y))) < level) continue;
        SetCell(x, y, MakeTerrain(0, level, 0), 1, 0);
      }
  // Only the height set has slopes: a cell of another set that was lifted
  // by the spreading, or that lies below a raised neighbour, would leave a
  // cliff open. Such a cell becomes ground of the height set, which slopes.
  for (int x = 1; x < MapColumns() - 1; ++x)
    for (int y = 0; y < MapRows(); ++y) {
      uint32_t t = GetCell(x, y);
      if (CellSlot(t) == 0) continue;
      bool below = CellHeightLevel(t) > 0;
      for (int d = 0; d < 8 && !below; ++d) {
        int nx, ny;
        NeighbourOf(x, y, d, &nx, &ny);
        uint32_t n = GetCell(nx, ny);
        below = CellSlot(n) != MAP34_BORDER_SLOT && CellHeightLevel(n) > CellHeightLevel(t);
      }
      if (below) SetCell(x, y, MakeTerrain(0, CellHeightLevel(t), 0), 1, 0);
    }
}

// A cell's position in ground units, for shapes that look round on screen.
void GroundOf(int x, int y, float* gx, float* gy) {
  *gx = static_cast<float>(x);
  *gy = 2.0f * y + ((x & 1) ? 0.0f : 1.0f);
}

float Blob(int x, int y, float cx, float cy, float radius) {
  float gx, gy;
  GroundOf(x, y, &gx, &gy);
  float d = std::hypot(gx - cx, (gy - cy) * 0.5f) / radius;
  return d;
}

// Fills a round area (radius in columns) with a slot, a little ragged.
void PaintPool(int slot, float cx, float cy, float radius, int seed) {
  for (int x = 1; x < MapColumns() - 1; ++x)
    for (int y = 0; y < MapRows(); ++y) {
      float wobble = 0.25f * (art::Hash(x, y, seed) - 0.5f);
      if (Blob(x, y, cx, cy, radius) + wobble < 1) PaintSlot(x, y, slot);
    }
}

// A road of a fixed set from (x, y) in a ground direction (2 south-east,
// 1 north-east), `length` cells; returns the cell after its end.
void Road(int slot, int x, int y, int direction, int length) {
  const int tile = direction == 2 ? 45 : 46;
  for (int i = 0; i < length && Inside(x, y); ++i) {
    uint32_t t = GetCell(x, y);
    int here = CellSlot(t) == slot ? CellTileNumber(t) : -1;
    PlaceTile(x, y, slot, here >= 45 && here != tile && here <= 47 ? 47 : tile);
    NeighbourOf(x, y, direction, &x, &y);
  }
}

void PlaceBuilding(const char* name, int x, int y, int cellClass, int destroyedClass, bool hasRuin,
                   uint8_t flags = 0) {
  auto* b = new Building;
  if (!CreateBuilding(b, name, x, y)) {
    delete b;
    return;
  }
  b->cellClass = cellClass;
  b->destroyedClass = destroyedClass;
  b->destroyable = hasRuin ? 3 : 0;
  b->flags = flags;
  StampBuilding(b, 1);
  ApplyBuildingClass(b);
}

void PlaceObject(int set, int x, int y, int offX = 32, int offY = 16) {
  CreateMapSprite(new MapSprite, static_cast<uint32_t>(set), ACTION_START, ACTION_PLAY, ACTION_THEN,
                  x, y, offX, offY, -1, -1, 0, 0, 0, 0);
}

void NewMap(const Slots& slots) {
  RemoveAllBuildings();
  ClearMapSprites();
  LoadSlots(slots);
  CreateMapGrid(70, 70);
  for (int x = 0; x < MapColumns(); ++x)
    for (int y = -4; y < MapRows() + 4; ++y) StoreCellTerrain(x, y, MakeTerrain(0, 0, 0));
}

// ---- the three maps --------------------------------------------------------------

// Blob centres are given as (column, row) here; Blob wants ground units,
// where a row is two.
float Near(int x, int y, float column, float row, float radius) {
  return std::max(0.f, 1 - Blob(x, y, column, 2 * row, radius));
}
void Pool(int slot, float column, float row, float radius, int seed) {
  PaintPool(slot, column, 2 * row, radius, seed);
}

// Desert hills round an oasis: a lake with a village on its shore, a road
// through it, a lookout tower, a lava vent and scree further out.
void Oasis() {
  NewMap({{"ARIDIM.TIL", "WTRARID.TIL", "LVARID.TIL", "ARIDDEC.TIL", "ROCKARID.TIL"}});
  Pool(1, 27, 34, 4.5f, 11);
  Pool(1, 32, 31, 2.5f, 12);
  Pool(2, 58, 15, 3, 13);
  Pool(4, 56, 22, 3, 14);
  Pool(4, 12, 60, 4, 15);
  RaiseTerrain([](int x, int y) {
    return 3.4f * Near(x, y, 40, 33, 3.3f) + 4.2f * Near(x, y, 14, 16, 5.4f) +
           3.0f * Near(x, y, 52, 52, 6.0f) + 2.0f * Near(x, y, 60, 32, 3.6f) +
           1.6f * Near(x, y, 10, 50, 3.6f);
  });
  // The road runs south-east past the village, a branch north-east to the
  // shore.
  Road(3, 16, 38, 2, 22);
  Road(3, 24, 44, 1, 6);
  PlaceTile(24, 40, 3, 49);
  PlaceTile(20, 33, 3, 50);
  PlaceTile(34, 44, 3, 53);
  PlaceTile(21, 45, 3, 51);
  for (int i = 0; i < 12; ++i) {
    int x = 4 + static_cast<int>(art::Hash(i, 1, 21) * 62),
        y = 4 + static_cast<int>(art::Hash(i, 2, 21) * 62);
    uint32_t t = GetCell(x, y);
    if (CellSlot(t) == 0 && CellHeightLevel(t) == 0 && CellTileNumber(t) == 0)
      PlaceTile(x, y, 3, 49 + i % 5);
  }
  PlaceBuilding("HOUSE__0", 24, 38, 5, 2, true);
  PlaceBuilding("HOUSE__0", 27, 41, 5, 2, true);
  PlaceBuilding("BARRACK0", 30, 39, 5, 2, true);
  PlaceBuilding("DEPOT__0", 20, 40, 5, 2, true);
  PlaceBuilding("TANK___0", 33, 42, 6, 6, false);
  PlaceBuilding("TOWER__0", 35, 38, 5, 2, true, BUILDING_RAISED);
  PlaceBuilding("WALL___0", 22, 44, 5, 5, false);
  PlaceObject(SET_FLAG, 28, 44);
  PlaceObject(SET_FIRE, 26, 44);
  PlaceObject(SET_WINDMILL, 21, 36);
  PlaceObject(SET_FIRE, 57, 14);
  SetMapComment("Oasis: lake and village");
}

// A green valley with a river, a farm, windmills on the slopes.
float RiverColumn(int y) { return 33 + 5 * std::sin(y * 0.12f) + 2.5f * std::sin(y * 0.31f); }

void Valley() {
  NewMap({{"GRNHILL.TIL", "WTRGRN.TIL"}});
  for (int y = 0; y < 70; ++y)
    for (int x = 1; x < 70; ++x)
      if (std::fabs(x - RiverColumn(y)) < 2.0f) PaintSlot(x, y, 1);
  Pool(1, 14, 50, 4, 31);
  RaiseTerrain([](int x, int y) {
    float ridge =
        3.2f * std::max(0.f, 1 - std::fabs(x - 7.f) / 5) * (0.65f + 0.35f * std::sin(y * 0.15f));
    return ridge + 4.0f * Near(x, y, 48, 28, 4.2f) + 2.6f * Near(x, y, 58, 56, 4.8f) +
           1.5f * Near(x, y, 42, 42, 3.0f);
  });
  PlaceBuilding("HOUSE__0", 36, 33, 5, 2, true);
  PlaceBuilding("HOUSE__0", 39, 35, 5, 2, true);
  PlaceBuilding("BARRACK0", 34, 37, 5, 2, true);
  PlaceBuilding("WALL___0", 37, 39, 5, 5, false);
  PlaceBuilding("DEPOT__0", 50, 40, 5, 2, true);
  PlaceBuilding("BUNKER_0", 20, 56, 5, 2, true);
  PlaceObject(SET_WINDMILL, 45, 33);
  PlaceObject(SET_WINDMILL, 42, 30);
  PlaceObject(SET_FLAG, 38, 31);
  PlaceObject(SET_FIRE, 40, 38);
  SetMapComment("Green valley and river");
}

// Lava fields: molten pools among scree, and a burnt-out outpost with one
// tower still standing.
void Lavafields() {
  NewMap({{"ARIDIM.TIL", "LVARID.TIL", "ROCKARID.TIL", "ARIDDEC.TIL", "WTRARID.TIL"}});
  Pool(1, 44, 44, 3.5f, 41);
  Pool(1, 33, 50, 2.5f, 42);
  Pool(1, 20, 20, 5, 43);
  Pool(1, 52, 60, 4, 44);
  Pool(2, 40, 52, 3, 45);
  Pool(2, 30, 40, 2.5f, 46);
  Pool(2, 14, 40, 5, 47);
  Pool(4, 60, 12, 3, 48);
  RaiseTerrain([](int x, int y) {
    return 3.5f * Near(x, y, 30, 14, 4.8f) + 2.5f * Near(x, y, 8, 58, 4.2f) +
           3.0f * Near(x, y, 60, 34, 4.2f) + 1.8f * Near(x, y, 47, 35, 3.0f);
  });
  Road(3, 30, 50, 1, 10);
  for (int i = 0; i < 16; ++i) {
    int x = 4 + static_cast<int>(art::Hash(i, 1, 51) * 62),
        y = 4 + static_cast<int>(art::Hash(i, 2, 51) * 62);
    uint32_t t = GetCell(x, y);
    if (CellSlot(t) == 0 && CellHeightLevel(t) == 0 && CellTileNumber(t) == 0)
      PlaceTile(x, y, 3, i % 2 ? 51 : 56);
  }
  PlaceTile(37, 47, 3, 56);
  PlaceTile(41, 49, 3, 51);
  PlaceBuilding("BARRACK1", 34, 44, 2, 2, false);
  PlaceBuilding("DEPOT__1", 38, 48, 2, 2, false);
  PlaceBuilding("TOWER__0", 40, 44, 5, 2, true, BUILDING_RAISED);
  PlaceBuilding("BUNKER_0", 35, 48, 5, 2, true);
  PlaceBuilding("HOUSE__1", 37, 43, 2, 2, false);
  PlaceObject(SET_FIRE, 36, 46);
  PlaceObject(SET_FIRE, 39, 51);
  PlaceObject(SET_FLAG, 41, 43);
  SetMapComment("Lava fields outpost");
}

// FNV-1a of bytes, as hex.
std::string Sum(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  std::fclose(f);
  return true;
}

// The current map as file bytes.
bool MapBytes(std::vector<uint8_t>* out) {
  char* data = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  if (!f) return false;
  int ok = WriteMapFile(f, nullptr);
  std::fclose(f);
  out->assign(data, data + size);
  std::free(data);
  return ok == 1;
}

}  // namespace

bool WriteDemoMaps(const std::string& rootName, const std::string& stageName) {
  // Whole paths: loading buildings makes the data directory current.
  const std::string root = FsRealPath(rootName), stage = FsRealPath(stageName);
  if (root.empty() || stage.empty()) {
    std::fprintf(stderr, "datagen: %s or %s is not a directory\n", rootName.c_str(),
                 stageName.c_str());
    return false;
  }
  SetDataDirectoriesFor((root + "/datagen").c_str(), "");

  // What this program wrote last time, by file name.
  const std::string sumsPath = stage + "/maps.sums";
  std::map<std::string, std::string> written;
  {
    std::ifstream in(sumsPath);
    std::string name, sum;
    while (in >> name >> sum) written[name] = sum;
  }

  const std::pair<const char*, void (*)()> maps[] = {
      {"oasis.mpp", Oasis}, {"valley.mpp", Valley}, {"lavafld.mpp", Lavafields}};
  FileList files;
  for (auto [name, build] : maps) {
    build();
    GeneratedFile f{std::string("mpp/") + name, {}};
    if (!MapBytes(&f.bytes)) {
      std::fprintf(stderr, "datagen: the map %s could not be made\n", name);
      return false;
    }
    std::vector<uint8_t> have;
    if (ReadWhole(root + "/" + f.name, &have) && have != f.bytes) {
      auto it = written.find(name);
      if (it == written.end() || it->second != Sum(have)) {
        std::printf("datagen: %s was changed by the editor; kept as it is\n", f.name.c_str());
        continue;
      }
    }
    written[name] = Sum(f.bytes);
    files.push_back(std::move(f));
  }
  RemoveAllBuildings();
  ClearMapSprites();
  if (!WriteFiles(root, files)) return false;
  std::ofstream out(sumsPath, std::ios::trunc);
  for (const auto& [name, sum] : written) out << name << ' ' << sum << '\n';
  if (!out) std::fprintf(stderr, "datagen: cannot write %s\n", sumsPath.c_str());
  return static_cast<bool>(out);
}
