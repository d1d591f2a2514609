// Pieces the building marks dialog and the sprite dialog share: the rows of
// check buttons with their labels that both add in code, number fields, and
// the list of a set's actions.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/window.h"

class Dialog;
struct ActionSet;

// A column of check buttons: ids buttonBase + i for i = first .. last, at
// (x, yBase + 20 * i), each with a label (id labelBase + i at labelX,
// labelWidth wide) that shows editor string stringBase + i.
struct CheckRows {
  int32_t first, last;
  int32_t buttonBase;
  int32_t x;
  int32_t yBase;
  int32_t labelBase;
  int32_t labelX;
  int32_t labelWidth;
  int32_t stringBase;
};

constexpr uint32_t TOOL_LABEL_COLOUR = 0x738E;
constexpr uint32_t TOOL_CHECK_FACE = 0x0421;
constexpr int32_t TOOL_ROW_STEP = 20;

// The controls a dialog got from code, destroyed again before the dialog.
struct AddedControls {
  Dialog* dialog = nullptr;
  std::vector<Window*> controls;

  explicit AddedControls(Dialog* d) : dialog(d) {}
  // Takes them out of the dialog's control list and destroys them.
  ~AddedControls();
  AddedControls(const AddedControls&) = delete;
  AddedControls& operator=(const AddedControls&) = delete;

  void Add(Window* control);
  void AddLabel(int32_t id, int32_t x, int32_t y, int32_t width, const char* text);
  void AddRows(const CheckRows& rows);
};

// Chooses member base + value of firstId .. lastId; none when that id lies
// outside the group (a value from a file may be anything).
void SelectRadioMember(Dialog* d, int32_t firstId, int32_t lastId, int32_t base, int64_t value);
// The id of the chosen member of firstId .. lastId minus base, or keep when
// no member is chosen.
int32_t RadioValue(Dialog* d, int32_t firstId, int32_t lastId, int32_t base, int32_t keep);
// Check buttons first .. first + 7 from / to the bits of a byte.
void SetCheckBits(Dialog* d, int32_t first, uint8_t bits);
uint8_t GetCheckBits(Dialog* d, int32_t first);

// Decimal conversion as the fields are read: leading blanks, a sign, the
// digits up to the first other character; 0 when there are none. Values
// beyond 32 bits saturate.
int32_t DecimalValue(const char* text);
// The number in an edit field, reading at most maxChars characters.
int32_t ReadNumberField(Dialog* d, int32_t id, int32_t maxChars);
void ShowNumberField(Dialog* d, int32_t id, int32_t value);
inline uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Adds one row per action of the set ("%d" of its number) to a list box.
void AddActionRows(Dialog* d, int32_t listId, const ActionSet* set);
// The number at the start of the selected row's text; keep when the list
// has no selection.
int32_t SelectedRowNumber(Dialog* d, int32_t listId, int32_t keep);
