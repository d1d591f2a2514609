// The three programs as a user runs them: command lines, file naming, exit
// status, the console text and the files left on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "compilers_support.h"

namespace {

// The order of the entries matters: OutputsThatAreNoRegularFile takes armsgen's usage text by
// index 1.
struct Program {
  const char* exe;
  const char* usage;
} const kPrograms[] = {
    {"troopgen", "TROOPGEN {Weapon Text File .txt default} [Output data file, .dat default]\n"},
    {"armsgen", "ARMSGEN {Weapon Text File .txt default} [Output data file, .dat default]\n"},
    {"cardgen", "CARDGEN {Support Card Text File .txt default} [Output data file, .dat default]\n"},
};

TEST(Programs, UsageAndOpenFailures) {
  ScratchDir dir;
  // Lets the "nodir/out" run get past its input, so that the failure it reports is the output's.
  dir.Write("in.txt", "\n");
  for (const Program& p : kPrograms) {
    const std::string usage = std::string("\nUSAGE:\n") + p.usage;
    // One or two names are accepted, so the counts tried are the nearest ones outside that range:
    // none and three. Such a run prints the usage text alone, with no message before it.
    for (const auto& args : {std::vector<std::string>{}, {"a", "b", "c"}}) {
      ProgramRun r = RunProgram(p.exe, args, dir.path);
      EXPECT_EQ(r.out, usage) << p.exe;
      EXPECT_EQ(r.status, 1) << p.exe;
    }
    // The message shows the name with the default extension already added, and the newline that
    // begins the usage text ends the message's line.
    ProgramRun missing = RunProgram(p.exe, {"UNITS"}, dir.path);
    EXPECT_EQ(missing.out, "Could not open UNITS.txt" + usage);
    EXPECT_EQ(missing.status, 1);
    ProgramRun badOut = RunProgram(p.exe, {"in", "nodir/out"}, dir.path);
    EXPECT_EQ(badOut.out, "Could not open nodir/out.dat" + usage);
    EXPECT_EQ(badOut.status, 1);
    // The output never overwrites the definition text itself.
    dir.Write("same.dat", "{1.}\n");
    // With one argument the output is named after the input, its extension replaced by .dat, so an
    // input called same.dat names itself as the output.
    ProgramRun same = RunProgram(p.exe, {"same.dat"}, dir.path);
    EXPECT_EQ(same.out, "Could not open same.dat" + usage);
    EXPECT_EQ(dir.Read("same.dat"), "{1.}\n");
  }
}

TEST(Programs, FileNaming) {
  ScratchDir dir;
  const std::string weapon = ".1 \"A\" 1 2 3 4 5 6 7\n";
  dir.Write("UNITS.txt", weapon);
  dir.Write("UNITS.DEF", weapon);
  // A name without an extension gets .txt as input or .dat as output; one with an extension is
  // used as given. With no second argument the input's extension gives way: UNITS.DEF leads to
  // UNITS.dat.
  struct Case {
    std::vector<std::string> args;
    const char* written;
  } cases[] = {
      {{"UNITS"}, "UNITS.dat"},
      {{"UNITS.DEF"}, "UNITS.dat"},
      {{"UNITS.DEF", "OUT.BIN"}, "OUT.BIN"},
      {{"UNITS", "OUT"}, "OUT.dat"},
  };
  for (const Case& c : cases) {
    // Two cases write UNITS.dat, so without the removal the second could pass on the file the
    // first one left.
    std::filesystem::remove(dir.path + "/" + c.written);
    ProgramRun r = RunProgram("armsgen", c.args, dir.path);
    EXPECT_EQ(r.out, "0 errors and 0 warnings.") << c.written;
    EXPECT_EQ(r.status, 0);
    // A 16-byte header and one 42-byte weapon record, 58 bytes in all.
    EXPECT_EQ(dir.Read(c.written).size(), 16u + 42) << c.written;
  }
}

TEST(Programs, ErrorsDecideWhatIsWritten) {
  ScratchDir dir;
  dir.Write("units.txt", "{1.2.}\n");
  dir.Write("cards.txt", "{1.2.}\n");
  dir.Write("weap.txt", ".1 \"A\" 1 2\n");
  // With old files in place, an empty or header-only result proves that the run replaced them.
  for (const char* old : {"units.dat", "cards.dat", "weap.dat"}) dir.Write(old, "old contents");

  ProgramRun t = RunProgram("troopgen", {"units"}, dir.path);
  EXPECT_EQ(t.out,
            "{1.2.}\nERROR: (units.txt:1) Incomplete Structure or Problem with Weapon Field.\n"
            "1 errors and 0 warnings.");
  // Errors in the text show only in the console output; the exit status stays 0.
  EXPECT_EQ(t.status, 0);
  // troopgen still writes its 17-byte header, with the four count bytes at zero, where cardgen and
  // armsgen leave an empty file.
  EXPECT_EQ(dir.Read("units.dat"), Hex("'UNITDATA' 00 '1.0' 00 00 00 00 00"));

  ProgramRun c = RunProgram("cardgen", {"cards"}, dir.path);
  EXPECT_EQ(c.out,
            "{1.2.}\nERROR: (cards.txt:1) Incomplete Structure or Problem with Unit Field.\n"
            "1 errors and 0 warnings.");
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(dir.Read("cards.dat"), "");

  ProgramRun a = RunProgram("armsgen", {"weap"}, dir.path);
  EXPECT_EQ(
      a.out,
      ".1 \"A\" 1 2\nERROR: (weap.txt:1) invalid number of fields.\n1 errors and 0 warnings.");
  EXPECT_EQ(dir.Read("weap.dat"), "");
}

// The data file is written beside the output and renamed over it at the end:
// a write that fails leaves the old file as it was and nothing beside it.
TEST(Programs, FailedWriteKeepsTheOldFile) {
  ScratchDir dir;
  dir.Write("w.txt", ".1 \"A\" 1 2 3 4 5 6 7\n");
  dir.Write("out.dat", "old contents");
  ProgramRun r = RunProgram("armsgen", {"w.txt", "out.dat"}, dir.path, 20);
  // The summary is printed before the write is known to have failed. The failure is then told on a
  // line of its own, without the usage text that follows a failed open.
  EXPECT_EQ(r.out, "0 errors and 0 warnings.\nCould not write out.dat\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.Read("out.dat"), "old contents");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path))
    names.push_back(e.path().filename());
  // directory_iterator promises no order, so the names are sorted before the comparison. A
  // temporary file left behind would show up as a third name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"out.dat", "w.txt"}));
}

// A text the run includes is read before the output replaces it, even when
// the output is that very file.
TEST(Programs, AnIncludedFileIsReadBeforeTheOutputReplacesIt) {
  ScratchDir dir;
  dir.Write("weapons.txt", "#include \"part.txt\"\n");
  dir.Write("part.txt", ".1 \"A\" 1 2 3 4 5 6 7\n");
  ProgramRun r = RunProgram("armsgen", {"weapons.txt", "part.txt"}, dir.path);
  EXPECT_EQ(r.out, "0 errors and 0 warnings.");
  EXPECT_EQ(dir.Read("part.txt").size(), 16u + 42);
}

// Only a regular file is replaced: a named pipe, a device or a folder at the
// output's name is refused at once, and a link there is replaced, not
// written through.
TEST(Programs, OutputsThatAreNoRegularFile) {
  ScratchDir dir;
  dir.Write("w.txt", ".1 \"A\" 1 2 3 4 5 6 7\n");
  // Opening a pipe for writing normally waits for a reader, and there is none here: a program that
  // did so before looking at the file's type would hang.
  ASSERT_EQ(mkfifo((dir.path + "/pipe.dat").c_str(), 0666), 0);
  // A link is judged by what it leads to: this one ends at a device and is refused, while link.dat
  // below ends at a regular file and is accepted.
  std::filesystem::create_symlink("/dev/full", dir.path + "/full.dat");
  std::filesystem::create_directory(dir.path + "/folder.dat");
  const std::string usage = std::string("\nUSAGE:\n") + kPrograms[1].usage;
  for (const char* out : {"pipe.dat", "full.dat", "folder.dat"}) {
    ProgramRun r = RunProgram("armsgen", {"w.txt", out}, dir.path);
    EXPECT_EQ(r.out, std::string("Could not open ") + out + usage) << out;
    EXPECT_EQ(r.status, 1) << out;
  }
  dir.Write("victim", "precious");
  std::filesystem::create_symlink(dir.path + "/victim", dir.path + "/link.dat");
  ProgramRun r = RunProgram("armsgen", {"w.txt", "link.dat"}, dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Read("victim"), "precious");
  EXPECT_EQ(dir.Read("link.dat").size(), 16u + 42);
}

TEST(Programs, IncludesFromDisk) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path + "/Sub");
  // Names as written on the original system: "\" and any case.
  dir.Write("Sub/Names.txt", "#define GUN 12\n#define ZAP \"Zapper\"\n#include \"main.txt\"\n");
  dir.Write("main.txt",
            "#include \"sub\\NAMES.TXT\"\n.GUN ZAP 1 2 3 4 5 6 7\n#include \"gone.txt\"\n");
  // Names.txt includes main.txt while main.txt is still being read, which is reported as a loop
  // and skipped. Reading goes on, so the missing gone.txt is reported as well, and the weapon line
  // between them adds no error because GUN and ZAP are already defined.
  ProgramRun r = RunProgram("armsgen", {"main.txt", "out.dat"}, dir.path);
  EXPECT_EQ(r.out,
            "ERROR: (sub\\NAMES.TXT:3) Include file includes itself: main.txt\n"
            "ERROR: (main.txt:3) Could not open include file gone.txt\n"
            "2 errors and 0 warnings.");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Read("out.dat"), "");

  dir.Write("main.txt", "#include \"sub\\NAMES.TXT\"\n.GUN ZAP 1 2 3 4 5 6 7\n");
  dir.Write("Sub/Names.txt", "#define GUN 12\n#define ZAP \"Zapper\"\n");
  r = RunProgram("armsgen", {"main.txt", "out.dat"}, dir.path);
  EXPECT_EQ(r.out, "0 errors and 0 warnings.");
  EXPECT_EQ(dir.Read("out.dat").substr(16 + 4, 2), Hex("0C 00"));
  // The explicit length keeps the terminating zero in the expected string; without it the string
  // would end after six characters and could not equal the seven bytes read.
  EXPECT_EQ(dir.Read("out.dat").substr(16 + 16, 7), std::string("Zapper\0", 7));
}

}  // namespace
