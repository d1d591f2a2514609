// Writes a fuzz target's seeds and kept failing inputs into the directory
// named on the command line.
#include <cstdio>
#include <fstream>

#include "fuzz/fuzz.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
    return 2;
  }
  std::vector<std::string> seeds;
  GsFuzzSeeds(seeds);
  if (GsFuzzRegressions) GsFuzzRegressions(seeds);
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::string name = std::string(argv[1]) + "/seed" + std::to_string(i);
    std::ofstream out(name, std::ios::binary);
    out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
  }
  return 0;
}
