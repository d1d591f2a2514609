// The definition front end on any text: lines, defines, substitution,
// comments and includes. Every line handed on must fit the line buffer.
#include <cstdlib>
#include <cstring>

#include "fuzz/compilers/defs_fuzz.h"
#include "fuzz/fuzz.h"

namespace {
// Runs fuzz input through the definition front end and aborts on an overlong line, which the
// fuzzer reports as a crash. Line does the checking, so Output has nothing to return.
class Checker : public DefsCompiler {
 public:
  void Line(char* text, ParseState&) override {
    if (std::strlen(text) > DEFS_LINE_MAX) std::abort();
  }
  std::vector<uint8_t> Output(int) override { return {}; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Checker c;
  FuzzCompile(c, data, size);
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back("#define MAX 5\n#define A B\n#define AB C\nMAXIMUM AB A\n");
  // Names that define themselves or each other, where endless substitution would show as a hang.
  seeds.push_back("#define A A\nA A A\n#define X Y\n#define Y X\n#define X Z\nX Y\n");
  seeds.push_back("#define A xA\nA\n#define B BBBB\nB\n");
  seeds.push_back("x /* a\nb */ y // c\n/*/ */ z\n*/ /* \n");
  seeds.push_back(
      "#include \"self.txt\"\n#include 'half.txt'\n#include \"defs.txt\"\n#include x\n");
  seeds.push_back("\t  #define\t T\t\t1\r\nT\r\n#define\n#define ONLY\n");
  // The explicit length 9 keeps the zero byte and what follows; without it the string would end
  // after "nul".
  seeds.push_back(std::string(1500, 'a') + "\n" + std::string("nul\0byte\n", 9));
  std::string many;
  // Gives N0 as N1x, N1 as N2x, up to N299 as N300x: a long chain in which each body adds one
  // character.
  for (int i = 0; i < 300; ++i)
    many += "#define N" + std::to_string(i) + " N" + std::to_string(i + 1) + "x\n";
  seeds.push_back(many + "N0 N1 N2\n");
}
