// Undo and redo of the editor's map changes. One step is one action as the
// user sees it: a click or a whole drag of painting with everything the
// adjacency rules and the height propagation changed, a region copy, one
// building or sprite operation, one tileset put into a slot. The main screen
// brackets each action with BeginUndoStep / EndUndoStep (or an UndoScope);
// the history keeps only what the action changed, within a memory budget
// (the oldest steps fall away). It never touches what the map file holds.
#pragma once

#include <cstddef>
#include <cstdint>

// Steps nest: only the outermost pair records, so a command that calls
// another command is still one step.
void BeginUndoStep();
// Before a tileset is loaded into a slot inside a step: its old contents
// are kept so that undo can put them back.
void NoteTilesetSlot(int slotIndex);
// Records what changed since the outermost BeginUndoStep; a step that
// changed nothing is dropped. A recorded step clears the redo list.
void EndUndoStep();
// Drops a step begun but not ended (the action was cancelled).
void CancelUndoStep();

bool CanUndo();
bool CanRedo();
// Put the map back one step / forward one step and redraw every map view.
// false when there is nothing to do.
bool Undo();
bool Redo();

// Loading a map (or any change of the grid's size) starts a new history.
void ClearUndoHistory();

// Names the state of the map as the history knows it: every recorded step
// and every new history gives a new number, undo and redo go back to the
// number the map had then. A map whose revision is the one it was saved at
// holds what the file holds.
uint64_t UndoRevision();

constexpr size_t UNDO_DEFAULT_BUDGET = 64u << 20;
void SetUndoBudget(size_t bytes);
size_t UndoHistoryBytes();  // what the undo and redo lists hold
size_t UndoStepCount();     // steps that can be undone

// Fresh state: empty history, default budget, no step open.
void ResetUndoState();

struct UndoScope {
  UndoScope() { BeginUndoStep(); }
  ~UndoScope() { EndUndoStep(); }
  UndoScope(const UndoScope&) = delete;
  UndoScope& operator=(const UndoScope&) = delete;
};
