// The file selector on a temporary directory tree, driven by scripted keys
// and clicks.
#include "toolkit/filesel.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "res_helpers.h"
#include "system/event.h"
#include "toolkit/dialog.h"
#include "toolkit/edit.h"
#include "toolkit/listbox.h"

namespace fs = std::filesystem;

namespace {

struct Snapshot {
  std::string cwd, edit;
  std::vector<std::string> files, dirs;
  bool selectorActive = false;
  bool operator==(const Snapshot&) const = default;
};
std::vector<Snapshot> g_snaps;

std::vector<std::string> ItemsOf(Window* w) {
  std::vector<std::string> out;
  auto* box = dynamic_cast<ListBox*>(w);
  if (!box) return out;
  for (int32_t i = 0; i < box->count; ++i) out.push_back(box->Item(i));
  return out;
}

// Looks at the selector between events.
void Watch() {
  Dialog* d = RunningFileSelector();
  if (!d) return;
  Snapshot s;
  s.cwd = PlatGetCurrentDirectory();
  if (auto* e = dynamic_cast<EditField*>(GetItem(d, 101))) s.edit = e->Text();
  s.files = ItemsOf(GetItem(d, 102));
  s.dirs = ItemsOf(GetItem(d, 103));
  s.selectorActive = GetActiveWindow() == d;
  if (g_snaps.empty() || !(g_snaps.back() == s)) g_snaps.push_back(s);
}

class FileSelTest : public ResTest {
 protected:
  void SetUp() override {
    ResTest::SetUp();
    g_snaps.clear();
    AddTickHandler(Watch);
    std::vector<uint16_t> frames = SolidFrames(40, 40, {0x001F, 0x03E0, 0x7C00, 0x7FFF});
    WriteDataFile("bin\\DONE.img", MakePictureFile(40, 160, frames));
    WriteDataFile("bin\\CANCEL.img", MakePictureFile(40, 160, frames));
    root = dataDir + "/tree";
    for (const char* d : {"Maps", "sub", ".git"}) fs::create_directories(root + "/" + d);
    for (const char* f : {"Alpha.MPP", "beta.mpp", "gamma.txt", ".hidden.mpp", "README",
                          "sub/inner.mpp", "Maps/one.mpp"})
      std::ofstream(root + "/" + f) << "x";
    ASSERT_TRUE(PlatSetCurrentDirectory(root));
  }
  void TearDown() override {
    RemoveTickHandler(Watch);
    ResTest::TearDown();
  }
  int32_t Run(const char* pattern, bool save, const std::string& script) {
    Script(script);
    std::memset(path, '#', sizeof path);
    return SelectFile(nullptr, pattern, path, save ? 1 : 0);
  }
  bool Saw(const std::string& edit) const {
    for (const Snapshot& s : g_snaps)
      if (s.edit == edit) return true;
    return false;
  }
  bool SawMessageBox() const {
    for (const Snapshot& s : g_snaps)
      if (!s.selectorActive) return true;
    return false;
  }
  std::string root;
  char path[FILESEL_PATH_SIZE + 8];
};

}  // namespace

TEST_F(FileSelTest, ListsMatchingFilesAndDirectoriesLowerCasedAndSorted) {
  EXPECT_EQ(Run("*.mpp", false, "at 200 press escape"), 0);
  ASSERT_FALSE(g_snaps.empty());
  const Snapshot& s = g_snaps.front();
  EXPECT_EQ(s.files, (std::vector<std::string>{"alpha.mpp", "beta.mpp"}));
  // No drive entries here: the list holds directories only, ".." first.
  EXPECT_EQ(s.dirs, (std::vector<std::string>{"..", "maps", "sub"}));
  EXPECT_EQ(s.edit, "*.mpp");
  EXPECT_EQ(FileSelectorGlobals().pattern, "*.mpp");
  EXPECT_STREQ(path, "*.mpp");
}

TEST_F(FileSelTest, APatternWithoutWildcardsBecomesOneForItsExtension) {
  Run("map.txt", false, "at 200 press escape");
  EXPECT_EQ(g_snaps.front().files, (std::vector<std::string>{"gamma.txt"}));
  Run("none", false, "at 200 press escape");
  // "*.*" takes names without a dot too.
  EXPECT_EQ(g_snaps.back().files,
            (std::vector<std::string>{"alpha.mpp", "beta.mpp", "gamma.txt", "readme"}));
}

TEST_F(FileSelTest, TypingADirectoryEntersItAndShowsThePattern) {
  EXPECT_EQ(Run("*.mpp", false, "at 200 type sub\nafter 100 press enter\nafter 200 press escape"),
            0);
  EXPECT_EQ(PlatGetCurrentDirectory(), fs::path(root + "/sub").string());
  const Snapshot& s = g_snaps.back();
  EXPECT_EQ(s.files, (std::vector<std::string>{"inner.mpp"}));
  EXPECT_EQ(s.edit, "*.mpp");
  // A directory part with a name: the part is entered, the name looked up.
  EXPECT_EQ(Run("*.mpp", false, "at 200 type ../maps/ONE\nafter 100 press enter"), 1);
  EXPECT_STREQ(path, "one.mpp");
  EXPECT_EQ(PlatGetCurrentDirectory(), fs::path(root + "/Maps").string());
}

TEST_F(FileSelTest, ANameWithoutExtensionFindsTheFileOfThePattern) {
  EXPECT_EQ(Run("*.mpp", false, "at 200 type alpha\nafter 100 press enter"), 1);
  EXPECT_STREQ(path, "Alpha.MPP");  // as the file system spells it
  EXPECT_FALSE(SawMessageBox());
}

TEST_F(FileSelTest, AMissingFileInOpenModeSaysSoAndStaysOpen) {
  EXPECT_EQ(Run("*.mpp", false,
                "at 200 type nothere\nafter 100 press enter\nafter 300 press enter\n"
                "after 300 press escape"),
            0);
  EXPECT_TRUE(SawMessageBox());
  EXPECT_STREQ(path, "nothere");
}

TEST_F(FileSelTest, SaveModeAcceptsANewNameAndLeavesNoFileBehind) {
  EXPECT_EQ(Run("*.mpp", true, "at 200 type newmap\nafter 100 press enter"), 1);
  EXPECT_STREQ(path, "newmap.mpp");
  EXPECT_FALSE(fs::exists(root + "/newmap.mpp"));
  EXPECT_FALSE(SawMessageBox());
}

TEST_F(FileSelTest, SaveModeAsksBeforeReplacingAFile) {
  // Escape in the question is Cancel; Enter presses Done.
  EXPECT_EQ(Run("*.mpp", true, "at 200 type beta\nafter 100 press enter\nafter 400 press escape"),
            0);
  EXPECT_STREQ(path, "beta.mpp");
  EXPECT_EQ(
      Run("*.mpp", true, "at 200 type beta.mpp\nafter 100 press enter\nafter 400 press enter"), 1);
  EXPECT_TRUE(fs::exists(root + "/beta.mpp"));
}

TEST_F(FileSelTest, APatternWithADirectoryStartsInsideIt) {
  EXPECT_EQ(Run("sub\\*.mpp", false, "at 200 press escape"), 0);
  EXPECT_EQ(PlatGetCurrentDirectory(), fs::path(root + "/sub").string());
  EXPECT_EQ(g_snaps.front().files, (std::vector<std::string>{"inner.mpp"}));
  EXPECT_EQ(g_snaps.front().edit, "*.mpp");
  EXPECT_EQ(FileSelectorGlobals().pattern, "*.mpp");
}

TEST_F(FileSelTest, TheListsWalkAndChoose) {
  // Alt+D: the directory list; Down to "..", Down to "maps" (the field shows
  // it with the pattern), Enter enters it; Alt+L: the files, Down, Enter.
  EXPECT_EQ(Run("*.mpp", false,
                "at 200 syskey down lalt\nafter 10 press d\nafter 10 syskey up lalt\n"
                "after 100 press down\nafter 100 press down\nafter 100 press enter\n"
                "after 200 syskey down lalt\nafter 10 press l\nafter 10 syskey up lalt\n"
                "after 100 press down\nafter 100 press enter"),
            1);
  EXPECT_TRUE(Saw("maps/*.mpp"));
  EXPECT_EQ(PlatGetCurrentDirectory(), fs::path(root + "/Maps").string());
  EXPECT_STREQ(path, "one.mpp");
}

TEST_F(FileSelTest, ClickingOkAndCancel) {
  // OK at (188, 304), Cancel at (356, 304) on a 640-wide screen.
  EXPECT_EQ(Run("*.mpp", false, "at 200 type beta\nafter 100 click 200 310"), 1);
  EXPECT_STREQ(path, "beta.mpp");
  EXPECT_EQ(Run("*.mpp", false, "at 200 click 370 310"), 0);
}

TEST_F(FileSelTest, ALongTypedNameNeverOverflowsThePath) {
  // Typed in runs of 40 keys: the event ring holds 100 events.
  std::string script = "at 200 press home";
  for (int i = 0; i < 10; ++i) script += "\nafter 100 type " + std::string(40, 'q');
  script += "\nafter 100 press enter\nafter 300 press enter\nafter 300 press escape";
  EXPECT_EQ(Run("*.mpp", false, script), 0);
  EXPECT_EQ(std::strlen(path), static_cast<size_t>(FILESEL_PATH_SIZE - 1));
  for (size_t i = FILESEL_PATH_SIZE; i < sizeof path; ++i) EXPECT_EQ(path[i], '#');
}

namespace {

// How many colours the selector's title place shows (the name label's row,
// right of the label): the frame's background alone when there is no title.
int g_titleColours = 0;
void WatchTitle() {
  if (!RunningFileSelector()) return;
  int32_t cw = ToolkitCellWidth(), ch = ToolkitCellHeight();
  int32_t left = FileSelectorGlobals().left;
  std::vector<uint16_t> seen;
  for (int32_t y = 4 * ch - 4; y < 5 * ch - 4; ++y)
    for (int32_t x = left + 18 * cw; x < left + 35 * cw; ++x) {
      uint16_t p = HeadlessPixel(x, y);
      if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
    }
  g_titleColours = std::max(g_titleColours, static_cast<int>(seen.size()));
}

bool StartsWithB(const char* name) { return name[0] == 'b' || name[0] == 'B'; }

}  // namespace

TEST_F(FileSelTest, TheCallerChoosesWhichFilesAreListedAndTitlesTheSelector) {
  AddTickHandler(WatchTitle);
  g_titleColours = 0;
  Script("at 200 press escape");
  EXPECT_EQ(SelectFile(nullptr, "*.mpp", path, 0, FileSelectorOptions{nullptr, StartsWithB}), 0);
  EXPECT_EQ(g_snaps.front().files, (std::vector<std::string>{"beta.mpp"}));
  const int untitled = g_titleColours;
  EXPECT_EQ(untitled, 1);

  // A name left out of the list is still taken when typed.
  g_titleColours = 0;
  Script("at 200 type alpha\nafter 100 press enter");
  EXPECT_EQ(SelectFile(nullptr, "*.mpp", path, 0, FileSelectorOptions{"Open map", StartsWithB}), 1);
  EXPECT_STREQ(path, "Alpha.MPP");
  EXPECT_GT(g_titleColours, untitled);
  RemoveTickHandler(WatchTitle);
}

// A folder no file can be made in: the selector says so, stays open in that
// folder and keeps the typed name, so that the user can pick another folder.
TEST_F(FileSelTest, SaveModeSaysWhyANameCannotBeCreatedAndKeepsIt) {
  const std::string locked = root + "/locked";
  fs::create_directories(locked);
  std::ofstream(locked + "/there.mpp") << "x";
  // Root writes through permission bits, so the folder is a read-only file
  // system of its own; where mounting is refused, the bits must do.
  bool mounted = ::mount("gs-test", locked.c_str(), "tmpfs", MS_RDONLY, "size=16k") == 0;
  if (!mounted) {
    if (geteuid() == 0) GTEST_SKIP() << "root cannot mount a read-only folder here";
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  }
  int32_t result = Run("*.mpp", true,
                       "at 200 type locked/newmap\nafter 100 press enter\n"
                       "after 400 press enter\nafter 300 press escape");
  if (mounted) ::umount2(locked.c_str(), MNT_DETACH);
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(SawMessageBox());
  ASSERT_FALSE(g_snaps.empty());
  const Snapshot& last = g_snaps.back();
  EXPECT_EQ(last.cwd, locked);
  EXPECT_EQ(last.edit, "newmap.mpp");
  if (!mounted) {
    EXPECT_EQ(last.files, std::vector<std::string>{"there.mpp"});
  }
  EXPECT_FALSE(fs::exists(locked + "/newmap.mpp"));
}
