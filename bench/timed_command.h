// What the command benchmarks share: running a whole program as a user
// would and timing it, and the median of a set of runs.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct TimedOptions {
  std::string dir;            // working directory, "" for this one
  bool quietErrors = false;   // throw standard error away too
  const char* env = nullptr;  // "NAME=value" set for the program
};

// Runs args with standard output thrown away; seconds taken. A program that
// fails ends the benchmark: its time would mean nothing.
inline double TimedCommand(const std::vector<std::string>& args, const TimedOptions& o = {}) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    if (o.quietErrors) ::dup2(null, 2);
    if (!o.dir.empty() && ::chdir(o.dir.c_str()) != 0) ::_exit(120);
    if (o.env) ::putenv(const_cast<char*>(o.env));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(121);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", args[0].c_str(), WEXITSTATUS(st));
    std::exit(1);
  }
  return s;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline void RemoveTree(const std::string& p) {
  ::nftw(
      p.c_str(), [](const char* f, const struct stat*, int, struct FTW*) { return ::remove(f); },
      64, FTW_DEPTH | FTW_PHYS);
}
