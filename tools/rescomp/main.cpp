// rescomp: compiles resource source text into a .RES file, or dumps a .RES
// file back to source text.
//
//   rescomp SOURCE -o FILE.RES
//   rescomp --dump FILE.RES [-o SOURCE]
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/rescomp/rescomp.h"

// Turns the command line into a mode, one input path and an optional output path, then reads the
// input whole and compiles or dumps it in memory. Output is written only after the conversion has
// succeeded, so source text with an error leaves an earlier result alone. The exit status is 0 for
// success, 1 for a failed read, conversion or write, and 2 for a bad command line.
static int Usage() {
  std::fprintf(stderr,
               "usage: rescomp SOURCE -o FILE.RES        compile resource text\n"
               "       rescomp --dump FILE.RES [-o SOURCE]  write a resource file as text\n");
  return 2;
}

int main(int argc, char** argv) {
  bool dump = false;
  std::string in, out;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--dump")) {
      dump = true;
    } else if (!std::strcmp(argv[i], "-o") && i + 1 < argc) {
      // The path is taken whatever it starts with. A trailing -o has no path after it, fails the
      // test above and ends as a usage error.
      out = argv[++i];
    } else if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
      Usage();
      return 0;
    } else if (in.empty() && argv[i][0] != '-') {
      in = argv[i];
    } else {
      return Usage();
    }
  }
  // Only a dump may go without -o; its text then goes to standard output.
  if (in.empty() || (!dump && out.empty())) return Usage();
  std::vector<uint8_t> data;
  std::string why;
  if (!rescomp::ReadWholeFile(in, &data, &why)) {
    std::fprintf(stderr, "rescomp: cannot read %s: %s\n", in.c_str(), why.c_str());
    return 1;
  }
  if (dump) {
    std::string text, errors;
    if (!rescomp::DumpText(data.data(), data.size(), &text, &errors)) {
      std::fprintf(stderr, "rescomp: %s: %s\n", in.c_str(), errors.c_str());
      return 1;
    }
    if (out.empty()) {
      std::fwrite(text.data(), 1, text.size(), stdout);
      return 0;
    }
    if (!rescomp::WriteWholeFile(out, std::vector<uint8_t>(text.begin(), text.end()), &why)) {
      std::fprintf(stderr, "rescomp: cannot write %s: %s\n", out.c_str(), why.c_str());
      return 1;
    }
    return 0;
  }
  std::vector<uint8_t> res;
  std::string errors;
  if (!rescomp::CompileText(std::string(data.begin(), data.end()), in, &res, &errors)) {
    std::fputs(errors.c_str(), stderr);
    return 1;
  }
  if (!rescomp::WriteWholeFile(out, res, &why)) {
    std::fprintf(stderr, "rescomp: cannot write %s: %s\n", out.c_str(), why.c_str());
    return 1;
  }
  return 0;
}
