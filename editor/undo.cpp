// The undo history: a list of deltas between the map before and after each
// user action.
#include "editor/undo.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "map34/mapstate.h"

namespace {

struct NamesAndComment {
  char slotNames[MAX_TILESETS][MAP34_NAME_SIZE];
  char comment[MAP34_COMMENT_SIZE];
};

struct TilesetChange {
  int slot;
  TilesetCopy before, after;
};

struct Step {
  // Cells by their index in the grid block, with the words before and after.
  std::vector<uint32_t> cellIndex;
  std::vector<MapCell> cellsBefore, cellsAfter;
  std::optional<std::pair<NamesAndComment, NamesAndComment>> names;
  std::optional<std::pair<std::vector<MapSpriteValues>, std::vector<MapSpriteValues>>> sprites;
  std::optional<std::pair<std::vector<BuildingValues>, std::vector<BuildingValues>>> buildings;
  std::vector<TilesetChange> tilesets;
  size_t bytes = 0;
};

size_t BuildingBytes(const std::vector<BuildingValues>& list) {
  size_t n = list.size() * sizeof(BuildingValues);
  for (const auto& b : list) n += b.name.capacity();
  return n;
}

struct UndoState {
  std::deque<Step> undo;   // oldest first
  std::vector<Step> redo;  // the step to redo next is last
  size_t bytes = 0;
  size_t budget = UNDO_DEFAULT_BUDGET;
  int depth = 0;
  MapValue before;  // the map when the outermost step began
  std::vector<std::pair<int, TilesetCopy>> notedTilesets;
};
UndoState gUndo;

NamesAndComment CurrentNames() {
  NamesAndComment n;
  std::memcpy(n.slotNames, gMap.slotNames, sizeof n.slotNames);
  std::memcpy(n.comment, gMap.comment, sizeof n.comment);
  return n;
}

NamesAndComment NamesOf(const MapValue& v) {
  NamesAndComment n;
  std::memcpy(n.slotNames, v.slotNames, sizeof n.slotNames);
  std::memcpy(n.comment, v.comment, sizeof n.comment);
  return n;
}

bool SameNames(const NamesAndComment& a, const NamesAndComment& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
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

// Puts one side of a step into the map. Sprites are made again, which
// writes their classes into their cells: the block is kept around that and
// put back, so only the step's own cell changes show.
void Apply(const Step& s, bool toBefore) {
  for (const TilesetChange& t : s.tilesets) RestoreTileset(t.slot, toBefore ? t.before : t.after);
  if (s.buildings) RestoreBuildingList(toBefore ? s.buildings->first : s.buildings->second);
  if (s.sprites) {
    std::vector<MapCell> keep(gMap.block, gMap.block + gMap.blockCells);
    RestoreSprites(toBefore ? s.sprites->first : s.sprites->second);
    std::memcpy(gMap.block, keep.data(), keep.size() * sizeof(MapCell));
  }
  const std::vector<MapCell>& cells = toBefore ? s.cellsBefore : s.cellsAfter;
  for (size_t i = 0; i < s.cellIndex.size(); ++i) {
    if (s.cellIndex[i] >= gMap.blockCells) continue;
    MapCell& c = gMap.block[s.cellIndex[i]];
    c = MapCell{(cells[i].terrain & ~MAP34_MARK_MASK) | (c.terrain & MAP34_MARK_MASK),
                cells[i].attrib};
  }
  if (s.names) {
    const NamesAndComment& n = toBefore ? s.names->first : s.names->second;
    std::memcpy(gMap.slotNames, n.slotNames, sizeof gMap.slotNames);
    std::memcpy(gMap.comment, n.comment, sizeof gMap.comment);
  }
  DrawAllMapViews(1);
}

}  // namespace

void BeginUndoStep() {
  if (gUndo.depth++ > 0) return;
  CaptureMapInto(&gUndo.before);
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
  const MapValue& b = gUndo.before;
  if (b.width != gMap.width || b.storedRows != gMap.storedRows ||
      b.cells.size() != gMap.blockCells) {
    // The grid was replaced (a map was loaded): nothing before it applies.
    ClearUndoHistory();
    return;
  }
  Step s;
  for (size_t i = 0; i < gMap.blockCells; ++i) {
    if (SameCellButMarks(b.cells[i], gMap.block[i])) continue;
    s.cellIndex.push_back(static_cast<uint32_t>(i));
    s.cellsBefore.push_back(b.cells[i]);
    s.cellsAfter.push_back(gMap.block[i]);
  }
  s.bytes += s.cellIndex.size() * (sizeof(uint32_t) + 2 * sizeof(MapCell));
  NamesAndComment nowNames = CurrentNames(), oldNames = NamesOf(b);
  if (!SameNames(nowNames, oldNames)) {
    s.names.emplace(oldNames, nowNames);
    s.bytes += 2 * sizeof(NamesAndComment);
  }
  std::vector<MapSpriteValues> sprites = CaptureSprites();
  if (sprites != b.sprites) {
    s.bytes += (sprites.size() + b.sprites.size()) * sizeof(MapSpriteValues);
    s.sprites.emplace(b.sprites, std::move(sprites));
  }
  std::vector<BuildingValues> buildings = CaptureBuildings();
  if (buildings != b.buildings) {
    s.bytes += BuildingBytes(buildings) + BuildingBytes(b.buildings);
    s.buildings.emplace(b.buildings, std::move(buildings));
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
  gUndo.redo.push_back(std::move(s));
  return true;
}

bool Redo() {
  if (gUndo.redo.empty() || gUndo.depth > 0) return false;
  Step s = std::move(gUndo.redo.back());
  gUndo.redo.pop_back();
  Apply(s, false);
  gUndo.undo.push_back(std::move(s));
  return true;
}

void ClearUndoHistory() {
  gUndo.undo.clear();
  gUndo.redo.clear();
  gUndo.bytes = 0;
}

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
  gUndo.before = MapValue{};
  gUndo.notedTilesets.clear();
}
