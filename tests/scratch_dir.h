// A scratch directory for tests that work on real files: made empty under
// /tmp, removed with everything in it when the test ends.
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/gs-test-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    root_ = tmpl;
  }
  ~ScratchDir() {
    ::nftw(
        root_.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& rel) const { return root_ + "/" + rel; }

  // Makes the folders of a relative path, one level at a time.
  void dir(const std::string& rel) const {
    std::string p = root_;
    size_t i = 0;
    while (i <= rel.size()) {
      size_t j = rel.find('/', i);
      if (j == std::string::npos) j = rel.size();
      p += "/" + rel.substr(i, j - i);
      ::mkdir(p.c_str(), 0777);
      i = j + 1;
    }
  }
  // Writes a file, making its folders; returns its full path.
  std::string put(const std::string& rel, const std::vector<uint8_t>& bytes) const {
    size_t s = rel.rfind('/');
    if (s != std::string::npos) dir(rel.substr(0, s));
    std::string p = path(rel);
    std::ofstream o(p, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  std::string put(const std::string& rel, const std::string& text) const {
    return put(rel, std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(path(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& rel) const {
    struct stat st;
    return ::lstat(path(rel).c_str(), &st) == 0;
  }
  // Names in a folder (sorted), "." and ".." left out.
  std::vector<std::string> list(const std::string& rel = "") const {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(rel.empty() ? root_.c_str() : path(rel).c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string root_;
};
