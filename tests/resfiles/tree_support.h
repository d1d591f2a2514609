// A scratch data tree for file-layer tests, and builders of the files that
// go into it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& rel) const { return root_ + "/" + rel; }
  // Writes a file, making its folders; returns its full path.
  std::string put(const std::string& rel, const std::vector<uint8_t>& bytes) const;
  std::string put(const std::string& rel, const std::string& text) const;
  void dir(const std::string& rel) const;

 private:
  std::string root_;
};

std::vector<uint8_t> Bytes(const std::string& s);
std::string Text(const std::vector<uint8_t>& v);
std::string ReadAll(const std::string& path);
bool FileExists(const std::string& path);

// A resource file: the signature, one entry per resource, a terminating
// entry, then the resources' data; `after` holds entries placed past the
// terminator (which must never be found).
std::vector<uint8_t> ResFileBytes(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& res,
                                  const std::vector<std::string>& after = {},
                                  const char* signature = "(C) Quarne V1.0\x1A");

std::vector<uint8_t> StringTableBytes(const std::vector<std::pair<uint16_t, std::string>>& strings);
