// Shared by the compiler fuzz targets: runs a compiler over the input with a
// small in-memory file table, so that includes (of the input itself among
// them) are exercised without touching the disk.
#pragma once

#include <string>

#include "compilers/defs/defs.h"

inline void FuzzCompile(DefsCompiler& c, const uint8_t* data, size_t size) {
  ResetDefs();
  const std::string text(reinterpret_cast<const char*>(data), size);
  gDefs.open = [&text](const std::string& name, std::string& t, std::string& key) {
    if (name == "self.txt")
      t = text;
    else if (name == "half.txt")
      t = text.substr(text.size() / 2);
    else if (name == "defs.txt")
      t = "#define W 1 2 3 4 5 6\n#define N \"Name\"\n/* open\n";
    else
      return false;
    key = name;
    return true;
  };
  gDefs.openKeys.push_back("self.txt");
  DefsParseText("self.txt", text, c);
  std::vector<uint8_t> out = c.Output(gDefs.errors);
  (void)out;
  ResetDefs();
}
