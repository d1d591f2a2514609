// Action sets, the SPRITE class and its frame stepping, and the placing of
// sprite parts into the scene's row lists.
#include "graphics/sprite.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "base/fatal.h"
#include "graphics/cel.h"
#include "resfiles/mukformat.h"
#include "resfiles/resfiles.h"

SpriteState gSprite;

namespace {

constexpr const char* kModule = "sprite";

// Set while a sprite is being stepped, so that a callback deleting that very
// sprite is noticed instead of stepping freed memory.
SPRITE* gCurrent = nullptr;
bool gCurrentDeleted = false;
// The same for the sprite AnimateSprites is acting on.
SPRITE* gAnimCurrent = nullptr;
bool gAnimDeleted = false;

int16_t Clamp16(int32_t v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// Line arithmetic runs in 64 bits so that far targets cannot overflow.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < -INT32_MAX ? -INT32_MAX : v);
}

}  // namespace

// ---- action sets -------------------------------------------------------------

bool ParseActionSet(ActionSet* set, const uint8_t* data, size_t size) {
  set->actionCount = set->recordCount = set->layerCount = 0;
  delete[] set->records;
  delete[] set->index;
  set->records = nullptr;
  set->index = nullptr;
  if (size < ACTION_SET_SIGNATURE_SIZE) return false;
  if (MukCompareNames(reinterpret_cast<const char*>(data), ACTION_SET_SIGNATURE,
                      ACTION_SET_SIGNATURE_SIZE) != 0)
    return false;
  ByteReader in(data, size);
  in.skip(ACTION_SET_SIGNATURE_SIZE);
  uint16_t f = in.u16(), a = in.u16(), p = in.u16();
  // Counts the bytes cannot hold are refused before anything is allocated.
  if (!in.ok() || 8ull * a > in.left() || FRAME_RECORD_SIZE * f > in.left()) return false;
  std::vector<FrameRecord> records(f);
  std::vector<ActionIndex> index(a);
  for (auto& e : index) {
    in.u32();
    e.id = in.s32();
  }
  uint32_t running = 0;
  uint16_t ignored = 0;
  for (auto& e : index) {
    uint16_t n = in.u16();
    ignored = in.u16();
    if (!in.ok() || running + n > f) return false;
    e.first = static_cast<uint16_t>(running);
    e.count = n;
    for (uint32_t k = 0; k < n; ++k) {
      FrameRecord& r = records[running + k];
      r.page = in.s16();
      r.cel = in.s16();
      r.duration = in.s16();
      r.facing = in.s16();
      r.x = in.s16();
      r.y = in.s16();
      r.layer = in.u8();
      r.optional = in.u8();
      r.depth = in.s16();
      if (r.page == 0) r.page = static_cast<int16_t>(set->number);
    }
    if (!in.ok()) return false;
    running += n;
  }
  set->records = new FrameRecord[f > 0 ? f : 1];
  std::copy(records.begin(), records.end(), set->records);
  set->index = new ActionIndex[a > 0 ? a : 1];
  std::copy(index.begin(), index.end(), set->index);
  set->recordCount = f;
  set->actionCount = a;
  set->layerCount = p;
  set->ignored = ignored;
  return true;
}

ActionSet* LoadActionSet(int number) {
  ActionSet* set = new ActionSet;
  set->number = number;
  char name[40];
  std::snprintf(name, sizeof name, "SET\\SET%.4d.BIN", number);
  std::vector<uint8_t> bytes;
  // Action sets ship inside SET.MUK; loose files in SET\ take precedence.
  if (ReadArchivedFile(name, &bytes)) {
    ++gSprite.setFileOpens;
    ParseActionSet(set, bytes.data(), bytes.size());
  }
  return set;
}

void FreeActionSet(ActionSet* set) {
  if (!set) return;
  delete[] set->records;
  delete[] set->index;
  delete set;
}

ActionSet* GetActionSet(int number) {
  auto after = gSprite.setIndex.lower_bound(number);
  if (after != gSprite.setIndex.end() && after->first == number) return after->second;
  ActionSet* set = LoadActionSet(number);
  // Linked after the nearest smaller number, so the list stays ascending.
  ActionSet** at = &gSprite.sets;
  if (after != gSprite.setIndex.begin()) at = &std::prev(after)->second->next;
  set->next = *at;
  *at = set;
  gSprite.setIndex.emplace_hint(after, number, set);
  return set;
}

const FrameRecord* FindAction(const ActionSet* set, int32_t id, int* count) {
  if (count) *count = 0;
  if (!set || !set->index) return nullptr;
  int lo = 0, hi = static_cast<int>(set->actionCount) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const ActionIndex& e = set->index[mid];
    if (e.id == id) {
      if (count) *count = e.count;
      return set->records + e.first;
    }
    if (e.id < id)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

void FreeAllActionSets() {
  while (ActionSet* s = gSprite.sets) {
    gSprite.sets = s->next;
    FreeActionSet(s);
  }
  gSprite.setIndex.clear();
}

// ---- parts -----------------------------------------------------------------------

namespace {

void LinkPart(SpritePart* part) {
  part->prev = nullptr;
  part->next = gSprite.parts;
  if (part->next) part->next->prev = part;
  gSprite.parts = part;
}

void UnlinkPart(SpritePart* part) {
  if (part->prev)
    part->prev->next = part->next;
  else if (gSprite.parts == part)
    gSprite.parts = part->next;
  if (part->next) part->next->prev = part->prev;
  part->next = part->prev = nullptr;
}

bool Listed(const SpritePart* part) { return part->prev || gSprite.parts == part; }

}  // namespace

void SizePartSpans(SpritePart* part, uint32_t runs, uint16_t kind, void* owner) {
  // Zoom 8 links every run into two rows.
  uint32_t need = 2 * runs;
  if (!part->spans || need > part->spanCount) {
    bool placed = part->flags & PART_PLACED;
    if (placed) UnlinkPartSpans(part);
    delete[] part->spans;
    part->spans = new Span[need + 1];
    part->spanCount = need;
    if (placed) LinkPartSpans(part);
  }
  if (!Listed(part)) LinkPart(part);
  Span& term = part->spans[part->spanCount];
  term = Span{};
  term.depth = kind;
  term.pixels = nullptr;
  term.owner = owner;
}

void FreePartSpans(SpritePart* part) {
  RemovePart(part);
  delete[] part->spans;
  part->spans = nullptr;
  part->spanCount = 0;
  if (Listed(part)) UnlinkPart(part);
}

namespace {

void ForgetPart(SpritePart* part) {
  RemovePart(part);
  part->cel = nullptr;
  part->page = 0;
  part->celNumber = -1;
}

void ForgetAllParts(SPRITE* s) {
  for (int i = 0; i < s->_partCount; ++i) ForgetPart(&s->_parts[i]);
}

void RemoveAllParts(SPRITE* s) {
  for (int i = 0; i < s->_partCount; ++i) RemovePart(&s->_parts[i]);
}

}  // namespace

void PlacePart(SpritePart* part, int32_t x, int32_t y, int32_t facing, int32_t depth) {
  if (!part->spans || (part->flags & PART_PLACED)) return;
  part->x = x;
  part->y = y;
  part->facing = Clamp16(facing);
  part->depth = depth;
  part->flags |= PART_PLACED;
  if (!part->cel) return;
  if (2 * part->cel->runCount > part->spanCount) {
    // Only a cel the layer was never sized for gets here (a page changed
    // under it); keep the terminator's owner. The part counts as not placed
    // while the array is replaced, or it would be linked here and again below.
    Span term = part->spans[part->spanCount];
    part->flags &= ~PART_PLACED;
    SizePartSpans(part, part->cel->runCount, term.depth, term.owner);
    part->flags |= PART_PLACED;
  }
  LinkPartSpans(part);
}

void RemovePart(SpritePart* part) {
  if (!(part->flags & PART_PLACED)) return;
  if (part->flags & PART_IN_SCENE) UnlinkPartSpans(part);
  part->flags &= ~(PART_PLACED | PART_IN_SCENE);
}

void RefreshParts() {
  ClearSceneRows();
  for (SpritePart* p = gSprite.parts; p; p = p->next) {
    for (uint32_t i = 0; p->spans && i < p->spanCount; ++i) {
      p->spans[i].link = nullptr;
      p->spans[i].next = nullptr;
      p->spans[i].waiting = false;
    }
    p->flags &= ~PART_IN_SCENE;
  }
  for (SpritePart* p = gSprite.parts; p; p = p->next)
    if ((p->flags & PART_PLACED) && p->cel) LinkPartSpans(p);
}

// ---- the sprite --------------------------------------------------------------------

SPRITE* SPRITE::GetFirstSprite() { return gSprite.first; }

SPRITE::SPRITE(int setNumber) {
  _set = GetActionSet(setNumber);
  int partCount = _set->layerCount;
  GS_ASSERT_AT(partCount <= MAX_PART_COUNT, "partCount <= MAX_PART_COUNT", kModule, __LINE__);
  // An empty set still gets layer 0: it holds the position and mode word.
  if (partCount < 1) partCount = 1;
  _partCount = static_cast<uint8_t>(partCount);
  _parts = new SpritePart[partCount];
  uint32_t largest[MAX_PART_COUNT] = {};
  bool ownPageLoaded = false;
  for (uint32_t i = 0; i < _set->recordCount; ++i) {
    const FrameRecord& r = _set->records[i];
    if (r.layer >= _set->layerCount || r.cel < 0) continue;
    int page = r.page;
    Cel* cel;
    if (page == _set->number) {
      cel = GetCel(page, r.cel, ownPageLoaded ? CEL_LOAD_CEL : CEL_LOAD_PAGE);
      ownPageLoaded = true;
    } else if (page < 0) {
      page = -page;
      if (!AltPartPage) {
        AltPartPage = new int16_t[_partCount];
        for (int k = 0; k < _partCount; ++k) AltPartPage[k] = static_cast<int16_t>(_set->number);
      }
      AltPartPage[r.layer] = static_cast<int16_t>(page);
      cel = GetCel(page, r.cel, CEL_LOAD_PAGE);
    } else {
      cel = GetCel(page, r.cel, CEL_LOAD_CEL);
    }
    if (!cel) {
      char text[96];
      std::snprintf(text, sizeof text, "Action set references missing CEL %d, PAGE %d.", r.cel,
                    page);
      CelMessage(text);
    } else if (cel->runCount > largest[r.layer]) {
      largest[r.layer] = cel->runCount;
    }
  }
  for (int k = 0; k < _partCount; ++k) {
    _parts[k].sprite = this;
    SizePartSpans(&_parts[k], largest[k], SPAN_OWNER_SPRITE, this);
  }
  _parts[0].flags = SPR_STOPPED;
  _next = gSprite.first;
  if (_next) _next->_prev = this;
  gSprite.first = this;
}

SPRITE::~SPRITE() {
  if (gSprite.walkNext == this) gSprite.walkNext = _next;
  if (gCurrent == this) gCurrentDeleted = true;
  if (gAnimCurrent == this) gAnimDeleted = true;
  if (_prev)
    _prev->_next = _next;
  else if (gSprite.first == this)
    gSprite.first = _next;
  if (_next) _next->_prev = _prev;
  if (_owner) Detach(_owner, this);
  while (_firstAttached) delete _firstAttached;
  if ((_parts[0].flags & SPR_BLINK) && gSprite.blinkCount > 0) --gSprite.blinkCount;
  for (int k = 0; k < _partCount; ++k) {
    FreePartSpans(&_parts[k]);
  }
  delete[] _parts;
  delete[] AltPartPage;
}

void Attach(SPRITE* owner, SPRITE* sprite) {
  if (!owner || !sprite || owner == sprite) return;
  // One chain at a time: attaching again (to the same owner or another)
  // first takes it out of the old chain, which would otherwise loop.
  if (sprite->_owner) Detach(sprite->_owner, sprite);
  for (SPRITE* o = owner; o; o = o->_owner)
    if (o == sprite) return;  // the owner hangs under the sprite itself
  sprite->_owner = owner;
  sprite->_nextAttached = nullptr;
  SPRITE** at = &owner->_firstAttached;
  while (*at) at = &(*at)->_nextAttached;
  *at = sprite;
}

void Detach(SPRITE* owner, SPRITE* sprite) {
  if (!owner || !sprite) return;
  for (SPRITE** at = &owner->_firstAttached; *at; at = &(*at)->_nextAttached) {
    if (*at == sprite) {
      *at = sprite->_nextAttached;
      break;
    }
  }
  if (sprite->_owner == owner) {
    sprite->_owner = nullptr;
    sprite->_follow = nullptr;
  }
  sprite->_nextAttached = nullptr;
}

void MoveSprite(SPRITE* s) {
  SpritePart& p0 = s->_parts[0];
  if (s->_owner && s->_follow && (p0.flags & SPR_ATTACHED)) {
    int32_t tx = s->_follow->x + s->_motion[1];
    int32_t ty = s->_follow->y + s->_motion[2];
    int32_t td = s->_follow->depth + s->_motion[3];
    if (tx != p0.x || ty != p0.y || td != p0.depth) {
      int32_t dx = tx - p0.x, dy = ty - p0.y, dd = td - p0.depth;
      bool hidden = p0.flags & SPR_HIDDEN;
      for (int k = 0; k < s->_partCount; ++k) {
        SpritePart& p = s->_parts[k];
        RemovePart(&p);
        p.x += dx;
        p.y += dy;
        p.depth += dd;
        if (p.cel && !hidden) PlacePart(&p, p.x, p.y, p.facing, p.depth);
      }
    }
  }
  for (SPRITE* a = s->_firstAttached; a; a = a->_nextAttached) MoveSprite(a);
}

void ShowSprite(SPRITE* s, bool visible) {
  SpritePart& p0 = s->_parts[0];
  if (!visible) {
    RemoveAllParts(s);
    p0.flags |= SPR_HIDDEN;
  } else {
    p0.flags &= ~SPR_HIDDEN;
    for (int k = 0; k < s->_partCount; ++k) {
      SpritePart& p = s->_parts[k];
      if (p.cel && !(p.flags & PART_PLACED)) PlacePart(&p, p.x, p.y, p.facing, p.depth);
    }
  }
  for (SPRITE* a = s->_firstAttached; a; a = a->_nextAttached) ShowSprite(a, visible);
}

namespace {

// The mode word after a new action: the kept bits, the new flags.
uint32_t NewMode(SPRITE* s, uint32_t flags, uint32_t added) {
  if (flags & SPR_BLINK) ++gSprite.blinkCount;
  uint32_t mode = (s->_parts[0].flags & SPR_KEPT_FLAGS) | flags | added;
  if (flags & SPR_BLINK) mode &= ~SPR_HIDDEN;
  return mode;
}

// The line to a target along the axis that changes most (major 1: x, 0: y)
// and across the other: dAlong and dAcross from the start, the target at
// (targetAlong, targetAcross), the depth going to targetDepth on the way.
// Returns the number of steps of speed it takes.
int16_t AimLine(SPRITE::Line& L, int major, int32_t dAcross, int32_t dAlong, int32_t targetAcross,
                int32_t targetAlong, int32_t startAlong, int32_t targetDepth, int32_t depth,
                int32_t speed) {
  L.major = major;
  L.num = dAcross;
  L.den = dAlong;
  L.off = Clamp32(targetAcross - int64_t{dAcross} * targetAlong / dAlong);
  L.dnum = Clamp32(int64_t{targetDepth} - depth);
  L.dden = dAlong;
  L.doff = Clamp32(targetDepth - (int64_t{targetDepth} - depth) * targetAlong / dAlong);
  L.speed = Clamp16(targetAlong < startAlong ? -speed : speed);
  return Clamp16(std::abs(dAlong / speed) + 1);
}

bool IsAbove(SPRITE* owner, SPRITE* s) {
  for (SPRITE* o = owner; o; o = o->_owner)
    if (o == s) return true;
  return false;
}

}  // namespace

void SetAction(SPRITE* s, int action, int repeat, int32_t x, int32_t y, int32_t depth,
               uint32_t flags, SpriteCallback callback, int32_t a, int32_t b, int32_t c,
               int32_t d) {
  GS_ASSERT_AT(action >= 0, "_action >= 0", kModule, __LINE__);
  SpritePart& p0 = s->_parts[0];
  if (action == s->_action && x == p0.x && y == p0.y && depth == p0.depth) {
    s->_timeLeft = 0;
  } else {
    ForgetAllParts(s);
    s->_action = Clamp16(action);
    p0.x = x;
    p0.y = y;
    p0.depth = depth;
    s->_frame = 0;
    s->_timeLeft = 0;
  }
  s->_repeat = Clamp16(repeat);
  uint32_t mode = NewMode(s, flags, SPR_RELATIVE);
  if (flags & SPR_HOLD) s->_timeLeft = Clamp16(a);
  s->_callback = callback;
  if (flags & SPR_LINE) GS_ASSERT_AT(d != 0, "speed", kModule, __LINE__);
  s->_motion[0] = a;
  s->_motion[1] = b;
  s->_motion[2] = c;
  s->_motion[3] = d;
  if (flags & SPR_LINE) {
    SPRITE::Line& L = s->_line;
    int32_t dx = Clamp32(int64_t{a} - x), dy = Clamp32(int64_t{b} - y);
    // The speed's sign is chosen from the direction of the target, so a
    // negative speed never sends the sprite away from it.
    int32_t speed = d == INT32_MIN ? INT32_MAX : std::abs(d);
    if (dx == 0 && dy == 0) {
      s->_repeat = 0;
      L = SPRITE::Line{};
      L.speed = Clamp16(speed);
    } else if (std::abs(dx) < std::abs(dy)) {
      s->_repeat = AimLine(L, 0, dx, dy, a, b, y, c, depth, speed);
    } else {
      s->_repeat = AimLine(L, 1, dy, dx, b, a, x, c, depth, speed);
    }
    mode = (mode & ~(SPR_PLAY_MASK | SPR_RELATIVE)) | SPR_PLAY_FRAMES;
  }
  mode &= ~SPR_STOPPED;
  p0.flags = mode;
  for (SPRITE* att = s->_firstAttached; att; att = att->_nextAttached) MoveSprite(att);
}

void SetActionAt(SPRITE* s, int action, int repeat, SPRITE* owner, int layer, uint32_t flags,
                 SpriteCallback callback, int32_t dx, int32_t dy, int32_t depthOffset) {
  GS_ASSERT_AT(action >= 0, "_action >= 0", kModule, __LINE__);
  ForgetAllParts(s);
  // A sprite cannot follow itself or one of the sprites attached under it.
  if (!owner || IsAbove(owner, s)) return;
  if (s->_owner) Detach(s->_owner, s);
  Attach(owner, s);
  if (layer < 0 || layer >= owner->_partCount) layer = 0;
  s->_follow = &owner->_parts[layer];
  s->_motion[0] = layer;
  s->_motion[1] = dx;
  s->_motion[2] = dy;
  s->_motion[3] = depthOffset;
  SpritePart& p0 = s->_parts[0];
  p0.x = s->_follow->x + dx;
  p0.y = s->_follow->y + dy;
  p0.depth = s->_follow->depth + depthOffset;
  s->_action = Clamp16(action);
  s->_repeat = Clamp16(repeat);
  s->_frame = 0;
  s->_timeLeft = 0;
  uint32_t mode = NewMode(s, flags, SPR_ATTACHED | SPR_RELATIVE);
  s->_callback = callback;
  p0.flags = mode & ~SPR_STOPPED;
  // One pixel off forces the parts to be placed at the followed position.
  p0.x -= 1;
  MoveSprite(s);
}

void SetAltPartPage(SPRITE* s, int layer, int page) {
  GS_ASSERT_AT(s->AltPartPage != nullptr, "AltPartPage", kModule, __LINE__);
  if (layer < 0 || layer >= s->_partCount) return;
  LoadCelPage(page);
  uint32_t largest = 0;
  const ActionSet* set = s->_set;
  for (uint32_t i = 0; i < set->recordCount; ++i) {
    const FrameRecord& r = set->records[i];
    if (r.layer != layer || r.page >= 0 || r.cel < 0) continue;
    Cel* cel = GetCel(page, r.cel, CEL_CACHE_ONLY);
    GS_ASSERT_AT(cel != nullptr, "CurrentCel", kModule, __LINE__);
    if (cel->runCount > largest) largest = cel->runCount;
  }
  SizePartSpans(&s->_parts[layer], largest, SPAN_OWNER_SPRITE, s);
  s->AltPartPage[layer] = Clamp16(page);
}

namespace {

// Shows record r on part p at (x, y, depth); nothing changes when it already
// shows that.
void ApplyRecord(SPRITE* s, SpritePart& p, const FrameRecord& r, int layer, int32_t x, int32_t y,
                 int32_t depth) {
  int32_t page = r.page;
  if (page < 0) page = s->AltPartPage ? s->AltPartPage[layer] : -page;
  if ((p.flags & PART_PLACED) && p.x == x && p.y == y && p.depth == depth && p.page == page &&
      p.celNumber == r.cel && p.facing == r.facing)
    return;
  RemovePart(&p);
  p.x = x;
  p.y = y;
  p.depth = depth;
  p.facing = r.facing;
  p.page = page;
  p.celNumber = r.cel;
  // Every cel an action can show was loaded when the sprite was made.
  p.cel = r.cel >= 0 ? GetCel(page, r.cel, CEL_CACHE_ONLY) : nullptr;
  if (p.cel && !(s->_parts[0].flags & SPR_HIDDEN)) PlacePart(&p, x, y, r.facing, depth);
}

}  // namespace

namespace {

// ---- play modes ---------------------------------------------------------------
// _repeat counts what the play mode counts: plays of the action, frames
// shown, milliseconds, or nothing at all (for ever). Each mode counts at its
// own moment of a step; a count function says whether it counted the last one.

enum class Moment {
  kWaiting,  // the current frame's time is not up yet (or nothing is left to count)
  kFrame,    // a frame is about to be shown
  kWrap,     // the action went round to its first record
};

bool CountPlays(SPRITE* s, Moment at, int) { return at == Moment::kWrap && --s->_repeat == 0; }

bool CountFrames(SPRITE* s, Moment at, int) { return at == Moment::kFrame && --s->_repeat == 0; }

bool CountMilliseconds(SPRITE* s, Moment at, int elapsed) {
  if (at != Moment::kWaiting) return false;
  if (s->_timeLeft > s->_repeat) s->_timeLeft = s->_repeat;
  s->_repeat = Clamp16(s->_repeat - elapsed);
  if (s->_repeat <= 0) s->_repeat = 0;
  return s->_repeat == 0;
}

bool PlayForever(SPRITE*, Moment, int) { return false; }

bool Count(SPRITE* s, uint32_t play, Moment at, int elapsed = 0) {
  switch (play) {
    case 0:
      return CountPlays(s, at, elapsed);
    case SPR_PLAY_FRAMES:
      return CountFrames(s, at, elapsed);
    case SPR_PLAY_MS:
      return CountMilliseconds(s, at, elapsed);
    default:
      return PlayForever(s, at, elapsed);
  }
}

// Guard against actions that could loop for ever inside one step: a whole
// pass through the action that adds no time goes on only when it counted
// the repeat down (a play; a frame, once one was shown) and more is left.
struct Pass {
  bool timeAdded = false;
  bool frameShown = false;
};

bool PassCounted(const SPRITE* s, uint32_t play, bool frameShown) {
  return s->_repeat > 0 && (play == 0 || (play == SPR_PLAY_FRAMES && frameShown));
}

// ---- one step -----------------------------------------------------------------

// The sprite being stepped, for the destructor's notice that a callback
// deleted it; the one before comes back on every way out (steps nest when a
// callback steps another sprite).
struct CurrentSprite {
  SPRITE* saved;
  bool savedDeleted;
  explicit CurrentSprite(SPRITE* s) : saved(gCurrent), savedDeleted(gCurrentDeleted) {
    gCurrent = s;
    gCurrentDeleted = false;
  }
  ~CurrentSprite() {
    gCurrent = saved;
    gCurrentDeleted = savedDeleted;
  }
  CurrentSprite(const CurrentSprite&) = delete;
  CurrentSprite& operator=(const CurrentSprite&) = delete;
};

// The callback's answer, or 1 when it deleted the sprite, which must not be
// touched after that. A step ends with any answer but 0.
int Report(SPRITE* s, int code, int value) {
  int r = s->_callback ? s->_callback(s, code, value) : 0;
  return gCurrentDeleted ? 1 : r;
}

// What is due before the next record: the end of a hold, the target reached.
int ReportBeforeRecord(SPRITE* s, uint32_t mode) {
  SpritePart& head = s->_parts[0];
  if (mode & SPR_HOLD) {
    head.flags &= ~SPR_HOLD;
    if (s->_callback)
      if (int r = Report(s, SPR_CB_HOLD_END, s->_motion[1])) return r;
  }
  if ((mode & SPR_REPORT_TARGET) && s->_callback && head.x == s->_motion[0] &&
      head.y == s->_motion[1])
    return Report(s, SPR_CB_TARGET, 0);
  return 0;
}

// A record with a negative duration is an event: reported, then the step
// goes on with the next record.
int PlayEvent(SPRITE* s, int32_t event, int count, uint32_t play, Pass& pass) {
  if (s->_callback)
    if (int r = Report(s, SPR_CB_EVENT, event)) return r;
  if (++s->_frame >= count) {
    s->_frame = 0;
    if (Count(s, play, Moment::kWrap)) return 1;
    if (!pass.timeAdded && !PassCounted(s, play, pass.frameShown)) return 1;
    pass = Pass{};
  }
  return 0;
}

struct Place {
  int32_t x, y, depth;
};

// Where a frame's first record puts layer 0: along the line, moved by the
// record's offset, or at the record's point.
Place NextHeadPlace(SPRITE* s, uint32_t mode, const FrameRecord& r) {
  const SpritePart& head = s->_parts[0];
  Place at{head.x, head.y, head.depth};
  if (mode & SPR_LINE) {
    const SPRITE::Line& L = s->_line;
    if (L.major) {
      at.x += L.speed;
      at.y = L.den ? Clamp32(int64_t{L.num} * at.x / L.den + L.off) : at.y;
      at.depth = L.dden ? Clamp32(int64_t{L.dnum} * at.x / L.dden + L.doff) : at.depth;
    } else {
      at.y += L.speed;
      at.x = L.den ? Clamp32(int64_t{L.num} * at.y / L.den + L.off) : at.x;
      at.depth = L.dden ? Clamp32(int64_t{L.dnum} * at.y / L.dden + L.doff) : at.depth;
    }
  } else if (mode & SPR_RELATIVE) {
    at.x += r.x;
    at.y += r.y;
    if ((mode & SPR_ATTACHED) && s->_follow) {
      s->_motion[1] = at.x - s->_follow->x;
      s->_motion[2] = at.y - s->_follow->y;
    }
  } else {
    at.x = r.x;
    at.y = r.y;
  }
  return at;
}

// A place beyond the bounds in _motion (left, top, right, bottom), reported
// right, bottom, left, top until one answer is not 0.
int ReportBounds(SPRITE* s, const Place& at) {
  if (at.x > s->_motion[2])
    if (int r = Report(s, SPR_CB_RIGHT, at.x)) return r;
  if (at.y > s->_motion[3])
    if (int r = Report(s, SPR_CB_BOTTOM, at.y)) return r;
  if (at.x < s->_motion[0])
    if (int r = Report(s, SPR_CB_LEFT, at.x)) return r;
  if (at.y < s->_motion[1])
    if (int r = Report(s, SPR_CB_TOP, at.y)) return r;
  return 0;
}

// A frame's first record: layer 0 moves and the frame's time is added.
int ShowHeadRecord(SPRITE* s, uint32_t mode, const FrameRecord& r, Pass& pass) {
  Place at = NextHeadPlace(s, mode, r);
  if ((mode & SPR_REPORT_BOUNDS) && s->_callback)
    if (int res = ReportBounds(s, at)) return res;
  SpritePart& p = s->_parts[0];
  ApplyRecord(s, p, r, 0, at.x, at.y, at.depth);
  // A frame whose layer-0 record shows nothing still moves the sprite.
  p.x = at.x;
  p.y = at.y;
  p.depth = at.depth;
  if (r.duration >= 0) {
    int32_t t = r.duration + s->_delayBias;
    if (r.duration != 0 && t < 1) t = 1;
    if (p.flags & SPR_SLOW) t *= 2;
    if (t > 0) pass.timeAdded = true;
    s->_timeLeft = Clamp16(s->_timeLeft + t);
  }
  return 0;
}

// Shows the frame at _frame: its first record, then every one up to the
// next layer-0 record; then the frame after it is current.
int ShowFrame(SPRITE* s, const FrameRecord* recs, int count, uint32_t mode, Pass& pass) {
  SpritePart* parts = s->_parts;
  int i = s->_frame;
  int lastLayer = 0;
  bool first = true;
  while (i < count && (first || recs[i].layer != 0)) {
    const FrameRecord& r = recs[i];
    bool headRecord = first;
    first = false;
    lastLayer = r.layer;
    if (r.optional) {
      // Options hold one bit for each of the first eight layers.
      if (r.layer >= 8 || !(s->_options & (1u << r.layer))) {
        ++i;
        continue;
      }
      i += 2;  // it applies: the record after it does not
    } else {
      ++i;
    }
    if (r.layer >= s->_partCount) continue;  // a layer the sprite does not have
    if (r.layer == 0 && headRecord) {
      if (int res = ShowHeadRecord(s, mode, r, pass)) return res;
    } else {
      ApplyRecord(s, parts[r.layer], r, r.layer, parts[0].x + r.x, parts[0].y + r.y,
                  parts[0].depth + r.depth);
    }
  }
  pass.frameShown = true;
  s->_frame = static_cast<int16_t>(i >= count ? count : i);
  bool wrapped = false;
  if (s->_frame >= count) {
    s->_frame = 0;
    wrapped = true;
    Count(s, parts[0].flags & SPR_PLAY_MASK, Moment::kWrap);
  }
  for (int k = lastLayer + 1; k < s->_partCount; ++k) ForgetPart(&parts[k]);
  for (SPRITE* a = s->_firstAttached; a; a = a->_nextAttached) MoveSprite(a);
  if (parts[0].flags & SPR_REPORT_AFTER)
    if (int r = Report(s, SPR_CB_AFTER, s->_repeat)) return r;
  if (wrapped) {
    if (!pass.timeAdded && s->_timeLeft <= 0 && s->_repeat != 0 &&
        !PassCounted(s, parts[0].flags & SPR_PLAY_MASK, true))
      return 1;
    pass = Pass{};
  }
  return 0;
}

}  // namespace

int StepSprite(SPRITE* s, int elapsed) {
  CurrentSprite current(s);
  if (s->_timeLeft != 0) s->_timeLeft = Clamp16(s->_timeLeft - elapsed);
  Pass pass;
  for (;;) {
    uint32_t mode = s->_parts[0].flags;
    const uint32_t play = mode & SPR_PLAY_MASK;
    if (s->_timeLeft > 0 || s->_repeat == 0) {
      Count(s, play, Moment::kWaiting, elapsed);
      return (s->_timeLeft < 1 && s->_repeat < 1) ? 1 : 0;
    }
    if (int r = ReportBeforeRecord(s, mode)) return r;
    int count = 0;
    const FrameRecord* recs = FindAction(s->_set, s->_action, &count);
    if (!recs || count == 0) return 1;  // nothing to play: the action is over
    if (s->_frame < 0 || s->_frame >= count) s->_frame = 0;
    if (recs[s->_frame].duration < 0) {
      if (int r = PlayEvent(s, -recs[s->_frame].duration, count, play, pass)) return r;
      continue;
    }
    Count(s, play, Moment::kFrame);
    if (s->_repeat == 0) return 1;
    if (mode & SPR_REPORT_BEFORE) {
      if (int r = Report(s, SPR_CB_BEFORE, s->_repeat)) return r;
      mode = s->_parts[0].flags;
    }
    if (int r = ShowFrame(s, recs, count, mode, pass)) return r;
  }
}

namespace {

void StopSprite(SPRITE* s) {
  s->_parts[0].flags |= SPR_STOPPED;
  for (SPRITE* a = s->_firstAttached; a; a = a->_nextAttached) {
    RemoveAllParts(a);
    StopSprite(a);
  }
}

}  // namespace

void AnimateSprites(int elapsed) {
  if (gSprite.animating) return;
  gSprite.animating = true;
  if (elapsed > 1000) elapsed = 1000;
  if (elapsed < 0) elapsed = 0;
  if (gSprite.blinkCount != 0) {
    gSprite.blinkCountdown -= elapsed;
    if (gSprite.blinkCountdown <= 0) {
      gSprite.blinkCountdown = 250;
      int count = 0;
      for (SPRITE* s = gSprite.first; s; s = s->_next) {
        if (!(s->_parts[0].flags & SPR_BLINK)) continue;
        ++count;
        ShowSprite(s, (s->_parts[0].flags & SPR_HIDDEN) != 0);
      }
      gSprite.blinkCount = count;
    }
  }
  SPRITE* s = gSprite.first;
  while (s) {
    gSprite.walkNext = s->_next;
    if (!(s->_parts[0].flags & SPR_STOPPED)) {
      gAnimCurrent = s;
      gAnimDeleted = false;
      bool stepped = !(s->_parts[0].flags & SPR_NO_ANIMATE);
      int r = stepped ? StepSprite(s, elapsed) : 0;
      // A callback that keeps asking for another step is cut off after a
      // while rather than hanging the editor. A callback that deleted its
      // own sprite leaves nothing to act on.
      for (int again = 0; !gAnimDeleted; ++again) {
        if (stepped && r == 0) break;
        if (r == SPR_STEP_AGAIN && again < 64) {
          r = StepSprite(s, 0);
          stepped = true;
          continue;
        }
        if (r == SPR_DESTROY) {
          delete s;
          break;
        }
        if (r == SPR_CB_FINISHED) {
          int c = s->_callback ? s->_callback(s, SPR_CB_FINISHED, 0) : 0;
          if (gAnimDeleted) break;
          if (c == SPR_DESTROY) {
            delete s;
            break;
          }
          ForgetAllParts(s);
          if (c == SPR_STEP_AGAIN && again < 64) {
            r = StepSprite(s, 0);
            stepped = true;
            continue;
          }
        }
        StopSprite(s);
        break;
      }
      gAnimCurrent = nullptr;
    }
    s = gSprite.walkNext;
  }
  gSprite.walkNext = nullptr;
  gSprite.animating = false;
}

void ResetSpriteState() {
  while (gSprite.first) delete gSprite.first;
  // Parts of other owners are theirs to free: they are taken out of the
  // scene and off the list, nothing more.
  while (SpritePart* p = gSprite.parts) {
    RemovePart(p);
    UnlinkPart(p);
  }
  FreeAllActionSets();
  gSprite = SpriteState{};
}
