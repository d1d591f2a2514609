// A dialog as a modder writes it: readable resource text compiled by the
// resource compiler, built with CreateDialog on the real fonts and strings,
// and run modally through a headless script that types, tabs, opens the
// menu and clicks. The result, the field's text, the list's choice and the
// screen as it stood when OK was pressed are checked; the screen against a
// digest kept here, with the picture written out when it differs.
#include "toolkit/dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "graphics/gfx.h"
#include "graphics/tga_disp.h"
#include "integration_support.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "resfiles/resfiles.h"
#include "system/display.h"
#include "system/event.h"
#include "toolkit/edit.h"
#include "toolkit/listbox.h"
#include "toolkit/menubar.h"
#include "toolkit/resource.h"
#include "toolkit/window.h"
#include "tools/rescomp/rescomp.h"

namespace {

const char kProbeText[] = R"(# The tileset picker of a modder's tool.
menu ProbeMenu
  title "Edit" key=E
    item "Fill name" id=101 key=F
    item "Clear name" id=102 key=C
  title "Help" key=H id=103
end

dialog Probe x=100 y=60 w=440 h=300
  menubar id=15 x=102 y=62 textcolour=0x0000 backcolour=0x5AD6 hotcolour=0x7C00 highlight=0x7FFF disabledcolour=0x4210 file="PROBE" entry="ProbeMenu"
  static  id=10 x=116 y=100 w=96 h=20 frame=0x6318 text="~Name:"
  edit    id=11 x=220 y=100 w=200 h=20 max=20 frame=0x7FFF back=0x0000
  listbox id=12 x=116 y=132 w=304 h=130 frame=0x7FFF back=0x0421
  button  id=13 x=340 y=320 w=80 h=24 frame=0x7FFF back=0x2D6B text="~OK"
  button  id=14 x=436 y=320 w=88 h=24 frame=0x7FFF back=0x2D6B text="Cancel"
end
)";

// What the dialog procedure saw.
struct ProbeLog {
  std::vector<MsgArg> commands;  // MSG_CLICKED ids
  MsgArg selection = -1;
  std::string textAtOk;
  std::string digestAtOk;
  std::string pngAtOk;
  int screenshotMismatches = -1;  // SCREEN.TGA against the screen at OK
} g_log;

// Pixels where SCREEN.TGA, drawn back off-screen, differs from the screen,
// outside the places that may have changed since it was taken.
int CompareScreenshot(const std::vector<WindowRect>& changed) {
  std::vector<uint8_t> tga;
  if (!ReadDataFile("SCREEN.TGA", &tga)) return -2;
  std::vector<uint16_t> back(640 * 480, 0);
  RedirectRecord saved;
  RedirectTarget(&saved, back.data(), 480, 640);
  int drawn = DrawTgaMemory(tga.data(), tga.size(), 0, 0, 640, 480, 0, 0, false, false);
  RestoreTarget(&saved);
  if (drawn != 0) return -3;
  int bad = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      bool skip = false;
      for (const WindowRect& r : changed)
        skip |= x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
      if (!skip && back[static_cast<size_t>(y) * 640 + x] != HeadlessPixel(x, y)) ++bad;
    }
  return bad;
}

// Where the pointer stood for the screenshot, the menu bar that had the
// focus then, and the OK button that has it now.
WindowRect g_pointerAtShot, g_menuRect, g_okRect;

// The screen at OK, in the stored layout, whichever layout the screen has.
constexpr char kExpectedDigest[] = "84f5bc3d7701dac8";

MsgArg ProbeProc(Dialog* d, uint32_t message, MsgArg a, MsgArg b) {
  if (message == MSG_INIT) {
    for (const char* row : {"ARIDIM", "WTRARID", "LVARID", "SNOWY", "MARSH"})
      SendItemMessage(d, 12, MSG_LB_ADDSTRING, 0, reinterpret_cast<MsgArg>(row));
  } else if (message == MSG_CHANGED && a == 12) {
    g_log.selection = b;
  } else if (message == MSG_CLICKED) {
    g_log.commands.push_back(a);
    auto* edit = dynamic_cast<EditField*>(GetItem(d, 11));
    if (a == 101 && edit) {
      // "Fill name" types a suffix into the field through its own key path.
      for (char c : std::string("_01")) SendMessage(edit, MSG_KEYDOWN, 0, c);
    }
    if (a == 13) {
      g_log.textAtOk = edit ? edit->Text() : "";
      HideMouse();  // the pointer is not part of the picture
      g_log.digestAtOk = ScreenDigest();
      g_log.screenshotMismatches = CompareScreenshot({g_pointerAtShot, g_menuRect, g_okRect});
      if (g_log.digestAtOk != kExpectedDigest)
        g_log.pngAtOk = SaveScreenPng(std::string("integration_dialog_") +
                                      (gPixelLayout.wideGreen ? "565" : "555") + ".png");
      ShowMouse();
      EndDialog(d, 3);
    }
    if (a == 14) EndDialog(d, 1);
  }
  return 0;
}

int CentreX(const WindowRect& r) { return r.x + r.width / 2; }
int CentreY(const WindowRect& r) { return r.y + r.height / 2; }

class DialogTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (GetParam())
      setenv("GRIDSMITH_PIXELS", GetParam(), 1);
    else
      unsetenv("GRIDSMITH_PIXELS");
    ResetEveryLayer();
  }
  void TearDown() override {
    TearDownEditor();
    unsetenv("GRIDSMITH_PIXELS");
  }
};

TEST_P(DialogTest, CompiledDialogRunsModallyFromAScript) {
  g_log = ProbeLog{};
  ScratchDir tree;
  CopyBuiltData(tree);
  std::vector<uint8_t> res;
  std::string errors;
  ASSERT_TRUE(rescomp::CompileText(kProbeText, "probe.rc", &res, &errors)) << errors;
  tree.put("PROBE.RES", res);
  WriteScrollPictures(tree);
  // Dialog backgrounds by depth parity: a quiet woven tile, one of the two
  // in an upper-case file name.
  std::vector<uint16_t> weave(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      weave[static_cast<size_t>(y) * 32 + x] = ((x / 4 + y / 4) & 1) ? 0x0842 : 0x0C63;
  tree.put("tga/bg0.tga", EncodeTga(weave.data(), 32, 32, 0));
  tree.put("tga/BG1.TGA", EncodeTga(weave.data(), 32, 32, 0));
  BringUpEditor(tree);

  Dialog* d = CreateDialog(nullptr, nullptr, "PROBE.RES", "Probe");
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->dlgTemplate, nullptr);
  auto* menu = dynamic_cast<MenuBar*>(GetItem(d, 15));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->titleCount, 2u);
  Window* ok = GetItem(d, 13);
  ASSERT_NE(ok, nullptr);
  // Type into the field (it has the focus first), tab to the list and move
  // down twice, open "Edit" with the mouse and take "Fill name" by its key,
  // then click OK.
  const int titleX = menu->x + menu->titles[0].offset + menu->titles[0].width / 2;
  std::ostringstream script;
  script << "at 100 type Bob\n"
         << "after 50 press tab\n"
         << "after 50 press down\n"
         << "after 50 press down\n"
         << "after 100 click " << titleX << " " << CentreY(menu->Rect()) << "\n"
         << "after 300 press f\n"
         // Ctrl+~ saves the screen as it stands.
         << "after 300 key down ctrl\nafter 5 key down shift\nafter 5 press 0x29\n"
         << "after 5 key up shift\nafter 5 key up ctrl\n"
         << "after 300 click " << CentreX(ok->Rect()) << " " << CentreY(ok->Rect()) << "\n";
  g_pointerAtShot = {titleX - 40, CentreY(menu->Rect()) - 40, 80, 80};
  g_menuRect = {menu->x - 2, menu->y - 2, menu->width + 4, menu->height + 4};
  g_okRect = {ok->x - 4, ok->y - 4, ok->width + 8, ok->height + 8};
  std::string why;
  ASSERT_TRUE(HeadlessLoadScript(script.str(), &why)) << why;

  int32_t result = DoModal(d, ProbeProc);
  EXPECT_EQ(result, 3);
  EXPECT_EQ(g_log.commands, (std::vector<MsgArg>{101, 13}));
  EXPECT_EQ(g_log.selection, 1);  // the first Down picks the first row
  EXPECT_EQ(g_log.textAtOk, "Bob_01");
  EXPECT_EQ(g_log.screenshotMismatches, 0) << "SCREEN.TGA does not show the screen";
  EXPECT_EQ(g_log.digestAtOk, kExpectedDigest) << "the screen is in " << g_log.pngAtOk;
  d->Destroy(2);
}

// Both screen layouts must give the same picture.
INSTANTIATE_TEST_SUITE_P(Layouts, DialogTest, ::testing::Values(nullptr, "555"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param ? "rgb555" : "rgb565");
                         });

}  // namespace
