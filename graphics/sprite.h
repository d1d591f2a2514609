// Action sets and animated sprites.
//
// An action set "SET\SETnnnn.BIN" lists, per action, frames of up to fifteen
// layered parts (cels) with offsets, durations and events. A SPRITE plays one
// action at a time; its parts are shown through the scene buffer's row lists
// (scene.h) and never drawn into the buffer itself.
//
// Set file (little-endian): a 40-byte signature (compared whole, case
// ignored), frame-record count F, action count A, layer count P (16-bit
// each), A action entries (a 32-bit word nobody reads, the 32-bit identifier,
// ascending), then per action: record count, an unread word, and that many
// 16-byte frame records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "graphics/scene.h"

#ifndef MAX_PART_COUNT
#define MAX_PART_COUNT 15
#endif

struct Cel;
class SPRITE;

constexpr char ACTION_SET_SIGNATURE[] = "(C) 1996 Quarne Action Set Version 1.00\x1A";
constexpr size_t ACTION_SET_SIGNATURE_SIZE = 40;
constexpr size_t FRAME_RECORD_SIZE = 16;

struct FrameRecord {
  int16_t page = 0;      // 0 in the file = the set's own number (substituted at load);
                         // -p: the sprite's alternative page of this layer (default p)
  int16_t cel = -1;      // negative: shows nothing
  int16_t duration = 0;  // milliseconds (layer 0); -e: an event carrying e
  int16_t facing = 1;    // below 1: mirrored
  int16_t x = 0, y = 0;
  uint8_t layer = 0;     // 0 begins a frame
  uint8_t optional = 0;  // applies only with the layer's option bit; then skips the next record
  int16_t depth = 0;
};

struct ActionIndex {
  int32_t id = 0;
  uint16_t first = 0;
  uint16_t count = 0;
};

struct ActionSet {
  ActionSet* next = nullptr;  // loaded sets, ascending numbers
  int32_t number = 0;
  uint16_t ignored = 0;  // the unread word of the last action
  uint16_t actionCount = 0;
  uint16_t recordCount = 0;
  uint16_t layerCount = 0;
  FrameRecord* records = nullptr;  // recordCount
  ActionIndex* index = nullptr;    // actionCount
};

// The loaded set, or loaded now and inserted. A missing or broken file gives
// an empty set (no actions), never none.
ActionSet* GetActionSet(int number);
// Parses set bytes into set (the loader and the fuzz target use this). False,
// with the set left empty, on any fault.
bool ParseActionSet(ActionSet* set, const uint8_t* data, size_t size);
// First record of the action and its record count, or (none, 0).
const FrameRecord* FindAction(const ActionSet* set, int32_t id, int* count);
// Frees every loaded set (shutdown, tests). No sprite may use them then.
void FreeAllActionSets();
// A private copy of a set, read from its file and kept out of the shared list
// (the dialogs that list a set's actions load one while they are open), and
// its release. Never none: a missing or broken file gives an empty set.
ActionSet* LoadActionSet(int number);
void FreeActionSet(ActionSet* set);

// Part flags (SpritePart::flags).
enum : uint32_t {
  PART_PLACED = 0x01,
  PART_IN_SCENE = 0x04,  // its spans are linked into the row lists
  PART_PICKABLE = 0x08,
};

// Sprite mode flags, kept in layer 0's flags word.
enum : uint32_t {
  SPR_RELATIVE = 0x100,      // each frame moves layer 0 by the record's offsets
  SPR_PLAY_FRAMES = 0x200,   // play modes: 0 counts plays, 0x200 frames,
  SPR_PLAY_MS = 0x400,       //   0x400 milliseconds,
  SPR_PLAY_FOREVER = 0x600,  //   0x600 plays for ever
  SPR_PLAY_MASK = 0x600,
  SPR_REPORT_BOUNDS = 0x800,   // callback codes 3-6
  SPR_REPORT_TARGET = 0x1000,  // callback code 8
  SPR_NO_ANIMATE = 0x4000,     // the next tick stops the sprite without stepping it
  SPR_HOLD = 0x2000,           // start with a hold of a ms; code 7 at its end
  SPR_SLOW = 0x8000,           // every frame lasts twice as long
  SPR_HIDDEN = 0x10000,
  SPR_ATTACHED = 0x20000,
  SPR_STOPPED = 0x40000,
  SPR_LINE = 0x80000,  // line motion toward (a, b) at depth c, speed d
  SPR_BLINK = 0x100000,
  SPR_REPORT_BEFORE = 0x200000,  // code 9 before each frame
  SPR_REPORT_AFTER = 0x400000,   // code 10 after each frame
  SPR_KEPT_FLAGS = 0xF00101FF,   // survive a new action
};

// Callback codes.
enum : int {
  SPR_CB_FINISHED = 1,
  SPR_CB_EVENT = 2,
  SPR_CB_RIGHT = 3,   // value x
  SPR_CB_LEFT = 4,    // value x
  SPR_CB_BOTTOM = 5,  // value y
  SPR_CB_TOP = 6,     // value y
  SPR_CB_HOLD_END = 7,
  SPR_CB_TARGET = 8,
  SPR_CB_BEFORE = 9,  // value repeat
  SPR_CB_AFTER = 10,  // value repeat
};

// Results of a finished-report callback that AnimateSprites acts on.
enum : int {
  SPR_STEP_AGAIN = 2,
  SPR_DESTROY = 3,
};

using SpriteCallback = int (*)(SPRITE* sprite, int code, int value);

// One layer of a sprite, and the unit the compositor draws.
struct SpritePart {
  const Cel* cel = nullptr;  // shown, or none
  uint32_t flags = 0;        // PART_*; layer 0 also holds the mode flags
  int32_t x = 0, y = 0;      // map pixels
  int16_t facing = 1;
  int32_t depth = 0;
  Span* spans = nullptr;   // owned: room for spanCount entries + the terminator
  uint32_t spanCount = 0;  // entries before the terminator
  uint32_t spansUsed = 0;  // entries the last placing filled
  int32_t page = 0;        // page and cel number of what it shows
  int32_t celNumber = -1;
  SpritePart* next = nullptr;  // every part of every owner
  SpritePart* prev = nullptr;
  SPRITE* sprite = nullptr;  // owner when it belongs to a SPRITE
};

// Gives a part a span array able to show cels of up to runs runs at any zoom
// (a part that already has a larger one keeps it), with its terminator naming
// owner and kind, and lists it among the parts RefreshParts re-places. Parts
// of owners other than SPRITE use this too; FreePartSpans takes the part out
// of the scene and off that list.
void SizePartSpans(SpritePart* part, uint32_t runs, uint16_t kind, void* owner);
void FreePartSpans(SpritePart* part);
// Puts the part into the scene (links its spans, marks them dirty). Needs a
// cel and spans; a part already placed is left alone.
void PlacePart(SpritePart* part, int32_t x, int32_t y, int32_t facing, int32_t depth);
// Takes it out of the scene (its area is marked dirty); keeps its cel.
void RemovePart(SpritePart* part);
// Empties the row lists and re-places every placed part where it stands.
void RefreshParts();

class SPRITE {
 public:
  explicit SPRITE(int setNumber);
  ~SPRITE();
  SPRITE(const SPRITE&) = delete;
  SPRITE& operator=(const SPRITE&) = delete;

  static SPRITE* GetFirstSprite();
  SPRITE* GetNext() const { return _next; }

  ActionSet* _set = nullptr;
  // By mode: bounds (left, top, right, bottom); with line motion the target
  // (a, b) in the first two; after SetActionAt: the x, y and depth offsets
  // from the followed part in 1..3.
  int32_t _motion[4] = {};
  SpritePart* _follow = nullptr;  // SetActionAt: the owner's part followed
  struct Line {
    int16_t speed = 0;                     // pixels per frame along the major axis, signed
    int16_t major = 0;                     // 0: y, 1: x
    int32_t num = 0, den = 1, off = 0;     // minor = num * major / den + off
    int32_t dnum = 0, dden = 1, doff = 0;  // depth likewise
  } _line;
  int16_t _action = 0;
  int16_t _repeat = 0;
  int16_t _frame = 0;
  int16_t _timeLeft = 0;
  uint8_t _partCount = 0;
  uint8_t _options = 0;
  int16_t _delayBias = 0;
  int16_t* AltPartPage = nullptr;  // _partCount pages, made on first need
  SPRITE* _owner = nullptr;
  SpritePart* _parts = nullptr;  // _partCount
  SpriteCallback _callback = nullptr;
  SPRITE* _next = nullptr;
  SPRITE* _prev = nullptr;
  SPRITE* _nextAttached = nullptr;
  SPRITE* _firstAttached = nullptr;
  void* userData = nullptr;  // whatever the creator records (map sprites: their record)

  uint32_t Mode() const { return _parts ? _parts[0].flags : 0; }
  int32_t X() const { return _parts ? _parts[0].x : 0; }
  int32_t Y() const { return _parts ? _parts[0].y : 0; }
  int32_t Depth() const { return _parts ? _parts[0].depth : 0; }
  bool Stopped() const { return Mode() & SPR_STOPPED; }
};

void SetAction(SPRITE* sprite, int action, int repeat, int32_t x, int32_t y, int32_t depth,
               uint32_t flags = 0, SpriteCallback callback = nullptr, int32_t a = 0, int32_t b = 0,
               int32_t c = 0, int32_t d = 0);
void SetActionAt(SPRITE* sprite, int action, int repeat, SPRITE* owner, int layer,
                 uint32_t flags = 0, SpriteCallback callback = nullptr, int32_t dx = 0,
                 int32_t dy = 0, int32_t depthOffset = 0);
void SetAltPartPage(SPRITE* sprite, int layer, int page);
// 0 still running, 1 action finished, else what a callback answered.
int StepSprite(SPRITE* sprite, int elapsed);
void AnimateSprites(int elapsed);
void ShowSprite(SPRITE* sprite, bool visible);
void MoveSprite(SPRITE* sprite);
void Attach(SPRITE* owner, SPRITE* sprite);
void Detach(SPRITE* owner, SPRITE* sprite);

struct SpriteState {
  SPRITE* first = nullptr;      // the sprite list, newest first
  SpritePart* parts = nullptr;  // every part (sprites and other owners)
  ActionSet* sets = nullptr;    // loaded action sets, ascending
  // The same sets by number: a map file may name thousands of distinct sets,
  // and walking the list for each would take minutes.
  std::map<int, ActionSet*> setIndex;
  int blinkCount = 0;
  int blinkCountdown = 250;
  bool animating = false;      // AnimateSprites re-entrancy guard
  SPRITE* walkNext = nullptr;  // AnimateSprites' cursor, kept valid across deletes
  uint32_t setFileOpens = 0;
};
extern SpriteState gSprite;

// Destroys every sprite, frees the action sets and clears the state; tests.
void ResetSpriteState();
