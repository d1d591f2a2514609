// Helpers of the compiler tests: run a compiler in-process on texts held in
// memory, or run the real program on files in a scratch directory.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "compilers/defs/defs.h"

struct Compiled {
  std::string out;             // console output
  std::vector<uint8_t> bytes;  // output file
  int errors = 0;
  int warnings = 0;
};

// Reads text as the file name with a fresh front end; includes come from files.
Compiled CompileText(DefsCompiler& c, const std::string& text,
                     const std::map<std::string, std::string>& files = {},
                     const std::string& name = "in.txt");

// Console output of the front end alone (records ignored).
std::string PreprocessOnly(const std::string& text,
                           const std::map<std::string, std::string>& files = {});

// A fresh scratch directory, removed with the object.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  std::string path;
  void Write(const std::string& name, const std::string& text) const;
  std::string Read(const std::string& name) const;  // "" when missing
  bool Exists(const std::string& name) const;
};

struct ProgramRun {
  std::string out;
  int status = -1;
};
// Runs bin/<program> with args in dir. fileSizeLimit, when not negative, caps
// the size of any file it writes (its writes beyond fail). A program still
// running after 30 seconds is taken to hang: it is killed (status -1).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& dir, long fileSizeLimit = -1);

std::string Bytes(const std::vector<uint8_t>& v);

// Bytes from hex text with spaces ("B1 04 FE"); quoted runs "'text'" are taken
// as characters.
std::string Hex(const std::string& text);
