// Height painting with the mouse, redraw included: the real editor on the
// headless backend replays a drag over 200 cells of the main view, and the
// same session without the drag; the difference over 200 is the time per
// cell. Each run is repeated and the range reported.
//   bench_editor_paint_drag [runs]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_tree.h"

namespace {

constexpr int kCells = 200;

// The session: the notice, the Heights page, then (with the drag) the left
// button held over a zig-zag through the view's cells, one cell per move.
std::string Script(bool drag) {
  std::string s = "at 300 press enter\nafter 200 click 580 175\nafter 200 move 20 40\n";
  if (drag) {
    s += "after 20 down 20 40\n";
    int done = 0;
    for (int pass = 0; done < kCells; ++pass)
      for (int row = 0; row < 12 && done < kCells; ++row)
        for (int col = 0; col < 11 && done < kCells; ++col, ++done) {
          int c = (row % 2) ? 10 - col : col;
          int x = 20 + 32 * c + (pass % 2) * 8, y = 40 + 32 * row;
          s += "after 1 move " + std::to_string(x) + " " + std::to_string(y) + "\n";
        }
    s += "after 20 up 20 40\n";
  }
  return s + "after 200 quit\n";
}

double RunSeconds(const std::string& tree, const std::string& script) {
  std::string path = tree + "/bench-session.txt";
  std::ofstream(path) << script;
  auto start = std::chrono::steady_clock::now();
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
  waitpid(pid, &status, 0);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    perCell.push_back((with - without) / kCells * 1e6);
  }
  std::sort(perCell.begin(), perCell.end());
  std::printf("height painting drag, %d cells, redraw included: %.0f us per cell "
              "(median of %d runs; range %.0f .. %.0f us)\n",
              kCells, perCell[perCell.size() / 2], runs, perCell.front(), perCell.back());
  RemoveBenchTree(tree);
  return 0;
}
