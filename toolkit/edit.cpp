// The edit field.
#include "toolkit/edit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/scancodes.h"
#include "system/caret.h"
#include "system/event.h"
#include "toolkit/tk_sys.h"

namespace {

// One insert/overwrite mode serves all edit fields, so pressing Insert in one field changes how
// typing works in the others too.
struct EditState {
  bool insert = true;
};
EditState g_edit;

// Halves three 5-bit colour channels at once: the mask clears the bit each channel would shift
// into its lower neighbour, so 0x7FFF (31, 31, 31) becomes 0x3DEF (15, 15, 15).
uint32_t Half(uint32_t c) { return (c >> 1) & 0x3DEF; }

bool IsBreak(char c) { return c == 13 || c == 10; }

}  // namespace

bool GetEditInsertMode() { return g_edit.insert; }
void ResetEditState() { g_edit = EditState(); }

// The font must be chosen first, because the default length, the row count and the scrolling
// decision are all measured with it.
EditField::EditField(Window* parent, int32_t id, int32_t x, int32_t y, int32_t width,
                     int32_t height, uint32_t style, uint32_t textColour, uint32_t backColour,
                     int32_t maxLength_)
    : Window(parent, id, x, y, width, height, style, textColour, backColour) {
  const Font* small = GetToolkitFont();
  font = ToolkitMainFont();
  if (small && ((this->style & ES_SMALLFONT) || this->height < ToolkitCellHeight())) font = small;
  int32_t w = CharWidth('W');
  // One cell fewer than fits is the default: a width of 100 with a 'W' of 10 gives 9 characters.
  // Those need only 90 pixels, so such a field does not turn on scrolling below.
  if (maxLength_ < 1) maxLength_ = this->width / w - 1;
  // Rows keep 16-bit lengths, so no field holds more than 32767 characters,
  // whatever a resource asks for.
  maxLength = std::clamp<int32_t>(maxLength_, 0, 32767);
  rows = std::max<int32_t>(1, this->height / RowHeight());
  // A single row whose longest text of wide letters would overflow must scroll sideways. The
  // product is taken in 64 bits so that a large maxLength cannot overflow it.
  if (rows == 1 && static_cast<int64_t>(w) * maxLength > this->width) this->style |= ES_HSCROLL;
  try {
    // The two spare bytes are the terminator and one more: inserting into a full text moves the
    // terminator to index maxLength + 1 before the text is cut back. The rows in lineTable point
    // into this buffer, so it must not be resized while they are in use.
    text.assign(static_cast<size_t>(maxLength) + 2, '\0');
    lineTable.assign(static_cast<size_t>(rows) + 1, TextLine{text.data(), 0});
  } catch (const std::bad_alloc&) {
    FatalExit("%s", ToolkitString(32001));
  }
}

EditField::~EditField() {
  // A field destroyed in the middle of a drag must give up the capture, or mouse input would still
  // be directed at a dead object.
  if (holdsCapture_) PopCapture(this);
}

const char* EditField::ClassName() const { return "EDIT"; }

int32_t EditField::Length() const { return static_cast<int32_t>(std::strlen(text.data())); }

int32_t EditField::CharWidth(int c) const {
  int w = font ? CharAdvance(c, font) : 0;
  // 'W' is the unit the constructor divides by, so it gets a positive width even without a font.
  // Other characters may measure 0.
  if (c == 'W' && w <= 0) w = ToolkitCellWidth() > 0 ? ToolkitCellWidth() : 12;
  return w;
}

int32_t EditField::RowHeight() const {
  int h = font ? FontHeight(font) : 0;
  // Must stay above zero, since the constructor and Mouse divide by it.
  return h > 0 ? h : (ToolkitCellHeight() > 0 ? ToolkitCellHeight() : 16);
}

// Width of text[from, to) as shown (asterisks for passwords).
int32_t EditField::SpanWidth(int32_t from, int32_t to) const {
  int32_t w = 0;
  for (int32_t i = from; i < to; ++i) {
    char c = text[i];
    if (IsBreak(c)) continue;
    w += CharWidth((style & ES_PASSWORD) ? '*' : static_cast<unsigned char>(c));
  }
  return w;
}

// Wraps the text into at most maxLines rows of maxWidth pixels, keeping
// spaces; a line break ending a row is counted in that row. Returns the rows.
int32_t EditField::Wrap(TextLine* out, int32_t maxLines, int32_t maxWidth) const {
  int32_t len = Length(), p = 0, n = 0;
  while (p < len && n < maxLines) {
    int32_t start = p, w = 0, lastSpace = -1;
    bool forWidth = false;
    while (p < len && !IsBreak(text[p])) {
      int32_t cw = CharWidth(static_cast<unsigned char>(text[p]));
      // A row takes at least one character even if that is wider than maxWidth; without the p >
      // start test the outer loop could stop advancing.
      if (w + cw > maxWidth && p > start) {
        forWidth = true;
        break;
      }
      if (text[p] == ' ') lastSpace = p;
      w += cw;
      ++p;
    }
    if (forWidth && lastSpace >= 0) p = lastSpace + 1;
    // CR, LF or the pair CR LF ends a row as one break. An empty line is therefore a row of length
    // 1 or 2, not 0, while a break at the very end of the text opens no further row.
    if (p < len && text[p] == 13) ++p;
    if (p < len && text[p] == 10) ++p;
    if (out)
      out[n] = TextLine{text.data() + start, static_cast<int16_t>(std::min(p - start, 32767))};
    ++n;
  }
  return n;
}

// Tells whether the current text can be shown in full; Key makes its change first and then takes
// characters away while this is false. Scrolling fields fit by definition, their limit being
// maxLength.
bool EditField::Fits() const {
  if (style & ES_HSCROLL) return true;
  std::vector<TextLine> lines(static_cast<size_t>(rows) + 1);
  // Asking for one row more than the field has is what reveals an overflow. The width is reduced
  // by a 'W', as in Layout, to leave room for the caret at the end of a row.
  int32_t n = Wrap(lines.data(), rows + 1, width - CharWidth('W'));
  if (n > rows) return false;
  // A CR in the last row would put the caret on a row below the field, so the text counts as too
  // long.
  if (n == rows && n > 0) {
    const TextLine& last = lines[n - 1];
    for (int16_t i = 0; i < last.length; ++i)
      if (last.start[i] == 13) return false;
  }
  return true;
}

// Recomputes caret, scroll and lineTable from the text. It has to run after a change and before
// painting or cursor moves, which read the rows from lineTable.
void EditField::Layout() {
  int32_t len = Length();
  caret = std::clamp(caret, 0, len);
  const char* end = text.data() + len;
  // Unused rows become empty and point at the terminator; CurrentRow and the Down key recognise
  // them by their zero length.
  for (TextLine& l : lineTable) l = TextLine{end, 0};
  if (style & ES_HSCROLL) {
    scroll = std::clamp(scroll, 0, len);
    auto under = [&](int32_t i) {
      return i < len ? CharWidth(static_cast<unsigned char>(text[i])) : CharWidth('H');
    };
    int32_t shown = SpanWidth(scroll, caret);
    // Scrolls right until the caret and the character under it fit. With 10-pixel characters, a
    // width of 100 and the caret at the end of 12 characters, scroll goes from 0 to 3. The loop
    // after this one scrolls back so that up to two characters stay visible left of the caret.
    while (scroll < caret && shown + under(caret) > width) {
      shown -= SpanWidth(scroll, scroll + 1);
      ++scroll;
    }
    while (caret < scroll + 2 && scroll > 0) --scroll;
    int32_t w = 0, n = 0;
    for (int32_t i = scroll; i < len; ++i) {
      w += CharWidth((style & ES_PASSWORD) ? '*' : static_cast<unsigned char>(text[i]));
      if (w > width) break;
      ++n;
    }
    lineTable[0] = TextLine{text.data() + scroll, static_cast<int16_t>(std::min(n, 32767))};
    return;
  }
  scroll = 0;
  Wrap(lineTable.data(), rows, width - CharWidth('W'));
}

void EditField::Repaint() {
  Layout();
  SendMessage(this, MSG_PAINT, 0, 0);
}

// Centres the rows vertically: two rows of 12 in a height of 30 start 3 pixels down. If the font
// is taller than the field, the result lies above y.
int32_t EditField::TopOfRows() const { return y + (height - rows * RowHeight()) / 2; }

// Picks the last non-empty row that starts at or before the caret, so a caret on a wrap boundary
// belongs to the lower row. An empty text gives row 0.
int32_t EditField::CurrentRow() const {
  if (style & ES_HSCROLL) return 0;
  int32_t row = 0;
  for (int32_t r = 0; r < rows; ++r) {
    const TextLine& l = lineTable[r];
    if (l.length > 0 && l.start - text.data() <= caret) row = r;
  }
  return row;
}

void EditField::Notify(uint32_t message, MsgArg b) {
  if (parent) SendMessage(parent, message, id, b);
}

// Moves the tail down together with its terminator and keeps the caret on the same character.
// After removing 2 to 5, a caret at 7 goes to 4 and one at 3 goes to 2.
void EditField::DeleteRange(int32_t from, int32_t to) {
  int32_t len = Length();
  from = std::clamp(from, 0, len);
  to = std::clamp(to, from, len);
  std::memmove(text.data() + from, text.data() + to, static_cast<size_t>(len - to) + 1);
  if (caret > to)
    caret -= to - from;
  else if (caret > from)
    caret = from;
}

// Returns false when nothing was selected, which lets the Delete key fall back to removing one
// character. The anchor is cleared even for an empty selection.
bool EditField::DeleteSelection() {
  if (anchor < 0) return false;
  int32_t a = std::min(anchor, caret), b = std::max(anchor, caret);
  anchor = -1;
  if (a == b) return false;
  DeleteRange(a, b);
  caret = a;
  return true;
}

// The end of a row for cursor moves: before its line break, and on a
// wrapped row before the first character of the next one.
int32_t EditField::RowEnd(int32_t r) const {
  const TextLine& l = lineTable[r];
  int32_t start = static_cast<int32_t>(l.start - text.data());
  int32_t end = start + l.length;
  while (end > start && IsBreak(text[end - 1])) --end;
  // The end offset of a wrapped row is also the start of the next, where CurrentRow would place
  // the caret. For "ab " followed by "cd" the result is therefore 2, not 3.
  if (end == start + l.length && end < Length() && end > start) --end;
  return end;
}

void EditField::PlaceCaret() {
  int32_t len = Length();
  int32_t row = CurrentRow();
  const TextLine& l = lineTable[row];
  int32_t start = static_cast<int32_t>(l.start - text.data());
  int32_t fh = RowHeight();
  int32_t cx = x + SpanWidth(start, std::max(start, caret));
  // Insert mode shows a low bar at the foot of the row, overwrite mode a full block: 5 or 20
  // pixels for a row height of 20.
  int32_t ch = g_edit.insert ? fh / 4 : fh;
  if (ch < 1) ch = 1;
  int32_t cy = TopOfRows() + (row + 1) * fh - ch;
  char under = caret < len ? text[caret] : 0;
  int32_t cw = (under == 0 || under == 13)
                   ? CharWidth('H')
                   : CharWidth((style & ES_PASSWORD) ? '*' : static_cast<unsigned char>(under));
  // A caret that no longer fits beside the row, or that follows a final CR, is drawn at the start
  // of the next row, although CurrentRow still reports the row above.
  if (cx + cw > x + width || (caret == len && caret > 0 && text[caret - 1] == 13)) {
    ++row;
    cx = x;
    cy += fh;
  }
  if (cy >= y && cy + ch <= y + height) {
    SetCaretSize(ch, cw);
    // With the caret before the anchor, the character under it is selected and painted in
    // exchanged colours, so the caret takes the background colour to stand out.
    SetCaretColour(static_cast<uint16_t>(caret < anchor ? backColour : frameColour));
    SetCaretPos(cx, cy);
  }
  caretRow = row;
}

MsgArg EditField::Paint() {
  uint32_t fg = frameColour, bg = backColour;
  if (style & WS_GREYED) {
    fg = Half(fg);
    bg = Half(bg);
  }
  PointerHidden hidden;
  // The caret stays suspended while the text is redrawn and PlaceCaret moves it, and resumes only
  // at its new place.
  SuspendCaret();
  FillRect(x, y, width, height, static_cast<uint16_t>(bg));
  int32_t top = TopOfRows(), fh = RowHeight();
  // Without an anchor both ends are 0, an empty range that the a < b test below skips.
  int32_t selA = anchor < 0 ? 0 : std::min(anchor, caret);
  int32_t selB = anchor < 0 ? 0 : std::max(anchor, caret);
  std::string shown;
  for (int32_t r = 0; r < rows && font; ++r) {
    const TextLine& l = lineTable[r];
    int32_t start = static_cast<int32_t>(l.start - text.data());
    int32_t n = l.length;
    while (n > 0 && IsBreak(l.start[n - 1])) --n;
    if (n <= 0) continue;
    if (style & ES_PASSWORD)
      shown.assign(static_cast<size_t>(std::min(n, 80)), '*');
    else
      shown.assign(l.start, static_cast<size_t>(n));
    int32_t ry = top + r * fh;
    DrawText(x, ry, shown.c_str(), static_cast<int>(shown.size()), static_cast<int>(fg), -1, -1,
             font, 0);
    // The selected characters again, colours exchanged.
    int32_t a = std::max(selA, start),
            b = std::min(selB, start + static_cast<int32_t>(shown.size()));
    if (a < b) {
      int32_t sx = x + SpanWidth(start, a), sw = SpanWidth(a, b);
      FillRect(sx, ry, sw, fh, static_cast<uint16_t>(fg));
      DrawText(sx, ry, shown.c_str() + (a - start), b - a, static_cast<int>(bg), -1, -1, font, 0);
    }
  }
  if (style & WS_FOCUSMARK) PlaceCaret();
  ResumeCaret();
  return 1;
}

void EditField::Draw() {
  bool focus = (style & WS_FOCUSMARK) != 0;
  DrawToolkitBevel(Rect(), focus, 1);
  DrawToolkitBevel(Rect(), !focus, 2);
}

// Copies at most maxLength characters; null empties the field. The caret and anchor are pulled
// back inside the shorter text, and the parent gets no MSG_CHANGED.
void EditField::SetText(const char* s) {
  size_t n = s ? strnlen(s, static_cast<size_t>(maxLength)) : 0;
  if (n) std::memcpy(text.data(), s, n);
  text[n] = '\0';
  int32_t len = static_cast<int32_t>(n);
  caret = std::clamp(caret, 0, len);
  if (anchor > len) anchor = len;
  Repaint();
}

// The style filters add up: a character must pass each one that is set. c has to be in 0 to 255
// for the ctype calls, which Key ensures by masking.
bool EditField::Accepts(int c) const {
  bool letter = std::isalpha(c) != 0, digit = std::isdigit(c) != 0;
  if ((style & ES_NOLETTERS) && letter) return false;
  if ((style & ES_NODIGITS) && digit) return false;
  if ((style & ES_ALNUM) && !letter && !digit) return false;
  // File names and patterns; '/' too, the path separator here.
  if ((style & ES_FILENAME) && !letter && !digit && !std::strchr("*?:\\_./", c)) return false;
  return true;
}

MsgArg EditField::Key(MsgArg a, MsgArg b) {
  int32_t len = Length();
  // b holds the typed character; when it is 0, a is read as a scan code with modifier bits.
  if (b == 0) {
    bool shift = (a & MOD_SHIFT) != 0, ctrl = (a & MOD_CTRL) != 0;
    int scan = static_cast<int>(a & KEY_SCAN_MASK);
    // Shift fixes the anchor before the caret moves, so the selection grows from the old position.
    // Delete is spared in the next line because it needs the selection.
    if (shift && anchor == -1) anchor = caret;
    if (!shift && scan != SCAN_DELETE) anchor = -1;
    int32_t row = CurrentRow();
    int32_t rowStart = static_cast<int32_t>(lineTable[row].start - text.data());
    switch (scan) {
      case SCAN_HOME:
        caret = (ctrl || rows == 1) ? 0 : rowStart;
        break;
      case SCAN_END:
        caret = (ctrl || rows == 1) ? len : RowEnd(row);
        break;
      case SCAN_LEFT:
        // Skips spaces, then the word before them: in "one two" the caret goes from 7 to 4, then
        // to 0.
        if (ctrl) {
          int32_t i = caret;
          while (i > 0 && text[i - 1] == ' ') --i;
          while (i > 0 && text[i - 1] != ' ') --i;
          caret = i;
        } else if (caret > 0) {
          --caret;
        }
        break;
      case SCAN_RIGHT:
        if (ctrl) {
          int32_t i = caret;
          while (i < len && text[i] != ' ') ++i;
          while (i < len && text[i] == ' ') ++i;
          caret = i;
        } else if (caret < len) {
          ++caret;
        }
        break;
      case SCAN_UP:
        if (rows > 1 && !(style & ES_HSCROLL) && row > 0) {
          // The column is counted in characters, not pixels, and is limited to the end of a
          // shorter row.
          int32_t col = caret - rowStart;
          int32_t prev = static_cast<int32_t>(lineTable[row - 1].start - text.data());
          caret = std::min(prev + col, RowEnd(row - 1));
        }
        break;
      case SCAN_DOWN:
        if (rows > 1 && !(style & ES_HSCROLL) && row + 1 < rows && lineTable[row + 1].length > 0) {
          int32_t col = caret - rowStart;
          int32_t next = static_cast<int32_t>(lineTable[row + 1].start - text.data());
          // RowEnd stops one short on a wrapped row; the last row with text has no row after it,
          // so there the caret may go right behind the last character.
          int32_t end = row + 2 < rows && lineTable[row + 2].length > 0
                            ? RowEnd(row + 1)
                            : next + lineTable[row + 1].length;
          while (end > next && IsBreak(text[end - 1])) --end;
          caret = std::min(next + col, end);
        }
        break;
      case SCAN_INSERT:
        g_edit.insert = !g_edit.insert;
        break;
      case SCAN_DELETE:
        if (!DeleteSelection() && caret < len) DeleteRange(caret, caret + 1);
        Notify(MSG_CHANGED, reinterpret_cast<MsgArg>(text.data()));
        break;
      default:
        break;
    }
    Repaint();
    return 1;
  }

  int c = static_cast<int>(b & 0xFF);
  if (c == 8) {
    if (caret > 0) DeleteRange(caret - 1, caret);
    anchor = -1;
    Notify(MSG_CHANGED, reinterpret_cast<MsgArg>(text.data()));
    Repaint();
    return 1;
  }
  bool single = rows == 1;
  if (c == 13) {
    if (single) {
      // Returning 0 leaves Enter unhandled when there is no parent to tell.
      if (!parent) return 0;
      Notify(MSG_CLICKED, reinterpret_cast<MsgArg>(text.data()));
      return 1;
    }
    // No row is left below for a break to open, so Enter only reports the text.
    if (CurrentRow() >= rows - 1) {
      Notify(MSG_CHANGED, reinterpret_cast<MsgArg>(text.data()));
      return 1;
    }
  } else {
    // Control characters are left to the caller, whereas a printable character the style refuses
    // is swallowed.
    if (c < 32) return 0;
    if (c == '~' || !Accepts(c)) return 1;
  }
  DeleteSelection();
  len = Length();
  if (caret >= maxLength) {
    // Full: the word being typed flows on into the next field.
    if (!single || !parent) return 1;
    const char* space = std::strrchr(text.data(), ' ');
    // The split is the start of the last word. With "one two" full and 's' typed, the parent is
    // offered "two"; if it returns non-zero, this field keeps "one " and the key is passed on to
    // the parent. A typed space, or a text without spaces, offers an empty string.
    int32_t split = (!space || c == ' ') ? len : static_cast<int32_t>(space - text.data()) + 1;
    if (SendMessage(parent, MSG_SETCOUNT, id, reinterpret_cast<MsgArg>(text.data() + split))) {
      text[split] = '\0';
      caret = std::min(caret, split);
      anchor = -1;
      Repaint();
      if (c != ' ') {
        SendMessage(parent, MSG_KEYDOWN, a, b);
        SendMessage(parent, MSG_KEYUP, a, b);
      }
    }
    return 1;
  }
  if (caret < len || caret == maxLength - 1) {
    // The last position is overwritten even in insert mode, as nothing can be moved beyond it.
    // When this appends, the terminator has to be written behind the new character.
    if (!g_edit.insert || caret == maxLength - 1) {
      if (caret == len) text[len + 1] = '\0';
      text[caret] = static_cast<char>(c);
    } else {
      // With maxLength 5, typing X at position 1 of "abcde" gives "aXbcde" for a moment, and the
      // cut at maxLength leaves "aXbcd".
      std::memmove(text.data() + caret + 1, text.data() + caret,
                   static_cast<size_t>(len - caret) + 1);
      text[caret] = static_cast<char>(c);
      text[maxLength] = '\0';  // the last character falls off
    }
    ++caret;
    // Inserting can push the wrapped text past the last row, so characters are dropped from its
    // end until it fits, with the caret kept inside.
    while (!Fits()) {
      int32_t n = Length();
      if (n == 0) break;
      if (caret == n) --caret;
      text[n - 1] = '\0';
    }
  } else {
    text[len] = static_cast<char>(c);
    text[len + 1] = '\0';
    ++caret;
    // An appended character that does not fit is simply taken back.
    if (!Fits()) {
      text[len] = '\0';
      --caret;
    }
  }
  Notify(MSG_CHANGED, reinterpret_cast<MsgArg>(text.data()));
  Repaint();
  return 1;
}

// A press sets anchor and caret and takes the capture; moves then drag the caret while the anchor
// stays, which forms the selection. Moves without the capture are not handled.
MsgArg EditField::Mouse(uint32_t message, MsgArg a, MsgArg b) {
  int32_t rx = static_cast<int32_t>(a) - x;
  bool press = message == MSG_LBUTTONDOWN || message == MSG_LBUTTONDBLCLK;
  if (message == MSG_LBUTTONUP) {
    if (holdsCapture_) {
      PopCapture(this);
      holdsCapture_ = false;
    }
    return 1;
  }
  if (press) {
    if (rx < 0 || rx >= width) return 0;
    if (!holdsCapture_) {
      PushCapture(this);
      holdsCapture_ = true;
    }
  } else if (!holdsCapture_) {
    return 0;
  }
  int32_t old = caret, len = Length();
  // Dragging past a side moves the caret one character per message, and Layout scrolls after it.
  if (rx < 0) {
    --caret;
  } else if (rx >= width) {
    ++caret;
  } else {
    int32_t row = std::clamp((static_cast<int32_t>(b) - TopOfRows()) / RowHeight(), 0, rows - 1);
    if (static_cast<int32_t>(b) < TopOfRows()) row = 0;
    const TextLine& l = lineTable[row];
    int32_t start = static_cast<int32_t>(l.start - text.data());
    int32_t n = l.length, col = 0, sum = 0;
    while (n > 0 && IsBreak(l.start[n - 1])) --n;
    while (col < n) {
      sum += CharWidth((style & ES_PASSWORD) ? '*' : static_cast<unsigned char>(l.start[col]));
      // The caret lands before the character under the pointer: with 10-pixel characters, rx 25
      // gives column 2.
      if (sum > rx) break;
      ++col;
    }
    caret = start + col;
  }
  caret = std::clamp(caret, 0, len);
  if (press) anchor = caret;
  // A press repaints even if the caret stays put, because moving the anchor may have changed the
  // selection.
  if (caret != old || press) Repaint();
  return 1;
}

MsgArg EditField::Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) {
  switch (message) {
    case MSG_INIT:
      caret = Length();
      anchor = -1;
      scroll = 0;
      Layout();
      return 1;
    case MSG_SETFOCUS: {
      caret = Length();
      // Anchor 0 with the caret at the end selects the whole text, so the first character typed
      // replaces it.
      anchor = 0;
      scroll = 0;
      bool had = (style & WS_FOCUSMARK) != 0;
      style |= WS_FOCUSMARK;
      Repaint();
      // MSG_PAINT is ignored while the field is not visible, so the caret is also placed directly
      // here.
      PlaceCaret();
      // Pairs with the SuspendCaret on losing focus. Resuming only on a real gain, and suspending
      // only if the mark was set, keeps the two balanced when a message is repeated.
      if (!had) ResumeCaret();
      SendMessage(this, MSG_DRAW, 0, 0);
      return 1;
    }
    case MSG_CANCELPRESS:
      if (a != 0) return 0;
      [[fallthrough]];
    case MSG_KILLFOCUS:
      // The capture is released before the focus test, so it is given up even by a field without
      // the focus mark.
      if (holdsCapture_) {
        PopCapture(this);
        holdsCapture_ = false;
      }
      if (!(style & WS_FOCUSMARK)) return 0;
      anchor = -1;
      SuspendCaret();
      style &= ~WS_FOCUSMARK;
      Repaint();
      SendMessage(this, MSG_DRAW, 0, 0);
      return 1;
    case MSG_GETSTATE: {
      char* out = reinterpret_cast<char*>(b);
      if (!out) return 0;
      // Up to a characters are copied and a terminator is added behind them, so the caller's
      // buffer needs a + 1 bytes.
      int32_t n = std::clamp<int32_t>(static_cast<int32_t>(a), 0, Length() + 1);
      std::memcpy(out, text.data(), static_cast<size_t>(n));
      out[n] = '\0';
      return 1;
    }
    case MSG_SETSTATE:
      SetText(reinterpret_cast<const char*>(b));
      return 1;
    case MSG_EDIT_SETNUMBER: {
      char buf[256];
      const char* format = b ? reinterpret_cast<const char*>(b) : "%d";
      std::snprintf(buf, sizeof buf, format, static_cast<int>(a));
      SetText(buf);
      return 1;
    }
    case MSG_KEYDOWN:
      return Key(a, b);
    case MSG_LBUTTONDOWN:
    case MSG_LBUTTONDBLCLK:
    case MSG_LBUTTONUP:
    case MSG_MOUSEMOVE:
      return Mouse(message, a, b);
    case MSG_PAINT:
      if (!IsVisible(this)) return 0;
      return Paint();
    default:
      return Window::Handle(window, message, a, b);
  }
}
