// The editor standing idle on its main screen: the real program on the SDL
// backend (a display is needed: xvfb-run works), the start-up notice closed
// with xdotool when it is installed, then its processor time over a window
// of wall time, read from /proc.
//   bench_editor_idle_cpu [seconds]     (default 10)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bench_tree.h"

namespace {

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  if (!std::getenv("DISPLAY")) {
    std::printf("idle_cpu: no display, nothing measured (run it under xvfb-run)\n");
    return 0;
  }
  std::string tree = MakeBenchTree();
  if (tree.empty()) return 1;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(tree.c_str()) != 0) _exit(127);
    setenv("GRIDSMITH_VIDEO", "sdl", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("GRIDSMITH_NO_DIALOGS", "1", 1);      // a fatal box would wait for a click
    setenv("XDG_RUNTIME_DIR", tree.c_str(), 1);  // its own single-instance lock
    freopen("/dev/null", "w", stderr);
    execl((tree + "/gridsmith").c_str(), "gridsmith", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  if (std::system("command -v xdotool >/dev/null 2>&1") == 0) {
    std::system(
        "xdotool search --name 'Starhold Map Editor' windowfocus --sync key Return "
        ">/dev/null 2>&1");
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  double cpu0 = CpuSeconds(pid);
  auto wall0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  double cpu1 = CpuSeconds(pid);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  RemoveBenchTree(tree);
  if (cpu0 < 0 || cpu1 < 0) {
    std::printf("idle_cpu: the editor did not stay up\n");
    return 1;
  }
  std::printf("editor idle on the main screen: %.2f%% of one core over %.1f s\n",
              100.0 * (cpu1 - cpu0) / wall, wall);
  return 0;
}
