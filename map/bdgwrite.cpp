// The .bdg writer, the mirror of the reader in map34bdg.
#include "map/bdgwrite.h"

#include <cstdio>

#include "base/bytes.h"

// Lays a building description out as .bdg bytes and saves them through a temporary file that takes
// the real name only once it is fully written and closed.
std::vector<uint8_t> BuildBuildingFile(const BuildingFileImage& image) {
  ByteWriter out;
  out.bytes(image.version == 2 ? BDG_SIGNATURE_V2 : BDG_SIGNATURE, BDG_SIGNATURE_SIZE);
  out.s16(image.width);
  out.s16(image.height);
  out.s16(static_cast<int16_t>(image.parts.size()));
  for (const BuildingPart& p : image.parts) {
    out.s16(p.page);
    out.s16(p.picture);
    out.u8(static_cast<uint8_t>(p.mode));
    out.u8(static_cast<uint8_t>(p.mirror));
    out.s16(p.depth);
    out.s16(p.x);
    out.s16(p.y);
  }
  out.s16(static_cast<int16_t>(image.footprint.size()));
  out.s16(image.hotX);
  out.s16(image.hotY);
  for (const FootprintCell& c : image.footprint) {
    out.s16(c.dx);
    out.s16(c.dy);
    out.s16(c.height);
    // A cell takes 8 bytes, or 6 in version 2, so this test must agree with the signature chosen
    // above.
    if (image.version != 2) out.s16(c.partCode);
  }
  return std::move(out.buffer());
}

bool WriteBuildingFile(const std::string& path, const BuildingFileImage& image) {
  std::vector<uint8_t> bytes = BuildBuildingFile(image);
  std::string temp = path + ".new";
  // The x makes fopen fail when the file already exists.
  FILE* f = std::fopen(temp.c_str(), "wbx");
  if (!f) {
    // A stale one from an interrupted run.
    std::remove(temp.c_str());
    f = std::fopen(temp.c_str(), "wbx");
  }
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes what is still buffered and can fail by itself, so its result counts before the
  // rename.
  ok = (std::fclose(f) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}
