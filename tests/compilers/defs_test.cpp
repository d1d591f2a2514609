// The shared front end: substitution, definitions, comments, the line reader
// and includes, checked through the lines a compiler receives and the exact
// console output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "compilers_support.h"
#include "platform/fs.h"

namespace {

// Collects the lines handed to the record parser.
class Recorder : public DefsCompiler {
 public:
  void Line(char* text, ParseState&) override { lines.emplace_back(text); }
  std::vector<uint8_t> Output(int) override { return {}; }
  std::vector<std::string> lines;
};

struct Seen {
  std::vector<std::string> lines;
  std::string out;
  int errors, warnings;
};

Seen Read(const std::string& text, const std::map<std::string, std::string>& files = {}) {
  Recorder r;
  Compiled c = CompileText(r, text, files);
  return Seen{r.lines, c.out, c.errors, c.warnings};
}

using Lines = std::vector<std::string>;

TEST(Substitution, FollowsTheRules) {
  struct Case {
    const char* what;
    const char* text;
    Lines lines;
  } cases[] = {
      {"plain substring", "#define MAX 5\nMAXIMUM\n", {"5IMUM"}},
      {"longer name first", "#define A B\n#define AB C\nAB A\n", {"C B"}},
      {"earliest occurrence first", "#define Y 2\n#define X 1\nX Y X\n", {"1 2 1"}},
      {"value rescanned", "#define B C\n#define A B\nA\n", {"C"}},
      {"before comments", "#define SL /\nx SLSL y\n", {"x "}},
      {"tabs and leading spaces", "\t  a\tb\n", {"a b"}},
      {"not in a define line", "#define A 1\nx #define A\n", {"x #define A"}},
      {"grows no further than the line", "#define A xA\nA\n", {std::string(511, 'x')}},
  };
  for (const Case& c : cases) {
    Seen r = Read(c.text);
    EXPECT_EQ(r.lines, c.lines) << c.what;
    EXPECT_EQ(r.errors + r.warnings, 0) << c.what << "\n" << r.out;
  }
}

TEST(Substitution, CircularWarningAfterTenRepeatsAtOnePlace) {
  Seen r = Read("#define A A\nxx A yy\n");
  EXPECT_EQ(r.out, "WARNING: (in.txt:2) Circular Define Statements:\n\txx A yy\n");
  EXPECT_EQ(r.lines, Lines{"xx A yy"});
  EXPECT_EQ(r.warnings, 1);

  // A chain of single-letter names replaced at one place. The count starts at
  // the line's start, so there the eleventh replacement warns; elsewhere the
  // first replacement only moves the scan and the twelfth warns.
  auto chain = [](int n, const std::string& prefix) {
    std::string t;
    for (int i = n - 1; i >= 0; --i)
      t += std::string("#define ") + char('a' + i) + " " + char('a' + i + 1) + "\n";
    return Read(t + prefix + "a\n");
  };
  EXPECT_EQ(chain(10, "").warnings, 0);
  EXPECT_EQ(chain(10, "").lines, Lines{"k"});
  EXPECT_EQ(chain(11, "").warnings, 1);
  EXPECT_EQ(chain(11, "z").warnings, 0);
  EXPECT_EQ(chain(11, "z").lines, Lines{"zl"});
  Seen twelve = chain(12, "z");
  EXPECT_EQ(twelve.warnings, 1);
  EXPECT_EQ(twelve.out, "WARNING: (in.txt:13) Circular Define Statements:\n\tzm\n");
}

TEST(Definitions, RedefinitionReplacesInPlace) {
  for (const char* name : {"A", "B", "C"}) {
    std::string text =
        "#define A 1\n#define B 2\n#define C 3\n#define " + std::string(name) + " 9\nA B C\n";
    Seen r = Read(text);
    EXPECT_EQ(r.out, "WARNING: (in.txt:4) \"" + std::string(name) + "\" re-defined.\n");
    std::string expect = std::string(name) == "A"   ? "9 2 3"
                         : std::string(name) == "B" ? "1 9 3"
                                                    : "1 2 9";
    EXPECT_EQ(r.lines, Lines{expect});
  }
}

TEST(Definitions, CircularAndShadowedDefinitionsAreDiscarded) {
  Seen circular = Read("#define X Y\n#define Y X\nX Y\n");
  EXPECT_EQ(circular.out, "WARNING: (in.txt:2) \"X\" circular define.\n");
  EXPECT_EQ(circular.lines, Lines{"Y Y"});
  EXPECT_EQ(circular.warnings, 1);

  // A name that is an earlier value is dropped without a word.
  Seen quiet = Read("#define X Y\n#define Y Z\nY\n");
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.lines, Lines{"Y"});

  // The first definition in list order decides: here the one with the name.
  Seen order = Read("#define Y 1\n#define X Y\n#define Y 2\nY\n");
  EXPECT_EQ(order.out, "WARNING: (in.txt:3) \"Y\" re-defined.\n");
  EXPECT_EQ(order.lines, Lines{"2"});
}

TEST(Definitions, MalformedIsBadSyntaxWithTheLineAsRead) {
  Seen r = Read("#define\n  #define   NAME   \n#define A 1 trailing words\nA\n#define B 2");
  EXPECT_EQ(r.out,
            "ERROR: (in.txt:1) Bad Syntax: #define\n\n"
            "ERROR: (in.txt:2) Bad Syntax:   #define   NAME   \n\n");
  EXPECT_EQ(r.errors, 2);
  EXPECT_EQ(r.lines, Lines{"1"});
}

TEST(Comments, LineAndBlockComments) {
  struct Case {
    const char* text;
    Lines lines;
  } cases[] = {
      {"a // b\n", {"a "}},
      {"a /* b */ c /* d */e\n", {"a  c e"}},
      // A line that opens a comment without closing it is dropped whole.
      {"x /* start\nmiddle\nend */ y\nz\n", {"y", "z"}},
      {"#define K 1 /* open\n*/K\n", {"K"}},
      {"{1.2. /* open\n*/3.}\n", {"3.}"}},
      // "/*/" closes itself; a "*/" before the "/*" is plain text.
      {"/*/ still */z\n", {" still */z"}},
      {"a */ b /* c */ d\n", {"a */ b  d"}},
      {"x */ /*/ y */ z\n", {"x */  y */ z"}},
      {"/* a // b */ c\nd */ e\n", {"e"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.text).lines, c.lines) << c.text;
  // A define after a comment's end on the same line still counts.
  EXPECT_EQ(Read("/*\n*/ #define Q 4\nQ\n").lines, Lines{"4"});
}

TEST(LineReader, LongLinesNulBytesAndLineEnds) {
  // 600 characters are two lines; a line of exactly 511 leaves its line end
  // as a line of its own.
  Seen r = Read(std::string(600, 'x') + "\n" + std::string(511, 'y') + "\n#define\n");
  EXPECT_EQ(r.lines,
            (Lines{std::string(511, 'x'), std::string(89, 'x'), std::string(511, 'y'), ""}));
  EXPECT_EQ(r.out, "ERROR: (in.txt:5) Bad Syntax: #define\n\n");

  Seen nul = Read(std::string("ab\0cd\n#define\0x\n", 16));
  EXPECT_EQ(nul.lines, Lines{"ab"});
  EXPECT_EQ(nul.out, "ERROR: (in.txt:2) Bad Syntax: #define\n");

  Seen crlf = Read("#define A 1\r\nA\r\n#define\r\nlast");
  EXPECT_EQ(crlf.lines, (Lines{"1", "last"}));
  EXPECT_EQ(crlf.out, "ERROR: (in.txt:3) Bad Syntax: #define\n\n");
}

TEST(Includes, DefinitionsLiveOnAndLinesCountPerFile) {
  std::map<std::string, std::string> files = {
      {"inc.txt", "#define Q 7\n/* open comment\n*/\n#define\n"},
      {"deeper.txt", "#include 'inc.txt' \"other\"\n"},
  };
  Seen r = Read("one\n#include \"inc.txt\" // comment\n#define\nQ\n#include 'deeper.txt'\n", files);
  EXPECT_EQ(r.lines, (Lines{"one", "", "7", ""}));
  EXPECT_EQ(r.out,
            "ERROR: (inc.txt:4) Bad Syntax: #define\n\n"
            "ERROR: (in.txt:3) Bad Syntax: #define\n\n"
            "WARNING: (inc.txt:1) \"Q\" re-defined.\n"
            "ERROR: (inc.txt:4) Bad Syntax: #define\n\n");
  // The included file's open comment does not swallow the includer's lines.
  Seen comment = Read("#include \"c.txt\"\nafter\n", {{"c.txt", "/* never closed\n"}});
  EXPECT_EQ(comment.lines, Lines{"after"});
}

TEST(Includes, Failures) {
  Seen missing = Read("#include \"nothere.txt\"\nnext\n#include nothing\n");
  EXPECT_EQ(missing.out,
            "ERROR: (in.txt:1) Could not open include file nothere.txt\n"
            "ERROR: (in.txt:3) Bad Syntax: #include nothing\n\n");
  EXPECT_EQ(missing.errors, 2);
  EXPECT_EQ(missing.lines, Lines{"next"});

  // A file that includes itself, directly or through another, is read once.
  Seen self = Read("a\n#include \"in.txt\"\n#include \"b.txt\"\n",
                   {{"in.txt", "never read"}, {"b.txt", "b\n#include \"in.txt\"\n"}});
  EXPECT_EQ(self.out,
            "ERROR: (in.txt:2) Include file includes itself: in.txt\n"
            "ERROR: (b.txt:2) Include file includes itself: in.txt\n");
  EXPECT_EQ(self.lines, (Lines{"a", "b"}));

  // A chain of distinct files stops at the depth limit, once.
  std::map<std::string, std::string> chain;
  for (int i = 0; i < 60; ++i)
    chain["f" + std::to_string(i)] = "#include \"f" + std::to_string(i + 1) + "\"\n";
  Seen deep = Read("#include \"f0\"\n", chain);
  EXPECT_EQ(deep.errors, 1);
  EXPECT_EQ(deep.out, "ERROR: (f30:1) Include files nested too deeply: f31\n");
}

// Depth alone does not bound the work: 200 includes of a file that includes
// another 200 times nest two deep but read 40,200 files. One run reads at
// most DEFS_MAX_INCLUDES; every include past that is one error.
TEST(Includes, TheTotalNumberOfIncludesIsBounded) {
  static_assert(DEFS_MAX_INCLUDES == 10000, "the counts below assume 10000");
  std::string top, b;
  for (int i = 0; i < 200; ++i) top += "#include \"b.txt\"\n";
  for (int i = 0; i < 200; ++i) b += "#include \"c.txt\"\n";
  Seen r = Read(top, {{"b.txt", b}, {"c.txt", "c\n"}});
  // 49 copies of b.txt take 49 x 201 = 9849 includes, the 50th takes one and
  // 150 of its own: its line 151 is the first refused.
  const std::string first =
      "ERROR: (b.txt:151) Too many include files (more than 10000 in one run): c.txt\n";
  EXPECT_EQ(r.out.substr(0, first.size()), first);
  EXPECT_EQ(r.errors, 50 + 150);
  EXPECT_EQ(r.lines.size(), 49u * 200 + 150);
}

// Include files on disk that are not there as spelled: one run lists each
// folder once, however many of them it names (the search is otherwise one
// folder listing per name).
TEST(Includes, MissingNamesListTheirFolderOnce) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path + "/inc");
  for (int i = 0; i < 100; ++i) dir.Write("inc/PART" + std::to_string(i) + ".TXT", "x\n");
  std::string top = "#include \"inc/part7.txt\"\n";
  for (int i = 0; i < 60; ++i) top += "#include \"inc/gone" + std::to_string(i) + ".txt\"\n";
  dir.Write("top.txt", top);
  // Listings are kept only of folders that have been still for a moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  const std::string cwd = std::filesystem::current_path();
  ASSERT_EQ(::chdir(dir.path.c_str()), 0);
  Recorder r;
  ResetDefs();
  const uint64_t before = FsFolderReads();
  EXPECT_TRUE(DefsParseFile("top.txt", r));
  const uint64_t reads = FsFolderReads() - before;
  EXPECT_EQ(gDefs.errors, 60);
  EXPECT_EQ(r.lines, Lines{"x"});
  ResetDefs();
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  EXPECT_LE(reads, 3u);
}

TEST(Fields, Numbers) {
  struct Case {
    const char* text;
    int count;
    std::vector<int32_t> values;
  } cases[] = {
      {"1 2 3", 3, {1, 2, 3}}, {"", -1, {}},
      {"   ", -1, {}},         {"x1", 0, {}},
      {"1,2", 1, {1}},         {" 010 0x1F -5 +6", 4, {8, 31, -5, 6}},
      {"08", 2, {0, 8}},       {"0xFFFFFFFF", 1, {-1}},
      {"0xg", 1, {0}},
  };
  for (const Case& c : cases) {
    int32_t v[8] = {};
    ASSERT_EQ(DefsScanInts(c.text, v, 8), c.count) << c.text;
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(v[i], c.values[i]) << c.text;
  }
  EXPECT_EQ(DefsAtoi(" -12abc"), -12);
  EXPECT_EQ(DefsAtoi("0x10"), 0);
  EXPECT_EQ(DefsAtoi("99999999999"), INT32_MAX);
  EXPECT_EQ(DefsAtoi("-99999999999"), INT32_MIN);
}

TEST(Fields, FirstQuoted) {
  bool found = false;
  EXPECT_EQ(DefsFirstQuoted("a 'b\"c' d", &found), "b\"c");
  EXPECT_TRUE(found);
  EXPECT_EQ(DefsFirstQuoted(R"(x "a\"b" c")", &found), R"(a\"b)");
  EXPECT_EQ(DefsFirstQuoted("x \"open", &found), "open");
  EXPECT_EQ(DefsFirstQuoted("none", &found), "");
  EXPECT_FALSE(found);
}

TEST(CommandLine, FileNames) {
  struct Case {
    std::vector<const char*> args;
    const char* in;
    const char* out;
  } cases[] = {
      {{"x", "UNITS"}, "UNITS.txt", "UNITS.dat"},
      {{"x", "UNITS.DEF"}, "UNITS.DEF", "UNITS.dat"},
      {{"x", "UNITS.DEF", "OUT.BIN"}, "UNITS.DEF", "OUT.BIN"},
      {{"x", "UNITS", "OUT"}, "UNITS.txt", "OUT.dat"},
      {{"x", "a.b.c"}, "a.b.c", "a.dat"},
      {{"x", "../my.mods/units"}, "../my.mods/units.txt", "../my.mods/units.dat"},
      {{"x", "./units.txt", "../out"}, "./units.txt", "../out.dat"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefsInputName(c.args[1]), c.in);
    EXPECT_EQ(DefsOutputName(static_cast<int>(c.args.size()), const_cast<char**>(c.args.data())),
              c.out);
  }
}

// The rules written out the slow way: every definition searched after every
// replacement. The front end must give the same lines and warnings.
struct Reference {
  std::vector<std::pair<std::string, std::string>> defs;
  Lines lines;
  int warnings = 0;

  void Define(const std::string& n, const std::string& v) {
    for (auto& d : defs) {
      if (d.first == n) {
        ++warnings;
        d.second = v;
        return;
      }
      if (d.second == n) {
        if (d.first == v) ++warnings;
        return;
      }
    }
    defs.emplace_back(n, v);
  }
  void Line(std::string line) {
    size_t scan = 0;
    int repeats = 0;
    for (;;) {
      int best = -1;
      size_t bestPos = 0;
      for (size_t i = 0; i < defs.size(); ++i) {
        size_t p = line.find(defs[i].first, scan);
        if (p == std::string::npos) continue;
        if (best < 0 || p < bestPos ||
            (p == bestPos && defs[i].first.size() > defs[best].first.size())) {
          best = static_cast<int>(i);
          bestPos = p;
        }
      }
      if (best < 0) break;
      line.replace(bestPos, defs[best].first.size(), defs[best].second);
      if (line.size() > DEFS_LINE_MAX) line.resize(DEFS_LINE_MAX);
      if (bestPos == scan) {
        if (++repeats > 10) {
          ++warnings;
          break;
        }
      } else {
        scan = bestPos;
        repeats = 0;
      }
    }
    lines.push_back(line);
  }
};

TEST(Substitution, SameResultsAsTheReferenceOnRandomTexts) {
  std::mt19937 rng(12345);
  // Short names over five letters collide often; long ones over two letters
  // reach the lengths that are searched differently (over 16 and over 62).
  struct Shape {
    const char* alphabet;
    int nameLen, valueLen, wordLen;
  } const shapes[] = {{"abcAB", 3, 4, 4}, {"ab", 20, 24, 24}, {"ab", 80, 90, 90}};
  for (int round = 0; round < 300; ++round) {
    const Shape& sh = shapes[round % 3];
    const int letters = static_cast<int>(std::strlen(sh.alphabet));
    auto word = [&](int maxLen) {
      std::string w(1 + rng() % maxLen, ' ');
      for (char& c : w) c = sh.alphabet[rng() % letters];
      return w;
    };
    Reference ref;
    std::string text;
    for (int i = 0; i < 30; ++i) {
      if (rng() % 3 == 0) {
        std::string n = word(sh.nameLen), v = word(rng() % 8 == 0 ? 40 : sh.valueLen);
        ref.Define(n, v);
        text += "#define " + n + " " + v + "\n";
      } else {
        std::string l;
        for (int k = 0, n = rng() % 6; k < n; ++k) l += word(sh.wordLen) + (rng() % 2 ? " " : "");
        while (!l.empty() && l[0] == ' ') l.erase(0, 1);
        l.resize(std::min<size_t>(l.size(), 400));
        ref.Line(l);
        text += l + "\n";
      }
    }
    Seen r = Read(text);
    ASSERT_EQ(r.lines.size(), ref.lines.size()) << text;
    for (size_t i = 0; i < r.lines.size(); ++i)
      ASSERT_EQ(r.lines[i], ref.lines[i]) << "line " << i << " of\n" << text;
    ASSERT_EQ(r.warnings, ref.warnings) << text;
  }
}

}  // namespace
