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

#include "map34/map34.h"
#include "map34/map34adj.h"
#include "map34/map34bdg.h"
#include "map34/map34til.h"
#include "map34/mapfile.h"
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

// Desert hills round an oasis: a lake with a village on its shore, roads,
// a lava vent in the east.
void Oasis() {
  NewMap({{"ARIDIM.TIL", "WTRARID.TIL", "LVARID.TIL", "ARIDDEC.TIL"}});
  PaintPool(1, 30, 70, 7, 11);
  PaintPool(1, 36, 80, 4, 12);
  PaintPool(2, 58, 30, 3, 13);
  RaiseTerrain([](int x, int y) {
    float h = 4.2f * std::max(0.f, 1 - Blob(x, y, 14, 30, 9)) +
              3.0f * std::max(0.f, 1 - Blob(x, y, 52, 100, 11)) +
              2.2f * std::max(0.f, 1 - Blob(x, y, 60, 60, 7)) +
              1.5f * std::max(0.f, 1 - Blob(x, y, 10, 112, 8));
    return h;
  });
  Road(3, 12, 50, 2, 18);
  Road(3, 22, 44, 1, 14);
  for (int i = 0; i < 10; ++i) {
    int x = 4 + static_cast<int>(art::Hash(i, 1, 21) * 62), y = 4 + static_cast<int>(art::Hash(i, 2, 21) * 62);
    if (CellSlot(GetCell(x, y)) == 0 && CellHeightLevel(GetCell(x, y)) == 0)
      PlaceTile(x, y, 3, 49 + i % 4);
  }
  PlaceBuilding("HOUSE__0", 24, 52, 5, 2, true);
  PlaceBuilding("HOUSE__0", 27, 54, 5, 2, true);
  PlaceBuilding("BARRACK0", 31, 50, 5, 2, true);
  PlaceBuilding("DEPOT__0", 19, 56, 5, 2, true);
  PlaceBuilding("TANK___0", 34, 55, 6, 6, false);
  PlaceBuilding("TOWER__0", 40, 60, 5, 2, true, BUILDING_RAISED);
  PlaceObject(SET_FLAG, 29, 48);
  PlaceObject(SET_FIRE, 26, 58);
  PlaceObject(SET_WINDMILL, 38, 53);
  PlaceObject(SET_FIRE, 57, 28);
  SetMapComment("Oasis: lake and village");
}

// A green valley with a river, farms and windmills.
void Valley() {
  NewMap({{"GRNHILL.TIL", "WTRGRN.TIL"}});
  // The river winds from north to south.
  for (int y = 0; y < 70; ++y) {
    float cx = 34 + 6 * std::sin(y * 0.12f) + 3 * std::sin(y * 0.31f);
    for (int x = 1; x < 70; ++x)
      if (std::fabs(x - cx) < 2.2f) PaintSlot(x, y, 1);
  }
  PaintPool(1, 14, 100, 5, 31);
  RaiseTerrain([](int x, int y) {
    float gx, gy;
    GroundOf(x, y, &gx, &gy);
    float ridge = 3.5f * std::max(0.f, 1 - std::fabs(gx - 10) / 9) * (0.6f + 0.4f * std::sin(gy * 0.08f));
    float east = 4.5f * std::max(0.f, 1 - Blob(x, y, 58, 40, 10)) + 2.5f * std::max(0.f, 1 - Blob(x, y, 62, 110, 9));
    return ridge + east;
  });
  PlaceBuilding("HOUSE__0", 22, 30, 5, 2, true);
  PlaceBuilding("HOUSE__0", 24, 36, 5, 2, true);
  PlaceBuilding("BARRACK0", 44, 20, 5, 2, true);
  PlaceBuilding("WALL___0", 46, 26, 5, 5, false);
  PlaceBuilding("DEPOT__0", 46, 60, 5, 2, true);
  PlaceBuilding("BUNKER_0", 26, 58, 5, 2, true);
  PlaceObject(SET_WINDMILL, 20, 26);
  PlaceObject(SET_WINDMILL, 50, 50);
  PlaceObject(SET_FLAG, 46, 18);
  PlaceObject(SET_FIRE, 28, 40);
  SetMapComment("Green valley and river");
}

// Lava fields: molten pools, scree, and a ruined outpost.
void Lavafields() {
  NewMap({{"ARIDIM.TIL", "LVARID.TIL", "ROCKARID.TIL", "ARIDDEC.TIL", "WTRARID.TIL"}});
  PaintPool(1, 20, 30, 6, 41);
  PaintPool(1, 48, 90, 8, 42);
  PaintPool(1, 55, 36, 4, 43);
  PaintPool(2, 36, 60, 6, 44);
  PaintPool(2, 14, 90, 5, 45);
  PaintPool(4, 60, 120, 3, 46);
  RaiseTerrain([](int x, int y) {
    return 3.5f * std::max(0.f, 1 - Blob(x, y, 34, 20, 8)) + 2.5f * std::max(0.f, 1 - Blob(x, y, 10, 60, 7)) +
           3.0f * std::max(0.f, 1 - Blob(x, y, 62, 70, 8));
  });
  Road(3, 28, 96, 1, 16);
  for (int i = 0; i < 14; ++i) {
    int x = 4 + static_cast<int>(art::Hash(i, 1, 51) * 62), y = 4 + static_cast<int>(art::Hash(i, 2, 51) * 62);
    if (CellSlot(GetCell(x, y)) == 0 && CellHeightLevel(GetCell(x, y)) == 0)
      PlaceTile(x, y, 3, i % 2 ? 51 : 56);
  }
  PlaceBuilding("BARRACK1", 38, 44, 2, 2, false);
  PlaceBuilding("DEPOT__1", 42, 48, 2, 2, false);
  PlaceBuilding("TOWER__0", 30, 46, 5, 2, true, BUILDING_RAISED);
  PlaceBuilding("BUNKER_0", 44, 40, 5, 2, true);
  PlaceBuilding("HOUSE__1", 34, 50, 2, 2, false);
  PlaceObject(SET_FIRE, 40, 47);
  PlaceObject(SET_FIRE, 35, 52);
  PlaceObject(SET_FLAG, 31, 44);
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
  char* fullRoot = realpath(rootName.c_str(), nullptr);
  char* fullStage = realpath(stageName.c_str(), nullptr);
  const std::string root = fullRoot ? fullRoot : "", stage = fullStage ? fullStage : "";
  std::free(fullRoot);
  std::free(fullStage);
  if (root.empty() || stage.empty()) {
    std::fprintf(stderr, "datagen: %s or %s is not a directory\n", rootName.c_str(), stageName.c_str());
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
