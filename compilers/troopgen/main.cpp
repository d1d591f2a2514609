/*
 * Hands the command line and a TroopCompiler to DefsMain, returning its result.
 */
#include "compilers/troopgen/troopgen.h"

int main(int argc, char** argv) {
  TroopCompiler compiler;
  return DefsMain(argc, argv, TROOPGEN_USAGE, compiler);
}
