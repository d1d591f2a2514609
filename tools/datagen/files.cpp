// Writing the generated files into the data tree.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fs.h"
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
    if (!FsMakeDirectory(dir, 0755) && errno != EEXIST) return false;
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
    FsRemove(temp);
    int fd = FsOpen(temp, FS_WRITE | FS_CREATE | FS_EXCLUSIVE | FS_NO_FOLLOW, 0644);
    FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !out) FsClose(fd);
    bool ok = out && std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) == f.bytes.size();
    if (out) ok = std::fclose(out) == 0 && ok;
    if (!ok || !FsRename(temp, path)) {
      std::fprintf(stderr, "datagen: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
      FsRemove(temp);
      return false;
    }
  }
  return true;
}
