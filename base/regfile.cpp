// Regular files only, and files replaced whole.
#include "base/regfile.h"

#include <cerrno>
#include <cstring>

#include "platform/fs.h"

int OpenRegular(const char* path, unsigned flags, unsigned mode, std::string* why) {
  return FsOpenRegular(path ? path : "", flags, mode, why);
}

int OpenRegularForReading(const char* path, std::string* why) {
  return OpenRegular(path, FS_READ, 0, why);
}

namespace {

FileId IdOf(const FsStatus& st) {
  FileId id;
  // For a file that does not exist the id stays as FileId's defaults make it.
  if (st.exists()) id = FileId{st.device, st.inode, true};
  return id;
}

}  // namespace

FileId FileIdOf(int fd) { return IdOf(FsStatOpen(fd)); }

FileId FileIdOf(const char* path) { return IdOf(FsStat(path ? path : "")); }

bool ReadRegularFile(const char* path, std::vector<uint8_t>* out, std::string* why, FileId* id) {
  int fd = OpenRegularForReading(path, why);
  if (fd < 0) return false;
  // Taken from the open descriptor, not the path, so the id belongs to the file actually read even
  // if the path is replaced meanwhile.
  if (id) *id = FileIdOf(fd);
  FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    if (why) *why = std::strerror(errno);
    // Without a stream the descriptor is still ours to close; after a successful fdopen, fclose
    // closes it. The error text is taken first because closing may change errno.
    FsClose(fd);
    return false;
  }
  bool ok = ReadWholeStream(f, out);
  if (!ok && why) *why = std::ferror(f) ? std::strerror(errno) : "is too large";
  std::fclose(f);
  return ok;
}

bool ReadRegularFile(const char* path, std::string* out, std::string* why, FileId* id) {
  std::vector<uint8_t> bytes;
  if (!ReadRegularFile(path, &bytes, why, id)) return false;
  out->assign(bytes.begin(), bytes.end());
  return true;
}

bool ReplacingFile::Open(const std::string& target, std::string* why) {
  // Drops an unfinished earlier replacement and clears its error, so the object can be reused. A
  // target that does not exist yet is accepted below.
  Abandon();
  FsStatus st = FsStat(target);
  if (st.exists() && st.type != FsType::Regular) {
    if (why) *why = st.type == FsType::Directory ? "is a directory" : "is not a regular file";
    return false;
  }
  target_ = target;
  fd_ = FsCreateBeside(target, 0666, &temp_);
  if (fd_ >= 0) return true;
  if (why) *why = std::strerror(errno);
  temp_.clear();
  return false;
}

bool ReplacingFile::Write(const void* data, size_t n) {
  if (fd_ < 0) return false;
  if (!FsWriteAll(fd_, data, n)) {
    // The failure sticks: later writes may succeed, but Commit will still refuse to rename.
    failed_ = true;
    errno_ = errno;
    return false;
  }
  return true;
}

bool ReplacingFile::Commit(std::string* why) {
  if (fd_ < 0) {
    if (why) *why = "not open";
    return false;
  }
  bool ok = !failed_;
  // The close runs even after a failed write, but then the first error is the one kept. It comes
  // before the rename because an error reported at closing must leave the target untouched.
  if (!FsClose(fd_) && ok) {
    ok = false;
    errno_ = errno;
  }
  fd_ = -1;
  if (ok && !FsRename(temp_, target_)) {
    ok = false;
    errno_ = errno;
  }
  if (!ok) {
    if (why) *why = errno_ ? std::strerror(errno_) : "write failed";
    FsRemove(temp_);
  }
  temp_.clear();
  return ok;
}

void ReplacingFile::Abandon() {
  if (fd_ >= 0) FsClose(fd_);
  fd_ = -1;
  // After Commit temp_ is empty, so nothing is removed here.
  if (!temp_.empty()) FsRemove(temp_);
  temp_.clear();
  failed_ = false;
  errno_ = 0;
}

bool ReplaceFileWith(const std::string& target, const void* data, size_t n, std::string* why) {
  ReplacingFile f;
  if (!f.Open(target, why)) return false;
  // The result can be ignored because Commit reports a failed write.
  f.Write(data, n);
  return f.Commit(why);
}
