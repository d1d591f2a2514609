// gridsmith-build: map JSON in, map files out, through the editor's own
// map file writer.
//
//   gridsmith-build [options] (-o MAP.mpp | -d DIR) [JSON...]
//
// The program is a thin main around RunBuild so that the tests drive the
// very same code with their own streams.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct BuildOptions {
  std::string outFile;                // -o: one map
  std::string outDir;                 // -d: one map per object, named after its "file"
  std::vector<std::string> dataDirs;  // at most two, as the editor's
  std::vector<std::string> inputs;    // none, or "-": standard input
  bool painted = false;               // --painted: a TMX's slots and heights layers
  bool help = false;
};

// Exit statuses.
constexpr int BUILD_OK = 0;
constexpr int BUILD_FAILED = 2;  // a map could not be built, or a bad command line

// The longest line taken: the JSON of the largest map, with full building
// and sprite blocks, is below 40 MB.
constexpr size_t BUILD_MAX_LINE = size_t{64} << 20;

// false with the reason for a bad command line. --help sets help.
bool ParseBuildArgs(int argc, const char* const* argv, BuildOptions* out, std::string* error);
const char* BuildUsage();

// Sets the data directories (the options' or the tree beside programPath),
// then builds every map of the inputs (in is standard input); errors go to
// err, one line each. Returns the exit status.
int RunBuild(const BuildOptions& options, const char* programPath, FILE* in, FILE* err);
