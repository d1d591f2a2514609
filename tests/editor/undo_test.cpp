// Undo and redo: every kind of change comes back exactly, steps are what the
// user did, and the history stays within its budget.
#include "editor/undo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/reset.h"
#include "graphics/celwrite.h"
#include "graphics/sprite.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34til.h"
#include "map/mapstate.h"
#include "map/tilwrite.h"
#include "resfiles/resfiles.h"
#include "tests/support/fatal_throw.h"
#include "tests/support/tilesets.h"

namespace {

void Install(int slot, int kind, int count, const char* name) {
  TilesetImage image = MakeTilesetImage(kind, count);
  image.attributes.assign(static_cast<size_t>(count), static_cast<uint8_t>(slot));
  ASSERT_TRUE(InstallTilesetImage(slot, image, name));
  SetSlotName(slot, GetTilesetSlot(slot)->name);
}

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEditorLayer();
    ThrowFatalEnds();
    dir_ = std::filesystem::temp_directory_path() /
           ("undotest" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "SET");
    ActionSetDesc set;
    set.layers = 1;
    for (int id : {0, 1, 2}) set.actions.push_back({id, {MakeFrame(0, -1, 20)}});
    ASSERT_TRUE(WriteBytesToFile((dir_ / "SET" / "SET0004.BIN").string(), WriteActionSet(set)));
    SetDataDirectoriesFor((dir_ / "gridsmith").c_str(), "");
    Install(0, TILESET_HEIGHT_BLEND, 45, "hills.til");
    Install(1, TILESET_BLEND, 16, "water.til");
    ASSERT_GT(CreateMapGrid(70, 70), 0u);
    for (int x = 0; x < MapColumns(); ++x)
      for (int y = -4; y <= MapRows() + 3; ++y) StoreCellTerrain(x, y, MakeTerrain(0, 0, 0));
  }
  void TearDown() override {
    ResetEditorLayer();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static void PaintHeight(int x, int y, int level) {
    SetCell(x, y, WithHeightLevel(GetCell(x, y), level), 1, 0);
  }
  static MapSprite* Sprite(int x, int y, int cellClass) {
    return CreateMapSprite(nullptr, 4, 0, 1, 2, x, y, 5, 6, cellClass, 7, 8, 1, 2, 3);
  }

  std::filesystem::path dir_;
};

// Each kind of action, undone and redone: the map is exactly what it was
// before and after.
TEST_F(UndoTest, EveryKindOfChangeComesBackExactly) {
  struct Case {
    const char* what;
    void (*action)();
  } cases[] = {
      {"a hill with its slopes", [] { PaintHeight(20, 20, 3); }},
      {"a drag of tiles",
       [] {
         for (int x = 10; x < 30; ++x) SetCell(x, 12, MakeTerrain(1, 0, 0), 1, 0);
       }},
      {"a comment and a slot name",
       [] {
         SetMapComment("Valley of reeds");
         SetSlotName(5, "DECOR");
       }},
      {"sprites with classes",
       [] {
         Sprite(8, 9, 3);
         Sprite(8, 9, -1);
         Sprite(30, 31, 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Map before = CaptureMap();
    BeginUndoStep();
    c.action();
    EndUndoStep();
    Map after = CaptureMap();
    ASSERT_FALSE(before == after);
    ASSERT_TRUE(Undo());
    EXPECT_TRUE(CaptureMap() == before);
    ASSERT_TRUE(Redo());
    EXPECT_TRUE(CaptureMap() == after);
  }
  // Four steps, undone back to the start.
  EXPECT_EQ(UndoStepCount(), 4u);
  while (Undo()) {
  }
  EXPECT_TRUE(FirstMapSprite() == nullptr);
  EXPECT_EQ(GetCellHeight(20, 20), 0);
}

TEST_F(UndoTest, SpritesComeBackInListOrderWithTheirCellsUntouched) {
  BeginUndoStep();
  Sprite(4, 4, 1);
  EndUndoStep();
  // Another action then writes a class over the sprite's cell.
  BeginUndoStep();
  SetCellClass(4, 4, 6);
  Sprite(9, 9, -1);
  EndUndoStep();
  Map two = CaptureMap();
  ASSERT_TRUE(Undo());
  ASSERT_TRUE(Redo());
  // Making the sprites again must not write their classes over the cells.
  EXPECT_EQ(GetCellAttrib(4, 4) & 7u, 6u);
  EXPECT_TRUE(CaptureMap() == two);
  EXPECT_EQ(FirstMapSprite()->_mapX, 9);
  ASSERT_NE(FirstMapSprite()->instance, nullptr);
}

TEST_F(UndoTest, StepsNestAndEmptyStepsAreDropped) {
  BeginUndoStep();
  BeginUndoStep();
  PaintHeight(10, 10, 1);
  EndUndoStep();
  PaintHeight(40, 40, 1);
  EndUndoStep();
  EXPECT_EQ(UndoStepCount(), 1u);  // one outer step holds both
  BeginUndoStep();
  EndUndoStep();
  EXPECT_EQ(UndoStepCount(), 1u);
  // A new action after an undo forgets what could be redone.
  ASSERT_TRUE(Undo());
  EXPECT_TRUE(CanRedo());
  {
    UndoScope step;
    PaintHeight(5, 5, 1);
  }
  EXPECT_FALSE(CanRedo());
  EXPECT_EQ(UndoStepCount(), 1u);
  // Undo is refused inside a step, and an open step can be abandoned.
  BeginUndoStep();
  EXPECT_FALSE(Undo());
  CancelUndoStep();
  EXPECT_TRUE(Undo());
}

// The revision names the map's state: the editor compares it with the one it
// saved at to know whether the map holds unsaved changes.
TEST_F(UndoTest, TheRevisionFollowsUndoAndRedoAndANewHistoryIsANewState) {
  const uint64_t saved = UndoRevision();
  {
    UndoScope nothing;  // a step that changed nothing is no new state
  }
  EXPECT_EQ(UndoRevision(), saved);
  {
    UndoScope step;
    PaintHeight(10, 10, 1);
  }
  const uint64_t painted = UndoRevision();
  EXPECT_NE(painted, saved);
  ASSERT_TRUE(Undo());
  EXPECT_EQ(UndoRevision(), saved);
  ASSERT_TRUE(Redo());
  EXPECT_EQ(UndoRevision(), painted);
  // Undone, then another change: a state that neither revision names.
  ASSERT_TRUE(Undo());
  {
    UndoScope step;
    PaintHeight(20, 20, 1);
  }
  EXPECT_NE(UndoRevision(), saved);
  EXPECT_NE(UndoRevision(), painted);
  const uint64_t before = UndoRevision();
  ClearUndoHistory();
  EXPECT_NE(UndoRevision(), before);
  EXPECT_NE(UndoRevision(), saved);
}

TEST_F(UndoTest, RegionMarksAreNeitherRecordedNorPutBack) {
  BeginUndoStep();
  StoreCellTerrain(3, 3, GetCell(3, 3) | MAP34_LIGHTEN);  // a region marked
  EndUndoStep();
  EXPECT_FALSE(CanUndo());
  {
    UndoScope step;
    SetCell(3, 3, MakeTerrain(1, 0, 0) | MAP34_LIGHTEN, 0, 0);
  }
  StoreCellTerrain(3, 3, GetCell(3, 3) & ~MAP34_MARK_MASK);  // the region forgotten
  ASSERT_TRUE(Undo());
  EXPECT_EQ(GetCell(3, 3) & MAP34_MARK_MASK, 0u);
  EXPECT_EQ(CellSlot(GetCell(3, 3)), 0);
}

TEST_F(UndoTest, TilesetLoadedIntoASlotComesBack) {
  TilesetCopy water = CaptureTileset(1);
  BeginUndoStep();
  NoteTilesetSlot(1);
  Install(1, TILESET_FIXED, 30, "rocks.til");
  EndUndoStep();
  EXPECT_EQ(GetTilesetSlot(1)->count, 30);
  ASSERT_TRUE(Undo());
  EXPECT_TRUE(CaptureTileset(1) == water);
  EXPECT_STREQ(GetSlotName(1), "water");
  ASSERT_TRUE(Redo());
  EXPECT_EQ(GetTilesetSlot(1)->count, 30);
  EXPECT_STREQ(GetSlotName(1), "rocks");
}

TEST_F(UndoTest, BudgetDropsTheOldestStepsAndALoadClearsTheHistory) {
  std::vector<Map> states{CaptureMap()};
  for (int i = 0; i < 12; ++i) {
    UndoScope step;
    PaintHeight(6 + 4 * i, 30, 1 + i % 3);
    states.push_back(CaptureMap());
  }
  size_t all = UndoHistoryBytes();
  SetUndoBudget(all / 3);
  EXPECT_LE(UndoHistoryBytes(), all / 3);
  size_t kept = UndoStepCount();
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, 12u);
  while (Undo()) {
  }
  // What is left leads back to the state before the oldest kept step.
  EXPECT_TRUE(CaptureMap() == states[12 - kept]);

  BeginUndoStep();
  ASSERT_GT(CreateMapGrid(40, 40), 0u);  // a map of another size was loaded
  EndUndoStep();
  EXPECT_FALSE(CanUndo());
  EXPECT_FALSE(CanRedo());
  EXPECT_EQ(UndoHistoryBytes(), 0u);
}

// Long random sequences of painting, undoing and redoing agree with a plain
// record of every state.
TEST_F(UndoTest, RandomSequencesAgreeWithAStateRecord) {
  std::mt19937 rng(7);
  std::vector<Map> done{CaptureMap()};
  size_t position = 0;
  for (int i = 0; i < 120; ++i) {
    int r = static_cast<int>(rng() % 10);
    if (r < 5) {
      UndoScope step;
      int x = 2 + static_cast<int>(rng() % 60), y = static_cast<int>(rng() % 60);
      if (r < 3)
        PaintHeight(x, y, static_cast<int>(rng() % 5));
      else
        SetCell(x, y, MakeTerrain(static_cast<int>(rng() % 2), CellHeightLevel(GetCell(x, y)), 0),
                1, 0);
      done.resize(position + 1);
      Map now = CaptureMap();
      if (!(now == done.back())) {
        done.push_back(now);
        ++position;
      }
    } else if (r < 8) {
      EXPECT_EQ(Undo(), position > 0);
      if (position > 0) --position;
    } else {
      bool can = position + 1 < done.size();
      EXPECT_EQ(Redo(), can);
      if (can) ++position;
    }
    ASSERT_TRUE(CaptureMap() == done[position]) << "after action " << i;
  }
}

}  // namespace
