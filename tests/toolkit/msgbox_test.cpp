#include "toolkit/msgbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "graphics/gfx.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "system/event.h"
#include "toolkit/dialog.h"
#include "toolkit_support.h"

namespace {

// True once a modal box is up and running its loop.
bool BoxIsUp() {
  Window* w = GetActiveWindow();
  return w && std::strcmp(w->ClassName(), "DIALOG") == 0;
}

WindowRect g_placed;  // what the placement hook saw last
int g_placements = 0;

// A window under the boxes that counts its repaints.
class Desk : public Window {
 public:
  using Window::Window;
  MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) override {
    if (message == MSG_PAINT) {
      ++paints;
      if (a && b) last = *reinterpret_cast<WindowRect*>(b);
    }
    return Window::Handle(window, message, a, b);
  }
  int paints = 0;
  WindowRect last{};
};

class MessageBoxTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    // Six 40 x 40 frames per button picture; frame 0 of each in its own colour.
    auto strip = [](uint16_t c) {
      return MakePictureFile(40, 240, SolidFrames(40, 40, {c, c, c, c, c, c}));
    };
    WriteDataFile("bin\\DONE.img", strip(0x03E0));
    WriteDataFile("bin\\CANCEL.img", strip(0x7C00));
    WriteDataFile("bin\\LEFT.img", strip(0x001F));
    WriteDataFile("bin\\RIGHT.img", strip(0x7FE0));
    g_placements = 0;
    SetPlacementHook([](int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
      g_placed = WindowRect{*x, *y, *w, *h};
      ++g_placements;
    });
    desk.Show(0);
    SetActiveWindow(&desk);
  }
  // Runs a box; `clicks` are x offsets from the box's left edge, taken on the
  // button row (or "esc").
  int32_t Box(uint32_t type, const char* text, const std::string& script,
              const char* picture = nullptr) {
    Script(script);
    return ShowMessageBox(nullptr, type, text, picture);
  }
  // Clicks the middle of the button whose left edge is at x (absolute) in a
  // box whose rectangle is r.
  static std::string ClickAt(const WindowRect& r, int32_t left) {
    return "at 50 click " + std::to_string(left + 20) + " " +
           std::to_string(r.y + r.height - 50 + 20);
  }
  Desk desk{nullptr, 2, 0, 0, 640, 480, 0, 0, 0};
};

TEST_F(MessageBoxTest, SizeAndPlaceOfAShortBox) {
  struct Case {
    uint32_t type;
    int32_t cells;
  } cases[] = {{MB_DONE, 24},
               {MB_DONECANCEL, 24},
               {MB_RIGHTLEFT, 24},
               {MB_RIGHTLEFTCANCEL, 29},
               {0x000F, 24}};
  for (const Case& k : cases) {
    Box(k.type, "Hi", "at 50 press esc");
    EXPECT_EQ(g_placed.width, k.cells * 12) << k.type;
    EXPECT_EQ(g_placed.height, (1 + 2) * 16 + 60);
    EXPECT_EQ(g_placed.x, (640 - g_placed.width) / 2);
    EXPECT_EQ(g_placed.y, (480 - g_placed.height) / 2);
  }
  // A long text widens the box; 14 lines are cut to 12.
  Box(MB_DONE, std::string(40, 'w').c_str(), "at 50 press esc");
  EXPECT_EQ(g_placed.width, (40 + 4) * 12);
  Box(MB_DONE, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14", "at 50 press esc");
  EXPECT_EQ(g_placed.height, (12 + 2) * 16 + 60);
}

TEST_F(MessageBoxTest, ResultsOfEachButton) {
  // Done/Cancel in a 24-cell box: gap 69, Done at +69, Cancel at +178.
  WindowRect r{(640 - 288) / 2, (480 - 108) / 2, 288, 108};
  EXPECT_EQ(Box(MB_DONECANCEL, "Sure?", "at 50 press esc"), 0);
  EXPECT_EQ(Box(MB_DONECANCEL, "Sure?", ClickAt(r, r.x + 69)), 1);
  EXPECT_EQ(Box(MB_DONECANCEL, "Sure?", ClickAt(r, r.x + 178)), 0);
  // Right/Left: Left at +69, Right at +178.
  EXPECT_EQ(Box(MB_RIGHTLEFT, "Which?", ClickAt(r, r.x + 178)), 1);
  EXPECT_EQ(Box(MB_RIGHTLEFT, "Which?", ClickAt(r, r.x + 69)), 0);
  // Right/Left/Cancel in a 29-cell box (348): gap 57, start +0:
  // Left +57, Cancel +154, Right +251.
  WindowRect r4{(640 - 348) / 2, (480 - 108) / 2, 348, 108};
  EXPECT_EQ(Box(MB_RIGHTLEFTCANCEL, "Which?", ClickAt(r4, r4.x + 154)), -1);
  EXPECT_EQ(Box(MB_RIGHTLEFTCANCEL, "Which?", ClickAt(r4, r4.x + 251)), 1);
  EXPECT_EQ(Box(MB_RIGHTLEFTCANCEL, "Which?", ClickAt(r4, r4.x + 57)), 0);
  // Done alone, centred; Enter on the focused first button works too.
  EXPECT_EQ(Box(MB_DONE, "Saved.", ClickAt(r, r.x + (288 - 40) / 2)), 1);
  EXPECT_EQ(Box(MB_DONE, "Saved.", "at 50 press enter"), 1);
}

TEST_F(MessageBoxTest, ButtonPicturesTextAndOutlineArePainted) {
  MessageBoxGlobals().dialogBack = 0x0421;
  MessageBoxGlobals().text[0] = MessageBoxGlobals().text[1] = 0x739C;
  WindowRect r{(640 - 288) / 2, (480 - 108) / 2, 288, 108};
  uint16_t done = 0, cancel = 0, back = 0, glyph = 0, outline = 0;
  static std::function<void()> look;
  look = [&] {
    int32_t row = r.y + r.height - 50 + 5;
    done = Pixel(r.x + 69 + 5, row);
    cancel = Pixel(r.x + 178 + 5, row);
    back = Pixel(r.x + 3, r.y + 3);
    // "Hi": two glyphs, 24 wide, centred on the screen; the text block is
    // centred in the space above the buttons.
    int32_t top = r.y + (r.height - 60 - 16) / 2;
    glyph = Pixel(320 - 12 + 1, top + 1);
    outline = Pixel(320 - 12 - 1, top + 1);
  };
  Script("at 50 press esc");
  // Look at the screen while the box is up: a tick handler runs inside the loop.
  static bool looked;
  looked = false;
  AddTickHandler([] {
    if (!looked && BoxIsUp()) {
      looked = true;
      look();
    }
  });
  ShowMessageBox(nullptr, MB_DONECANCEL, "Hi");
  ASSERT_TRUE(looked);
  EXPECT_EQ(done, 0x03E0);
  EXPECT_EQ(cancel, 0x7C00);
  EXPECT_EQ(back, 0x0421);
  EXPECT_EQ(glyph, 0x739C);
  EXPECT_EQ(outline, 0) << "the black outline left of the text";
}

TEST_F(MessageBoxTest, PicturesByTypeOrName) {
  // 48 x 48 at this resolution, the "S" file of the pair.
  WriteDataFile("SEXCLAM.BIN", MakePictureFile(48, 48, std::vector<uint16_t>(48 * 48, 0x7C1F)));
  WriteDataFile("SQUEST.BIN", MakePictureFile(48, 48, std::vector<uint16_t>(48 * 48, 0x03FF)));
  WriteDataFile("SOWN.BIN", MakePictureFile(48, 48, std::vector<uint16_t>(48 * 48, 0x7FE0)));
  static uint16_t seen;
  static WindowRect* placed;
  placed = &g_placed;
  auto run = [&](uint32_t type, const char* name) {
    seen = 0;
    Script("at 50 press esc");
    static bool done;
    done = false;
    AddTickHandler([] {
      if (!done && BoxIsUp()) {
        done = true;
        // Box left + 28, vertically centred above the buttons.
        seen = ToStoredColour(
            HeadlessPixel(placed->x + 28 + 10, placed->y + (placed->height - 60 - 48) / 2 + 10));
      }
    });
    ShowMessageBox(nullptr, type, "Look", name);
    return seen;
  };
  EXPECT_EQ(run(0x201, nullptr), 0x7C1F);
  EXPECT_EQ(run(0x101, nullptr), 0x03FF);
  EXPECT_EQ(run(0x201, "VOWN.BIN"), 0x7FE0) << "a named picture wins over the type bits";
  // With a picture the box has room for it: at least 48 / 16 + 1 = 4 rows.
  EXPECT_EQ(g_placed.height, (4 + 2) * 16 + 60);
  EXPECT_EQ(g_placed.width, (20 + 4) * 12);
  // A picture that cannot be read is skipped; the box still works.
  EXPECT_EQ(Box(0x101, "Look", "at 50 press enter", "VNONE.BIN"), 1);
}

TEST_F(MessageBoxTest, KeepUnderAndRepaintAllRules) {
  WindowRect r{(640 - 288) / 2, (480 - 108) / 2, 288, 108};
  struct Case {
    uint32_t type;
    std::string script;
    bool repainted;
    bool whole;
  } cases[] = {
      {MB_DONECANCEL, "at 50 press esc", true, false},
      {MB_DONECANCEL | MB_KEEPUNDER_OTHER, "at 50 press esc", false, false},
      {MB_DONECANCEL | MB_KEEPUNDER_OTHER, ClickAt(r, r.x + 178), false, false},
      {MB_DONECANCEL | MB_KEEPUNDER_OTHER, ClickAt(r, r.x + 69), true, false},
      {MB_DONECANCEL | MB_KEEPUNDER_FIRST, ClickAt(r, r.x + 69), false, false},
      {MB_DONECANCEL | MB_KEEPUNDER_FIRST, "at 50 press esc", true, false},
      {MB_DONE | MB_KEEPUNDER_FIRST, "at 50 press esc", false, false},  // set 1: both rules
      {MB_DONECANCEL | MB_REPAINTALL, "at 50 press esc", true, true},
  };
  for (const Case& k : cases) {
    desk.paints = 0;
    Box(k.type, "Sure?", k.script);
    EXPECT_EQ(desk.paints > 0, k.repainted) << std::hex << k.type << " " << k.script;
    if (k.repainted) {
      EXPECT_EQ(desk.last.width, k.whole ? 640 : 288) << std::hex << k.type;
    }
  }
}

TEST_F(MessageBoxTest, FatalCases) {
  CatchFatal();
  EXPECT_THROW(ShowMessageBox(nullptr, MB_DONE, ""), FatalThrown);
  EXPECT_THROW(ShowMessageBox(nullptr, MB_DONE, nullptr), FatalThrown);
  // A missing button picture gives a blank button that still answers, the
  // first one included: the box can always be left.
  std::filesystem::remove(dataDir + "/bin/DONE.img");
  EXPECT_EQ(Box(MB_DONE, "Hi", "at 50 press enter"), 1);
  std::filesystem::remove(dataDir + "/bin/CANCEL.img");
  WindowRect r{(640 - 288) / 2, (480 - 108) / 2, 288, 108};
  EXPECT_EQ(Box(MB_DONECANCEL, "Sure?", ClickAt(r, r.x + 69)), 1);
  EXPECT_EQ(Box(MB_DONECANCEL, "Sure?", ClickAt(r, r.x + 178)), 0);
}

TEST_F(MessageBoxTest, ProgressBoxFillsByPercent) {
  SetToolkitStringOverride(31006, "%d%%");
  MessageBoxGlobals().barDone = 0x0010;
  MessageBoxGlobals().barRemaining = 0x7C00;
  size_t sounds = Sounds().size();
  ShowProgressBox(nullptr, "Saving", 200);
  EXPECT_EQ(Sounds().size(), sounds + 1);
  WindowRect box = ProgressBoxRect();
  // The bar is half the screen wide (wider than the text), box = bar + 64.
  EXPECT_EQ(box.width, 320 + 64);
  EXPECT_EQ(box.height, (1 + 2 + 2) * 16);
  EXPECT_EQ(box.x, (640 - box.width) / 2);
  int32_t barX = box.x + 32, barY = box.y + 3 * 16;
  WindowRect bar{barX, barY, 320, 16};
  EXPECT_EQ(CountColour(bar, 0x7C00), 320 * 16 - CountColour(bar, 0x7FFF) - CountColour(bar, 0))
      << "all remaining at 0%";

  UpdateProgressBox(50);  // 25 %
  EXPECT_EQ(Pixel(barX + 1, barY + 1), 0x0010);
  EXPECT_EQ(Pixel(barX + 79, barY + 1), 0x0010);
  EXPECT_EQ(Pixel(barX + 80, barY + 1), 0x7C00);
  // Still 25 %: nothing is drawn.
  FillRect(barX, barY, 4, 4, 0x1F);
  UpdateProgressBox(51);
  EXPECT_EQ(Pixel(barX + 1, barY + 1), 0x1F);
  UpdateProgressBox(4000000000u);  // done beyond total fills the bar, and no further
  EXPECT_EQ(Pixel(barX + 319, barY + 1), 0x0010);
  EXPECT_EQ(Pixel(barX + 320, barY + 1), 0x7FFF) << "the bar's bevel is intact";

  // The percentage text comes from the string table; a damaged entry with
  // other conversions is shown as text, never used to read arguments.
  SetToolkitStringOverride(31006, "%s%n%d");
  UpdateProgressBox(100);
  EXPECT_EQ(Pixel(barX + 1, barY + 1), 0x0010);

  desk.paints = 0;
  CloseProgressBox();
  EXPECT_EQ(desk.paints, 1);
  EXPECT_EQ(desk.last.width, box.width);
  EXPECT_EQ(ProgressBoxRect().width, 0);
}

TEST_F(MessageBoxTest, ProgressBoxWithoutTotalHasNoBar) {
  ShowProgressBox(&desk, "Restoring buildings", 0);
  WindowRect box = ProgressBoxRect();
  EXPECT_EQ(box.height, 3 * 16);
  EXPECT_EQ(box.width, 19 * 12 + 64);
  UpdateProgressBox(10);
  CatchFatal();
  EXPECT_THROW(ShowProgressBox(nullptr, "", 10), FatalThrown);
}

}  // namespace
