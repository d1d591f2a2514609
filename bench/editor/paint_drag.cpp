// Height painting with the mouse, redraw included: the real editor on the
// headless backend replays a drag over 200 cells of the main view (20
// times, raising and lowering in turn, so that the cost of painting stands
// well above the program's start), and the same session without the drags;
// the difference in processor time over the cells painted is the time per
// cell. Each run is repeated and the range reported.
//   bench_editor_paint_drag [runs]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_tree.h"

namespace {

constexpr int kCells = 200;
constexpr int kDrags = 20;

// The session: the notice, the Heights page, then (with the drag) the left
// button held over a zig-zag through the view's cells, one cell per move.
std::string Script(bool drag) {
  std::string s = "at 300 press enter\nafter 200 click 580 175\nafter 200 move 20 40\n";
  for (int d = 0; drag && d < kDrags; ++d) {
    // Left raises, right lowers again.
    const char* button = d % 2 ? " right" : "";
    s += std::string("after 20 down 20 40") + button + "\n";
    int done = 0;
    for (int pass = 0; done < kCells; ++pass)
      for (int row = 0; row < 12 && done < kCells; ++row)
        for (int col = 0; col < 11 && done < kCells; ++col, ++done) {
          int c = (row % 2) ? 10 - col : col;
          int x = 20 + 32 * c + (pass % 2) * 8, y = 40 + 32 * row;
          s += "after 1 move " + std::to_string(x) + " " + std::to_string(y) + "\n";
        }
    s += std::string("after 20 up 20 40") + button + "\n";
  }
  return s + "after 200 quit\n";
}

// Processor time of one run of the editor, or -1 when it did not run through.
double RunSeconds(const std::string& tree, const std::string& script) {
  std::string path = tree + "/bench-session.txt";
  std::ofstream(path) << script;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(tree.c_str()) != 0) _exit(127);
    setenv("GRIDSMITH_VIDEO", "headless", 1);
    setenv("GRIDSMITH_SCRIPT", path.c_str(), 1);
    setenv("GRIDSMITH_NO_DIALOGS", "1", 1);
    if (!std::getenv("GS_BENCH_VERBOSE")) freopen("/dev/null", "w", stderr);
    execl((tree + "/gridsmith").c_str(), "gridsmith", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double s = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(status) && WEXITSTATUS(status) == 1 ? s : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::string tree = MakeBenchTree();
  if (tree.empty()) return 1;
  std::vector<double> perCell;
  for (int i = 0; i < runs; ++i) {
    double without = RunSeconds(tree, Script(false));
    double with = RunSeconds(tree, Script(true));
    if (without < 0 || with < 0) {
      std::printf("paint_drag: the editor did not run through\n");
      RemoveBenchTree(tree);
      return 1;
    }
    perCell.push_back((with - without) / (kCells * kDrags) * 1e6);
  }
  std::sort(perCell.begin(), perCell.end());
  std::printf(
      "height painting drag of %d cells (x%d), redraw included: %.1f us per cell "
      "(median of %d runs; range %.1f .. %.1f us)\n",
      kCells, kDrags, perCell[perCell.size() / 2], runs, perCell.front(), perCell.back());
  RemoveBenchTree(tree);
  return 0;
}
