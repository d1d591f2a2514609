// Fuzz target: the CEL page reader, then every accepted cel drawn into a
// small scene buffer at each zoom and composited as a sprite part, so that
// run data which passed the reader is also walked the way drawing walks it.
#include "base/bytes.h"
#include "base/hooks.h"
#include "fuzz/fuzz.h"
#include "graphics/cel.h"
#include "graphics/celwrite.h"
#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "graphics/sprite.h"

namespace {

std::vector<uint16_t>& Screen() {
  static std::vector<uint16_t> screen(96 * 48);
  return screen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    BuildBrightnessTable();
    gHooks.notice = [](const char*) {};
    SetDrawTarget(Screen().data(), 96 * 2, 96, 48);
    return CreateSceneBuffer(2208, 2240, 0, 0, 96, 48);
  }();
  if (!ready) return 0;
  ParseCelPage(1, data, size);
  for (Cel* c = gCel.first; c; c = c->nextCel) {
    for (int zoom : {2, 4, 8}) {
      SetSceneZoom(zoom);
      DrawCelToScene(c, 20, 20, 5, zoom == 4 ? -1 : 1, zoom == 8 ? (1 | SCENE_DITHER) : 2);
      SpritePart part;
      part.cel = c;
      SizePartSpans(&part, c->runCount, SPAN_OWNER_OTHER, &part);
      PlacePart(&part, 30, 20, zoom == 2 ? -1 : 1, 40);
      ComposeDirtyIntervals();
      int kind;
      PickSprite(30, 20, &kind);
      FreePartSpans(&part);
      ComposeDirtyIntervals();
    }
  }
  // The same bytes as one bare record.
  ByteReader in(data, size);
  Cel one;
  if (ReadCelRecord(in, &one)) delete[] one.runs;
  ResetCelState();
  gHooks.notice = [](const char*) {};
  return 0;
}

namespace {

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  std::vector<CelDesc> cels;
  for (int i = 0; i < 4; ++i) {
    std::vector<uint16_t> px(6 * 5);
    for (size_t k = 0; k < px.size(); ++k)
      px[k] = static_cast<uint16_t>((k % 7 == 0) ? 0xFFFF : (k % 5 == 0 ? 0x8000 | k : 0x1234 + k));
    cels.push_back(CelFromPicture(px.data(), 6, 5, 3, 4, i, 0xFFFF));
  }
  std::vector<uint8_t> page = WriteCelPage(cels);
  seeds.push_back(Bytes(page));
  seeds.push_back(Bytes(WriteCelPage({})));
  seeds.push_back(Bytes(WriteCelRecord(cels[0])));
  // Near misses: a count beyond the file, a record one byte short, a run
  // claiming more pixels than its record, a signature one letter off.
  std::vector<uint8_t> b = page;
  PutU32(b.data() + 34, 0x40000000);
  seeds.push_back(Bytes(b));
  b = page;
  uint32_t first = GetU32(b.data() + CEL_HEADER_SIZE);
  PutU32(b.data() + first, GetU32(b.data() + first) - 1);
  seeds.push_back(Bytes(b));
  b = page;
  PutU16(b.data() + first + CEL_RECORD_HEAD + 4, 0x7FFF);
  seeds.push_back(Bytes(b));
  b = page;
  b[3] = 'c';
  seeds.push_back(Bytes(b));
  b = page;
  b[5] ^= 1;
  seeds.push_back(Bytes(b));
}
