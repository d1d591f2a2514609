// The troopgen record parser and writer, callable in-process.
#pragma once

#include <vector>

#include "compilers/cardstru.h"
#include "compilers/defs/defs.h"

extern const char* const TROOPGEN_USAGE;

class TroopCompiler : public DefsCompiler {
 public:
  void Line(char* text, ParseState& state) override;
  std::vector<uint8_t> Output(int errors) override;
  std::vector<UnitRecord> records;
  // Written to the file header as the record count, so it must match the number of entries in
  // records whose own complete is set.
  int complete = 0;

 private:
  void Field(UnitRecord& u, ParseState& st, char* text);
};
