// gridsmith-build: see build.h and docs/map-json.md.
#include <cstdio>
#include <string>

#include "tools/mapbuild/build.h"

// Parses the command line and, unless that settles the run, returns RunBuild's result as the exit
// status.
int main(int argc, char** argv) {
  BuildOptions options;
  std::string error;
  if (!ParseBuildArgs(argc, argv, &options, &error)) {
    std::fprintf(stderr, "gridsmith-build: %s\n%s", error.c_str(), BuildUsage());
    return BUILD_FAILED;
  }
  // Requested help is a success: it goes to stdout, before any input is read.
  if (options.help) {
    std::fputs(BuildUsage(), stdout);
    return BUILD_OK;
  }
  return RunBuild(options, argv[0], stdin, stderr);
}
