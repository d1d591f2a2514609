// Runs a program of the tool set in a scratch directory and captures what it
// says, for tests that check the exact console texts and exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or -1 when the program did not exit normally
};

// A program still running after 30 seconds is taken to hang: it is killed
// and its status is -1.

// fileSizeLimit, when not negative, caps the size of any file the program
// writes (its writes beyond fail), to show how it meets a full disk.
RunResult RunIn(const std::string& dir, const std::string& program,
                const std::vector<std::string>& args, long fileSizeLimit = -1);

std::vector<uint8_t> Pattern(size_t n, uint32_t seed);
