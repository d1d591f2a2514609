// Fuzz target: dumping whole resource files as text (rescomp --dump). A
// damaged file either dumps to text that compiles back to its very bytes or
// the dump says why it cannot; it never crashes or dumps something else.
#include <string>
#include <vector>

#include "base/bytes.h"
#include "fuzz/fuzz.h"
// NOLINTNEXTLINE(bugprone-suspicious-include): compiled into this program on purpose
#include "tools/rescomp/rescomp.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text, errors;
  if (!rescomp::DumpText(data, size, &text, &errors)) {
    if (errors.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  std::vector<uint8_t> again;
  if (!rescomp::CompileText(text, "dump", &again, &errors) ||
      again != std::vector<uint8_t>(data, data + size))
    __builtin_trap();
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  const char* source = R"(
strings S
  1 "bin\scroll.img"
  2 "a\\\0"
end
dialog D x=10lo y=20ch w=100 h=50 style=0x4
  button id=1 x=1 y=2 w=30 h=16 text="~OK"
  static id=2 x=1 y=20 w=30 h=16 text="Label"
  edit id=3 x=1 y=40 w=60 h=16 max=8
  scroll id=4 x=70 y=0 w=16 h=64 count=10 page=3
  listbox id=5 x=1 y=60 w=80 h=64
  menubar id=6 x=0 y=0 textcolour=1 backcolour=2 hotcolour=3 highlight=4 disabledcolour=5 file="F" entry="M"
end
menu M
  title "File" key=F
    item "Open" id=101 key=O checked
    separator
    item "Quit" id=102 key=Q disabled
  title "Help" key=H id=900
end
)";
  std::vector<uint8_t> file;
  std::string errors;
  if (rescomp::CompileText(source, "seed", &file, &errors)) {
    std::string whole(file.begin(), file.end());
    seeds.push_back(whole);
    std::string cut = whole.substr(0, 40);  // the directory cut short
    seeds.push_back(cut);
    std::string far = whole;
    far[16 + 12] = '\x7F';  // the first entry's data far past the end
    seeds.push_back(far);
  }
  seeds.push_back(std::string("(C) Quarne V1.0\x1A", 16));  // no entries at all
  seeds.push_back("not a resource file");
}

// Files whose dump once compiled to other bytes: a name of 12 characters,
// names equal but for case, two entries at one offset, only the signature,
// a NUL inside a name.
void GsFuzzRegressions(std::vector<std::string>& inputs) {
  const std::string sig("(C) Quarne V1.0\x1A", 16);
  auto entry = [](const std::string& name, uint32_t offset) {
    std::string e = name;
    e.resize(12, '\0');
    for (int i = 0; i < 4; ++i) e += static_cast<char>(offset >> (8 * i));
    return e;
  };
  const std::string end(16, '\0');
  inputs.push_back(sig + entry("TWELVECHARSX", 64) + entry("B", 65) + end + "ab");
  inputs.push_back(sig + entry("Main", 64) + entry("MAIN", 65) + end + "ab");
  inputs.push_back(sig + entry("A", 64) + entry("B", 64) + end + "a");
  inputs.push_back(sig);
  inputs.push_back(sig + entry(std::string("A\0B", 3), 64) + entry("B", 65) + end + "ab");
}
