// Pieces shared by the building marks dialog and the sprite dialog.
#include "editor/tooldlg.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/lists.h"
#include "editor/winmain.h"
#include "graphics/sprite.h"
#include "toolkit/button.h"
#include "toolkit/dialog.h"
#include "toolkit/listbox.h"

namespace {
constexpr int32_t kOneCell = 20001;  // one character cell in layout units
constexpr int32_t kScreenWidth = 640;
}  // namespace

// A failed nothrow allocation arrives here as null and is skipped. Whatever is added is also
// recorded, since the destructor destroys only what this list holds.
void AddedControls::Add(Window* control) {
  if (!control) return;
  AddControl(dialog, control);
  controls.push_back(control);
}

void AddedControls::AddLabel(int32_t id, int32_t x, int32_t y, int32_t width, const char* text) {
  // The rightmost column's labels would reach past the screen's edge.
  if (x + width > kScreenWidth) width = kScreenWidth - x;
  // At x 395 a width of 250 would end at 645, so the label gets 245.
  Add(new (std::nothrow) StaticControl(dialog, id, x, y, width, kOneCell, SS_LEFT,
                                       TOOL_LABEL_COLOUR, STATIC_TRANSPARENT, text));
}

void AddedControls::AddRows(const CheckRows& r) {
  for (int32_t i = r.first; i <= r.last; ++i) {
    // The index may start below zero: with yBase 50, row -1 lies at y 30 and its ids are one below
    // their bases.
    int32_t y = r.yBase + TOOL_ROW_STEP * i;
    Add(new (std::nothrow) Button(dialog, r.buttonBase + i, r.x, y, kOneCell, kOneCell, BS_CYCLE,
                                  TOOL_LABEL_COLOUR, TOOL_CHECK_FACE, " ", "X"));
    AddLabel(r.labelBase + i, r.labelX, y, r.labelWidth, EditorString(r.stringBase + i));
  }
}

// Must run while the dialog still exists, so EditSpriteTemplate closes this object's scope before
// it destroys the dialog. Each control leaves the child list and the current and focus pointers
// first, or the dialog would keep pointers to destroyed windows.
AddedControls::~AddedControls() {
  for (Window* c : controls) {
    if (dialog && dialog->children) ListRemove(dialog->children, c);
    if (dialog && dialog->currentControl == c) dialog->currentControl = nullptr;
    if (dialog && dialog->focusControl == c) dialog->focusControl = nullptr;
    c->Destroy(2);
  }
}

void SelectRadioMember(Dialog* d, int32_t firstId, int32_t lastId, int32_t base, int64_t value) {
  // Summed in 64 bits so that an extreme 32-bit value cannot wrap round into the group. With base
  // 2000, value 3 picks 2003, while 50 gives 2050, outside 1999 .. 2009, and picks none.
  int64_t id = base + value;
  SetRadioGroup(d, firstId, lastId, id >= firstId && id <= lastId ? static_cast<int32_t>(id) : 0);
}

int32_t RadioValue(Dialog* d, int32_t firstId, int32_t lastId, int32_t base, int32_t keep) {
  int32_t id = GetRadioGroup(d, firstId, lastId);
  // Keeping the old value lets one that SelectRadioMember could not show survive an OK unchanged.
  return id == 0 ? keep : id - base;
}

void SetCheckBits(Dialog* d, int32_t first, uint8_t bits) {
  // Bit 0 belongs to the first button: 5 checks first and first + 2.
  for (int i = 0; i < 8; ++i) SendItemMessage(d, first + i, MSG_SETSTATE, (bits >> i) & 1, 0);
}

uint8_t GetCheckBits(Dialog* d, int32_t first) {
  uint8_t bits = 0;
  for (int i = 0; i < 8; ++i)
    if (SendItemMessage(d, first + i, MSG_GETSTATE, 0, 0)) bits |= static_cast<uint8_t>(1u << i);
  return bits;
}

int32_t DecimalValue(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  long long v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    v = v * 10 + (*text - '0');
    // The cap is one above INT32_MAX so that -2147483648 can still be reached; it also stops long
    // digit runs from overflowing v.
    if (v > static_cast<long long>(INT32_MAX) + 1) v = static_cast<long long>(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

int32_t ReadNumberField(Dialog* d, int32_t id, int32_t maxChars) {
  char text[64] = {};
  // At most 63 characters, which leaves room for the closing zero.
  if (maxChars > static_cast<int32_t>(sizeof text) - 1) maxChars = sizeof text - 1;
  SendItemMessage(d, id, MSG_GETSTATE, maxChars, reinterpret_cast<MsgArg>(text));
  return DecimalValue(text);
}

void ShowNumberField(Dialog* d, int32_t id, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  SendItemMessage(d, id, MSG_SETSTATE, 0, reinterpret_cast<MsgArg>(text));
}

// Rows follow the set's index order. FillActionLists adds its "-1 none" row first and so selects
// action i as row i + 1.
void AddActionRows(Dialog* d, int32_t listId, const ActionSet* set) {
  if (!set) return;
  for (uint16_t i = 0; i < set->actionCount; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(set->index[i].id));
    SendItemMessage(d, listId, MSG_LB_ADDSTRING, 0, reinterpret_cast<MsgArg>(text));
  }
}

int32_t SelectedRowNumber(Dialog* d, int32_t listId, int32_t keep) {
  MsgArg row = SendItemMessage(d, listId, MSG_GETSTATE, 0, 0);
  if (row < 0) return keep;
  const char* text =
      reinterpret_cast<const char*>(SendItemMessage(d, listId, MSG_LB_GETITEM, row, 0));
  // Conversion stops at the blank, so "-1 none" yields -1.
  return text ? DecimalValue(text) : keep;
}
