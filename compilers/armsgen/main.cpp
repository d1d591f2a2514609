/*
 * Runs the weapon compiler on the command line through DefsMain.
 */
#include "compilers/armsgen/armsgen.h"

int main(int argc, char** argv) {
  ArmsCompiler compiler;
  return DefsMain(argc, argv, ARMSGEN_USAGE, compiler);
}
