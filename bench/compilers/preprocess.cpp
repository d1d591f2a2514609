// The definition front end against the C pre-processor on the same text.
//
// First a generated file of 2000 #defines and 200000 record lines with five
// uses each; every name stands apart from the numbers and dots around it, so
// that cpp expands it too, and both outputs are compared line for line before
// any time counts. Then texts of #defines alone (2000, 20000 and 200000), to
// show that a definition costs the same however many came before. Both run as
// programs writing to /dev/null; the medians of several runs and their ratios
// are printed.
//
//   bench_compilers_preprocess [--lines N] [--defines N] [--runs N]
//   bench_compilers_preprocess --pp FILE     (our front end alone, lines to stdout)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "compilers/defs/defs.h"

extern char** environ;

namespace {

// Hands every line on to standard output, as cpp -P does.
class Echo : public DefsCompiler {
 public:
  void Line(char* text, ParseState&) override {
    out.append(text);
    out.push_back('\n');
    if (out.size() > (1 << 20)) Flush();
  }
  std::vector<uint8_t> Output(int) override { return {}; }
  void Flush() {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  }
  std::string out;
};

int PreprocessFile(const char* name) {
  ResetDefs();
  gDefs.sink = stderr;
  Echo echo;
  if (!DefsParseFile(name, echo)) {
    std::fprintf(stderr, "cannot read %s\n", name);
    return 1;
  }
  echo.Flush();
  DefsFlush();
  return 0;
}

const char* const kPrefixes[] = {"UNIT_", "ARMOR_", "WPN_", "HITS_", "FLAG_", "SPEED_"};

std::string Defines(int defines, std::mt19937& rng, std::vector<std::string>* names) {
  std::string t;
  for (int i = 0; i < defines; ++i) {
    std::string name = std::string(kPrefixes[i % 6]) + std::to_string(1000 + i);
    t += "#define " + name + " " + std::to_string(rng() % 100000) + "\n";
    if (names) names->push_back(std::move(name));
  }
  return t;
}

// Records such as "{12. UNIT_1042 . WPN_1100 7 8. ...". A name glued to the
// number or dot before it ("0.UNIT_1000") would be one number to cpp, which
// would then expand nothing.
std::string Generate(int lines, int defines) {
  std::mt19937 rng(7);
  std::vector<std::string> names;
  std::string t = Defines(defines, rng, &names);
  for (int i = 0; i < lines; ++i) {
    t += "{" + std::to_string(i) + ".";
    for (int k = 0; k < 5; ++k) t += " " + names[rng() % names.size()] + (k == 2 ? " 7 8." : " .");
    t += " \"Unit Mk " + std::to_string(i % 97) + "\".}\n";
  }
  return t;
}

double RunTimed(std::vector<std::string> args, const char* out = "/dev/null") {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot run %s\n", argv[0]);
    std::exit(1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  auto t1 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&fa);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
  return std::chrono::duration<double>(t1 - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string TempFile(const std::string& text) {
  char tmpl[] = "/tmp/defs_bench_XXXXXX.txt";
  int fd = mkstemps(tmpl, 4);
  if (fd < 0) std::exit(1);
  close(fd);
  std::ofstream(tmpl, std::ios::binary) << text;
  return tmpl;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of both, compared; the first difference is printed.
bool SameLines(const std::string& self, const std::string& text) {
  const std::string ours = text + ".ours", cpp = text + ".cpp";
  RunTimed({self, "--pp", text}, ours.c_str());
  RunTimed({"cpp", "-P", text}, cpp.c_str());
  const std::string a = ReadAll(ours), b = ReadAll(cpp);
  std::remove(ours.c_str());
  std::remove(cpp.c_str());
  size_t lines = static_cast<size_t>(std::count(a.begin(), a.end(), '\n'));
  if (a == b) {
    std::printf("outputs: the same %zu lines from both\n", lines);
    return true;
  }
  size_t at = 0, line = 1;
  while (at < a.size() && at < b.size() && a[at] == b[at]) line += a[at++] == '\n';
  std::printf("outputs DIFFER from line %zu on\n", line);
  return false;
}

struct Timing {
  double ours, cpp;
};

Timing Measure(const std::string& self, const std::string& text, int runs) {
  std::vector<double> ours, cpp;
  for (int r = 0; r < runs; ++r) {
    ours.push_back(RunTimed({self, "--pp", text}));
    cpp.push_back(RunTimed({"cpp", "-P", text}));
  }
  return {Median(ours), Median(cpp)};
}

}  // namespace

int main(int argc, char** argv) {
  int lines = 200000, defines = 2000, runs = 5;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--pp") && i + 1 < argc) return PreprocessFile(argv[i + 1]);
    if (!std::strcmp(argv[i], "--lines") && i + 1 < argc) lines = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--defines") && i + 1 < argc) defines = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
  }
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;
  bool ok = true;

  const std::string text = TempFile(Generate(lines, defines));
  ok = SameLines(self, text) && ok;
  const Timing t = Measure(self, text, runs);
  std::remove(text.c_str());
  std::printf("text: %d defines, %d record lines, %d runs each\n", defines, lines, runs);
  std::printf("front end: median %.3f s, %.0f lines/s\n", t.ours, lines / t.ours);
  std::printf("cpp -P:    median %.3f s, %.0f lines/s\n", t.cpp, lines / t.cpp);
  const bool half = t.ours <= t.cpp / 2;
  std::printf("ratio (front end / cpp -P): %.3f %s\n", t.ours / t.cpp,
              half ? "(within half)" : "(TOO SLOW)");
  ok = half && ok;

  // Definitions alone: the cost of one must not grow with how many came
  // before, and must stay within cpp's.
  std::printf("\n#defines alone (%d runs each):\n", runs);
  double perFirst = 0;
  for (int count : {2000, 20000, 200000}) {
    std::mt19937 rng(11);
    const std::string defs = TempFile(Defines(count, rng, nullptr));
    const Timing d = Measure(self, defs, runs);
    std::remove(defs.c_str());
    const double per = d.ours / count * 1e6;
    if (count == 20000) perFirst = per;
    const bool within = d.ours <= d.cpp;
    std::printf("  %6d: front end %.3f s (%.2f us each), cpp -P %.3f s, ratio %.2f %s\n", count,
                d.ours, per, d.cpp, d.ours / d.cpp, within ? "(within cpp)" : "(TOO SLOW)");
    // From 20000 on the start-up no longer hides the cost of a definition.
    if (count == 200000)
      std::printf("  cost of one definition, 200000 against 20000: %.2f times %s\n", per / perFirst,
                  per <= perFirst * 1.5 ? "(linear)" : "(GROWS)");
    ok = within && ok;
  }
  return ok ? 0 : 2;
}
