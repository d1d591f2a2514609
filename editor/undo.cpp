// The undo history: a list of deltas between the map before and after each
// user action: the cells that changed, and of the rest of the Map value the
// parts that changed, kept as held maps without grids.
//
// The budget is held against the heap, not against the payload: each step
// counts the capacity of what it allocated and a fixed allowance for every
// block the allocator hands out (its header and its rounding).
#include "editor/undo.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "map/map34bdg.h"
#include "map/mapstate.h"

namespace {

struct TilesetChange {
  int slot;
  TilesetCopy before, after;
};

struct CellChange {
  uint32_t index;  // in the grid block
  MapCell before, after;
};

// What the allocator costs beyond the bytes asked for, per block: a 64-bit
// malloc keeps an 8-byte header and rounds to 16, so 16 on average.
constexpr size_t kBlockOverhead = 16;

size_t BlockBytes(size_t asked) { return asked ? asked + kBlockOverhead : 0; }

template <typename T>
size_t HeapBytes(const std::vector<T>& v) {
  return BlockBytes(v.capacity() * sizeof(T));
}

// A short string lives inside the object; counting every string as if it
// had a block of its own errs on the safe side.
size_t HeapBytes(const std::string& s) { return BlockBytes(s.capacity() + 1); }

size_t HeapBytes(const TilesetCopy& t) {
  return HeapBytes(t.name) + HeapBytes(t.pixels) + HeapBytes(t.colours) + HeapBytes(t.attributes);
}

// A map kept only as a state: no grid, no live sprites.
Map HeldMap() {
  Map m;
  m.liveSprites = false;
  return m;
}

// The other parts of the map before and after, as two maps without grids.
// Most steps change cells only and hold none.
struct Sides {
  Map before = HeldMap(), after = HeldMap();
};

struct Step {
  // Exactly as many as changed: the vector is sized before it is filled.
  std::vector<CellChange> cells;
  // The flags say which parts of sides the action changed.
  std::unique_ptr<Sides> sides;
  bool names = false, sprites = false, buildings = false;
  std::vector<TilesetChange> tilesets;
  size_t bytes = 0;  // what the step holds on the heap, itself included
  // The revisions of the map before and after the step (UndoRevision).
  uint64_t previous = 0, revision = 0;
};

// Steps are held by pointer, so that the lists' own blocks stay small and
// every step is one block of a known size.
using StepPtr = std::unique_ptr<Step>;

// A step's share of the list that holds it: its pointer and as much again
// for the spare room a growing list keeps.
constexpr size_t kListShare = 2 * sizeof(StepPtr);

struct UndoState {
  std::deque<StepPtr> undo;   // oldest first
  std::vector<StepPtr> redo;  // the step to redo next is last
  size_t bytes = 0;
  size_t budget = UNDO_DEFAULT_BUDGET;
  int depth = 0;
  Map before = HeldMap();  // the map when the outermost step began
  std::vector<std::pair<int, TilesetCopy>> notedTilesets;
  uint64_t revision = 0;      // of the map as it is now
  uint64_t lastRevision = 0;  // the newest ever handed out
};
UndoState gUndo;

bool SameNames(const Map& a, const Map& b) {
  return std::memcmp(a.slotNames, b.slotNames, sizeof a.slotNames) == 0 &&
         std::memcmp(a.comment, b.comment, sizeof a.comment) == 0;
}

void CopyNames(const Map& from, Map& to) {
  std::memcpy(to.slotNames, from.slotNames, sizeof to.slotNames);
  std::memcpy(to.comment, from.comment, sizeof to.comment);
}

// The region marks belong to the region tool, not to the map (they are never
// saved): a step neither records nor restores them.
bool SameCellButMarks(const MapCell& a, const MapCell& b) {
  return a.attrib == b.attrib && ((a.terrain ^ b.terrain) & ~MAP34_MARK_MASK) == 0;
}

// The lists' spare room is counted only as a share of the steps they hold,
// so a list that loses all its steps gives its room back too.
void DropRedo() {
  for (const StepPtr& s : gUndo.redo) gUndo.bytes -= s->bytes;
  std::vector<StepPtr>().swap(gUndo.redo);
}

// Keeps the history within its budget; the newest step always stays.
void Trim() {
  while (gUndo.bytes > gUndo.budget && !gUndo.redo.empty()) {
    gUndo.bytes -= gUndo.redo.front()->bytes;
    gUndo.redo.erase(gUndo.redo.begin());
  }
  while (gUndo.bytes > gUndo.budget && gUndo.undo.size() > 1) {
    gUndo.bytes -= gUndo.undo.front()->bytes;
    gUndo.undo.pop_front();
  }
}

// Puts one side of a step into the current map. The sprites are copied
// with new instances; no cell but the step's own changes.
void Apply(const Step& s, bool toBefore) {
  Map& map = CurrentMap();
  for (const TilesetChange& t : s.tilesets) RestoreTileset(t.slot, toBefore ? t.before : t.after);
  if (s.sides) {
    const Map& side = toBefore ? s.sides->before : s.sides->after;
    if (s.buildings) map.CopyBuildingsFrom(side);
    if (s.sprites) map.CopySpritesFrom(side);
  }
  for (const CellChange& change : s.cells) {
    if (change.index >= map.cells.size()) continue;
    const MapCell& from = toBefore ? change.before : change.after;
    MapCell& c = map.cells[change.index];
    c = MapCell{(from.terrain & ~MAP34_MARK_MASK) | (c.terrain & MAP34_MARK_MASK), from.attrib};
  }
  if (s.sides && s.names) CopyNames(toBefore ? s.sides->before : s.sides->after, map);
  DrawAllMapViews(1);
}

}  // namespace

void BeginUndoStep() {
  if (gUndo.depth++ > 0) return;
  gUndo.before = CurrentMap();
  gUndo.notedTilesets.clear();
}

void NoteTilesetSlot(int slotIndex) {
  if (gUndo.depth == 0 || slotIndex < 0 || slotIndex >= MAX_TILESETS) return;
  for (const auto& t : gUndo.notedTilesets)
    if (t.first == slotIndex) return;
  gUndo.notedTilesets.emplace_back(slotIndex, CaptureTileset(slotIndex));
}

void CancelUndoStep() {
  if (gUndo.depth > 0 && --gUndo.depth == 0) gUndo.notedTilesets.clear();
}

void EndUndoStep() {
  if (gUndo.depth == 0 || --gUndo.depth > 0) return;
  const Map& b = gUndo.before;
  const Map& now = CurrentMap();
  if (b.width != now.width || b.storedRows != now.storedRows ||
      b.cells.size() != now.cells.size()) {
    // The grid was replaced (a map was loaded): nothing before it applies.
    ClearUndoHistory();
    return;
  }
  auto s = std::make_unique<Step>();
  const size_t count = now.cells.size();
  size_t changed = 0;
  for (size_t i = 0; i < count; ++i) changed += !SameCellButMarks(b.cells[i], now.cells[i]);
  s->cells.reserve(changed);
  for (size_t i = 0; changed && i < count; ++i) {
    if (SameCellButMarks(b.cells[i], now.cells[i])) continue;
    s->cells.push_back(CellChange{static_cast<uint32_t>(i), b.cells[i], now.cells[i]});
  }
  const bool names = !SameNames(b, now), sprites = !now.SameSprites(b),
             buildings = !now.SameBuildings(b);
  if (names || sprites || buildings) {
    s->sides = std::make_unique<Sides>();
    s->bytes += BlockBytes(sizeof(Sides));
    Map& before = s->sides->before;
    Map& after = s->sides->after;
    if (names) {
      s->names = true;
      CopyNames(b, before);
      CopyNames(now, after);
    }
    // Every sprite and building record is a block of its own.
    if (sprites) {
      s->sprites = true;
      before.CopySpritesFrom(b);
      after.CopySpritesFrom(now);
      s->bytes += (b.SpriteCount() + now.SpriteCount()) * BlockBytes(sizeof(MapSprite));
    }
    if (buildings) {
      s->buildings = true;
      before.CopyBuildingsFrom(b);
      after.CopyBuildingsFrom(now);
      s->bytes += (b.BuildingCount() + now.BuildingCount()) * BlockBytes(sizeof(Building));
    }
  }
  for (auto& [slot, before] : gUndo.notedTilesets) {
    TilesetCopy after = CaptureTileset(slot);
    if (after == before) continue;
    s->tilesets.push_back(TilesetChange{slot, std::move(before), std::move(after)});
  }
  gUndo.notedTilesets.clear();
  if (s->cells.empty() && !s->sides && s->tilesets.empty()) return;
  s->tilesets.shrink_to_fit();
  for (const TilesetChange& t : s->tilesets) s->bytes += HeapBytes(t.before) + HeapBytes(t.after);
  s->bytes += HeapBytes(s->cells) + HeapBytes(s->tilesets) + BlockBytes(sizeof(Step)) + kListShare;
  s->previous = gUndo.revision;
  s->revision = gUndo.revision = ++gUndo.lastRevision;
  DropRedo();
  gUndo.bytes += s->bytes;
  gUndo.undo.push_back(std::move(s));
  Trim();
}

bool CanUndo() { return !gUndo.undo.empty(); }
bool CanRedo() { return !gUndo.redo.empty(); }

bool Undo() {
  if (gUndo.undo.empty() || gUndo.depth > 0) return false;
  StepPtr s = std::move(gUndo.undo.back());
  gUndo.undo.pop_back();
  Apply(*s, true);
  gUndo.revision = s->previous;
  gUndo.redo.push_back(std::move(s));
  return true;
}

bool Redo() {
  if (gUndo.redo.empty() || gUndo.depth > 0) return false;
  StepPtr s = std::move(gUndo.redo.back());
  gUndo.redo.pop_back();
  Apply(*s, false);
  gUndo.revision = s->revision;
  gUndo.undo.push_back(std::move(s));
  return true;
}

void ClearUndoHistory() {
  std::deque<StepPtr>().swap(gUndo.undo);
  std::vector<StepPtr>().swap(gUndo.redo);
  gUndo.bytes = 0;
  // Another map, or the same one changed past what any step can undo.
  gUndo.revision = ++gUndo.lastRevision;
}

uint64_t UndoRevision() { return gUndo.revision; }

void SetUndoBudget(size_t bytes) {
  gUndo.budget = bytes;
  Trim();
}

size_t UndoHistoryBytes() { return gUndo.bytes; }
size_t UndoStepCount() { return gUndo.undo.size(); }

void ResetUndoState() {
  ClearUndoHistory();
  gUndo.budget = UNDO_DEFAULT_BUDGET;
  gUndo.depth = 0;
  gUndo.before = HeldMap();
  gUndo.notedTilesets.clear();
  gUndo.revision = gUndo.lastRevision = 0;
}
