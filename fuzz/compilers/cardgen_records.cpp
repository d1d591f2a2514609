// CARDGEN's card parser and writer on any text.
#include "compilers/cardgen/cardgen.h"
#include "fuzz/compilers/defs_fuzz.h"
#include "fuzz/fuzz.h"

// Compiles each fuzz input as card definitions through FuzzCompile, with a new CardCompiler per
// call so that no result depends on earlier inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CardCompiler c;
  FuzzCompile(c, data, size);
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(
      "{1201.\"Title One\".'Second'.3 1201.2 77.9.8.7.-300.\n"
      "100000.200000.300000.0x10.-5.6.250.251.}\n");
  seeds.push_back(
      "{1.'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123'.\"b.2000000000 5.-7 1.20 "
      "9.\n0.0.0.0.0.0.0.0.0.0.0.0.}\n");
  // Unbalanced and nested braces, then an include, start the fuzzer off near broken record
  // boundaries.
  seeds.push_back("{1.'a'.'b'.0.0.0.0.0.0.0.0.0.0.0.}\n}\n{\n{{.}}\n#include \"self.txt\"\n");
}
