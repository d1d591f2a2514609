// Writing the generated files into the data tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/datagen/datagen.h"

namespace {

bool SameBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> have(bytes.size() + 1);
  size_t n = std::fread(have.data(), 1, have.size(), f);
  std::fclose(f);
  return n == bytes.size() && std::memcmp(have.data(), bytes.data(), n) == 0;
}

// Makes every folder on the way to path's last component.
bool MakeParents(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    std::string dir = path.substr(0, at);
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

bool WriteFiles(const std::string& root, const FileList& files) {
  for (const GeneratedFile& f : files) {
    std::string path = root + "/" + f.name;
    if (SameBytes(path, f.bytes)) continue;
    if (!MakeParents(path)) {
      std::fprintf(stderr, "datagen: cannot make the folders for %s: %s\n", path.c_str(),
                   std::strerror(errno));
      return false;
    }
    // A new file beside the old one, renamed over it only when complete.
    std::string temp = path + ".new";
    // A stale one is removed first and the new one made afresh, so that no
    // link left in its place is followed.
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !out) ::close(fd);
    bool ok = out && std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) == f.bytes.size();
    if (out) ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
      std::fprintf(stderr, "datagen: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
      std::remove(temp.c_str());
      return false;
    }
  }
  return true;
}
