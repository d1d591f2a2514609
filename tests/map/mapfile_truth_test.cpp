// What loads and saves tell the user matches what happened: cells that
// cannot be drawn are counted, a save creates nothing before the comment is
// asked for, temporaries of killed saves are removed (and only those), and a
// failed save says why without mentioning a file that was never there.
#include <sys/mount.h>
#include <sys/wait.h>

#include <functional>

#include "map/mapdraw.h"
#include "map/mapfile.h"
#include "tests/map/mapfile_fixture.h"

namespace {

using MapFileTruthTest = MapFileTest;

// ---- cells the views cannot draw ----------------------------------------------

TEST_F(MapFileTruthTest, LoadCountsTheCellsThatCannotBeDrawnAndWhy) {
  OldMap m;
  m.names = {"GRASS", "!EMPTY!"};
  // Column 2 is of the empty slot 1, column 4 names tile 60 of 45.
  m.cell = [](int x, int y) {
    (void)y;
    if (x == 2) return static_cast<uint16_t>(MakeTerrain(1, 0, 3));
    if (x == 4) return static_cast<uint16_t>(MakeTerrain(0, 0, 60));
    return static_cast<uint16_t>(MakeTerrain(0, 0, 20));
  };
  ASSERT_EQ(Load(m.Bytes()), 0) << report_.text;
  std::vector<UndrawableCell> cells = FindUndrawableCells();
  size_t empty = 0, beyond = 0;
  for (const UndrawableCell& c : cells) {
    if (c.fault == CellFault::kEmptySlot) {
      EXPECT_EQ(c.x, 2);
      EXPECT_EQ(UndrawableCellReason(c), "slot 1 holds no tileset");
      ++empty;
    } else {
      EXPECT_EQ(c.x, 4);
      EXPECT_EQ(UndrawableCellReason(c), "tile 60 is beyond the 45 tiles of GRASS");
      ++beyond;
    }
  }
  ASSERT_GE(empty, static_cast<size_t>(m.height));
  ASSERT_EQ(beyond, empty);
  const std::string n = std::to_string(empty);
  EXPECT_NE(report_.text.find(std::to_string(2 * empty) + " cells of the map cannot be drawn"),
            std::string::npos)
      << report_.text;
  EXPECT_NE(report_.text.find(n + " cells of slots that hold no tileset"), std::string::npos);
  EXPECT_NE(report_.text.find(n + " cells with tiles beyond their tileset's count"),
            std::string::npos);

  // A map whose every cell can be drawn says nothing of the sort.
  ASSERT_EQ(Load(OldMap{}.Bytes()), 0);
  EXPECT_TRUE(FindUndrawableCells().empty());
  EXPECT_EQ(report_.text, "");
}

// ---- saving ---------------------------------------------------------------------

// What the folder held when the comment was asked for.
std::vector<std::string> g_atQuestion;
std::string g_folder;
int RecordFolder(char* text) {
  std::vector<std::string> names;
  FsListNames(g_folder, &names);
  g_atQuestion = names;
  std::memcpy(text, "asked", 6);
  return 1;
}

TEST_F(MapFileTruthTest, TheCommentIsAskedBeforeAnythingIsCreated) {
  MakeBusyMap();
  g_folder = tree_.path("mpp");
  MapFileOptions ask;
  ask.askComment = RecordFolder;
  std::string error;
  ASSERT_EQ(SaveMapFileNamedWith("mpp\\new.mpp", ask, nullptr, &error), 1) << error;
  EXPECT_TRUE(g_atQuestion.empty()) << g_atQuestion.front();
  std::vector<uint8_t> bytes = ReadFileBytes(tree_.path("mpp/new.mpp"));
  ASSERT_GT(bytes.size(), 25u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[bytes.size() - 25])), "asked");
  EXPECT_EQ(tree_.list("mpp"), std::vector<std::string>{"new.mpp"});
}

// A process id that surely runs no process now: a child that has ended.
unsigned DeadProcessId() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return static_cast<unsigned>(child);
}

TEST_F(MapFileTruthTest, StaleSaveTemporariesAreRemovedAndNothingElse) {
  struct {
    const char* name;
    bool saveOfOneRemoves;
    bool folderSweepRemoves;
  } kCases[] = {
      {"one.mpp.new%D-0", true, true},    // a killed save of one.mpp
      {"one.mpp.new%D-17", true, true},   // a later attempt of it
      {"one.mpp.new%L-0", false, false},  // a save running now
      {"one.mpp.new%D-0x", false, false}, {"one.mpp.new%D", false, false},
      {"one.mpp.new-0", false, false},    {"one.mpp.new0-0", false, false},
      {"xone.mpp.new%D-0", false, true},  // the map xone.mpp's
      {"One.MPP.new%D-0", false, true},   // another map's, to a case-sensitive folder
      {"two.mpp.new%D-3", false, true},   {"notes.txt.new%D-0", false, false},  // not a map's
  };
  const std::string dead = std::to_string(DeadProcessId());
  const std::string live = std::to_string(getpid());
  auto expand = [&](std::string n) {
    for (auto [key, value] : {std::pair{"%D", dead}, std::pair{"%L", live}})
      if (size_t at = n.find(key); at != std::string::npos) n.replace(at, 2, value);
    return n;
  };
  for (const auto& c : kCases) tree_.put("mpp/" + expand(c.name), std::string("x"));
  // Not regular files: kept whatever their names.
  tree_.dir("mpp/" + expand("one.mpp.new%D-5"));
  ASSERT_EQ(symlink("one.mpp", tree_.path("mpp/" + expand("one.mpp.new%D-6")).c_str()), 0);

  MakeBusyMap();
  std::string error;
  ASSERT_EQ(WriteMapFileNamed("mpp\\one.mpp", "c", &error), 1) << error;
  for (const auto& c : kCases)
    EXPECT_EQ(tree_.exists("mpp/" + expand(c.name)), !c.saveOfOneRemoves) << c.name;
  EXPECT_TRUE(tree_.exists("mpp/" + expand("one.mpp.new%D-5")));
  EXPECT_TRUE(tree_.exists("mpp/" + expand("one.mpp.new%D-6")));

  RemoveStaleSaveTemporariesIn(tree_.path("mpp"));
  for (const auto& c : kCases)
    EXPECT_EQ(tree_.exists("mpp/" + expand(c.name)), !c.saveOfOneRemoves && !c.folderSweepRemoves)
        << c.name;
  EXPECT_TRUE(tree_.exists("mpp/one.mpp"));
  EXPECT_TRUE(tree_.exists("mpp/" + expand("one.mpp.new%D-5")));
}

// A small file system mounted on a folder of the scratch tree for one test;
// mounting needs root and may be refused even then (a container).
class Mount {
 public:
  Mount(const std::string& at, const char* options) : at_(at) {
    mounted_ = ::mount("gs-test", at.c_str(), "tmpfs", 0, options) == 0;
  }
  ~Mount() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool Remount(unsigned long flags, const char* options) {
    return ::mount("gs-test", at_.c_str(), "tmpfs", MS_REMOUNT | flags, options) == 0;
  }

 private:
  std::string at_;
  bool mounted_ = false;
};

TEST_F(MapFileTruthTest, AFullDiskOnANewNameSaysSoAndNothingOfAnOldFile) {
  tree_.dir("small");
  Mount disk(tree_.path("small"), "size=64k");
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
  // The largest map takes far more than 64 KiB.
  ASSERT_GT(CreateMapGrid(255, 255), 0u);
  std::string error;
  EXPECT_EQ(WriteMapFileNamed(tree_.path("small/big.mpp").c_str(), "c", &error), 0);
  EXPECT_EQ(error,
            "Could not write " + tree_.path("small/big.mpp") + ": no space left on the disk.");
  EXPECT_TRUE(tree_.list("small").empty());

  // Over an existing map the old file is kept, and that is said.
  tree_.put("small/old.mpp", std::string("old"));
  EXPECT_EQ(WriteMapFileNamed(tree_.path("small/old.mpp").c_str(), "c", &error), 0);
  EXPECT_EQ(error, "Could not write " + tree_.path("small/old.mpp") +
                       ": no space left on the disk; the file there was left as it was.");
  EXPECT_EQ(tree_.read("small/old.mpp"), "old");
  EXPECT_EQ(tree_.list("small"), std::vector<std::string>{"old.mpp"});

  // Read-only: nothing can be made beside it.
  if (!disk.Remount(MS_RDONLY, "size=64k")) GTEST_SKIP() << "cannot remount read-only";
  ASSERT_GT(CreateMapGrid(70, 70), 0u);
  EXPECT_EQ(WriteMapFileNamed(tree_.path("small/old.mpp").c_str(), "c", &error), 0);
  EXPECT_EQ(error, "Could not create a file beside " + tree_.path("small/old.mpp") +
                       ": the file system is read-only.");
  EXPECT_EQ(tree_.read("small/old.mpp"), "old");
}

TEST_F(MapFileTruthTest, AFolderWithoutWritePermissionSaysPermissionDenied) {
  tree_.dir("ro");
  chmod(tree_.root().c_str(), 0755);
  chmod(tree_.path("ro").c_str(), 0555);
  ASSERT_GT(CreateMapGrid(70, 70), 0u);
  const std::string target = tree_.path("ro/map.mpp");
  const std::string expected = "Could not create a file beside " + target + ": permission denied.";
  // Root may write anywhere: the save is tried by an ordinary user, in a
  // child process that reports through its exit status.
  std::function<bool()> attempt = [&] {
    std::string error;
    return WriteMapFileNamed(target.c_str(), "c", &error) == 0 && error == expected;
  };
  if (geteuid() != 0) {
    EXPECT_TRUE(attempt());
  } else {
    pid_t child = fork();
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      _exit(attempt() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "expected: " << expected;
  }
  EXPECT_TRUE(tree_.list("ro").empty());
  chmod(tree_.path("ro").c_str(), 0755);
}

}  // namespace
