// The armsgen record parser and writer, callable in-process.
#pragma once

#include <vector>

#include "compilers/defs/defs.h"
#include "compilers/weapstru.h"

extern const char* const ARMSGEN_USAGE;

class ArmsCompiler : public DefsCompiler {
 public:
  void Line(char* text, ParseState& state) override;
  std::vector<uint8_t> Output(int errors) override;
  std::vector<WeaponRecord> records;
  int complete = 0;
};
