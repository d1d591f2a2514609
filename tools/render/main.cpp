// gridsmith-render: see render.h and the README.
#include <cstdio>
#include <string>

#include "base/shown.h"
#include "tools/render/render.h"

int main(int argc, char** argv) {
  RenderOptions options;
  std::string error;
  if (!ParseRenderArgs(argc, argv, &options, &error)) {
    // The error can quote an argument, so its control bytes are escaped; the usage text is
    // constant and goes out as it is.
    std::fprintf(stderr, "gridsmith-render: %s\n%s", ShownText(error).c_str(), RenderUsage());
    return RENDER_FAILED;
  }
  // Parsing accepts an empty map list only with help set, so this must come before the run.
  if (options.help) {
    std::fputs(RenderUsage(), stdout);
    return RENDER_OK;
  }
  return RunRender(options, argv[0], stdout, stderr);
}
