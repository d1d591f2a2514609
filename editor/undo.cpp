// The undo history: a list of deltas between the map before and after each
// user action: the cells that changed, and of the rest of the Map value the
// parts that changed, kept as held maps without grids.
#include "editor/undo.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "map/map34bdg.h"
#include "map/mapstate.h"

namespace {

struct TilesetChange {
  int slot;
  TilesetCopy before, after;
};

// A map kept only as a state: no grid, no live sprites.
Map HeldMap() {
  Map m;
  m.liveSprites = false;
  return m;
}

struct Step {
  // Cells by their index in the grid block, with the words before and after.
  std::vector<uint32_t> cellIndex;
  std::vector<MapCell> cellsBefore, cellsAfter;
  // The other parts of the map before and after, as two maps without
  // grids; the flags say which parts the action changed.
  Map before = HeldMap(), after = HeldMap();
  bool names = false, sprites = false, buildings = false;
  std::vector<TilesetChange> tilesets;
  size_t bytes = 0;
  // The revisions of the map before and after the step (UndoRevision).
  uint64_t previous = 0, revision = 0;
};

struct UndoState {
  std::deque<Step> undo;   // oldest first
  std::vector<Step> redo;  // the step to redo next is last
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

void DropRedo() {
  for (const Step& s : gUndo.redo) gUndo.bytes -= s.bytes;
  gUndo.redo.clear();
}

// Keeps the history within its budget; the newest step always stays.
void Trim() {
  while (gUndo.bytes > gUndo.budget && !gUndo.redo.empty()) {
    gUndo.bytes -= gUndo.redo.front().bytes;
    gUndo.redo.erase(gUndo.redo.begin());
  }
  while (gUndo.bytes > gUndo.budget && gUndo.undo.size() > 1) {
    gUndo.bytes -= gUndo.undo.front().bytes;
    gUndo.undo.pop_front();
  }
}

// Puts one side of a step into the current map. The sprites are copied
// with new instances; no cell but the step's own changes.
void Apply(const Step& s, bool toBefore) {
  Map& map = CurrentMap();
  const Map& side = toBefore ? s.before : s.after;
  for (const TilesetChange& t : s.tilesets) RestoreTileset(t.slot, toBefore ? t.before : t.after);
  if (s.buildings) map.CopyBuildingsFrom(side);
  if (s.sprites) map.CopySpritesFrom(side);
  const std::vector<MapCell>& cells = toBefore ? s.cellsBefore : s.cellsAfter;
  for (size_t i = 0; i < s.cellIndex.size(); ++i) {
    if (s.cellIndex[i] >= map.cells.size()) continue;
    MapCell& c = map.cells[s.cellIndex[i]];
    c = MapCell{(cells[i].terrain & ~MAP34_MARK_MASK) | (c.terrain & MAP34_MARK_MASK),
                cells[i].attrib};
  }
  if (s.names) CopyNames(side, map);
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
  Step s;
  for (size_t i = 0; i < now.cells.size(); ++i) {
    if (SameCellButMarks(b.cells[i], now.cells[i])) continue;
    s.cellIndex.push_back(static_cast<uint32_t>(i));
    s.cellsBefore.push_back(b.cells[i]);
    s.cellsAfter.push_back(now.cells[i]);
  }
  s.bytes += s.cellIndex.size() * (sizeof(uint32_t) + 2 * sizeof(MapCell));
  if (!SameNames(b, now)) {
    s.names = true;
    CopyNames(b, s.before);
    CopyNames(now, s.after);
    s.bytes += 2 * (sizeof b.slotNames + sizeof b.comment);
  }
  if (!now.SameSprites(b)) {
    s.sprites = true;
    s.before.CopySpritesFrom(b);
    s.after.CopySpritesFrom(now);
    s.bytes += (b.SpriteCount() + now.SpriteCount()) * sizeof(MapSprite);
  }
  if (!now.SameBuildings(b)) {
    s.buildings = true;
    s.before.CopyBuildingsFrom(b);
    s.after.CopyBuildingsFrom(now);
    s.bytes += (b.BuildingCount() + now.BuildingCount()) * sizeof(Building);
  }
  for (auto& [slot, before] : gUndo.notedTilesets) {
    TilesetCopy after = CaptureTileset(slot);
    if (after == before) continue;
    s.bytes += before.Bytes() + after.Bytes();
    s.tilesets.push_back(TilesetChange{slot, std::move(before), std::move(after)});
  }
  gUndo.notedTilesets.clear();
  if (s.cellIndex.empty() && !s.names && !s.sprites && !s.buildings && s.tilesets.empty()) return;
  s.bytes += sizeof(Step);
  s.previous = gUndo.revision;
  s.revision = gUndo.revision = ++gUndo.lastRevision;
  DropRedo();
  gUndo.bytes += s.bytes;
  gUndo.undo.push_back(std::move(s));
  Trim();
}

bool CanUndo() { return !gUndo.undo.empty(); }
bool CanRedo() { return !gUndo.redo.empty(); }

bool Undo() {
  if (gUndo.undo.empty() || gUndo.depth > 0) return false;
  Step s = std::move(gUndo.undo.back());
  gUndo.undo.pop_back();
  Apply(s, true);
  gUndo.revision = s.previous;
  gUndo.redo.push_back(std::move(s));
  return true;
}

bool Redo() {
  if (gUndo.redo.empty() || gUndo.depth > 0) return false;
  Step s = std::move(gUndo.redo.back());
  gUndo.redo.pop_back();
  Apply(s, false);
  gUndo.revision = s.revision;
  gUndo.undo.push_back(std::move(s));
  return true;
}

void ClearUndoHistory() {
  gUndo.undo.clear();
  gUndo.redo.clear();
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
