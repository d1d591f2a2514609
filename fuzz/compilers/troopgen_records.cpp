// TROOPGEN's record parser and writer on any text.
#include "compilers/troopgen/troopgen.h"
#include "fuzz/compilers/defs_fuzz.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made anew for each input, so nothing it holds carries over to the next.
  TroopCompiler c;
  FuzzCompile(c, data, size);
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  const std::string armor = "1 2 3 4 5 6 010.";
  const std::string head = "{1201.-2.\"Tank\".4.5.6." + armor + armor + armor + armor + "11.\n";
  seeds.push_back(head + "3 512 7 8 9 10.\n13.14.15.70000.0x2000.18.19.20.21.22.}\n");
  std::string crit = head + "13.14.15.0.0x100.19.20.21.22.\n";
  for (int i = 0; i < 12; ++i) crit += "1 2 3 4.";
  seeds.push_back(crit + "\n0 7.1.2.3.4.5.6.7.}\n");
  // W appears seven times before the include that defines it and once after, where it stands for
  // six numbers.
  seeds.push_back(head + "W.W.W.W.W.W.W.\n#include \"defs.txt\"\nW.}\n");
  // The last line includes the input itself, whose key FuzzCompile has already put in openKeys.
  seeds.push_back(
      "{1.2.'ABCDEFGHIJKLMNOPQRSTUVWXYZ'.0.0.0.1 2.x.\n}\n{\n{.}\n#include \"self.txt\"\n");
  seeds.push_back(head + "1 2 3 4 5.0.0.0.0xFFFFFFFF.1.2.3.4.5.\n.....\n-.\n}\n");
}
