// ARMSGEN's weapon line parser and writer on any text.
#include "compilers/armsgen/armsgen.h"
#include "fuzz/compilers/defs_fuzz.h"
#include "fuzz/fuzz.h"

// Compiles each fuzz input as weapon definitions through the shared FuzzCompile helper. A new
// ArmsCompiler per call keeps one input's state out of the next, so a failing input can be
// replayed alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ArmsCompiler c;
  FuzzCompile(c, data, size);
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(".12 \"Plasma\" 1 2 3 7000 5 6 7,\n.0x10 \"\" -1 -2 -3 -4 -5 -6 -7\n");
  seeds.push_back(".0 \"Zero\" 1 2 3 4 5 6 7\n.x \"Bad\" 1 2 3\n.5 Nameless\n.\"\n.\n");
  seeds.push_back(".5 \"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890\" 1 2 3 4 5 6 7\n.9\"x\"\"\n");
  seeds.push_back("#include \"defs.txt\"\n.7 N W 7\n#include \"half.txt\"\n");
}
