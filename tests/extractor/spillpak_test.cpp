// SPILLPAK, run as a program on archives made here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "resfiles/mukformat.h"
#include "tests/extractor/run_support.h"

namespace {

const std::string kUsage = "Usage:\n\n   SPILLPAK resfile[.RES] [reslist[.LST]]\n";

std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}
std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

RunResult Spill(const ScratchDir& d, const std::vector<std::string>& args,
                const std::string& in = "") {
  return RunIn(in.empty() ? d.root() : d.path(in), SPILLPAK_EXE, args);
}

std::string Extracting(const std::string& name, size_t size) {
  return "Extracting " + name + ", Size " + std::to_string(size) + "...\n\r";
}

std::string Finished(int errors) {
  return "Finished: 0 warnings, " + std::to_string(errors) + " Errors\n\r" +
         (errors ? "WARNING! RESOURCE HAS ERRORS!" : "");
}

// An archive whose directory is written as given, data back to back.
std::vector<uint8_t> RawArchive(
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members, int count = -1) {
  std::vector<std::string> names;
  std::vector<uint64_t> sizes;
  for (const auto& m : members) {
    names.push_back(m.first);
    sizes.push_back(m.second.size());
  }
  std::vector<uint8_t> out = MukBuildDirectory(names, sizes);
  // Names that do not fit a C string (13 bytes, no NUL) are copied raw.
  for (size_t i = 0; i < members.size(); ++i)
    if (members[i].first.size() >= MUK_NAME_SIZE)
      std::memcpy(out.data() + MUK_HEADER_SIZE + MUK_ENTRY_SIZE * i, members[i].first.data(),
                  MUK_NAME_SIZE);
  if (count >= -32768 && count != -1)
    PutU16(out.data() + MUK_COUNT_AT, static_cast<uint16_t>(count));
  for (const auto& m : members) out.insert(out.end(), m.second.begin(), m.second.end());
  return out;
}

TEST(Spillpak, ExtractsEveryMemberAndListsWhatItMade) {
  ScratchDir d;
  std::vector<uint8_t> big = Pattern(1200001, 1), exact = Pattern(500000, 2);
  d.put("DATA.MUK",
        MukBuildArchive(
            {{"C.BIN", big}, {"A.TXT", Bytes("abc")}, {"EMPTY.BIN", {}}, {"B.BIN", exact}}));
  RunResult r = Spill(d, {"DATA"});
  EXPECT_EQ(r.out, "File Count = 4\n\r" + Extracting("A.TXT", 3) + Extracting("B.BIN", 500000) +
                       Extracting("C.BIN", 1200001) + Extracting("EMPTY.BIN", 0) + Finished(0));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(d.read("DATA.LST"), "A.TXT\nB.BIN\nC.BIN\n");
  EXPECT_EQ(d.read("A.TXT"), "abc");
  EXPECT_EQ(d.read("B.BIN"), Text(exact));
  EXPECT_EQ(d.read("C.BIN"), Text(big));
  // An empty member makes no file.
  EXPECT_EQ(d.list(),
            (std::vector<std::string>{"A.TXT", "B.BIN", "C.BIN", "DATA.LST", "DATA.MUK"}));
}

TEST(Spillpak, NamesOfArchiveAndList) {
  struct Case {
    std::vector<std::string> args;
    std::string archive;  // file put in place for the run
    std::string list;     // file the run must write
  } cases[] = {
      {{"DATA"}, "DATA.MUK", "DATA.LST"},
      {{"DATA", "OUT"}, "DATA.MUK", "OUT.LST"},
      {{"DATA.RES", "OUT.TXT"}, "DATA.RES", "OUT.TXT"},
      // A dot anywhere counts as an extension.
      {{"sub.d/DATA"}, "sub.d/DATA", "sub.d/DATA.LST"},
      {{"sub.d\\DATA", "sub.d\\L"}, "sub.d/DATA", "sub.d/L"},
      // The list is never made over the archive.
      {{"DATA.MUK"}, "DATA.MUK", "DATA.LST"},
      {{"DATA.LST"}, "DATA.LST", "DATA.LST.LST"},
  };
  std::vector<uint8_t> archive = MukBuildArchive({{"ONE.BIN", Bytes("1")}});
  for (const Case& c : cases) {
    ScratchDir d;
    d.put(c.archive, archive);
    RunResult r = Spill(d, c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << r.out;
    EXPECT_EQ(d.read(c.list), "ONE.BIN\n") << c.args[0];
    EXPECT_EQ(d.read(c.archive), Text(archive)) << c.args[0];
  }
  // Named explicitly, the archive as list is refused before anything is written.
  ScratchDir d;
  d.put("DATA.MUK", archive);
  d.dir("sub");
  RunResult r = Spill(d, {"../DATA.MUK", "../DATA.MUK"}, "sub");
  EXPECT_EQ(r.out, "Error: Can't open reslist" + kUsage);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(d.read("DATA.MUK"), Text(archive));
}

TEST(Spillpak, UsageAndOpenErrors) {
  ScratchDir d;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"A", "B", "C"}}) {
    RunResult r = Spill(d, args);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.status, 255);  // -1
  }
  d.dir("FOLDER.MUK");
  for (const char* name : {"MISSING", "FOLDER"}) {
    RunResult r = Spill(d, {name});
    EXPECT_EQ(r.out, "Error: Can't open resfile" + kUsage) << name;
    EXPECT_EQ(r.status, 255);
  }
  RunResult r;
  d.put("DATA.MUK", MukBuildArchive({{"ONE.BIN", Bytes("1")}}));
  r = Spill(d, {"DATA", "nofolder/OUT"});
  EXPECT_EQ(r.out, "Error: Can't open reslist" + kUsage);
  EXPECT_EQ(r.status, 255);
  EXPECT_FALSE(d.exists("ONE.BIN"));
}

TEST(Spillpak, ExistingFileIsReportedKeptAndTheRestExtracted) {
  ScratchDir d;
  std::vector<uint8_t> b = Pattern(700000, 3);
  d.put("DATA.MUK",
        MukBuildArchive({{"A.BIN", Bytes("aaa")}, {"B.BIN", b}, {"C.BIN", Bytes("ccc")}}));
  d.put("B.BIN", "keep me");
  RunResult r = Spill(d, {"DATA"});
  EXPECT_EQ(r.out, "File Count = 3\n\r" + Extracting("A.BIN", 3) + Extracting("B.BIN", 700000) +
                       "ERROR: opening B.BIN\n\r" + Extracting("C.BIN", 3) + Finished(1));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(d.read("B.BIN"), "keep me");
  EXPECT_EQ(d.read("C.BIN"), "ccc");
  EXPECT_EQ(d.read("DATA.LST"), "A.BIN\nC.BIN\n");
}

// Member names come from outside: none may make a file anywhere but here.
TEST(Spillpak, HostileNamesAreRefusedAndSkipped) {
  ScratchDir d;
  d.dir("work");
  std::string unterminated = "ABCDEFGHIJKLM";  // 13 bytes, no NUL
  std::vector<std::pair<std::string, std::vector<uint8_t>>> members = {
      {"", Bytes("e")},           {".", Bytes("d")},          {"..", Bytes("dd")},
      {"../EVIL", Bytes("evil")}, {"a/b", Bytes("ab")},       {"a\\b", Bytes("ab")},
      {"/tmp/x", Bytes("abs")},   {unterminated, Bytes("u")}, {"GOOD.BIN", Bytes("good")},
  };
  d.put("work/DATA.MUK", RawArchive(members));
  RunResult r = Spill(d, {"DATA"}, "work");
  std::string want = "File Count = 9\n\r";
  for (const auto& m : members) {
    std::string shown = m.first.substr(0, 13);
    want += Extracting(shown, m.second.size());
    if (m.first != "GOOD.BIN") want += "ERROR: bad file name " + shown + "\n\r";
  }
  EXPECT_EQ(r.out, want + Finished(8));
  EXPECT_EQ(r.status, 8);
  EXPECT_EQ(d.read("work/GOOD.BIN"), "good");
  EXPECT_EQ(d.read("work/DATA.LST"), "GOOD.BIN\n");
  EXPECT_EQ(d.list(), std::vector<std::string>{"work"});
  EXPECT_EQ(d.list("work"), (std::vector<std::string>{"DATA.LST", "DATA.MUK", "GOOD.BIN"}));
}

// Control characters in a name: a line feed would list two files that do not
// exist, an escape would reach the terminal. They are refused like the rest,
// and shown escaped.
TEST(Spillpak, NamesWithControlCharactersAreRefused) {
  struct Case {
    std::string name, shown;
  } const cases[] = {{"A\nB.BIN", "A\\x0AB.BIN"},
                     {"\x1B[2J", "\\x1B[2J"},
                     {"DEL\x7F", "DEL\\x7F"},
                     {"TAB\t.X", "TAB\\x09.X"}};
  ScratchDir d;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
  for (const Case& c : cases) members.push_back({c.name, Bytes("xx")});
  members.push_back({"OK.BIN", Bytes("ok")});
  d.put("DATA.MUK", RawArchive(members));
  RunResult r = Spill(d, {"DATA"});
  std::string want = "File Count = 5\n\r";
  for (const Case& c : cases)
    want += Extracting(c.shown, 2) + "ERROR: bad file name " + c.shown + "\n\r";
  want += Extracting("OK.BIN", 2);
  EXPECT_EQ(r.out, want + Finished(4));
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(d.read("DATA.LST"), "OK.BIN\n");
  EXPECT_EQ(d.list(), (std::vector<std::string>{"DATA.LST", "DATA.MUK", "OK.BIN"}));
}

// Whatever stands at the list's name is not followed or opened unless it is a
// regular file; and a run that finds no archive leaves an earlier list alone.
TEST(Spillpak, TheListIsNeverWrittenThroughALinkOrBeforeTheArchiveOpens) {
  const std::vector<uint8_t> archive = MukBuildArchive({{"ONE.BIN", Bytes("1")}});
  for (const char* planted : {"link", "dangling link", "pipe", "folder"}) {
    ScratchDir d;
    d.put("DATA.MUK", archive);
    d.put("victim", "precious");
    const std::string at = d.path("DATA.LST"), kind = planted;
    if (kind == "link") {
      ASSERT_EQ(::symlink(d.path("victim").c_str(), at.c_str()), 0);
    } else if (kind == "dangling link") {
      ASSERT_EQ(::symlink(d.path("made").c_str(), at.c_str()), 0);
    } else if (kind == "pipe") {
      ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0);
    } else {
      d.dir("DATA.LST");
    }
    RunResult r = Spill(d, {"DATA"});
    EXPECT_EQ(r.out, "Error: Can't open reslist" + kUsage) << planted;
    EXPECT_EQ(r.status, 255) << planted;
    EXPECT_EQ(d.read("victim"), "precious") << planted;
    EXPECT_FALSE(d.exists("made")) << planted;
    EXPECT_FALSE(d.exists("ONE.BIN")) << planted;
  }
  ScratchDir d;
  d.put("DATA.LST", "the list of an earlier run\n");
  RunResult r = Spill(d, {"DATA"});
  EXPECT_EQ(r.out, "Error: Can't open resfile" + kUsage);
  EXPECT_EQ(d.read("DATA.LST"), "the list of an earlier run\n");
}

// A named pipe would block the open for ever, a device would be read without
// end: only a regular file is an archive.
TEST(Spillpak, OnlyARegularFileIsAnArchive) {
  ScratchDir d;
  ASSERT_EQ(::mkfifo(d.path("PIPE.MUK").c_str(), 0666), 0);
  for (const std::string& archive : {std::string("PIPE.MUK"), std::string("/dev/zero")}) {
    RunResult r = Spill(d, {archive, "OUT"});
    EXPECT_EQ(r.out, "Error: Can't open resfile" + kUsage) << archive;
    EXPECT_EQ(r.status, 255) << archive;
  }
  EXPECT_FALSE(d.exists("OUT.LST"));
}

TEST(Spillpak, EntryCountOutOfRangeIsRefused) {
  for (int count : {20001, 32767, -1, -32768}) {
    ScratchDir d;
    std::vector<uint8_t> a = RawArchive({{"A.BIN", Bytes("a")}});
    PutU16(a.data() + MUK_COUNT_AT, static_cast<uint16_t>(count));
    d.put("DATA.MUK", a);
    RunResult r = Spill(d, {"DATA"});
    EXPECT_EQ(r.out, "ERROR: File Count " + std::to_string(count) +
                         " in DATA.MUK is out of range (0 to 20000)\n\r" + Finished(1));
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(d.exists("A.BIN"));
  }
}

TEST(Spillpak, TruncatedArchivesAreReportedNotSilent) {
  std::vector<uint8_t> big = Pattern(1100000, 4);
  std::vector<uint8_t> whole =
      MukBuildArchive({{"A.BIN", Bytes("aaaa")}, {"B.BIN", big}, {"C.BIN", Bytes("c")}});
  size_t dataAt = MUK_HEADER_SIZE + 3 * MUK_ENTRY_SIZE;
  {
    // Cut inside B's second chunk: what is there is written, the second
    // chunk and the remainder each fail, and C finds nothing either.
    ScratchDir d;
    d.put("DATA.MUK", std::vector<uint8_t>(whole.begin(), whole.begin() + dataAt + 4 + 600000));
    RunResult r = Spill(d, {"DATA"});
    const std::string reading = "ERROR: Reading from DATA.MUK\n\r";
    EXPECT_EQ(r.out, "File Count = 3\n\r" + Extracting("A.BIN", 4) + Extracting("B.BIN", 1100000) +
                         reading + reading + Extracting("C.BIN", 1) + reading + Finished(3));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(d.read("B.BIN"), Text(std::vector<uint8_t>(big.begin(), big.begin() + 600000)));
    EXPECT_EQ(d.read("DATA.LST"), "A.BIN\nB.BIN\nC.BIN\n");
  }
  {
    // Cut inside the directory: the whole entries are still extracted.
    ScratchDir d;
    d.put("DATA.MUK", std::vector<uint8_t>(whole.begin(), whole.begin() + MUK_HEADER_SIZE + 30));
    RunResult r = Spill(d, {"DATA"});
    EXPECT_EQ(r.out, "File Count = 3\n\rERROR: Reading from DATA.MUK\n\r" + Extracting("A.BIN", 4) +
                         "ERROR: Reading from DATA.MUK\n\r" + Finished(2));
    EXPECT_EQ(r.status, 2);
  }
  {
    // Cut inside the header: nothing to read.
    ScratchDir d;
    d.put("DATA.MUK", std::vector<uint8_t>(whole.begin(), whole.begin() + 20));
    RunResult r = Spill(d, {"DATA"});
    EXPECT_EQ(r.out, "ERROR: Reading from DATA.MUK\n\rFile Count = 0\n\r" + Finished(1));
    EXPECT_EQ(r.status, 1);
  }
}

// A full disk: each chunk whose write fails is reported (no line end) and
// counted, and copying goes on with the next chunk and the next member.
TEST(Spillpak, FailedWritesAreCountedPerChunk) {
  ScratchDir d;
  std::vector<uint8_t> big = Pattern(1200000, 5);
  d.put("DATA.MUK",
        MukBuildArchive({{"A.BIN", Bytes("aaa")}, {"B.BIN", big}, {"C.BIN", Bytes("ccc")}}));
  RunResult r = RunIn(d.root(), SPILLPAK_EXE, {"DATA"}, 600000);
  const std::string writing = "ERROR: writing data to B.BIN";
  EXPECT_EQ(r.out, "File Count = 3\n\r" + Extracting("A.BIN", 3) + Extracting("B.BIN", 1200000) +
                       writing + writing + Extracting("C.BIN", 3) + Finished(2));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(d.read("B.BIN"), Text(std::vector<uint8_t>(big.begin(), big.begin() + 600000)));
  EXPECT_EQ(d.read("C.BIN"), "ccc");
  EXPECT_EQ(d.read("DATA.LST"), "A.BIN\nB.BIN\nC.BIN\n");

  // A list that cannot be written in full is an error too.
  ScratchDir l;
  l.put("DATA.MUK", MukBuildArchive({{"A.BIN", Bytes("aaa")}}));
  r = RunIn(l.root(), SPILLPAK_EXE, {"DATA"}, 5);
  EXPECT_EQ(r.out, "File Count = 1\n\r" + Extracting("A.BIN", 3) +
                       "ERROR: writing data to DATA.LST" + Finished(1));
  EXPECT_EQ(r.status, 1);
}

// Sizes are unsigned 32-bit: one past 2 GiB must not show as negative.
TEST(Spillpak, LargeSizesPrintUnsigned) {
  ScratchDir d;
  std::vector<uint8_t> a = RawArchive({{"..", {}}});
  PutU32(a.data() + MUK_HEADER_SIZE + MUK_NAME_SIZE + 4, 3000000000u);
  d.put("DATA.MUK", a);
  RunResult r = Spill(d, {"DATA"});
  EXPECT_EQ(r.out,
            "File Count = 1\n\rExtracting .., Size 3000000000...\n\rERROR: bad file name ..\n\r" +
                Finished(1));
}

// The exit status is the error count, but never one that reads as success
// or as the usage error.
TEST(Spillpak, ManyErrorsKeepAFailingStatus) {
  ScratchDir d;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> members(300, {"..", Bytes("x")});
  d.put("DATA.MUK", RawArchive(members));
  RunResult r = Spill(d, {"DATA"});
  EXPECT_NE(r.out.find(Finished(300)), std::string::npos);
  EXPECT_EQ(r.status, 254);
}

}  // namespace
