// How the drawing layer reaches data files: one small place, so that the
// pictures, fonts and TGA readers all go through the file layer the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// An open data file, closed when it goes out of scope.
class GfxFile {
 public:
  GfxFile() = default;
  explicit GfxFile(std::FILE* f) : f_(f) {}
  GfxFile(const GfxFile&) = delete;
  GfxFile& operator=(const GfxFile&) = delete;
  ~GfxFile() {
    if (f_) std::fclose(f_);
  }
  bool ok() const { return f_ != nullptr; }
  std::FILE* get() const { return f_; }
  // Bytes read, at most n.
  size_t read(void* out, size_t n) { return f_ ? std::fread(out, 1, n, f_) : 0; }
  bool skip(long n);

 private:
  std::FILE* f_ = nullptr;
};

// Opens a data file by name through the file layer (an absolute name, then
// both data directories, names without regard to case).
GfxFile OpenGfxFile(const char* name);
// Reads the rest of an open file; false on a read error.
bool ReadRest(GfxFile& file, std::vector<uint8_t>* out);
