// Edit fields: typing, filters, selection, caret, the flow into the next
// field, mouse placement and painting.
#include "toolkit/edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "res_helpers.h"
#include "system/caret.h"
#include "system/event.h"
#include "toolkit/dialog.h"

namespace {

// One notification as the parent got it. The text is a copy, so it still shows the field as it was
// at that moment after later keys have changed it.
struct Note {
  uint32_t message;
  MsgArg a;
  std::string text;
};

// A parent that records the field's notifications.
class Owner : public Window {
 public:
  Owner() : Window(nullptr, 0, 0, 0, 640, 480, 0, 0, 0) {}
  MsgArg Handle(Window* w, uint32_t message, MsgArg a, MsgArg b) override {
    if (message == MSG_CHANGED || message == MSG_CLICKED || message == MSG_SETCOUNT) {
      notes.push_back({message, a, b ? reinterpret_cast<const char*>(b) : ""});
      // MSG_SETCOUNT is the field's offer of text it has no room for. The default answer 0
      // declines it, so the field has to deal with the surplus itself.
      return message == MSG_SETCOUNT ? acceptSetCount : 1;
    }
    return Window::Handle(w, message, a, b);
  }
  std::vector<Note> notes;
  MsgArg acceptSetCount = 0;
};

constexpr uint16_t kText = 0x7FFF, kBack = 0x0010;

class EditTest : public ResTest {
 protected:
  // Every field has id 9 and its corner at (100, 100), which the pixel and mouse numbers in the
  // tests build on. With cells of 12 x 16 pixels the default size gives one row of 16 whole cells.
  // The fixture owns the result.
  EditField* Field(uint32_t style = 0, int32_t max = 8, int32_t w = 200, int32_t h = 16) {
    auto* f = new EditField(&owner, 9, 100, 100, w, h, style, kText, kBack, max);
    fields.push_back(f);
    f->Show(0);
    // Sent by hand, because the parent is a plain window and no dialog sets the field up.
    SendMessage(f, MSG_INIT, 0, 0);
    return f;
  }
  // The fields were built with a pointer to owner, so they are deleted here, while owner and the
  // base fixture's set-up still exist.
  void TearDown() override {
    for (EditField* f : fields) delete f;
    fields.clear();
    ResTest::TearDown();
  }
  static void Type(Window* w, const std::string& s) {
    // The scan code stays 0 and the character travels in the last argument. Without the cast a
    // char above 127 could turn into a negative number.
    for (char c : s) SendMessage(w, MSG_KEYDOWN, 0, static_cast<unsigned char>(c));
  }
  // The reverse of Type: scan code and modifier bits share one argument and the character is 0, so
  // the key can only act as a command.
  static void Key(Window* w, int scan, uint32_t mods = 0) {
    SendMessage(w, MSG_KEYDOWN, scan | mods, 0);
  }
  Owner owner;
  std::vector<EditField*> fields;
};

}  // namespace

TEST_F(EditTest, FiltersRefuseWhatTheirStyleForbids) {
  struct Case {
    uint32_t style;
    const char* accepted;
    const char* refused;
  } cases[] = {
      {0, "aZ09 -*", "~"},        {ES_NOLETTERS, "09 -", "aZ~"},        {ES_NODIGITS, "aZ -", "09"},
      {ES_ALNUM, "aZ09", " -*~"}, {ES_FILENAME, "aZ09*?:\\_./", "- ~"},
  };
  for (const Case& c : cases) {
    // The maximum of 40 is well above the longest string here, 11 characters, so a character can
    // only be missing because of the filter.
    EditField* f = Field(c.style, 40);
    Type(f, c.accepted);
    // Typed after the accepted characters into the same field: if one of these got through, it
    // would show at the end of the text.
    Type(f, c.refused);
    EXPECT_STREQ(f->Text(), c.accepted) << "style " << c.style;
  }
}

TEST_F(EditTest, ShiftSelectsAndDeleteRemovesTheSelection) {
  EditField* f = Field();
  Type(f, "abcdefg");
  Key(f, 0x47);  // Home
  Key(f, 0x4D);
  Key(f, 0x4D);
  // The caret stands at 2 after Home and two steps right. The first shifted step fixes the anchor
  // there, and the three steps take the caret on to 5.
  for (int i = 0; i < 3; ++i) Key(f, 0x4D, MOD_LSHIFT);
  EXPECT_EQ(f->anchor, 2);
  EXPECT_EQ(f->caret, 5);
  owner.notes.clear();
  // Delete takes out the characters from 2 up to but not including 5, "cde". The caret drops to
  // the lower end, the anchor returns to -1 for no selection, and the parent hears of one change,
  // not three.
  Key(f, 0x53);
  EXPECT_STREQ(f->Text(), "abfg");
  EXPECT_EQ(f->caret, 2);
  EXPECT_EQ(f->anchor, -1);
  ASSERT_EQ(owner.notes.size(), 1u);
  EXPECT_EQ(owner.notes[0].message, MSG_CHANGED);
  EXPECT_EQ(owner.notes[0].text, "abfg");
}

TEST_F(EditTest, WordJumpsAndBackspace) {
  EditField* f = Field(0, 30);
  Type(f, "one two  three");
  // The words start at 0, 4 and 9 and the text ends at 14. Ctrl+Left goes to the start of a word,
  // 14 to 9 to 4; Ctrl+Right from 4 passes both spaces and lands on 9.
  Key(f, 0x4B, MOD_LCTRL);
  EXPECT_EQ(f->caret, 9);
  Key(f, 0x4B, MOD_LCTRL);
  EXPECT_EQ(f->caret, 4);
  Key(f, 0x4D, MOD_RCTRL);
  EXPECT_EQ(f->caret, 9);
  Key(f, 0x4F);
  EXPECT_EQ(f->caret, 14);
  // Backspace arrives as a character, not as a scan code, and removes the one before the caret.
  Type(f, "\b");
  EXPECT_STREQ(f->Text(), "one two  thre");
}

TEST_F(EditTest, FocusSelectsAllSoTheFirstKeyReplacesIt) {
  EditField* f = Field();
  SendMessage(f, MSG_SETSTATE, 0, reinterpret_cast<MsgArg>("hello"));
  SendMessage(f, MSG_SETFOCUS, 0, 0);
  EXPECT_EQ(f->anchor, 0);
  EXPECT_EQ(f->caret, 5);
  EXPECT_EQ(gCaret.suspendCount, 1);  // the field resumed the caret
  // The selection runs from 0 to 5, the whole of "hello", so the typed character takes its place
  // instead of being added to it.
  Type(f, "x");
  EXPECT_STREQ(f->Text(), "x");
  SendMessage(f, MSG_KILLFOCUS, 0, 0);
  EXPECT_EQ(gCaret.suspendCount, 0);
  EXPECT_EQ(SendMessage(f, MSG_KILLFOCUS, 0, 0), 0);  // no focus mark any more
}

TEST_F(EditTest, InsertTogglesTheCaretShapeOfEveryField) {
  EditField* a = Field();
  EditField* b = Field();
  SendMessage(a, MSG_SETFOCUS, 0, 0);
  EXPECT_EQ(gCaret.height, 4);  // a quarter of the 16-row font
  // Insert switches a mode shared by all fields: b, which never saw this key, must get the
  // full-height caret when the focus moves to it.
  Key(a, 0x52);
  EXPECT_FALSE(GetEditInsertMode());
  EXPECT_EQ(gCaret.height, 16);
  SendMessage(a, MSG_KILLFOCUS, 0, 0);
  SendMessage(b, MSG_SETFOCUS, 0, 0);
  EXPECT_EQ(gCaret.height, 16);
  Key(b, 0x52);
  EXPECT_EQ(gCaret.height, 4);
  // Overwrite replaces the character under the caret.
  Key(b, 0x52);
  Type(b, "abc");
  // Home puts the caret on "a". In insert mode the result would be "Xabc".
  Key(b, 0x47);
  Type(b, "X");
  EXPECT_STREQ(b->Text(), "Xbc");
}

TEST_F(EditTest, CaretStandsAfterTheTextOnTheRowsBaseline) {
  EditField* f = Field();
  SendMessage(f, MSG_SETFOCUS, 0, 0);
  Type(f, "ab");
  // Two characters of 12 pixels each put the caret at 124. Its 4 rows start at 112 and so end with
  // the row's last line, 115.
  EXPECT_EQ(gCaret.x, 100 + 24);
  EXPECT_EQ(gCaret.y, 100 + 16 - 4);
  EXPECT_EQ(gCaret.width, 12);
  EXPECT_EQ(gCaret.colour, kText);
}

TEST_F(EditTest, AFullFieldWithoutANextFieldIgnoresMore) {
  EditField* f = Field(0, 4);
  // "e" finds four characters in place, so the field offers the surplus to its parent; Owner
  // answers 0, and "e" and "f" are dropped.
  Type(f, "abcdef");
  EXPECT_STREQ(f->Text(), "abcd");
  ASSERT_FALSE(owner.notes.empty());
  EXPECT_EQ(owner.notes.back().message, MSG_SETCOUNT);
  EXPECT_EQ(owner.notes.back().text, "");  // no space: the split is the end
  // Insert in the middle of a full field: the last character falls off.
  Key(f, 0x47);
  // Here the caret is not at the end, so "Z" goes in and pushes "abcd" to the right; only "d" is
  // lost.
  Type(f, "Z");
  EXPECT_STREQ(f->Text(), "Zabc");
}

TEST_F(EditTest, EnterInASingleRowFieldIsAClick) {
  EditField* f = Field();
  // The Enter character must not end up in the text: the click carries the field's id and plain
  // "ok".
  Type(f, "ok\r");
  ASSERT_FALSE(owner.notes.empty());
  EXPECT_EQ(owner.notes.back().message, MSG_CLICKED);
  EXPECT_EQ(owner.notes.back().a, 9);
  EXPECT_EQ(owner.notes.back().text, "ok");
  EXPECT_EQ(SendMessage(f, MSG_KEYDOWN, 0, 27), 0);  // Escape is the dialog's
}

TEST_F(EditTest, MultiRowFieldsBreakOnEnterAndMoveByRows) {
  EditField* f = Field(0, 40, 200, 48);
  ASSERT_EQ(f->rows, 3);
  // Row 0 holds positions 0 to 2, the break being 2. Row 1 starts at 3 and the caret ends at 7,
  // its column 4.
  Type(f, "ab\rcdef");
  EXPECT_STREQ(f->Text(), "ab\rcdef");
  EXPECT_EQ(f->lineTable[0].length, 3);  // the break counts in its row
  EXPECT_EQ(f->lineTable[1].length, 4);
  // Column 4 does not exist in the upper row, so Up stops at 2, in front of the break. Down then
  // keeps the new column, 3 + 2 = 5, and does not go back to column 4.
  Key(f, 0x48);
  EXPECT_EQ(f->caret, 2);
  Key(f, 0x50);
  EXPECT_EQ(f->caret, 5);
  Key(f, 0x47);
  EXPECT_EQ(f->caret, 3);
  Key(f, 0x4F);
  EXPECT_EQ(f->caret, 7);
  Key(f, 0x47, MOD_LCTRL);
  EXPECT_EQ(f->caret, 0);
  // Enter on the last row changes nothing but still reports a change.
  Key(f, 0x4F, MOD_LCTRL);
  // The first Enter opens the third and last row; the second has no row left to open and adds
  // nothing.
  Type(f, "\r\r");
  EXPECT_STREQ(f->Text(), "ab\rcdef\r");
  owner.notes.clear();
  Type(f, "\r");
  EXPECT_STREQ(f->Text(), "ab\rcdef\r");
  ASSERT_EQ(owner.notes.size(), 1u);
  EXPECT_EQ(owner.notes[0].message, MSG_CHANGED);
}

TEST_F(EditTest, TextThatNoLongerFitsIsTakenBack) {
  // Two rows of 6 cells wrap at 5 characters: "aaaaa" and "bbbbb" fill them.
  EditField* f = Field(0, 40, 72, 32);
  // The eleventh character would need a third row. The maximum of 40 is far off, so it is the
  // space on screen that refuses it.
  Type(f, "aaaaabbbbbc");
  EXPECT_STREQ(f->Text(), "aaaaabbbbb");
}

TEST_F(EditTest, LongTextScrollsInASingleRowField) {
  EditField* f = Field(0, 50, 120);
  // No style was asked for: 120 pixels hold 10 cells, fewer than the maximum of 50, so the field
  // turns scrolling on itself.
  ASSERT_TRUE(f->style & ES_HSCROLL);
  std::string s(30, 'q');
  Type(f, s);
  EXPECT_EQ(f->Length(), 30);
  EXPECT_GT(f->scroll, 0);
  // The row's length counts just the characters shown, at most 10 of the 30.
  EXPECT_LE(f->lineTable[0].length * 12, 120);
  Key(f, 0x47);
  EXPECT_EQ(f->scroll, 0);
}

TEST_F(EditTest, AnAbsurdMaximumFromAResourceIsCut) {
  EditField* f = Field(0, 0x7FFFFFFF);
  EXPECT_EQ(f->maxLength, 32767);
  EXPECT_TRUE(f->style & ES_HSCROLL);
  EditField* fit = Field(0, 0, 120);  // below 1: as many as fit, less one
  EXPECT_EQ(fit->maxLength, 120 / 12 - 1);
}

TEST_F(EditTest, StateMessagesKeepToTheirBuffers) {
  EditField* f = Field(0, 5);
  SendMessage(f, MSG_SETSTATE, 0, reinterpret_cast<MsgArg>("abcdefghij"));
  EXPECT_STREQ(f->Text(), "abcde");
  char buf[8];
  // Filled with "x", the buffer would show a missing terminator as extra characters in the
  // comparisons below.
  std::memset(buf, 'x', sizeof buf);
  // The count leaves out the terminator: 3 writes four bytes, so the 8-byte buffer allows 7 at
  // most.
  SendMessage(f, MSG_GETSTATE, 3, reinterpret_cast<MsgArg>(buf));
  EXPECT_STREQ(buf, "abc");
  SendMessage(f, MSG_GETSTATE, 7, reinterpret_cast<MsgArg>(buf));
  EXPECT_STREQ(buf, "abcde");
  Key(f, 0x4F);
  EXPECT_EQ(f->caret, 5);
  // Without a format the number is written as plain decimal; the next call passes a format of its
  // own.
  SendMessage(f, MSG_EDIT_SETNUMBER, 42, 0);
  EXPECT_STREQ(f->Text(), "42");
  EXPECT_EQ(f->caret, 2);  // clamped to the new length
  SendMessage(f, MSG_EDIT_SETNUMBER, 7, reinterpret_cast<MsgArg>("n%03d"));
  EXPECT_STREQ(f->Text(), "n007");
  EXPECT_EQ(f->caret, 2);  // not moved to the end
  SendMessage(f, MSG_SETSTATE, 0, 0);
  EXPECT_STREQ(f->Text(), "");
}

TEST_F(EditTest, ClickPlacesTheCaretAndDraggingSelects) {
  EditField* f = Field();
  Type(f, "abcdef");
  EXPECT_EQ(SendMessage(f, MSG_LBUTTONDOWN, 100 + 200, 105), 0);  // right of the field
  // 29 pixels into the field is 29 / 12, cell 2. The press sets both ends of the selection there
  // and captures the mouse.
  SendMessage(f, MSG_LBUTTONDOWN, 100 + 29, 105);
  EXPECT_EQ(f->caret, 2);
  EXPECT_EQ(f->anchor, 2);
  EXPECT_EQ(GetCaptureTop(), f);
  SendMessage(f, MSG_MOUSEMOVE, 100 + 50, 105);
  EXPECT_EQ(f->caret, 4);
  // Each move beyond the left edge takes one step from the present caret, 4 to 3, and does not
  // jump to the start.
  SendMessage(f, MSG_MOUSEMOVE, 90, 105);  // left of the field: one to the left
  EXPECT_EQ(f->caret, 3);
  SendMessage(f, MSG_LBUTTONUP, 90, 105);
  EXPECT_NE(GetCaptureTop(), f);
  // With the button up a move is no longer taken, and the selection made by the drag stays.
  EXPECT_EQ(SendMessage(f, MSG_MOUSEMOVE, 150, 105), 0);
  EXPECT_EQ(f->anchor, 2);
}

TEST_F(EditTest, SelectedCharactersArePaintedInverted) {
  EditField* f = Field();
  SendMessage(f, MSG_SETSTATE, 0, reinterpret_cast<MsgArg>("abc"));
  SendMessage(f, MSG_PAINT, 0, 0);
  // The block font: each glyph a solid 10 x 16 block and 2 columns of gap.
  EXPECT_EQ(Pixel(100 + 5, 100 + 8), kText);
  EXPECT_EQ(Pixel(100 + 11, 100 + 8), kBack);
  Key(f, 0x47);
  // No MSG_PAINT follows: the key itself must redraw the cell, glyph and gap both swapped.
  Key(f, 0x4D, MOD_LSHIFT);  // "a" selected
  EXPECT_EQ(Pixel(100 + 5, 100 + 8), kBack);
  EXPECT_EQ(Pixel(100 + 11, 100 + 8), kText);
  EXPECT_EQ(Pixel(100 + 17, 100 + 8), kText);  // "b" as before
  EXPECT_EQ(Pixel(100 + 23, 100 + 8), kBack);
}

TEST_F(EditTest, PasswordFieldsShowAsterisks) {
  EditField* f = Field(ES_PASSWORD, 10);
  Type(f, "se cr");
  SendMessage(f, MSG_PAINT, 0, 0);
  // The space is shown as an asterisk too: five solid blocks.
  EXPECT_EQ(CountColour(WindowRect{100, 100, 200, 16}, kText), 5 * 10 * 16);
  EXPECT_STREQ(f->Text(), "se cr");
}

namespace {
MsgArg NoProc(Dialog*, uint32_t, MsgArg, MsgArg) { return 0; }
}  // namespace

TEST_F(EditTest, AFullFieldPassesTheWordOnToTheNextAutoAdvanceField) {
  Dialog d;
  ConstructDialog(&d, nullptr, 1, 0, 0, 640, 480, 0, 0xFF, 0);
  auto* first = new EditField(&d, 1, 100, 100, 200, 16, 0, kText, kBack, 8);
  auto* second = new EditField(&d, 2, 100, 140, 200, 16, ES_AUTOADVANCE, kText, kBack, 8);
  AddControl(&d, first);
  AddControl(&d, second);
  // The first eight characters fill the first field. "H" makes it split after the last space:
  // "EFG" moves to the second field and "H" follows it there. Escape then ends DoModal.
  Script("at 10 type ABCD EFG\nafter 10 type H\nafter 10 press escape");
  DoModal(&d, NoProc);
  EXPECT_STREQ(first->Text(), "ABCD ");
  EXPECT_STREQ(second->Text(), "EFGH");
  delete first;
  delete second;
}
