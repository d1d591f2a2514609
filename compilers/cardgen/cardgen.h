// The cardgen record parser and writer, callable in-process.
#pragma once

#include <vector>

#include "compilers/cardstru.h"
#include "compilers/defs/defs.h"

extern const char* const CARDGEN_USAGE;

class CardCompiler : public DefsCompiler {
 public:
  void Line(char* text, ParseState& state) override;
  // DefsMain calls this even when errors is nonzero and commits whatever bytes come back; after a
  // fatal stop it is skipped.
  std::vector<uint8_t> Output(int errors) override;
  std::vector<SupportCard> records;
  int complete = 0;

 private:
  void Field(SupportCard& c, ParseState& st, char* text);
};
