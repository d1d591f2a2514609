// The tools' dialogs run on their own, driven by scripted clicks and typing:
// the building marks dialog, F12's one dialog per kind, the action set
// question and the sprite template dialog.
#include <gtest/gtest.h>

#include "tools_fixture.h"

using namespace tools_test;

namespace {

// The rows the marks dialog and the sprite dialog add.
Point ClassRow(int row) { return RowButton(20, 50, row); }
// Rows are 20 pixels apart and the click lands inside the 12 x 16 cell: row 5 here is the point
// (186, 158).
Point DestroyedRow(int row) { return RowButton(180, 50, row); }
Point FlagRow(int bit) { return RowButton(20, 230, bit); }
Point DestroyableRow(int row) { return RowButton(370, 50, row); }

class MarksDialogTest : public ToolsTest {
 protected:
  // The editor has to be up before the dialog can run. The building is filled in by hand and is
  // not in the map's list, and its picture is borrowed from the fixture, so both live as long as
  // the test.
  void SetUp() override {
    ToolsTest::SetUp();
    std::strcpy(picture_.name, "COTTAGE0");
    building_.picture = &picture_;
    building_.cellClass = 2;
    building_.destroyedClass = 4;
    building_.destroyable = 0;
    building_.flags = 0x81;
    building_.destroyActionSet = kFlagSet;
    building_.destroyAction = 1;
    building_.extra = 9;
  }
  BuildingPicture picture_;
  Building building_;
};

// The script is only text until Load, so the throwaway dialogs ControlCentre and ListRow create to
// find their points are gone before the first event plays. Load must come before
// EditBuildingMarks, which runs until the script closes the dialog.
TEST_F(MarksDialogTest, ConfirmTakesEveryChoice) {
  Script s;
  s.Click(ClassRow(3)).Click(DestroyedRow(5)).Click(DestroyableRow(3));
  s.Click(FlagRow(0)).Click(FlagRow(2));
  // A new explosion set: Enter in its field fills the list with its actions.
  s.Retype(ControlCentre("MarkBuild", 7012), "1002").Press("enter");
  // This must follow the Enter above: row 1 of set 1001, which the building starts with, is action
  // 1, while row 1 of set 1002 is action 5.
  s.Click(ListRow("MarkBuild", 7000, 1));
  s.Retype(ControlCentre("MarkBuild", 7013), "300");
  s.Click(ControlCentre("MarkBuild", 1005));
  s.Load();
  EXPECT_EQ(EditBuildingMarks(&building_), 1);
  EXPECT_EQ(building_.cellClass, 3u);
  EXPECT_EQ(building_.destroyedClass, 5u);
  EXPECT_EQ(building_.destroyable, 3u);
  // A click on a flag row flips its bit: 0x81 loses bit 0 and gains bit 2, which makes 0x84, and
  // bit 7 is left alone.
  EXPECT_EQ(building_.flags, 0x84);
  EXPECT_EQ(building_.destroyActionSet, static_cast<uint32_t>(kBannerSet));
  EXPECT_EQ(building_.destroyAction, 5u);  // row 1 of set 1002: actions 0, 5
  EXPECT_EQ(building_.extra, 255);         // a byte: larger numbers stop at 255
}

TEST_F(MarksDialogTest, ShowsTheValuesAndConfirmingThemKeepsThem) {
  Script s;
  s.Click(ControlCentre("MarkBuild", 1005));
  s.Load();
  Building before = building_;
  EXPECT_EQ(EditBuildingMarks(&building_), 1);
  EXPECT_EQ(building_.cellClass, before.cellClass);
  EXPECT_EQ(building_.destroyedClass, before.destroyedClass);
  EXPECT_EQ(building_.destroyable, before.destroyable);
  EXPECT_EQ(building_.flags, before.flags);
  EXPECT_EQ(building_.destroyActionSet, before.destroyActionSet);
  EXPECT_EQ(building_.destroyAction, before.destroyAction);
  EXPECT_EQ(building_.extra, before.extra);
}

TEST_F(MarksDialogTest, AnActionTheSetLacksBecomesItsFirst) {
  // Set 1001 holds actions 0, 1 and 2, so 7 has no row in the list, and confirming without
  // touching anything stores 0.
  building_.destroyAction = 7;
  Script s;
  s.Click(ControlCentre("MarkBuild", 1005));
  s.Load();
  EXPECT_EQ(EditBuildingMarks(&building_), 1);
  EXPECT_EQ(building_.destroyAction, 0u);
}

// Both ways out are tried after real changes, including an Enter that has already brought the
// actions of set 1002 into the list. The building must still hold set 1001 and action 1, and flags
// 0x81 rather than 0xA1.
TEST_F(MarksDialogTest, CancellingChangesNothing) {
  for (const char* how : {"escape", "cancel button"}) {
    SCOPED_TRACE(how);
    Building before = building_;
    Script s;
    s.Click(ClassRow(6)).Click(FlagRow(5));
    s.Retype(ControlCentre("MarkBuild", 7012), "1002").Press("enter");
    if (std::string(how) == "escape")
      s.Press("esc");
    else
      s.Click(ControlCentre("MarkBuild", 203));
    s.Load();
    EXPECT_EQ(EditBuildingMarks(&building_), 0);
    EXPECT_EQ(building_.cellClass, before.cellClass);
    EXPECT_EQ(building_.flags, before.flags);
    EXPECT_EQ(building_.destroyActionSet, before.destroyActionSet);
    EXPECT_EQ(building_.destroyAction, before.destroyAction);
  }
}

// F12: three huts and two towers; the user sees one dialog per kind and
// every building of a kind takes that dialog's values, its cells too.
TEST_F(ToolsTest, MarksByKindAsksOncePerKind) {
  ASSERT_GT(CreateMapGrid(70, 70), 0u);
  std::vector<Building*> huts, towers;
  // Even turns make huts at columns 10, 18 and 26, odd ones make towers at 14 and 22. Mixing the
  // kinds shows that buildings are grouped by file and not by their neighbours in the list.
  for (int i = 0; i < 5; ++i) {
    const char* file = i % 2 ? "WATCHTW0" : "COTTAGE0";
    Building* b = CreateBuilding(nullptr, file, 10 + 4 * i, 10);
    ASSERT_NE(b, nullptr);
    StampBuilding(b, 1);
    (i % 2 ? towers : huts).push_back(b);
  }
  // The newest building (a hut) comes first in the list, then a tower.
  Script s;
  s.Click(ClassRow(2)).Click(FlagRow(2)).Click(ControlCentre("MarkBuild", 1005));
  // The extra wait, 650 ms in all before this click, gives the second dialog time to open. No flag
  // is clicked in it, so the towers' flags of 0 show that the huts' raised flag does not carry
  // over.
  s.Wait(500).Click(ClassRow(4)).Click(ControlCentre("MarkBuild", 1005));
  s.Load();
  ApplyMarksByKind();
  // Five buildings but two kinds: a count of 5 would mean a dialog for each building.
  EXPECT_EQ(FullScreenDialogs(), 2);
  for (Building* b : huts) {
    EXPECT_EQ(b->cellClass, 2u);
    EXPECT_EQ(b->flags, BUILDING_RAISED);
    int x = 0, y = 0;
    FootprintCellAt(b->mapX, b->mapY, b->picture->footprint[0], &x, &y);
    EXPECT_EQ(GetCellAttrib(x, y) & MAP34_CLASS_MASK, 2u) << "hut at " << b->mapX;
    EXPECT_TRUE(GetCell(x, y) & MAP34_RAISED) << "hut at " << b->mapX;
  }
  for (Building* b : towers) {
    EXPECT_EQ(b->cellClass, 4u);
    EXPECT_EQ(b->flags, 0);
    int x = 0, y = 0;
    // Footprint cell 1 is read here, not 0 as for the huts, because a tower's cell 0 is the
    // blocked one and cell 1 is the one with a part.
    FootprintCellAt(b->mapX, b->mapY, b->picture->footprint[1], &x, &y);
    EXPECT_EQ(GetCellAttrib(x, y) & MAP34_CLASS_MASK, 4u) << "tower at " << b->mapX;
  }
}

// An armed sprite tool holds the building commands off, and the other way
// round; nothing is asked and nothing armed.
TEST_F(ToolsTest, ArmedToolsHoldOffTheOtherKindsCommands) {
  gTools.spriteTool = SPRITE_TOOL_EDIT;
  for (int32_t command : {CMD_CHOOSE_BUILDING, CMD_PLACE_AGAIN, CMD_REMOVE_BUILDING, CMD_EDIT_MARKS,
                          CMD_DESTROY_BUILDING, CMD_RESTORE_BUILDINGS}) {
    // The handler answers 1 for a command of its own kind even while it refuses to act on it; 0 is
    // for numbers it does not take, as the last two checks show.
    EXPECT_EQ(DoBuildingCommand(nullptr, command), 1) << command;
    EXPECT_EQ(gTools.buildingTool, BUILDING_TOOL_NONE) << command;
  }
  gTools.spriteTool = SPRITE_TOOL_NONE;
  gTools.buildingTool = BUILDING_TOOL_DESTROY;
  // With a set already chosen, only the armed building tool is left to hold the sprite commands
  // off.
  gTools.spriteActionSet = kFlagSet;
  // The loop takes the sprite commands as consecutive numbers, so a command added between these
  // two is tested as well.
  for (int32_t command = CMD_PLACE_SPRITE; command <= CMD_EDIT_SPRITE; ++command) {
    EXPECT_EQ(DoSpriteCommand(nullptr, command), 1) << command;
    EXPECT_EQ(gTools.spriteTool, SPRITE_TOOL_NONE) << command;
  }
  // The list was emptied in SetUp and records each modal window placed, so this covers both loops
  // above.
  EXPECT_TRUE(Placements().empty());
  // Placing again needs a set chosen before.
  gTools.buildingTool = BUILDING_TOOL_NONE;
  gTools.spriteActionSet = -1;
  DoSpriteCommand(nullptr, CMD_PLACE_SPRITE_AGAIN);
  EXPECT_EQ(gTools.spriteTool, SPRITE_TOOL_NONE);
  gTools.spriteActionSet = kBannerSet;
  DoSpriteCommand(nullptr, CMD_PLACE_SPRITE_AGAIN);
  EXPECT_EQ(gTools.spriteTool, SPRITE_TOOL_PLACE);
  EXPECT_EQ(DoBuildingCommand(nullptr, 1021), 0);
  EXPECT_EQ(DoSpriteCommand(nullptr, 1020), 0);
}

// Removing a building clears its cells, so that picking and drawing no
// longer take them for a raised building's; the others keep theirs.
TEST_F(ToolsTest, RemovingABuildingClearsItsCells) {
  ASSERT_GT(CreateMapGrid(70, 70), 0u);
  Building* kept = CreateBuilding(nullptr, "COTTAGE0", 10, 10);
  Building* gone = CreateBuilding(nullptr, "COTTAGE0", 20, 10);
  ASSERT_TRUE(kept && gone);
  // The flag is set before stamping because stamping is what carries it into the cells; the raised
  // bits checked below come from here.
  for (Building* b : {kept, gone}) {
    b->flags = BUILDING_RAISED;
    StampBuilding(b, 1);
  }
  // A footprint cell is an offset from the building's position, and FootprintCellAt turns it into
  // the map cell that the checks read.
  auto cellsOf = [](const Building* b) {
    std::vector<std::pair<int, int>> cells;
    for (const FootprintCell& c : b->picture->footprint) {
      int x = 0, y = 0;
      FootprintCellAt(b->mapX, b->mapY, c, &x, &y);
      cells.push_back({x, y});
    }
    return cells;
  };
  // The cells are worked out while the building still exists; after the removal only these
  // coordinates are used, never the pointer.
  auto gonesCells = cellsOf(gone);
  // The building is picked by its last footprint cell, which shows that a cell other than its
  // first finds it too.
  RemoveBuildingAtCell(gonesCells.back().first, gonesCells.back().second);
  ASSERT_EQ(FirstBuilding(), kept);
  EXPECT_EQ(kept->next, nullptr);
  for (auto [x, y] : gonesCells)
    EXPECT_EQ(GetCell(x, y) & (MAP34_BUILDING_HEIGHT_MASK | MAP34_RAISED), 0u) << x << "," << y;
  for (auto [x, y] : cellsOf(kept)) EXPECT_NE(GetCell(x, y) & MAP34_RAISED, 0u) << x << "," << y;
  RemoveBuildingAtCell(30, 30);  // nothing there
  EXPECT_EQ(FirstBuilding(), kept);
}

// ---- "GetPageNo" ----------------------------------------------------------------------

TEST_F(ToolsTest, ActionSetNumberIsTypedOrPicked) {
  const Point field = ControlCentre("GetPageNo", 200), ok = ControlCentre("GetPageNo", 202);
  {
    SCOPED_TRACE("typed; 0 and negative numbers keep the dialog open");
    Script s;
    // Enter and the button are both tried with 0. If either were accepted, the dialog would end
    // there and the result would not be 1002.
    s.Click(field).Type("0").Press("enter").Click(ok);
    s.Retype(field, "-4").Press("enter");
    s.Retype(field, "1002").Press("enter");
    s.Load();
    EXPECT_EQ(AskActionSetNumber(), 1002);
  }
  {
    SCOPED_TRACE("picked with the bar: its right arrow steps to 1");
    Dialog* d = CreateDialog(nullptr, nullptr, "GRIDSMITH.RES", "GetPageNo");
    Window* bar = GetItem(d, 201);
    ASSERT_NE(bar, nullptr);
    // ControlCentre gives only the middle of a control, so the bar is measured on a throwaway
    // dialog, and the point is taken 8 pixels in from its right end.
    Point arrow{bar->x + bar->width - 8, bar->y + bar->height / 2};
    d->Destroy(2);
    Script s;
    s.Click(arrow).Click(arrow).Click(ok);
    s.Load();
    EXPECT_EQ(AskActionSetNumber(), 2);
  }
  for (const char* cancel : {"esc", "button"}) {
    SCOPED_TRACE(cancel);
    Script s;
    s.Click(field).Type("77");
    if (std::string(cancel) == "esc")
      s.Press("esc");
    else
      s.Click(ControlCentre("GetPageNo", 203));
    s.Load();
    // 0 is the answer for a cancelled dialog, which is why it cannot be accepted as a typed
    // number; the 77 left in the field is dropped.
    EXPECT_EQ(AskActionSetNumber(), 0);
  }
}

// ---- "EditSprite" ------------------------------------------------------------------------

class SpriteDialogTest : public ToolsTest {
 protected:
  // The template is global editor state, so it is filled after the base SetUp has reset the
  // layers, and copied last, once every value is in place. The two -1 values stand for no choice
  // and must survive a confirmed dialog unchanged.
  void SetUp() override {
    ToolsTest::SetUp();
    SpriteTemplate& t = gTools.spriteTemplate;
    t.actionSet = kFlagSet;
    t.startAction = 1;
    t.playAction = -1;
    t.thenAction = 2;
    t.cellClass = -1;
    t.gameValue1 = 3;
    t.gameValue2 = 2;
    t.gameByte1 = 0x05;
    t.offX = 10;
    t.offY = 20;
    t.gameByte2 = 7;
    t.gameByte3 = 8;
    before_ = t;
  }
  // The fields are compared one by one, so a field added to SpriteTemplate goes unnoticed by these
  // tests until it is compared here as well.
  static bool Same(const SpriteTemplate& a, const SpriteTemplate& b) {
    return a.actionSet == b.actionSet && a.startAction == b.startAction &&
           a.playAction == b.playAction && a.thenAction == b.thenAction &&
           a.cellClass == b.cellClass && a.gameValue1 == b.gameValue1 &&
           a.gameValue2 == b.gameValue2 && a.gameByte1 == b.gameByte1 && a.offX == b.offX &&
           a.offY == b.offY && a.gameByte2 == b.gameByte2 && a.gameByte3 == b.gameByte3;
  }
  SpriteTemplate before_;
};

TEST_F(SpriteDialogTest, ShowsTheTemplateAndConfirmingKeepsIt) {
  Script s;
  s.Click(ControlCentre("EditSprite", 1005));
  s.Load();
  EXPECT_EQ(EditSpriteTemplate(), 1);
  EXPECT_TRUE(Same(gTools.spriteTemplate, before_));
}

TEST_F(SpriteDialogTest, NoStartActionIsRefusedUntilOneIsChosen) {
  Script s;
  // Row 0 of each list is "-1 none"; then one row per action of the set.
  s.Click(ListRow("EditSprite", 7000, 0)).Click(ControlCentre("EditSprite", 1005));
  s.Wait(300).Press("enter");  // the message box
  // With the "none" row first, row n stands for the set's action at index n - 1: row 3 is action
  // 2, and row 2 in the next list is action 1.
  s.Wait(300).Click(ListRow("EditSprite", 7000, 3));
  s.Click(ListRow("EditSprite", 7001, 2)).Click(ListRow("EditSprite", 7002, 0));
  // Row -1 is the button one step above row 0, at y 38, and chooses the value -1.
  s.Click(RowButton(20, 50, 4)).Click(RowButton(180, 50, -1)).Click(DestroyableRow(1));
  // Bits 0 and 7 are flipped: 0x05 becomes 0x04 and then 0x84.
  s.Click(FlagRow(0)).Click(FlagRow(7));
  s.Retype(ControlCentre("EditSprite", 7010), "200");
  s.Retype(ControlCentre("EditSprite", 7013), "42");
  s.Click(ControlCentre("EditSprite", 1005));
  s.Load();
  EXPECT_EQ(EditSpriteTemplate(), 1);
  // One placement means the refusal left the same dialog open, with the earlier choices still in
  // it, instead of starting another.
  EXPECT_EQ(FullScreenDialogs(), 1);
  // A message box is placed twice, so the check asks for more than none and not for exactly one.
  EXPECT_GT(SmallerBoxes(), 0);  // the message
  const SpriteTemplate& t = gTools.spriteTemplate;
  EXPECT_EQ(t.startAction, 2);
  EXPECT_EQ(t.playAction, 1);
  EXPECT_EQ(t.thenAction, -1);
  EXPECT_EQ(t.cellClass, 4);
  EXPECT_EQ(t.gameValue1, -1);
  EXPECT_EQ(t.gameValue2, 1);
  EXPECT_EQ(t.gameByte1, 0x84);
  EXPECT_EQ(t.offX, 126);  // offsets stay inside the cell's bound
  EXPECT_EQ(t.gameByte3, 42);
}

TEST_F(SpriteDialogTest, CancellingKeepsTheTemplate) {
  Script s;
  s.Click(ListRow("EditSprite", 7000, 2)).Click(RowButton(20, 50, 3));
  s.Retype(ControlCentre("EditSprite", 7011), "5");
  s.Click(ControlCentre("EditSprite", 203));
  s.Load();
  EXPECT_EQ(EditSpriteTemplate(), 0);
  // The whole template is compared, so a class of 3 or a typed 5 written before the dialog was
  // confirmed would show up here.
  EXPECT_TRUE(Same(gTools.spriteTemplate, before_));
}

}  // namespace
