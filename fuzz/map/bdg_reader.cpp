// Fuzz target: the .bdg reader, then stamping, finding and drawing what it
// accepted on a small grid, with anchors at the grid's corners so that
// footprints hang off every edge.
#include <vector>

#include "base/bytes.h"
#include "fuzz/fuzz.h"
#include "map/bdgwrite.h"
#include "map/map34.h"
#include "map/map34bdg.h"
#include "mapui/mapview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BuildingPicture picture;
  bool ok = ParseBuildingFile(data, size, &picture, false);
  if (ok == picture.damaged) __builtin_trap();
  if (!ok && (!picture.parts.empty() || !picture.footprint.empty())) __builtin_trap();
  if (!ok) return 0;
  if (!HaveMapGrid()) CreateMapGrid(9, 6);
  const int anchors[][2] = {{0, -4}, {8, 9}, {4, 2}, {1, 0}};
  for (const auto& a : anchors) {
    Building b;
    b.mapX = static_cast<int16_t>(a[0]);
    b.mapY = static_cast<int16_t>(a[1]);
    b.picture = &picture;
    b.flags = BUILDING_RAISED;
    b.cellClass = 3;
    StampBuilding(&b, 1);
    ApplyBuildingClass(&b);
    StampBuilding(&b, -1);
  }
  // Drawing the buildings of a map that holds this picture (no cels: only
  // the placement arithmetic runs).
  Building* placed = new Building;
  placed->picture = &picture;
  placed->mapX = 3;
  placed->mapY = 2;
  placed->next = CurrentMap().buildings;
  CurrentMap().buildings = placed;
  std::vector<uint16_t> colour(64 * 48);
  std::vector<uint8_t> depth(64 * 48);
  MapViewGeometry g;
  g.zoom = 16;
  g.cellPitch = 64;
  DrawBuildingsInto(g, colour.data(), depth.data(), 64, 48, 0, 0, WindowRect{0, 0, 64, 48});
  RemoveAllBuildings();
  return 0;
}

namespace {

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  BuildingFileImage b;
  b.width = 64;
  b.height = 40;
  b.hotX = 32;
  b.hotY = 30;
  BuildingPart p;
  p.page = 5;
  b.parts = {p, p};
  FootprintCell c;
  c.height = 3;
  c.partCode = 7;
  b.footprint = {c, c, c};
  b.footprint[1].dx = 1;
  b.footprint[2].dy = -9;
  b.footprint[2].partCode = 0x1000;
  std::vector<uint8_t> v3 = BuildBuildingFile(b);
  seeds.push_back(Bytes(v3));
  b.version = 2;
  seeds.push_back(Bytes(BuildBuildingFile(b)));
  // Near misses: counts beyond the file, a cut file, another signature.
  for (uint16_t parts : {0xFFFFu, 0x7FFFu, 3u}) {
    std::vector<uint8_t> x = v3;
    PutU16(x.data() + BDG_SIGNATURE_SIZE + 4, parts);
    seeds.push_back(Bytes(x));
  }
  seeds.push_back(Bytes(std::vector<uint8_t>(v3.begin(), v3.end() - 3)));
  std::vector<uint8_t> sig = v3;
  sig[24] = '1';
  seeds.push_back(Bytes(sig));
}
