// The installed editor: cmake --install puts the programs in bin/ and the
// data tree in share/gridsmith/; the editor started from the PATH finds the
// tree and keeps the user's maps in a folder of the user's own, leaving the
// installed tree as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "editor/datadirs.h"
#include "integration_support.h"
#include "map/mapfile.h"
#include "program_run.h"

namespace fs = std::filesystem;

namespace {

// Every file under root with its size and modification time.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st;
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    out[e.path().string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                             std::to_string(st.st_mtim.tv_sec) + "." +
                             std::to_string(st.st_mtim.tv_nsec);
  }
  return out;
}

// Saves the map as "first" with a comment, then the script ends the run.
std::string SaveScript() {
  return StartScript() + Menu('f', 'a') +
         "after 300 type first\nafter 50 press enter\nafter 300 type one\n"
         "after 50 press enter\nafter 500 screenshot saved.tga\n";
}

class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new ScratchDir;
    std::string cmd = std::string("'") + CMAKE_COMMAND + "' --install '" + GS_BINARY_DIR +
                      "' --prefix '" + prefix_->root() + "' >/dev/null";
    installed_ = std::system(cmd.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install failed"; }

  // The installed gridsmith, found through the PATH, headless on the script.
  ToolRun Run(const std::string& script, const std::vector<std::string>& env,
              const std::string& args = "") {
    std::string scriptPath = work_.put("session.txt", script);
    std::string line = "env -u XDG_DATA_HOME PATH='" + prefix_->path("bin") +
                       ":/usr/bin:/bin' GRIDSMITH_VIDEO=headless GRIDSMITH_SCRIPT='" + scriptPath +
                       "' GRIDSMITH_NO_DIALOGS=1";
    for (const std::string& e : env) line += " '" + e + "'";
    line += " gridsmith " + args;
    return RunTool(work_.root(), "/bin/sh", {"-c", line});
  }

  static ScratchDir* prefix_;
  static bool installed_;
  ScratchDir work_;
};
ScratchDir* InstallTest::prefix_ = nullptr;
bool InstallTest::installed_ = false;

TEST_F(InstallTest, ProgramsAndTheDataTreeGoWhereTheyBelong) {
  for (const char* p : {"gridsmith", "gridsmith-render", "troopgen", "armsgen", "cardgen",
                        "spillpak", "mukpack", "rescomp", "fntmake"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(::access(prefix_->path(std::string("bin/") + p).c_str(), X_OK), 0);
    EXPECT_FALSE(fs::exists(prefix_->path(std::string("share/gridsmith/") + p)));
  }
  for (const char* f : {"win.res", "GRIDSMITH.RES", "CHAR1216.FNT", "MOUSE.MSK", "SET.MUK",
                        "til/ARIDIM.TIL", "mpp"})
    EXPECT_TRUE(fs::exists(prefix_->path(std::string("share/gridsmith/") + f))) << f;
  EXPECT_FALSE(fs::exists(prefix_->path("bin/win.res")));
}

TEST_F(InstallTest, MapsAreSavedInTheUsersFolderAndTheInstalledTreeStaysAsItWas) {
  const fs::path tree = prefix_->path("share/gridsmith");
  const auto before = Snapshot(tree);
  work_.dir("home");
  work_.dir("xdg");
  struct {
    const char* what;
    std::vector<std::string> env;
    std::string folder;  // where the user's maps go
  } cases[] = {
      {"the data home named",
       {"HOME=" + work_.path("home"), "XDG_DATA_HOME=" + work_.path("xdg")},
       work_.path("xdg/gridsmith")},
      {"the data home by default",
       {"HOME=" + work_.path("home")},
       work_.path("home/.local/share/gridsmith")},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun run = Run(SaveScript(), c.env);
    EXPECT_EQ(run.status, 1) << run.output;  // the script ran out: the end of a headless run
    std::vector<uint8_t> saved = ReadBytes(c.folder + "/mpp/first.mpp");
    MapFileHeader header;
    ASSERT_TRUE(ParseMapHeader(saved.data(), saved.size(), &header)) << run.output;
    EXPECT_STREQ(header.names[0], "ARIDIM");
    // The first run made the folder private and put the demo maps and the
    // buildings in it to start from.
    struct stat st;
    ASSERT_EQ(::lstat(c.folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const auto& e : fs::directory_iterator(tree / "mpp"))
      EXPECT_TRUE(fs::exists(c.folder + "/mpp/" + e.path().filename().string())) << e.path();
    EXPECT_FALSE(fs::is_empty(c.folder + "/bdg"));
  }
  EXPECT_EQ(Snapshot(tree), before);
}

TEST_F(InstallTest, ADirectoryOnTheCommandLineIsWhereMapsGo) {
  const fs::path tree = prefix_->path("share/gridsmith");
  const auto before = Snapshot(tree);
  work_.dir("home");
  work_.dir("project/mpp");
  ToolRun run = Run(SaveScript(), {"HOME=" + work_.path("home")}, "project");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(fs::exists(work_.path("project/mpp/first.mpp"))) << run.output;
  EXPECT_FALSE(fs::exists(work_.path("home/.local/share/gridsmith")));
  EXPECT_EQ(Snapshot(tree), before);
}

TEST(DataDirsTest, TheInstalledTreeIsFoundOnlyWhereTheProgramHasNoneOfItsOwn) {
  ScratchDir d;
  d.dir("build/bin");
  d.put("build/bin/win.res", "x");
  d.dir("usr/bin");
  d.dir("usr/share/gridsmith");
  d.put("usr/share/gridsmith/win.res", "x");
  d.dir("build/share/gridsmith");
  d.put("build/share/gridsmith/win.res", "x");
  d.dir("lost/bin");
  struct {
    std::string programDir, tree;
  } cases[] = {
      {d.path("usr/bin"), d.path("usr/share/gridsmith")},
      {d.path("build/bin"), ""},  // a build tree: its data lies beside the program
      {d.path("lost/bin"), ""},
      {"relative/bin", ""},
  };
  for (auto& c : cases) EXPECT_EQ(InstalledDataTree(c.programDir), c.tree) << c.programDir;
}

TEST(DataDirsTest, TheUsersFolderFollowsTheDesktopsRules) {
  struct {
    const char *home, *xdg, *folder;
  } cases[] = {
      {"/h", "/x", "/x/gridsmith"},
      {"/h", nullptr, "/h/.local/share/gridsmith"},
      {"/h", "", "/h/.local/share/gridsmith"},
      {"/h", "relative", "/h/.local/share/gridsmith"},  // ignored, as the rules say
      {nullptr, nullptr, ""},
      {"relative", nullptr, ""},
  };
  const char* oldHome = std::getenv("HOME");
  std::string savedHome = oldHome ? oldHome : "";
  for (auto& c : cases) {
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(UserDataFolder(), c.folder)
        << (c.home ? c.home : "-") << " " << (c.xdg ? c.xdg : "-");
  }
  unsetenv("XDG_DATA_HOME");
  oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
