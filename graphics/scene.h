// The scene buffer: the map view's off-screen picture with one depth byte per
// pixel, shown at a fixed rectangle of the drawing target.
//
// Static pictures (tiles, buildings) are drawn into it with a depth test
// (DrawCelToScene, or any primitive while the target is redirected into
// gScene.colour). Animated sprites never touch it: their parts are kept as
// spans in per-row lists and composited over the buffer only where a row is
// dirty. x values of spans and dirty intervals are scene pixels relative to
// the scroll origin; rows are screen rows of the buffer.
//
// Zoom levels: 2 (half size), 4 (full size), 8 (double size).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct Cel;
struct SpritePart;

constexpr int SCENE_MAX_ROWS = 480;
constexpr int SCENE_INTERVALS = 10000;
constexpr int SCENE_MAX_ACTIVE = 20;  // overlapping spans considered per pixel
constexpr int SCENE_MERGE_GAP = 10;   // dirty intervals closer than this merge
// What composing one dirty interval costs beyond its pixels, in pixels copied
// (measured: the stretch's set-up and its active spans taken up again). When
// the dirty intervals together cost more than composing every row whole,
// every row is made dirty whole instead.
constexpr int SCENE_STRETCH_COST = 400;
constexpr uint32_t SCENE_DITHER = 0x8000;  // DrawCelToScene mode flag

// Owner kinds in a span array's terminating entry.
enum : uint16_t {
  SPAN_OWNER_OTHER = 0,
  SPAN_OWNER_SPRITE = 1,
};

// One run of a placed part. A part's span array ends with a terminating entry
// whose depth holds the owner kind, whose pixels are none and whose owner
// names the owner.
struct Span {
  uint16_t depth = 0;                // part depth + base row - run row, at least 0
  uint16_t length = 0;               // pixels of the run
  int16_t x = 0;                     // scene x of the left end, relative to the origin
  int8_t step = 2;                   // +2 forward, -2 mirrored (bytes, as the pointer moves)
  uint8_t phase = 0;                 // low bit of the run's start
  int16_t row = 0;                   // the screen row it is linked into
  bool waiting = false;              // in the row's waiting list, not yet in the row list
  const uint16_t* pixels = nullptr;  // first pixel to read (the last one when mirrored)
  Span* next = nullptr;              // next span of the same row list
  Span** link = nullptr;             // the pointer that points here (null: not linked)
  // A linked span: its SpritePart. The terminating entry: the part's owner.
  void* owner = nullptr;
};

struct DirtyInterval {
  int32_t start = 0;
  int32_t end = 0;  // inclusive
  DirtyInterval* next = nullptr;
};

struct SceneState {
  uint16_t* colour = nullptr;        // width x height, display layout, no row padding
  uint8_t* depth = nullptr;          // width x height; larger is nearer
  int32_t screenX = 0, screenY = 0;  // where the buffer shows in the target
  int32_t width = 0, height = 0;     // screen pixels
  int32_t extentX = 0, extentY = 0;  // the whole scene, unscaled pixels
  int32_t originX = 0, originY = 0;  // scene pixel at the buffer's left/top edge
  int zoom = 4;
  int shift = 2;         // s: scaled(v) = (v << s) >> 2
  int inverse = 2;       // t: screen to scene, (v << t) >> 2
  bool changed = false;  // a part was placed since the last ComposeDirtyIntervals

  Span* rows[SCENE_MAX_ROWS] = {};
  // Spans placed since the row list was last read (x and span), in the
  // order they were placed; they join the row list in one pass when it is
  // read (SceneRow).
  std::vector<std::pair<int16_t, Span*>> waiting[SCENE_MAX_ROWS];
  DirtyInterval pool[SCENE_INTERVALS];
  DirtyInterval* freeList = nullptr;
  DirtyInterval* dirty[SCENE_MAX_ROWS] = {};
  int freeCount = 0;
  // What composing the dirty intervals would cost (IntervalCost summed), and
  // whether they were replaced by whole rows because that came to more than
  // composing the whole scene.
  int64_t dirtyCost = 0;
  bool wholeDirty = false;
};
extern SceneState gScene;

// Scale a scene length to screen pixels and back, arithmetic shifts.
inline int32_t SceneToScreen(int32_t v) { return (v * (1 << gScene.shift)) >> 2; }
inline int32_t ScreenToScene(int32_t v) { return (v * (1 << gScene.inverse)) >> 2; }

// height is at most 480. False (nothing kept) when out of memory or the size
// is not allowed.
bool CreateSceneBuffer(int32_t extentX, int32_t extentY, int32_t screenX, int32_t screenY,
                       int32_t width, int32_t height);
void FreeSceneBuffer();
bool SceneExists();
// 2, 4 or 8 (anything else is ignored); rebuilds the row lists.
void SetSceneZoom(int level);
int SceneZoom();
void SetSceneOrigin(int32_t x, int32_t y);

// Draws a cel into the colour and depth buffers at buffer pixel (x, y). mode:
// 0, 1, 2 or 3 selects the depth rule, SCENE_DITHER leaves every second pixel.
// facing below 0 mirrors.
void DrawCelToScene(const Cel* cel, int32_t x, int32_t y, int32_t depth, int32_t facing,
                    uint32_t mode);

// Any colour and depth buffer (the map view's pictures of a whole map are
// larger than the scene buffer), drawn at eighths / 8 of the cel's size
// (the scene's levels 2, 4 and 8 are 4, 8 and 16 eighths) and clipped to
// the rectangle clipLeft .. clipRight - 1, clipTop .. clipBottom - 1.
struct DepthTarget {
  uint16_t* colour = nullptr;
  uint8_t* depth = nullptr;
  int32_t width = 0, height = 0;  // pixels; rows are width pixels apart
  int eighths = 8;
  int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
};
void DrawCelToDepthTarget(const DepthTarget& target, const Cel* cel, int32_t x, int32_t y,
                          int32_t depth, int32_t facing, uint32_t mode);

void AddDirtyInterval(int32_t x, int32_t length, int32_t row);
void MarkSceneRectDirty(int32_t x, int32_t y, int32_t width, int32_t height);
void ClearDirtyIntervals();
void ComposeDirtyIntervals();
// Screen coordinates relative to the buffer.
void RenderSceneRect(int32_t x, int32_t y, int32_t width, int32_t height);
void ComposeDirtyInRect(int32_t x, int32_t y, int32_t width, int32_t height);
// Scene x range (inclusive) of one screen row, to the drawing target.
void ComposeRow(int32_t xStart, int32_t xEnd, int32_t row);
// The plain per-pixel version the fast one is checked against.
void ComposeRowReference(int32_t xStart, int32_t xEnd, int32_t row);
bool SceneChanged();

// The owner of the nearest pickable span under a point of the drawing target,
// or none; kind gets the owner kind (SPAN_OWNER_SPRITE: a SPRITE*).
void* PickSprite(int32_t screenX, int32_t screenY, int* kind);

// Links a placed part's spans into the row lists (the sprite module calls
// this from PlacePart) and unlinks them.
void LinkPartSpans(SpritePart* part);
void UnlinkPartSpans(SpritePart* part);
// The row list of a screen row in x order, every span placed so far in it.
// Read the row lists only through this.
const Span* SceneRow(int32_t row);
// Empties every row list (the spans' own links are the caller's).
void ClearSceneRows();

// Frees the buffers and empties everything; for tests. The screen hooks
// (gHooks.refreshScreen and the rest) are the display's.
void ResetSceneState();
