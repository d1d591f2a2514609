// What the main screen's source files share among themselves: gridsmith.cpp
// (the dialog procedure and the state), gs_screen.cpp (what the screen draws
// itself), gs_mouse.cpp (painting and the mouse), gs_commands.cpp (commands
// and keys) and gs_files.cpp (maps and tilesets from and to files). Nothing
// outside the main screen includes it.
#pragma once

#include <cstdint>
#include <string>

#include "editor/gridsmith.h"

namespace gs {

constexpr const char* MODULE = "gridsmith";
constexpr uint32_t WHITE = 0x7FFF;
constexpr uint32_t RED = 0x7C00;

bool HeightPage();
bool Inside(const Window* w, int32_t x, int32_t y);
bool CtrlHeld();
bool ShiftHeld();

// The brush's cells around (x, y): a diamond of brush x brush cells on the
// staggered grid, (x, y) first. Cells off the grid are left out.
int BrushCells(int x, int y, int brush, int out[9][2]);

// ---- gs_screen.cpp

// The status box for cell (x, y); x -1 leaves only the blank coordinates.
void FillStatusBox(int x, int y);
// The status box's two lines for cell (x, y): "X,Y hH" with " bB" for a
// building's height, then "T[v] sS xN" (tile, "v" for its variant, slot,
// brush size); only the brush with x -1.
void StatusLines(int x, int y, std::string* first, std::string* second);
MsgArg OwnerDraw(MsgArg id, MsgArg b);
MsgArg Paint(MsgArg a, MsgArg b);

// ---- gs_mouse.cpp

// True while a mouse button paints: the edit it opened is still open.
bool PaintEditOpen();
void ClosePaintEdit();
// Forgets the open edit without ending it (the state's reset).
void ForgetPaintEdit();
// Goes on painting cell (x, y) with what the button press chose.
bool DragPaintCell(int x, int y);
MsgArg MouseMove(int32_t x, int32_t y);
MsgArg LeftButton(Dialog* d, int32_t x, int32_t y);
MsgArg RightButton(Dialog* d, int32_t x, int32_t y);
// Paints the cell under (x, y) and every cell joined to it by its edges that
// has its slot and its height with the current slot: one step of the
// history. 1 when a cell changed.
int FillArea(int32_t x, int32_t y);

// ---- gs_commands.cpp

MsgArg Command(Dialog* d, int32_t id, MsgArg value);
MsgArg Key(MsgArg a, MsgArg b);
void RegionCommand(int32_t id);
// Ends the mode the next click would serve (exact tiles, choosing a region,
// Copy armed, a building or sprite tool); false when none was active.
bool LeaveActiveMode();
// F1: every key and mouse action of the main screen in a box.
void ShowHelp(Dialog* d);

// ---- gs_safety.cpp

// Before the map is thrown away (Quit, Escape, closing the window, loading
// another): with unsaved changes, asks whether to save them. true when the
// caller may go on: nothing was unsaved, the user threw the changes away,
// or they were saved; false for Cancel or a save that did not happen.
bool ConfirmDiscardOrSave(Dialog* d);
// The map now holds what the file of that name holds ("" when it has none,
// as after a load): not changed, no recovery copy.
void MarkMapClean(const std::string& fileName);
// After anything that may have changed the map or its name: the caption,
// and the recovery copy (written now or soon).
void UpdateMapStatus();
// The main screen's timer: a recovery copy that was held back, a close the
// system asked for.
void MapStatusTick();
// A line in the prompt line while no tool is armed ("" for none).
void SetPromptNote(const std::string& text);
void DrawPromptNote();

// ---- gs_files.cpp

void LoadMapCommand(Dialog* d);
void SaveMap(Dialog* d, bool askName);

// What became of a Ctrl+click on a slot button.
enum class TilesetChoice {
  kNone,    // the user chose no file
  kLoaded,  // the chosen tileset is in the slot
  kFailed,  // it could not be used; the user was told
};
// The file selector on "til", then the chosen tileset into the slot.
TilesetChoice ChooseTilesetForSlot(Dialog* d, int slot);

}  // namespace gs
