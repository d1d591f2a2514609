// The data directories, case-blind names and the archive fallback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "base/fatal.h"
#include "base/paths.h"
#include "base/regfile.h"
#include "platform/platform.h"
#include "resfiles/mukformat.h"
#include "resfiles/reset.h"
#include "resfiles/resfiles.h"
#include "tests/resfiles/tree_support.h"
#include "tests/support/fatal_throw.h"

namespace {

std::string ReadStream(FILE* f, size_t n) {
  std::string s(n, '\0');
  s.resize(std::fread(s.data(), 1, n, f));
  return s;
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = PlatGetCurrentDirectory();
    ResetResfilesLayer();
  }
  void TearDown() override {
    ResetResfilesLayer();
    PlatSetCurrentDirectory(cwd_);
  }
  // Primary directory "main" (the program lives there), second "mod".
  void UseDirs(const char* second = "") {
    tree_.dir("main");
    tree_.dir("mod");
    std::string line = *second ? tree_.path(second) : std::string();
    SetDataDirectoriesFor(tree_.path("main/GRIDSMITH").c_str(), line.c_str());
  }
  // The file's bytes: a member's stored size, a loose file whole.
  std::string Open(const char* name) {
    std::vector<uint8_t> bytes;
    return ReadArchivedFile(name, &bytes) ? Text(bytes) : "<none>";
  }
  TempTree tree_;
  std::string cwd_;
};

// A folder listing is kept only once the folder has been still for longer
// than its change stamps can tell apart; a test of the kept listings waits
// that out after making its tree.
void LetTheTreeSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(40)); }

TEST_F(Files, ComponentsAreFoundWithoutRegardToCase) {
  tree_.put("til/ARIDIM.TIL", "tiles");
  tree_.put("CEL/PAGE0001.CEL", "cel");
  tree_.put("Mixed/Sub/Deep.Txt", "deep");
  tree_.put("pick/A.TXT", "upper");
  tree_.put("pick/a.txt", "lower");
  std::string r = tree_.root();
  struct Case {
    const char* name;
    std::string want;
  } cases[] = {
      {"til\\ARIDIM.TIL", r + "/til/ARIDIM.TIL"},
      {"til\\aridim.til", r + "/til/ARIDIM.TIL"},
      {"TIL/Aridim.Til", r + "/til/ARIDIM.TIL"},
      {"cel\\page0001.cel", r + "/CEL/PAGE0001.CEL"},
      {"mixed\\SUB\\deep.txt", r + "/Mixed/Sub/Deep.Txt"},
      // An exact spelling wins; otherwise the first match in byte order.
      {"pick\\a.txt", r + "/pick/a.txt"},
      {"pick\\A.txt", r + "/pick/A.TXT"},
      // What cannot be found is kept as given from there on, for creating.
      {"til\\NEW.TIL", r + "/til/NEW.TIL"},
      {"nodir\\ARIDIM.TIL", r + "/nodir/ARIDIM.TIL"},
      {"cel\\..\\TIL\\aridim.til", r + "/CEL/../til/ARIDIM.TIL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinDataPath(r, c.name), c.want) << c.name;
    EXPECT_EQ(ResolveCasePath(r + "\\" + c.name), c.want) << c.name;
  }
  // The same answers from the kept listings, asked twice so that the second
  // round is answered from them.
  LetTheTreeSettle();
  PathCacheScope folders;
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      EXPECT_EQ(JoinDataPath(r, c.name), c.want) << c.name << " (kept listings)";
      EXPECT_EQ(ResolveCasePath(r + "\\" + c.name), c.want) << c.name << " (kept listings)";
    }
}

// Two folders whose names differ only in case: a name is looked for under
// every spelling, the exact one first, with and without kept listings.
TEST_F(Files, BothSpellingsOfAFolderAreSearched) {
  tree_.put("til/A.TIL", "lower folder");
  tree_.put("TIL/B.TIL", "upper folder");
  tree_.put("TIL/A.TIL", "upper folder too");
  std::string r = tree_.root();
  struct Case {
    const char* name;
    std::string want;
  } cases[] = {
      {"til\\a.til", r + "/til/A.TIL"}, {"TIL\\a.til", r + "/TIL/A.TIL"},
      {"til\\b.til", r + "/TIL/B.TIL"}, {"Til\\B.TIL", r + "/TIL/B.TIL"},
      {"Til\\a.til", r + "/TIL/A.TIL"},  // "TIL" sorts before "til"
      {"til\\c.til", r + "/til/c.til"},
  };
  auto check = [&](const char* how) {
    for (const Case& c : cases) EXPECT_EQ(JoinDataPath(r, c.name), c.want) << c.name << how;
  };
  check("");
  LetTheTreeSettle();
  PathCacheScope folders;
  check(" (first listing)");
  check(" (kept listings)");
}

// Within one load, a name missing from a folder costs no new listing of it:
// the folder is read a fixed number of times however many names are asked.
TEST_F(Files, KeptListingsReadEachFolderOnce) {
  UseDirs();
  for (int i = 0; i < 50; ++i) tree_.put("main/SET/OTHER" + std::to_string(i) + ".BIN", "x");
  LetTheTreeSettle();
  auto readsFor = [&](int names) {
    uint64_t before = FsFolderReads();
    for (int i = 0; i < names; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "set\\SET%.4d.BIN", i);
      EXPECT_EQ(FindDataFile(name), "");
    }
    return FsFolderReads() - before;
  };
  // Without a scope each open keeps listings for itself only.
  EXPECT_GE(readsFor(20), 20u);
  PathCacheScope folders;
  uint64_t one = readsFor(1);
  EXPECT_GE(one, 1u);
  EXPECT_EQ(readsFor(200), 0u);
}

// Whatever the program writes into a folder is found at once, however it
// was written, and what it removed is no longer found.
TEST_F(Files, KeptListingsNeverHideWhatWasWritten) {
  UseDirs();
  tree_.put("main/til/OLD.TIL", "old");
  tree_.put("main/til/GONE.TIL", "gone");
  tree_.put("main/til/MOVE.TMP", "moved");
  LetTheTreeSettle();
  PathCacheScope folders;
  // Each name is asked for once first, so its folder's listing is kept.
  EXPECT_EQ(FindDataFile("til\\new.til"), "");
  EXPECT_EQ(FindDataFile("TIL\\gone.til"), tree_.path("main/til/GONE.TIL"));
  EXPECT_EQ(FindDataFile("til\\renamed.til"), "");
  EXPECT_EQ(FindDataFile("til\\stream.til"), "");
  EXPECT_EQ(FindDataFile("til\\foreign.til"), "");

  std::string why;
  ASSERT_TRUE(ReplaceFileWith(tree_.path("main/til/NEW.TIL"), "new", 3, &why)) << why;
  EXPECT_EQ(FindDataFile("til\\new.til"), tree_.path("main/til/NEW.TIL"));

  ASSERT_TRUE(FsRemove(tree_.path("main/til/GONE.TIL")));
  EXPECT_EQ(FindDataFile("TIL\\gone.til"), "");

  ASSERT_TRUE(FsRename(tree_.path("main/til/MOVE.TMP"), tree_.path("main/til/RENAMED.TIL")));
  EXPECT_EQ(FindDataFile("til\\renamed.til"), tree_.path("main/til/RENAMED.TIL"));

  FILE* f = OpenDataFile("til\\STREAM.TIL", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(FindDataFile("til\\stream.til"), tree_.path("main/til/STREAM.TIL"));

  // Written behind the file layer's back (another program, a plain stream):
  // the folder's changed stamp gives it away.
  std::ofstream(tree_.path("main/til/FOREIGN.TIL")) << "foreign";
  EXPECT_EQ(FindDataFile("til\\foreign.til"), tree_.path("main/til/FOREIGN.TIL"));
  EXPECT_EQ(Open("til\\old.til"), "old");

  // A folder changed a moment ago: a second change within the same tick of
  // the stamping clock would look like none, so its listing is not kept.
  tree_.put("main/fresh/FIRST.TIL", "first");
  EXPECT_EQ(FindDataFile("fresh\\first.til"), tree_.path("main/fresh/FIRST.TIL"));
  EXPECT_EQ(FindDataFile("fresh\\late.til"), "");
  std::ofstream(tree_.path("main/fresh/LATE.TIL")) << "late";
  EXPECT_EQ(FindDataFile("fresh\\late.til"), tree_.path("main/fresh/LATE.TIL"));
}

TEST_F(Files, SearchOrderIsAbsolutePrimaryThenSecond) {
  UseDirs("mod");
  tree_.put("main/til/BOTH.TIL", "main");
  tree_.put("mod/til/BOTH.TIL", "mod");
  tree_.put("mod/TIL/MODONLY.TIL", "mod only");
  tree_.dir("main/til/ADIR.TIL");
  std::string abs = tree_.put("elsewhere/X.BIN", "absolute");

  EXPECT_EQ(Open("til\\both.til"), "main");
  EXPECT_EQ(Open("til\\modonly.til"), "mod only");
  EXPECT_EQ(Open("til\\missing.til"), "<none>");
  EXPECT_EQ(Open(abs.c_str()), "absolute");
  // A directory is not a data file, even where opening one would work.
  EXPECT_EQ(Open("til\\adir.til"), "<none>");
  EXPECT_EQ(FindDataFile("til\\modonly.til"), tree_.path("mod/TIL/MODONLY.TIL"));

  int fd = OpenDataHandle("TIL\\MODONLY.TIL", FS_READ, 0);
  ASSERT_GE(fd, 0);
  char buf[8] = {};
  EXPECT_EQ(::read(fd, buf, 3), 3);
  EXPECT_EQ(std::string(buf), "mod");
  ::close(fd);
  EXPECT_EQ(OpenDataHandle("til\\missing.til", FS_READ, 0), -1);

  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadDataFile("til\\BOTH.til", &bytes));
  EXPECT_EQ(Text(bytes), "main");
  EXPECT_FALSE(ReadDataFile("til\\missing.til", &bytes));

  // Writing goes to the primary directory, into the folder as it is spelled.
  FILE* f = OpenDataFile("TIL\\NEW.TIL", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(FileExists(tree_.path("main/til/NEW.TIL")));
  EXPECT_STREQ(DataFullPath("til\\new.til"), tree_.path("main/til/NEW.TIL").c_str());
}

TEST_F(Files, DirectoriesFromTheCommandLine) {
  tree_.dir("main");
  tree_.dir("mod");
  std::string program = tree_.path("main/GRIDSMITH");
  std::string mod = tree_.path("mod");
  struct Case {
    std::string line;
    std::string second;
  } cases[] = {
      {"", tree_.path("main")},
      {"   ", tree_.path("main")},
      {mod, mod},
      {"  \"" + mod + "\"  ", mod},
      {mod + "/", mod},
      {mod + std::string(259 - mod.size(), '/'), mod},                 // 259 characters: taken
      {mod + std::string(260 - mod.size(), '/'), tree_.path("main")},  // 260: ignored
  };
  for (const Case& c : cases) {
    SetDataDirectoriesFor(program.c_str(), c.line.c_str());
    EXPECT_EQ(PrimaryDataDirectory(), tree_.path("main"));
    EXPECT_EQ(SecondDataDirectory(), c.second) << "line of " << c.line.size();
  }
  // The primary directory becomes the current one.
  EXPECT_EQ(PlatGetCurrentDirectory(), tree_.path("main"));

  // A relative second directory is taken from where the program started.
  PlatSetCurrentDirectory(tree_.root());
  SetDataDirectoriesFor(program.c_str(), "mod");
  EXPECT_EQ(SecondDataDirectory(), mod);
  PlatSetCurrentDirectory(tree_.root());
  EXPECT_TRUE(MakeDataDirectoryCurrent());
  EXPECT_EQ(PlatGetCurrentDirectory(), tree_.path("main"));

  // A directory with spaces typed without quotes arrives in pieces.
  const char* argv[] = {"gridsmith", "my", "mods", nullptr};
  EXPECT_EQ(CommandLineText(3, argv), "my mods");
  EXPECT_EQ(CommandLineText(1, argv), "");
}

TEST_F(Files, ProgramPathWithoutSeparatorIsFatal) {
  SetFatalEndAction(ThrowOnFatal);
  std::string text;
  try {
    SetDataDirectoriesFor("GRIDSMITH", "");
  } catch (const FatalThrown& f) {
    text = f.text;
  }
  SetFatalEndAction(nullptr);
  ResetFatalState();
  EXPECT_EQ(text, "System error 101");
}

// ---- archives ------------------------------------------------------------

std::vector<uint8_t> SetArchive() {
  return MukBuildArchive({{"SET0993.BIN", Bytes("explosion")},
                          {"SET0001.BIN", Bytes("first set")},
                          {"EMPTY.BIN", {}},
                          {"set0002.bin", Bytes("lower case")}});
}

TEST_F(Files, ArchiveFallbackFindsMembersCaseBlind) {
  UseDirs();
  tree_.put("main/SET.MUK", SetArchive());
  tree_.put("main/SET/SET0993.BIN", "loose");

  EXPECT_EQ(Open("SET\\SET0001.BIN"), "first set");
  EXPECT_EQ(Open("set\\set0001.bin"), "first set");
  EXPECT_EQ(Open("SET\\SET0002.BIN"), "lower case");
  EXPECT_EQ(Open("SET\\SET0993.BIN"), "loose");  // a loose file always wins
  EXPECT_EQ(Open("SET\\SET0003.BIN"), "<none>");
  EXPECT_EQ(Open("SET\\SET00001.BIN"), "<none>");
  EXPECT_EQ(Open("SET\\A_NAME_FAR_TOO_LONG_FOR_ANY_ENTRY.BIN"), "<none>");
  // Without a folder there is no archive to look in.
  EXPECT_EQ(Open("SET0001.BIN"), "<none>");
  // The stream stands at the member's data; how much to read is the
  // caller's business.
  uint64_t size = 0;
  FILE* f = OpenArchivedFileSized("SET\\EMPTY.BIN", "rb", &size);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(ReadStream(f, 15), "first setlower ");
  std::fclose(f);

  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadArchivedFile("SET\\SET0001.BIN", &bytes));
  EXPECT_EQ(Text(bytes), "first set");
  EXPECT_TRUE(ReadArchivedFile("SET\\EMPTY.BIN", &bytes));
  EXPECT_TRUE(bytes.empty());
  // The directory was read once, on the first look-up.
  EXPECT_EQ(OpenArchiveCount(), 1);
  CloseArchives();
  EXPECT_EQ(OpenArchiveCount(), 0);
  EXPECT_EQ(Open("SET\\SET0001.BIN"), "first set");
}

TEST_F(Files, BrokenArchivesYieldNothingAndAreNotReadAgain) {
  UseDirs();
  std::vector<uint8_t> good = SetArchive();
  std::vector<uint8_t> badMagic = good;
  PutU16(badMagic.data() + MUK_MAGIC_AT, 0x1234);
  std::vector<uint8_t> shortDir(good.begin(), good.begin() + MUK_HEADER_SIZE + 2 * MUK_ENTRY_SIZE);
  std::vector<uint8_t> negative = good;
  PutU16(negative.data() + MUK_COUNT_AT, 0x8000);
  std::vector<uint8_t> beyond = MukBuildArchive({{"A.BIN", Bytes("x")}});
  PutU32(beyond.data() + MUK_HEADER_SIZE + MUK_NAME_SIZE, 1u << 30);  // data far past the end
  PutU32(beyond.data() + MUK_HEADER_SIZE + MUK_NAME_SIZE + 4, 0xFFFFFFF0u);

  tree_.put("main/BAD.MUK", badMagic);
  tree_.put("main/SHORT.MUK", shortDir);
  tree_.put("main/NEG.MUK", negative);
  tree_.put("main/NONE.MUK", MukBuildArchive({}));
  tree_.put("main/HEAD.MUK", std::vector<uint8_t>(good.begin(), good.begin() + 30));
  tree_.put("main/FAR.MUK", beyond);
  for (const char* name : {"BAD\\SET0001.BIN", "SHORT\\SET0001.BIN", "NEG\\SET0001.BIN",
                           "NONE\\SET0001.BIN", "HEAD\\SET0001.BIN", "NOFILE\\SET0001.BIN"})
    EXPECT_EQ(Open(name), "<none>") << name;
  // No record for an archive that does not exist; one for each that does.
  EXPECT_EQ(OpenArchiveCount(), 5);

  // Mended on disk, an archive already looked at stays empty.
  tree_.put("main/BAD.MUK", good);
  EXPECT_EQ(Open("bad\\SET0001.BIN"), "<none>");
  EXPECT_EQ(OpenArchiveCount(), 5);

  // A member whose data lie outside the archive opens, but cannot be read.
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(ReadArchivedFile("FAR\\A.BIN", &bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(Files, ArchiveOnlyInSecondDirectoryIsRead) {
  UseDirs("mod");
  tree_.put("mod/SET.MUK", SetArchive());
  EXPECT_EQ(Open("SET\\SET0001.BIN"), "first set");
}

}  // namespace
