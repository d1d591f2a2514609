// Runs a program of the tool set in a scratch directory and captures what it
// says, for tests that check the exact console texts and exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or -1 when the program did not exit normally
};

// fileSizeLimit, when not negative, caps the size of any file the program
// writes (its writes beyond fail), to show how it meets a full disk.
RunResult RunIn(const std::string& dir, const std::string& program,
                const std::vector<std::string>& args, long fileSizeLimit = -1);

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& root() const { return root_; }
  std::string path(const std::string& rel) const { return root_ + "/" + rel; }
  std::string put(const std::string& rel, const std::vector<uint8_t>& bytes) const;
  std::string put(const std::string& rel, const std::string& text) const;
  void dir(const std::string& rel) const;
  std::string read(const std::string& rel) const;
  bool exists(const std::string& rel) const;
  // Names in a folder (sorted), "." and ".." left out.
  std::vector<std::string> list(const std::string& rel = "") const;

 private:
  std::string root_;
};

std::vector<uint8_t> Pattern(size_t n, uint32_t seed);
