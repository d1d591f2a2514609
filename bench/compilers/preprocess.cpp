// The definition front end against the C pre-processor on the same text: a
// generated file of 2000 #defines and 200000 record lines with about five uses
// each. Both run as programs writing their lines to /dev/null; the medians of
// several runs, their ratio and our lines per second are printed.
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

std::string Generate(int lines, int defines) {
  static const char* const kPrefixes[] = {"UNIT_", "ARMOR_", "WPN_", "HITS_", "FLAG_", "SPEED_"};
  std::mt19937 rng(7);
  std::string t;
  std::vector<std::string> names;
  for (int i = 0; i < defines; ++i) {
    names.push_back(std::string(kPrefixes[i % 6]) + std::to_string(1000 + i));
    t += "#define " + names.back() + " " + std::to_string(rng() % 100000) + "\n";
  }
  for (int i = 0; i < lines; ++i) {
    t += "{" + std::to_string(i) + ".";
    for (int k = 0; k < 5; ++k) t += names[rng() % names.size()] + (k == 2 ? " 7 8." : ".");
    t += "\"Unit Mk " + std::to_string(i % 97) + "\".}\n";
  }
  return t;
}

double RunTimed(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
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

}  // namespace

int main(int argc, char** argv) {
  int lines = 200000, defines = 2000, runs = 5;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--pp") && i + 1 < argc) return PreprocessFile(argv[i + 1]);
    if (!std::strcmp(argv[i], "--lines") && i + 1 < argc) lines = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--defines") && i + 1 < argc) defines = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
  }
  char tmpl[] = "/tmp/defs_bench_XXXXXX.txt";
  int fd = mkstemps(tmpl, 4);
  if (fd < 0) return 1;
  close(fd);
  std::ofstream(tmpl, std::ios::binary) << Generate(lines, defines);

  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;
  std::vector<double> ours, cpp;
  for (int r = 0; r < runs; ++r) {
    ours.push_back(RunTimed({self, "--pp", tmpl}));
    cpp.push_back(RunTimed({"cpp", "-P", tmpl}));
  }
  std::remove(tmpl);
  const double mo = Median(ours), mc = Median(cpp);
  std::printf("text: %d defines, %d record lines, %d runs each\n", defines, lines, runs);
  std::printf("front end: median %.3f s, %.0f lines/s\n", mo, lines / mo);
  std::printf("cpp -P:    median %.3f s, %.0f lines/s\n", mc, lines / mc);
  std::printf("ratio (front end / cpp -P): %.3f %s\n", mo / mc,
              mo <= mc / 2 ? "(within half)" : "(TOO SLOW)");
  return mo <= mc / 2 ? 0 : 2;
}
