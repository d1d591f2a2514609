// gridsmith-render and gridsmith-build run in the test's own process on a
// data directory, their output caught as text; and the small file helpers
// the tool tests share.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "map/reset.h"
#include "tools/mapbuild/build.h"
#include "tools/render/render.h"

// All a stream holds; the stream is closed.
inline std::string ReadStream(FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return f.good();
}

inline void ResetEverything() {
  ResetRenderState();
  ResetMapLayer();
}

// gridsmith-render's own code on a command line (without the program
// name) with --data data, in the state the process is in: its status,
// standard output and standard error.
inline int RunRenderCommand(const std::string& data, std::vector<std::string> args,
                            std::string* out = nullptr, std::string* err = nullptr) {
  args.insert(args.begin(), {"gridsmith-render", "--data", data});
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  RenderOptions o;
  std::string error;
  if (!ParseRenderArgs(static_cast<int>(argv.size()), argv.data(), &o, &error)) {
    if (err) *err = error;
    return RENDER_FAILED;
  }
  FILE* fo = std::tmpfile();
  FILE* fe = std::tmpfile();
  int status = RunRender(o, "/nowhere/gridsmith-render", fo, fe);
  std::string o1 = ReadStream(fo), e1 = ReadStream(fe);
  if (out) *out = o1;
  if (err) *err = e1;
  return status;
}

// The same from a fresh process's state.
inline int Render(const std::string& data, std::vector<std::string> args,
                  std::string* out = nullptr, std::string* err = nullptr) {
  ResetEverything();
  return RunRenderCommand(data, std::move(args), out, err);
}

// gridsmith-build on a data directory with input on standard input.
inline int Build(const std::string& data, std::vector<std::string> args, const std::string& input,
                 std::string* err = nullptr) {
  ResetEverything();
  args.insert(args.begin(), {"gridsmith-build", "--data", data});
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  BuildOptions o;
  std::string error;
  if (!ParseBuildArgs(static_cast<int>(argv.size()), argv.data(), &o, &error)) {
    if (err) *err = error;
    return BUILD_FAILED;
  }
  FILE* in = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), in);
  std::rewind(in);
  FILE* fe = std::tmpfile();
  int status = RunBuild(o, "/nowhere/gridsmith-build", in, fe);
  std::fclose(in);
  std::string e = ReadStream(fe);
  if (err) *err = e;
  return status;
}

// The same with nothing on standard input (the maps are named).
inline int Build(const std::string& data, std::vector<std::string> args,
                 std::string* err = nullptr) {
  return Build(data, std::move(args), std::string(), err);
}
