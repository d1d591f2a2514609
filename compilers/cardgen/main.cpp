/*
 * Hands the command line to DefsMain, whose result becomes the exit status.
 */
#include "compilers/cardgen/cardgen.h"

int main(int argc, char** argv) {
  CardCompiler compiler;
  return DefsMain(argc, argv, CARDGEN_USAGE, compiler);
}
