// Fuzz target: the map file's building block in every layout (the first
// byte picks the map version), against a picture cache that holds one
// building, so that nothing is read from disk.
#include <vector>

#include "base/bytes.h"
#include "fuzz/fuzz.h"
#include "map/map34.h"
#include "map/map34bdg.h"

namespace {

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  gBuildings.message = [](const char*) {};
  gBuildings.progressBox = false;
  BuildingPicture* p = new BuildingPicture;
  std::snprintf(p->name, sizeof p->name, "%s", "FUZZBLD0");
  FootprintCell c;
  c.height = 2;
  c.partCode = 5;
  p->footprint = {c, c};
  p->footprint[1].dx = 1;
  p->footprint[1].dy = 1;
  gBuildings.pictures = p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Prepare();
  CreateMapGrid(11, 8);
  const int versions[] = {20, 21, 39, 40, 41, 42};
  int version = versions[data[0] % 6];
  ByteReader in(data + 1, size - 1);
  ReadBuildingsFrom(in, version);
  ByteWriter out;
  WriteBuildingsTo(out);
  if (out.size() != 2 + 34 * static_cast<size_t>(BuildingCount())) __builtin_trap();
  RemoveAllBuildings();
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  for (int v : {0, 1, 2, 3, 4, 5}) {
    const size_t sizes[] = {16, 21, 21, 30, 30, 34};
    ByteWriter w;
    w.u8(static_cast<uint8_t>(v));
    w.u16(2);
    for (int i = 0; i < 2; ++i) {
      size_t start = w.size();
      w.bytes("FUZZBLD0", 8);
      w.s16(static_cast<int16_t>(35 + i));
      w.s16(static_cast<int16_t>(i * 7 - 3));
      while (w.size() - start < sizes[v]) w.u8(static_cast<uint8_t>(w.size()));
    }
    seeds.push_back(std::string(w.buffer().begin(), w.buffer().end()));
  }
  seeds.push_back(std::string("\x05\xff\xff", 3));  // a count the block does not hold
}
