// The editor never loses a modder's work without asking, through the real
// program on the headless backend: the question before Quit, Escape,
// closing the window or loading another map; the recovery copy that a kill
// leaves; the caption, the save note and the comment kept from save to save.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "map/mapfile.h"
#include "program_run.h"

namespace fs = std::filesystem;

namespace {

std::string FileMenu(char item) { return Menu('f', item); }

// Water (slot 1) on cell (3, 4): a change the saved file shows.
const std::string kPaint = "after 300 click 475 224\nafter 200 click " + At(3, 4) + "\n";
int SlotAt(const std::string& path) { return SavedTerrain(ReadBytes(path), 3, 4) & 15; }

// The answers to "Save the changes to ...?": the right arrow (first, with
// the focus) saves, the left arrow throws the changes away, Escape cancels.
const std::string kYes = "after 400 press enter\n";
const std::string kNo = "after 400 press tab\nafter 50 press enter\n";
const std::string kCancel = "after 400 press esc\n";
const std::string kUndo = "after 200 key down lctrl\nafter 20 press z\nafter 20 key up lctrl\n";

// Save as NAME, keeping the comment offered.
std::string SaveAs(const std::string& name) {
  return FileMenu('a') + "after 300 type " + name +
         "\n"
         "after 50 press enter\n"
         "after 400 press enter\n";
}
// The selector of a Save as that the question opened: a name, then the comment.
std::string NameIt(const std::string& name) {
  return "after 50 move 630 470\nafter 300 type " + name +
         "\nafter 50 press enter\nafter 400 press enter\n";
}

std::string Comment(const std::vector<uint8_t>& file) {
  if (file.size() < MAP_COMMENT_BYTES) return "";
  std::string c(file.end() - MAP_COMMENT_BYTES, file.end());
  return c.substr(0, c.find('\0'));
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

TEST(KeepWorkTest, EndingOrLoadingAsksOnlyWithUnsavedChangesAndEachAnswerDoesWhatItSays) {
  // Every script ends by saving "late": the file is there only when the
  // editor went back to the map instead of ending.
  struct Case {
    const char* name;
    std::string script;
    int status;
    bool backToMap;
    const char* saved;  // a map that must hold the water afterwards
  };
  const std::string quit = FileMenu('q');
  const std::string esc = "after 300 press esc\n";
  const std::string close = "after 300 close\n";
  const Case cases[] = {
      {"clean quit", quit, 0, false, nullptr},
      {"clean escape", esc, 0, false, nullptr},
      {"clean close", close, 1, false, nullptr},
      {"quit, no", kPaint + quit + kNo, 0, false, nullptr},
      {"quit, cancel", kPaint + quit + kCancel, 1, true, "late"},
      {"escape, cancel", kPaint + esc + kCancel, 1, true, "late"},
      {"close, cancel", kPaint + close + kCancel, 1, true, "late"},
      {"close, no", kPaint + close + kNo, 1, false, nullptr},
      {"close, yes: save as", kPaint + close + kYes + NameIt("closed"), 1, false, "closed"},
      {"escape, yes: save as", kPaint + esc + kYes + NameIt("kept"), 0, false, "kept"},
      // Yes with a Save as given up: nothing saved, so the map stays.
      {"quit, yes, no name", kPaint + quit + kYes + "after 400 press esc\n", 1, true, "late"},
      // Yes on a map with a name saves there without asking.
      {"quit, yes: saved again", SaveAs("named") + kPaint + quit + kYes, 0, false, "named"},
      // Undo back to what the file holds is no change; undo away from it is.
      {"undo to saved", SaveAs("base") + kPaint + kUndo + quit, 0, false, nullptr},
      {"undo away from saved", kPaint + SaveAs("base") + kUndo + quit + kCancel, 1, true, nullptr},
      {"load, cancel", kPaint + FileMenu('l') + kCancel, 1, true, "late"},
      // Yes saves first; then the chooser opens (Escape leaves it) on a map
      // that now has no unsaved changes.
      {"load, yes",
       kPaint + FileMenu('l') + kYes + NameIt("before") + "after 600 press esc\n" + quit, 0, false,
       "before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorTree tree;
    EditorRun run = RunEditor(tree, StartScript() + c.script + SaveAs("late"));
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_EQ(fs::exists(tree.path("mpp/late.mpp")), c.backToMap);
    if (c.saved) {
      EXPECT_EQ(SlotAt(tree.path(std::string("mpp/") + c.saved + ".mpp")), 1);
    }
    // The copy for a crash goes with a clean end.
    if (!c.backToMap) {
      EXPECT_FALSE(fs::exists(tree.path("mpp/.recovery")));
    }
  }
}

TEST(KeepWorkTest, LoadingAnotherMapAfterNoReplacesTheChangesAndLeavesNoneUnsaved) {
  EditorTree tree;
  // Only the map saved here in the list, so that its row is the first.
  for (const std::string& name : tree.dir().list("mpp")) fs::remove(tree.path("mpp/" + name));
  EditorRun first = RunEditor(tree, StartScript() + SaveAs("plain"));
  ASSERT_TRUE(fs::exists(tree.path("mpp/plain.mpp"))) << first.output;
  // No, then the chooser: its first row, OK. Quit then asks nothing.
  EditorRun second =
      RunEditor(tree, StartScript() + kPaint + FileMenu('l') + kNo +
                          "after 400 click 200 76\nafter 100 click 360 372\n" +
                          "after 600 screenshot loaded.tga\n" + FileMenu('q') + SaveAs("late"));
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_FALSE(fs::exists(tree.path("mpp/late.mpp")));
  EXPECT_EQ(SlotAt(tree.path("mpp/plain.mpp")), 0);
}

// Water on (3, 4) and, within the copy's interval, on (5, 4): the copy
// waits, then holds both. Then the editor is killed.
std::string EditThenKill(const std::string& name) {
  return StartScript() + SaveAs(name) + kPaint + "after 300 click " + At(5, 4) +
         "\nafter 4000 kill\n";
}

TEST(KeepWorkTest, AKilledEditorsLastChangesAreOfferedAndRestoredOnTheNextStart) {
  EditorTree tree;
  EditorRun killed = RunEditor(tree, EditThenKill("dunes"));
  ASSERT_EQ(killed.status, -1) << killed.output;  // no exit at all
  ASSERT_TRUE(fs::exists(tree.path("mpp/.recovery")));
  EXPECT_EQ(SlotAt(tree.path("mpp/dunes.mpp")), 0);  // the save was before the changes

  // Yes: the map comes back under its name, with unsaved changes; Save
  // writes it there, and Quit then asks nothing.
  EditorRun restored =
      RunEditor(tree, StartScript() + kYes + "after 400 caption " + tree.path("open.txt") + "\n" +
                          FileMenu('s') + "after 400 press enter\n" + "after 400 caption " +
                          tree.path("saved.txt") + "\n" + FileMenu('q'));
  EXPECT_EQ(restored.status, 0) << restored.output;
  std::vector<uint8_t> map = ReadBytes(tree.path("mpp/dunes.mpp"));
  EXPECT_EQ(SavedTerrain(map, 3, 4) & 15, 1);
  EXPECT_EQ(SavedTerrain(map, 5, 4) & 15, 1);
  EXPECT_EQ(ReadText(tree.path("open.txt")), "Starhold Map Editor - dunes.mpp *");
  EXPECT_EQ(ReadText(tree.path("saved.txt")), "Starhold Map Editor - dunes.mpp");
  EXPECT_FALSE(fs::exists(tree.path("mpp/.recovery")));

  // No: the copy goes, the editor starts on an empty map that Quit leaves
  // without a question, and the saved map stays as it was.
  ASSERT_EQ(RunEditor(tree, EditThenKill("sand")).status, -1);
  ASSERT_TRUE(fs::exists(tree.path("mpp/.recovery")));
  EditorRun refused = RunEditor(tree, StartScript() + kCancel + FileMenu('q'));
  EXPECT_EQ(refused.status, 0) << refused.output;
  EXPECT_FALSE(fs::exists(tree.path("mpp/.recovery")));
  EXPECT_EQ(SlotAt(tree.path("mpp/sand.mpp")), 0);
}

// Text pixels in the prompt line below the map.
int PromptTextPixels(const Shot& shot) {
  int n = 0;
  for (int y = 460; y < 478; ++y)
    for (int x = 2; x < 302; ++x) n += shot.at(x, y) == ShotColour(0x738E);
  return n;
}

TEST(KeepWorkTest, SaveKeepsTheCommentCutsALongOneAloudAndTheCaptionAndPromptTellTheState) {
  EditorTree tree;
  auto caption = [&](const char* name) { return "after 400 caption " + tree.path(name) + "\n"; };
  EditorRun run = RunEditor(
      tree, StartScript() + caption("start.txt") + "after 300 screenshot " +
                tree.path("before.tga") + "\n" + kPaint + caption("changed.txt") + FileMenu('a') +
                "after 300 type dunes\n"
                "after 50 press enter\n"
                "after 400 type a comment of thirty letters\n"
                "after 50 press enter\n"
                "after 400 screenshot " +
                tree.path("cut.tga") +
                "\n"
                "after 50 press enter\n" +  // the notice that it was cut
                "after 400 screenshot " +
                tree.path("saved.tga") + "\n" + caption("saved.txt") + "after 300 click " +
                At(5, 4) + "\nafter 300 screenshot " + tree.path("again.tga") + "\n" +
                caption("again.txt") + FileMenu('s') + "after 400 press enter\n" + FileMenu('q'));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadText(tree.path("start.txt")), "Starhold Map Editor - untitled");
  EXPECT_EQ(ReadText(tree.path("changed.txt")), "Starhold Map Editor - untitled *");
  EXPECT_EQ(ReadText(tree.path("saved.txt")), "Starhold Map Editor - dunes.mpp");
  EXPECT_EQ(ReadText(tree.path("again.txt")), "Starhold Map Editor - dunes.mpp *");
  // The second save offered the comment kept from the first; Enter kept it.
  EXPECT_EQ(Comment(ReadBytes(tree.path("mpp/dunes.mpp"))), "a comment of thirty lette");

  Shot before = ReadShot(tree.path("before.tga")), cut = ReadShot(tree.path("cut.tga")),
       saved = ReadShot(tree.path("saved.tga")), again = ReadShot(tree.path("again.tga"));
  ASSERT_FALSE(before.empty() || cut.empty() || saved.empty() || again.empty());
  // A box over the map said so before the save went on.
  EXPECT_GT(cut.Differences(saved, 200, 150, 240, 180), 1000);
  // "Saved dunes.mpp." in the prompt line until the next change.
  EXPECT_EQ(PromptTextPixels(before), 0);
  EXPECT_GT(PromptTextPixels(saved), 20);
  EXPECT_EQ(PromptTextPixels(again), 0);
}

// White text (the title) on the selector's name-label row, right of the label.
int TitlePixels(const Shot& shot) {
  int n = 0;
  for (int y = 56; y < 78; ++y)
    for (int x = 330; x < 526; ++x) n += shot.at(x, y) == ShotColour(0x7FFF);
  return n;
}

TEST(KeepWorkTest, TheFileSelectorSaysWhatItChoosesAndListsIntactBuildingsOnly) {
  EditorTree tree;
  if (!tree.demo()) GTEST_SKIP() << "the demo buildings are not built";
  auto shot = [&](const char* name) { return "after 500 screenshot " + tree.path(name) + "\n"; };
  const std::string altL =
      "after 100 syskey down lalt\nafter 20 syskey down l\nafter 20 syskey up l\n"
      "after 20 syskey up lalt\n";
  EditorRun run = RunEditor(
      tree, StartScript() + FileMenu('a') + shot("save.tga") + "after 100 press esc\n" +
                "after 300 key down lctrl\nafter 50 click 475 224\nafter 50 key up lctrl\n" +
                shot("slot.tga") + "after 100 press esc\n" + Menu('b', 'p') + shot("bdg.tga") +
                // The second row of the list: the second intact building.
                altL + "after 100 press down\nafter 50 press down\nafter 50 press enter\n" +
                "after 300 click 200 200\nafter 500 press esc\n" + SaveAs("placed"));
  EXPECT_EQ(run.status, 1) << run.output;
  Shot save = ReadShot(tree.path("save.tga")), slot = ReadShot(tree.path("slot.tga")),
       bdg = ReadShot(tree.path("bdg.tga"));
  ASSERT_FALSE(save.empty() || slot.empty() || bdg.empty());
  for (const Shot* s : {&save, &slot, &bdg}) EXPECT_GT(TitlePixels(*s), 30);
  EXPECT_GT(save.Differences(slot, 330, 56, 196, 22), 30);
  EXPECT_GT(slot.Differences(bdg, 330, 56, 196, 22), 30);

  std::vector<uint8_t> map = ReadBytes(tree.path("mpp/placed.mpp"));
  std::string bytes(map.begin(), map.end());
  for (char& c : bytes) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(bytes.find("BUNKER_0"), std::string::npos);
  EXPECT_EQ(bytes.find("BARRACK1"), std::string::npos);
}

}  // namespace
