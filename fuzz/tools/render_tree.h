// The small data tree the map tool targets run against: made once under
// /tmp, with the directory the fuzzer started in (loading a building changes
// the current one, and the corpus lives there) and a sink for the programs'
// output; removed when the target ends.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/tools/render_support.h"
#include "tools/render/render.h"

struct RenderTree {
  std::string root;
  std::string start;
  RenderOptions options;  // --data root
  FILE* sink = nullptr;

  explicit RenderTree(const char* tag) {
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) std::abort();
    start = cwd;
    std::string tmpl = std::string("/tmp/gs-fuzz-") + tag + "-XXXXXX";
    if (!::mkdtemp(tmpl.data()) || !MakeRenderTree(tmpl)) std::abort();
    root = tmpl;
    options.dataDirs = {root};
    sink = std::fopen("/dev/null", "w");
    if (!sink) std::abort();
  }
  ~RenderTree() {
    std::string cmd = "rm -rf '" + root + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  RenderTree(const RenderTree&) = delete;
  RenderTree& operator=(const RenderTree&) = delete;

  // Back in the directory the fuzzer started in.
  void Return() const {
    if (::chdir(start.c_str()) != 0) std::abort();
  }
};
