// Building the largest map the editor takes (255 x 255) from its JSON with
// gridsmith-build, against writing that JSON with gridsmith-render --json:
// both as a user runs them, several times each, with both medians and their
// ratio. The builder should take no more than twice the writer's time.
//
//   bench_mapbuild_build_vs_json [runs] [scratch-folder]
//
// The scratch folder is /dev/shm by default: the builder replaces its file
// as the editor's save does, syncing it to the disk, and on a disk that sync
// would time the disk rather than the program.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/timed_command.h"
#include "tests/tools/render_support.h"

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  struct stat shm;
  bool haveShm = ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode);
  std::string base = argc > 2 ? argv[2] : haveShm ? "/dev/shm" : "/tmp";
  std::string root = base + "/gs-bench-build-" + std::to_string(::getpid());
  ::mkdir(root.c_str(), 0777);
  std::string data = root + "/data";
  ::mkdir(data.c_str(), 0777);
  if (!MakeRenderTree(data)) {
    std::fprintf(stderr, "could not write the data tree in %s\n", data.c_str());
    return 1;
  }
  // The fixture's slopes, buildings and sprites on the largest grid.
  std::vector<uint8_t> bytes = MapFileBytes(SmallFixtureMap(50, 255, 255));
  std::string map = root + "/big.mpp", json = root + "/big.json", out = root + "/again.mpp";
  {
    std::ofstream f(map, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }
  std::string once = std::string(RENDER_EXE) + " --data " + data + " --json " + map + " > " + json;
  if (std::system(once.c_str()) != 0) {
    std::fprintf(stderr, "gridsmith-render --json failed\n");
    return 1;
  }

  std::vector<double> write, build;
  for (int i = 0; i < runs; ++i) {
    write.push_back(TimedCommand({RENDER_EXE, "--data", data, "--json", map}));
    build.push_back(TimedCommand({BUILD_EXE, "--data", data, "-o", out, json}));
  }
  double mw = Median(write), mb = Median(build);
  struct stat st;
  long long jsonBytes = ::stat(json.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
  std::printf("255 x 255 map, %lld bytes of JSON, in %s (median of %d)\n", jsonBytes, base.c_str(),
              runs);
  std::printf("gridsmith-render --json %8.1f ms\n", mw * 1000);
  std::printf("gridsmith-build         %8.1f ms\n", mb * 1000);
  std::printf("ratio build / json      %8.3f  (target: at most 2)\n", mb / mw);
  RemoveTree(root);
  return 0;
}
