// The menu bar: loading, opening by key and mouse, moving, choosing, flags,
// and the pull-down that slides over a saved copy of the screen.
#include "toolkit/menubar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "res_helpers.h"
#include "system/caret.h"
#include "system/event.h"
#include "toolkit/button.h"
#include "toolkit/dialog.h"
#include "toolkit/edit.h"

namespace {

const char* kMenu = R"(
menu M
  title "File" key=F
    item "New" id=100 key=N disabled
    item "Open" id=101 key=O
    separator
    item "Save" id=102 key=S
  title "Edit" key=E
    item "Undo" id=200 key=U checked
  title "Quit" key=Q id=900
end
)";

constexpr uint16_t kText = 0x7FFF, kBack = 0x0008, kHot = 0x03E0, kHigh = 0x001F, kGrey = 0x4210;
constexpr uint16_t kDialogBack = 0x0C63;
constexpr uint8_t kGrate1 = 0x44, kGrate2 = 0x55;

std::vector<MsgArg> g_clicks;

MsgArg Record(Dialog* d, uint32_t message, MsgArg a, MsgArg) {
  if (message == MSG_CLICKED) {
    g_clicks.push_back(a);
    if (a == 101) EndDialog(d, 5);
    return 1;
  }
  return 0;
}

class MenuBarTest : public ResTest {
 protected:
  void SetUp() override {
    ResTest::SetUp();
    g_clicks.clear();
    WriteResources("TEST.RES", kMenu);
    WriteDataFile("s\\grate1.wav", MakeWav(kGrate1));
    WriteDataFile("s\\grate2.wav", MakeWav(kGrate2));
    ConstructDialog(&dialog, nullptr, 1, 0, 0, 640, 480, 0, 0xFF, kDialogBack);
    bar = new MenuBar(&dialog, 3, 0, 0, kText, kBack, kHot, kHigh, kGrey, "TEST", "M");
    edit = new EditField(&dialog, 4, 100, 200, 200, 16, 0, kText, 0, 8);
    AddControl(&dialog, bar);
    AddControl(&dialog, edit);
    dialog.dialogProc = Record;
  }
  void TearDown() override {
    delete bar;
    delete edit;
    ResTest::TearDown();
  }
  // Shows the dialog as DoModal would and gives the edit field the focus.
  void Start() {
    for (Window* w : {static_cast<Window*>(bar), static_cast<Window*>(edit)})
      SendMessage(w, MSG_INIT, 0, 0);
    dialog.Show(0);
    SendMessage(&dialog, MSG_PAINT, 0, 0);
    SetActiveWindow(&dialog);
    SendItemMessage(&dialog, 0, MSG_FOCUSID, 4, 0);
  }
  void Alt(char c) { SendMessage(&dialog, MSG_KEYDOWN, 0x21 | MOD_LALT, c); }
  void Key(int scan) { SendMessage(bar, MSG_KEYDOWN, scan, 0); }
  int Played(uint8_t value) const {
    int n = 0;
    for (const HeadlessSound& s : HeadlessSoundLog())
      n += !s.samples.empty() && s.samples[0] == value;
    return n;
  }

  Dialog dialog;
  MenuBar* bar = nullptr;
  EditField* edit = nullptr;
};

}  // namespace

TEST_F(MenuBarTest, TitlesAreLaidOutFromTheirTexts) {
  ASSERT_EQ(bar->titleCount, 3u);
  EXPECT_EQ(bar->titles[0].offset, 12);
  EXPECT_EQ(bar->titles[0].width, 4 * 12 + 12);
  EXPECT_EQ(bar->titles[1].offset, 72);
  EXPECT_EQ(bar->titles[0].widest, 4 * 12);
  EXPECT_EQ(bar->titles[2].id, 900);
  EXPECT_EQ(bar->totalWidth, 132u + 60);
  EXPECT_EQ(bar->width, static_cast<int32_t>(bar->totalWidth));
  EXPECT_EQ(bar->height, 16);
  EXPECT_TRUE(bar->style & WS_NOTABSTOP);
  Start();
  // The hot key of an open-able title is drawn in the hot-key colour.
  EXPECT_EQ(Pixel(12 + 5, 8), kHot);
  EXPECT_EQ(Pixel(24 + 5, 8), kText);
  EXPECT_EQ(Pixel(6, 8), kBack);
}

TEST_F(MenuBarTest, AltAndAHotKeyOpensTheFirstEnabledItem) {
  Start();
  Alt('f');
  EXPECT_TRUE(bar->IsOpen());
  EXPECT_EQ(bar->openTitle, 0);
  EXPECT_EQ(bar->openItem, 1);
  EXPECT_EQ(GetCaptureTop(), bar);
  EXPECT_EQ(GetActiveWindow(), bar);
  EXPECT_EQ(dialog.focusControl, bar);
  EXPECT_TRUE(bar->PulldownShown());
  EXPECT_EQ(Played(kGrate1), 1);
  WindowRect r = bar->PulldownRect();
  EXPECT_EQ(r.x, 12);
  EXPECT_EQ(r.y, 17);
  EXPECT_EQ(r.width, 2 * 12 + 48 + 2);
  EXPECT_EQ(r.height, 4 * 16 + 2);
  // The open item is drawn on the text colour; the disabled one greyed.
  EXPECT_EQ(Pixel(r.x + 1 + 12 + 11, r.y + 1 + 16 + 8), kText);
  EXPECT_EQ(Pixel(r.x + 1 + 12 + 5, r.y + 1 + 16 + 8), kHot);  // "O", the hot key
  EXPECT_EQ(Pixel(r.x + 1 + 24 + 5, r.y + 1 + 16 + 8), kHigh);
  EXPECT_EQ(Pixel(r.x + 1 + 12 + 17, r.y + 1 + 8), kGrey);
  // An Alt key that names no title is left to the dialog.
  bar->CloseMenu(false, true);
  EXPECT_EQ(SendMessage(bar, MSG_KEYDOWN, 0x2D | MOD_LALT, 'x'), 0);
}

TEST_F(MenuBarTest, MovesSkipDisabledItemsAndStopAtTheEnds) {
  Start();
  Alt('f');
  Key(0x48);  // Up: only the disabled item is above
  EXPECT_EQ(bar->openItem, 1);
  Key(0x50);  // Down skips the separator
  EXPECT_EQ(bar->openItem, 3);
  Key(0x50);
  EXPECT_EQ(bar->openItem, 3);
  Key(0x4D);
  EXPECT_EQ(bar->openTitle, 1);
  EXPECT_EQ(bar->openItem, 0);
  Key(0x4D);  // onto the title without items: no pull-down
  EXPECT_EQ(bar->openTitle, 2);
  EXPECT_EQ(bar->openItem, -1);
  EXPECT_FALSE(bar->PulldownShown());
  Key(0x4D);
  EXPECT_EQ(bar->openTitle, 2);
  Key(0x4B);
  Key(0x4B);
  EXPECT_EQ(bar->openTitle, 0);
  Key(0x4B);
  EXPECT_EQ(bar->openTitle, 0);
}

TEST_F(MenuBarTest, ATitleWithoutItemsIsChosenByItsHotKeyAtOnce) {
  Start();
  Alt('q');
  EXPECT_EQ(g_clicks, (std::vector<MsgArg>{900}));
  EXPECT_FALSE(bar->IsOpen());
  EXPECT_NE(GetCaptureTop(), bar);
  EXPECT_EQ(GetActiveWindow(), &dialog);
}

TEST_F(MenuBarTest, FlagsSetByIdChangeMovesAndLooks) {
  EXPECT_FALSE(SetMenuFlagById(bar, 102, MENU_DISABLED, 1));  // items only: no title matched
  EXPECT_TRUE(SetMenuFlagById(bar, 900, MENU_DISABLED, 1));
  Start();
  Alt('f');
  Key(0x50);
  EXPECT_EQ(bar->openItem, 1);
  WindowRect r = bar->PulldownRect();
  EXPECT_EQ(Pixel(r.x + 1 + 12 + 5, r.y + 1 + 3 * 16 + 8), kGrey);
  Key(0x4D);
  Key(0x4D);  // the disabled title is skipped: there is nothing after it
  EXPECT_EQ(bar->openTitle, 1);
  SetTitleItemsFlag(bar, 0, MENU_DISABLED, 0);
  EXPECT_EQ(bar->titles[0].items[0].flags, 0);
  EXPECT_EQ(bar->titles[0].items[3].flags, 0);
  SetMenuFlagById(bar, 200, MENU_CHECKED, 0);
  EXPECT_EQ(bar->titles[1].items[0].flags, 0);
}

TEST_F(MenuBarTest, EscapeMovesTheFocusOnAndSlidesThePulldownAway) {
  Start();
  WindowRect probe{80, 25, 1, 1};
  uint16_t before = Pixel(probe.x, probe.y);
  EXPECT_EQ(before, kDialogBack);
  Alt('e');
  EXPECT_NE(Pixel(probe.x, probe.y), before);
  Key(0x01);
  EXPECT_FALSE(bar->IsOpen());
  EXPECT_FALSE(bar->PulldownShown());
  EXPECT_EQ(Played(kGrate2), 1);
  EXPECT_EQ(Pixel(probe.x, probe.y), before);
  EXPECT_EQ(dialog.focusControl, edit);
  EXPECT_TRUE(g_clicks.empty());
  EXPECT_EQ(bar->openTitle, -1);
}

TEST_F(MenuBarTest, TheMouseOpensMovesAndChooses) {
  Start();
  SendMessage(&dialog, MSG_LBUTTONDOWN, 72 + 5, 5);  // on "Edit"
  EXPECT_TRUE(bar->IsOpen());
  EXPECT_EQ(bar->openTitle, 1);
  EXPECT_EQ(bar->openItem, -1);
  SendMessage(nullptr, MSG_LBUTTONUP, 72 + 5, 5);
  EXPECT_EQ(bar->openItem, 0);
  EXPECT_TRUE(bar->PulldownShown());
  SendMessage(nullptr, MSG_MOUSEMOVE, 12 + 5, 5);  // over "File"
  EXPECT_EQ(bar->openTitle, 0);
  SendMessage(nullptr, MSG_MOUSEMOVE, 12 + 20, 16 + 2 + 3 * 16 + 4);  // the Save row
  EXPECT_EQ(bar->openItem, 3);
  SendMessage(nullptr, MSG_LBUTTONUP, 12 + 20, 16 + 2 + 3 * 16 + 4);
  EXPECT_EQ(g_clicks, (std::vector<MsgArg>{102}));
  EXPECT_FALSE(bar->IsOpen());
  // A release away from the bar and its pull-down closes without choosing.
  SendMessage(&dialog, MSG_LBUTTONDOWN, 12 + 5, 5);
  SendMessage(nullptr, MSG_LBUTTONUP, 500, 400);
  EXPECT_FALSE(bar->IsOpen());
  EXPECT_EQ(g_clicks.size(), 1u);
}

TEST_F(MenuBarTest, TheCaretIsSavedWhileTheMenuIsOpen) {
  Start();
  SendMessage(edit, MSG_KEYDOWN, 0, 'a');
  int32_t x = gCaret.x, suspended = gCaret.suspendCount;
  Alt('f');
  EXPECT_EQ(gCaret.width, 8);  // reset while the menu is open
  Key(0x1C);                   // Enter chooses the open item
  EXPECT_EQ(g_clicks, (std::vector<MsgArg>{101}));
  EXPECT_EQ(gCaret.x, x);
  EXPECT_EQ(gCaret.suspendCount, suspended);
}

TEST_F(MenuBarTest, ModalDialogWithF10AndArrows) {
  Script(
      "at 10 press f10\nafter 10 press down\nafter 10 press down\nafter 10 press up\nafter 10 "
      "press enter");
  int32_t r = -1;
  try {
    r = DoModal(&dialog, Record);
  } catch (...) {
    ADD_FAILURE() << "open " << bar->IsOpen() << " title " << bar->openTitle << " item "
                  << bar->openItem;
  }
  EXPECT_EQ(r, 5);
  EXPECT_EQ(g_clicks, (std::vector<MsgArg>{101}));
}

TEST_F(MenuBarTest, AMissingMenuStopsTheProgram) {
  CatchFatal();
  SetToolkitStringOverride(32002, "Could not load %s.");
  try {
    MenuBar m(&dialog, 9, 0, 0, 0, 0, 0, 0, 0, "TEST", "Nope");
    FAIL() << "no stop";
  } catch (const FatalThrown& e) {
    EXPECT_STREQ(e.what(), "Could not load TEST.RES (Nope).");
  }
  SetToolkitStringOverride(32002, nullptr);
}

TEST(MenuParse, CutsAndAbsurdCountsFail) {
  std::vector<rescomp::ResEntry> entries;
  std::string errors;
  ASSERT_TRUE(rescomp::CompileEntries(kMenu, "m", &entries, &errors));
  const std::vector<uint8_t>& bytes = entries[0].data;
  std::vector<MenuTitle> titles;
  ASSERT_TRUE(ParseMenuResource(bytes.data(), bytes.size(), &titles));
  EXPECT_EQ(titles[0].items[2].flags, MENU_SEPARATOR);
  EXPECT_EQ(titles[1].items[0].text, "Undo");
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(ParseMenuResource(bytes.data(), cut, &titles)) << cut;
  std::vector<uint8_t> absurd = bytes;
  absurd[2 + 10] = 0xFF;  // the first title's item count
  absurd[2 + 11] = 0xFF;
  EXPECT_FALSE(ParseMenuResource(absurd.data(), absurd.size(), &titles));
}

TEST_F(MenuBarTest, APulldownLongerThanTheScreenIsCutToIt) {
  std::string text = "menu Long\n  title \"Many\" key=M\n";
  for (int i = 0; i < 60; ++i)
    text += "    item \"" + std::string(100, 'x') + "\" id=" + std::to_string(i + 1) + "\n";
  WriteResources("LONG.RES", text + "end\n");
  MenuBar* m = new MenuBar(&dialog, 8, 600, 0, kText, kBack, kHot, kHigh, kGrey, "LONG", "Long");
  AddControl(&dialog, m);
  Start();
  SendMessage(m, MSG_INIT, 0, 0);
  SendMessage(m, MSG_KEYDOWN, 0x32 | MOD_LALT, 'm');
  EXPECT_TRUE(m->PulldownShown());
  EXPECT_GT(m->PulldownRect().width, 640);
  SendMessage(m, MSG_KEYDOWN, 0x4F, 0);  // End: nothing; the menu stays
  for (int i = 0; i < 70; ++i) SendMessage(m, MSG_KEYDOWN, 0x50, 0);
  EXPECT_EQ(m->openItem, 59);
  SendMessage(m, MSG_KEYDOWN, 0x01, 0);
  EXPECT_FALSE(m->IsOpen());
  m->Destroy(2);
}

// Enter and Escape arrive with their characters (13, 27): a character that
// names no title or item must still reach the key table, or an open menu
// could never be chosen from or left by keyboard. Letters that name nothing
// are swallowed while the menu is open.
TEST_F(MenuBarTest, EnterAndEscapeWithTheirCharactersWorkWhileOpen) {
  Start();
  Alt('f');
  EXPECT_EQ(SendMessage(bar, MSG_KEYDOWN, 0x2D, 'x'), 1);
  EXPECT_TRUE(bar->IsOpen());
  EXPECT_EQ(bar->openItem, 1);
  SendMessage(&dialog, MSG_KEYDOWN, 0x1C, 13);  // the dialog hands it to the open bar
  EXPECT_EQ(g_clicks, (std::vector<MsgArg>{101}));
  EXPECT_FALSE(bar->IsOpen());
  Alt('e');
  ASSERT_TRUE(bar->IsOpen());
  EXPECT_EQ(SendMessage(bar, MSG_KEYDOWN, 0x01, 27), 1);
  EXPECT_FALSE(bar->IsOpen());
  EXPECT_FALSE(bar->PulldownShown());
  EXPECT_EQ(dialog.focusControl, edit);
  EXPECT_EQ(g_clicks.size(), 1u);
}

// With the bar closed, an Alt key that names no title is the dialog's: it
// neither opens the bar nor pulls the focus onto it, so Alt hot keys of the
// dialog's own controls keep working.
TEST_F(MenuBarTest, AnAltKeyNamingNoTitleIsLeftToTheDialog) {
  Button* other = new Button(&dialog, 5, 300, 300, 60, 18, 0, kText, kBack, "~Go", nullptr);
  AddControl(&dialog, other);
  SendMessage(other, MSG_INIT, 0, 0);
  Start();
  dialog.hotKeys['G' - 'A'] = other;  // as DoModal collects it from the caption
  SendMessage(&dialog, MSG_KEYDOWN, 0x22 | MOD_LALT, 'g');
  EXPECT_FALSE(bar->IsOpen());
  EXPECT_EQ(dialog.focusControl, other);
  other->Destroy(2);
}
