// The text-entry control: one or more rows in a bevelled box with the
// blinking caret, insert and overwrite modes, selection, word jumps,
// password display and character filters. A full single-row field passes the
// word being typed on to the dialog's next auto-advance field.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/window.h"

enum : uint32_t {
  ES_PASSWORD = 0x0001,
  ES_NOLETTERS = 0x0002,
  ES_NODIGITS = 0x0004,
  ES_ALNUM = 0x0008,
  ES_FILENAME = 0x0010,  // letters, digits and *?:\_. (and / for paths here)
  ES_SMALLFONT = 0x0020,
  ES_AUTOADVANCE = 0x0040,
  ES_HSCROLL = 0x0080,  // set by the constructor
};

// a = number, b = printf format or 0 ("%d").
constexpr uint32_t MSG_EDIT_SETNUMBER = 1284;

class EditField : public Window {
 public:
  EditField(Window* parent, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
            uint32_t style, uint32_t textColour, uint32_t backColour, int32_t maxLength);
  ~EditField() override;

  MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) override;
  void Draw() override;
  const char* ClassName() const override;

  const char* Text() const { return text.data(); }
  int32_t Length() const;

  int32_t rows = 1;
  std::vector<TextLine> lineTable;  // rows + 1 entries
  const Font* font = nullptr;
  std::vector<char> text;  // maxLength + 2 bytes, NUL-terminated
  int32_t maxLength = 0;
  int32_t caret = 0;
  int32_t anchor = -1;  // -1: no selection
  int32_t scroll = 0;
  int32_t caretRow = 0;

 private:
  void Layout();
  void Repaint();
  bool Fits() const;
  void PlaceCaret();
  MsgArg Key(MsgArg a, MsgArg b);
  MsgArg Mouse(uint32_t message, MsgArg a, MsgArg b);
  MsgArg Paint();
  void Notify(uint32_t message, MsgArg b);
  void DeleteRange(int32_t from, int32_t to);
  bool DeleteSelection();
  int32_t CurrentRow() const;
  int32_t TopOfRows() const;
  int32_t CharWidth(int c) const;
  int32_t RowHeight() const;
  int32_t SpanWidth(int32_t from, int32_t to) const;
  int32_t Wrap(TextLine* out, int32_t maxLines, int32_t maxWidth) const;
  int32_t RowEnd(int32_t row) const;
  void SetText(const char* s);
  bool Accepts(int c) const;
  bool holdsCapture_ = false;
};

// The insert mode shared by every field (initially on).
bool GetEditInsertMode();
void ResetEditState();
