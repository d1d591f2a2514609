// Ordinary-build driver of a fuzz target: feeds it its seeds, the inputs that
// once made it fail and every file named on the command line, plus every
// prefix of each seed and kept input (truncation is the commonest damage a
// data file suffers).
#include <cstdio>
#include <fstream>
#include <iterator>

#include "fuzz/fuzz.h"

int main(int argc, char** argv) {
  std::vector<std::string> inputs;
  GsFuzzSeeds(inputs);
  if (GsFuzzRegressions) GsFuzzRegressions(inputs);
  size_t seeds = inputs.size();
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  size_t runs = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string& s = inputs[i];
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    ++runs;
    if (i < seeds) {
      // Every prefix of short seeds, a spread of prefixes of long ones.
      size_t step = s.size() > 4096 ? s.size() / 1024 : 1;
      for (size_t n = 0; n < s.size(); n += step, ++runs)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), n);
    }
  }
  std::printf("%zu inputs, %zu runs\n", inputs.size(), runs);
  return 0;
}
