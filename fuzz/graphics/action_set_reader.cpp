// Fuzz target: the action set reader, then a sprite playing every action the
// set holds in each play mode, so that hostile frame records (layers past the
// set's count, optional flags at the end, events only, no durations) are
// stepped as well as read. Every step must end.
#include <stdexcept>

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/hooks.h"
#include "fuzz/fuzz.h"
#include "graphics/cel.h"
#include "graphics/celwrite.h"
#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "graphics/sprite.h"

namespace {

constexpr int kSet = 4321;
struct Stop {};

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::vector<uint8_t> CelsOfPage() {
  std::vector<CelDesc> cels;
  for (int i = 0; i < 8; ++i) {
    std::vector<uint16_t> px(static_cast<size_t>(2 + i) * 3, static_cast<uint16_t>(0x100 + i));
    cels.push_back(CelFromPicture(px.data(), 2 + i, 3, 1, 2, 0, 0xFFFF));
  }
  return WriteCelPage(cels);
}

int Callback(SPRITE*, int code, int value) {
  // Some answers end steps early, some ask for another step.
  return (code * 7 + value) % 11 == 0 ? 2 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    SetFatalEndAction([](const FatalEnd&) { throw Stop{}; });
    gHooks.notice = [](const char*) {};
    // Parts are placed into a real scene and composited, so that hostile
    // records reach the row lists as well as the stepping.
    static std::vector<uint16_t> screen(96 * 64);
    BuildBrightnessTable();
    SetDrawTarget(screen.data(), 96 * 2, 96, 64);
    if (!CreateSceneBuffer(2208, 2240, 0, 0, 96, 64)) return false;
    std::vector<uint8_t> page = CelsOfPage();
    return ParseCelPage(kSet, page.data(), page.size()) == 8;
  }();
  if (!ready) return 0;
  ActionSet* set = new ActionSet;
  set->number = kSet;
  if (!ParseActionSet(set, data, size)) {
    delete set;
    return 0;
  }
  volatile int touched = 0;
  for (int i = 0; i < set->actionCount; ++i) {
    int n = 0;
    const FrameRecord* r = FindAction(set, set->index[i].id, &n);
    if (r && n) touched = touched + r[0].layer + r[n - 1].layer;  // both ends are inside
  }
  // Sprites may only reference cels that exist (a missing one ends the
  // program by design): keep the records on the one cached page.
  for (int i = 0; i < set->recordCount; ++i) {
    FrameRecord& r = set->records[i];
    if (r.page > 0) r.page = kSet;
    if (r.cel >= 0) r.cel = static_cast<int16_t>(r.cel % 8);
  }
  if (set->layerCount > MAX_PART_COUNT) set->layerCount = MAX_PART_COUNT;
  set->next = gSprite.sets;
  gSprite.sets = set;
  try {
    SPRITE* s = new SPRITE(kSet);
    s->_options = static_cast<uint8_t>(size);
    const uint32_t modes[] = {0, SPR_PLAY_FRAMES, SPR_PLAY_MS, SPR_PLAY_FOREVER | SPR_REPORT_AFTER,
                              SPR_LINE | SPR_REPORT_BOUNDS | SPR_REPORT_TARGET | SPR_HOLD};
    for (int i = 0; i < set->actionCount && i < 16; ++i) {
      for (uint32_t mode : modes) {
        int id = set->index[i].id;
        if (id < 0) continue;
        SetAction(s, id, 3, 10, 10, 0, mode, Callback, 40, 30, 5, 3);
        for (int k = 0; k < 12; ++k) StepSprite(s, 7 * k);
        AnimateSprites(500);
        ComposeDirtyIntervals();
        int kind;
        PickSprite(12, 12, &kind);
        if (!SPRITE::GetFirstSprite()) break;  // destroyed by the animation
      }
      if (!SPRITE::GetFirstSprite()) break;
    }
  } catch (const Stop&) {
  }
  ResetSpriteState();
  ClearDirtyIntervals();
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  ActionSetDesc d;
  d.layers = 3;
  d.actions = {
      {1, {MakeFrame(0, 0, 10), MakeFrame(0, 1, 0, 4, -2, 1, -1, 2), MakeFrame(0, 2, 20, 1, 0)}},
      {2,
       {MakeEvent(5), MakeFrame(0, 3, 15), MakeFrame(-9, 4, 0, 0, 0, 2, 1, 0, 1),
        MakeFrame(0, 5, 0, 0, 0, 2)}},
      {7, {MakeFrame(0, 6, 0), MakeEvent(1)}},
  };
  std::vector<uint8_t> good = WriteActionSet(d);
  seeds.push_back(Bytes(good));
  seeds.push_back(Bytes(WriteActionSet(ActionSetDesc{})));
  // Records for layers the set says it does not have at all.
  ActionSetDesc none = d;
  none.layers = 0;
  seeds.push_back(Bytes(WriteActionSet(none)));
  // Near misses: counts the file cannot hold, counts that do not add up, a
  // layer beyond the set, an optional record last, a signature one off.
  for (auto [at, v] : {std::pair<size_t, uint16_t>{40, 0xFFFF}, {42, 0xFFFF}, {44, 200}, {40, 3}}) {
    std::vector<uint8_t> b = good;
    PutU16(b.data() + at, v);
    seeds.push_back(Bytes(b));
  }
  std::vector<uint8_t> b = good;
  b[46 + 8 * 3 + 4 + 12] = 40;  // first record's layer
  seeds.push_back(Bytes(b));
  b = good;
  b[b.size() - 3] = 1;  // last record optional
  seeds.push_back(Bytes(b));
  b = good;
  b[10] = 'q';
  seeds.push_back(Bytes(b));
}
