// mukpack, run as a program; its archives must read back through SPILLPAK.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "resfiles/mukformat.h"
#include "tests/extractor/run_support.h"

namespace {

// Runs mukpack as a separate process in a scratch folder and judges it by exit status, console
// text and the bytes left on disk. The packing tests put input files in place, run the program
// through Pack and decode the archive with Directory; the first also hands it to SPILLPAK. The
// listing tests go the other way: they build archive bytes in memory, spoil some of them and
// expect -l to report the damage. Each test makes its own ScratchDir, so none depends on another's
// files.
std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// The program starts in the scratch root, so relative names in args, and the archive it writes,
// resolve there.
RunResult Pack(const ScratchDir& d, const std::vector<std::string>& args) {
  return RunIn(d.root(), MUKPACK_EXE, args);
}

// Checks the header while decoding. It returns a value, so it can use EXPECT but not ASSERT: after
// a failed check it still returns what was parsed. An archive shorter than the header gives an
// empty list.
std::vector<MukEntry> Directory(const std::string& archive) {
  std::vector<uint8_t> a(archive.begin(), archive.end());
  std::vector<MukEntry> dir;
  if (a.size() < MUK_HEADER_SIZE) return dir;
  MukHeader h = MukParseHeader(a.data());
  EXPECT_EQ(h.magic, MUK_MAGIC);
  EXPECT_EQ(h.version, MUK_VERSION);
  EXPECT_EQ(std::string(archive.data(), 34), std::string(MUK_SIGNATURE) + "\x1A");
  EXPECT_TRUE(
      MukParseDirectory(a.data() + MUK_HEADER_SIZE, a.size() - MUK_HEADER_SIZE, h.count, &dir));
  return dir;
}

TEST(Mukpack, BuildsSortedBackToBackArchivesThatExtract) {
  ScratchDir d;
  d.put("in/set0002.bin", "two");
  d.put("in/SET0001.BIN", "one!");
  d.put("in/_A.BIN", "underscore");
  d.put("in/EMPTY", "");
  d.put("in/.hidden", "skipped");
  d.put("extra/Zed.TXT", Pattern(70000, 9));
  RunResult r = Pack(d, {"SET.MUK", "in", "extra/Zed.TXT"});
  ASSERT_EQ(r.status, 0) << r.err;

  std::string archive = d.read("SET.MUK");
  std::vector<MukEntry> dir = Directory(archive);
  // Case-folded order: letters count as lower case (0x61 and up), so '_'
  // (0x5F) comes before every one of them.
  std::vector<std::string> names;
  for (const MukEntry& e : dir) names.push_back(e.name);
  // Members are stored without their folder and keep their own case; .hidden is left out, while
  // the empty file still gets an entry.
  EXPECT_EQ(names,
            (std::vector<std::string>{"_A.BIN", "EMPTY", "SET0001.BIN", "set0002.bin", "Zed.TXT"}));
  // Data must start right after the directory and each member where the last one ended. The
  // running total must then equal the file size, which rules out gaps and trailing bytes.
  uint64_t at = MUK_HEADER_SIZE + MUK_ENTRY_SIZE * dir.size();
  for (const MukEntry& e : dir) {
    EXPECT_EQ(e.offset, at) << e.name;
    at += e.size;
  }
  EXPECT_EQ(archive.size(), at);
  EXPECT_EQ(archive.substr(dir[2].offset, dir[2].size), "one!");

  r = Pack(d, {"-l", "SET.MUK"});
  EXPECT_EQ(r.status, 0);
  // The columns are name, size and offset: "underscore" is 10 bytes, and 161 is the header plus
  // five directory entries, where the first member's data begins.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "_A.BIN               10        161");

  d.dir("out");
  r = RunIn(d.path("out"), SPILLPAK_EXE, {"../SET.MUK", "LIST"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(d.read("out/Zed.TXT"), d.read("extra/Zed.TXT"));
  // EMPTY is in the archive but not in this list, because SPILLPAK makes no file for a member of
  // size zero.
  EXPECT_EQ(d.read("out/LIST.LST"), "_A.BIN\nSET0001.BIN\nset0002.bin\nZed.TXT\n");
}

TEST(Mukpack, RefusesBadInputAndKeepsTheOldArchive) {
  ScratchDir d;
  d.put("OLD.MUK", "previous archive");
  // Base and extension have limits of their own: A.BINX is only six characters long and is still
  // refused. The last pair sits in two folders, yet clashes because only the file name is stored.
  struct Case {
    const char* what;
    std::vector<std::string> files;  // put, then packed
  } cases[] = {
      {"long base", {"TOOLONGNAME.BIN"}},
      {"long extension", {"A.BINX"}},
      {"two dots", {"A.B.C"}},
      {"space", {"A B.BIN"}},
      {"trailing dot", {"A."}},
      {"same name but for case", {"a/SET.BIN", "b/set.bin"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"OLD.MUK"};
    for (const std::string& f : c.files) {
      d.put(f, "x");
      args.push_back(f);
    }
    RunResult r = Pack(d, args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_FALSE(r.err.empty()) << c.what;
    EXPECT_EQ(d.read("OLD.MUK"), "previous archive") << c.what;
  }
  EXPECT_EQ(Pack(d, {"OLD.MUK", "nothere.bin"}).status, 1);
  // An archive name with no inputs is a usage error, status 2, unlike the status 1 for inputs that
  // are refused.
  EXPECT_EQ(Pack(d, {"OLD.MUK"}).status, 2);
  // The exact listing also shows that no failed run left a partial or temporary file behind.
  EXPECT_EQ(d.list(), (std::vector<std::string>{"A B.BIN", "A.", "A.B.C", "A.BINX", "OLD.MUK",
                                                "TOOLONGNAME.BIN", "a", "b"}));
}

// Files that happen to stand beside the archive, under any name, stay as they
// were: an input with the name of an old temporary file, or a link planted
// there, is neither destroyed nor followed.
TEST(Mukpack, WritesAFreshFileBesideTheArchive) {
  ScratchDir d;
  d.put("victim", "precious");
  d.put("SET.tmp", "an input");
  d.put("SET", "the old archive");
  ASSERT_EQ(::symlink(d.path("victim").c_str(), d.path("SET.MUK.tmp").c_str()), 0);
  RunResult r = Pack(d, {"SET", "SET.tmp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.read("SET.tmp"), "an input");
  std::vector<MukEntry> dir = Directory(d.read("SET"));
  ASSERT_EQ(dir.size(), 1u);
  // No length is needed, since the data of the only member runs to the end of the archive.
  EXPECT_EQ(d.read("SET").substr(dir[0].offset), "an input");
  r = Pack(d, {"SET.MUK", "SET.tmp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.read("victim"), "precious");
  // The planted link is still there under its name, and neither run left a temporary file of its
  // own.
  EXPECT_EQ(d.list(),
            (std::vector<std::string>{"SET", "SET.MUK", "SET.MUK.tmp", "SET.tmp", "victim"}));
}

// A named pipe would block an open for ever: as an input, as the archive to
// list and as the archive to write it is refused at once.
TEST(Mukpack, RefusesWhatIsNotARegularFile) {
  ScratchDir d;
  ASSERT_EQ(::mkfifo(d.path("PIPE.BIN").c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo(d.path("P.MUK").c_str(), 0666), 0);
  d.put("A.BIN", "a");
  d.put("in/B.BIN", "b");
  ASSERT_EQ(::mkfifo(d.path("in/C.BIN").c_str(), 0666), 0);
  struct Case {
    std::vector<std::string> args;
    int status;
  } const cases[] = {
      {{"OUT.MUK", "PIPE.BIN"}, 1},
      {{"P.MUK", "A.BIN"}, 1},
      {{"-l", "P.MUK"}, 1},
      {{"-l", "/dev/zero"}, 1},
      {{"OUT.MUK", "/dev/null"}, 1},
      // In a folder, only its regular files are members.
      {{"OUT.MUK", "in"}, 0},
  };
  for (const Case& c : cases) {
    // If an open did block, RunIn's timer would end the program and give status -1, so the case
    // fails instead of hanging the test.
    RunResult r = Pack(d, c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1] << ": " << r.err;
  }
  // Only the last case succeeds, so this archive comes from packing the folder: the pipe C.BIN was
  // passed over there, though a pipe named directly is an error.
  std::vector<MukEntry> dir = Directory(d.read("OUT.MUK"));
  ASSERT_EQ(dir.size(), 1u);
  EXPECT_STREQ(dir[0].name, "B.BIN");
}

TEST(Mukpack, ListingFindsDamage) {
  ScratchDir d;
  std::vector<uint8_t> good = MukBuildArchive({{"A.BIN", Bytes("aa")}, {"B.BIN", Bytes("bb")}});
  std::vector<uint8_t> unsorted = good;
  unsorted[MUK_HEADER_SIZE] = 'C';  // C.BIN before B.BIN
  std::vector<uint8_t> moved = good;
  // Skips the header, the first entry and the second entry's name to reach B.BIN's offset field,
  // so its data no longer follows A.BIN's.
  PutU32(moved.data() + MUK_HEADER_SIZE + MUK_ENTRY_SIZE + MUK_NAME_SIZE, 1000);
  std::vector<uint8_t> magic = good;
  PutU16(magic.data() + MUK_MAGIC_AT, 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int status;
  } cases[] = {
      {"good", good, 0},
      {"out of order", unsorted, 1},
      {"data not back to back", moved, 1},
      {"data cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), 1},
      {"directory cut short", std::vector<uint8_t>(good.begin(), good.begin() + 60), 1},
      {"wrong magic", magic, 1},
  };
  for (const Case& c : cases) {
    d.put("T.MUK", c.bytes);
    RunResult r = Pack(d, {"-l", "T.MUK"});
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
  }
}

// Names that no extractor may create make the check fail, each one reported.
TEST(Mukpack, ListingReportsNamesThatCannotBeExtracted) {
  ScratchDir d;
  for (const std::string& name : {std::string(".."), std::string("/etc/x"), std::string("A\nB"),
                                  std::string("\x1B[0m"), std::string("a\\b")}) {
    // The one data byte matches the size of 1 in the directory, so the name is all that is wrong
    // with the archive.
    std::vector<uint8_t> a = MukBuildDirectory({name}, {1});
    a.push_back('x');
    d.put("T.MUK", a);
    RunResult r = Pack(d, {"-l", "T.MUK"});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.err.find("not a name a file can be extracted under"), std::string::npos) << r.err;
    // The first line feed or escape must be the very last character: the listing is one line, and
    // a name such as "A\nB" cannot split it or reach the terminal raw.
    EXPECT_EQ(r.out.find_first_of("\n\x1B"), r.out.size() - 1) << r.out;
  }
}

}  // namespace
