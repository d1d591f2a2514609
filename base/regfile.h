// Files named on a command line, in a directory someone else may control:
// opening regular files only, without blocking on a named pipe; reading one
// whole (through base/paths.h); and replacing a file by writing a fresh one
// beside it and renaming it over the old one.
//
// Header-only on purpose: the console programs use it and link nothing of
// the editor.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/paths.h"

// Opens path with the given open(2) flags (and mode, when they create),
// never blocking in the open: a named pipe without a writer, a terminal or a
// device would stall it. Anything but a regular file is refused. Returns the
// descriptor (blocking again, close-on-exec) or -1 with why set.
inline int OpenRegular(const char* path, int flags, mode_t mode, std::string* why) {
  int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    // A pipe opened for writing with no reader fails with ENXIO.
    if (why)
      *why = errno == ELOOP   ? "is a symbolic link"
             : errno == ENXIO ? "is not a regular file"
                              : std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    if (why) *why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    if (why) *why = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
    ::close(fd);
    return -1;
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

inline int OpenRegularForReading(const char* path, std::string* why) {
  return OpenRegular(path, O_RDONLY, 0, why);
}

// The identity of an open file (device and inode), to tell two names of one
// file apart from two files.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool valid = false;
  bool operator==(const FileId& o) const {
    return valid && o.valid && dev == o.dev && ino == o.ino;
  }
};

inline FileId FileIdOf(int fd) {
  struct stat st;
  FileId id;
  if (::fstat(fd, &st) == 0) id = FileId{st.st_dev, st.st_ino, true};
  return id;
}

inline FileId FileIdOf(const char* path) {
  struct stat st;
  FileId id;
  if (::stat(path, &st) == 0) id = FileId{st.st_dev, st.st_ino, true};
  return id;
}

// A whole regular file, read no further than the size it has when opened
// (base/paths.h's ReadWholeStream): a file that another program keeps
// growing cannot make the read run on. false (with why) when it cannot be
// opened or read.
inline bool ReadRegularFile(const char* path, std::vector<uint8_t>* out, std::string* why,
                            FileId* id = nullptr) {
  int fd = OpenRegularForReading(path, why);
  if (fd < 0) return false;
  if (id) *id = FileIdOf(fd);
  FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    if (why) *why = std::strerror(errno);
    ::close(fd);
    return false;
  }
  bool ok = ReadWholeStream(f, out);
  if (!ok && why) *why = std::ferror(f) ? std::strerror(errno) : "is too large";
  std::fclose(f);
  return ok;
}

inline bool ReadRegularFile(const char* path, std::string* out, std::string* why,
                            FileId* id = nullptr) {
  std::vector<uint8_t> bytes;
  if (!ReadRegularFile(path, &bytes, why, id)) return false;
  out->assign(bytes.begin(), bytes.end());
  return true;
}

// Writes a file that replaces target only when it is complete: the new file
// is made exclusively (so no link or earlier file of that name is followed or
// destroyed) in target's own folder under a fresh name, and renamed over
// target by Commit. Until then target stays as it was; a replacement that is
// not committed is removed.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile() { Abandon(); }

  // false (with why) when target exists as anything but a regular file (or
  // a link to one), or no file can be made beside it.
  bool Open(const std::string& target, std::string* why) {
    Abandon();
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      if (why) *why = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
      return false;
    }
    target_ = target;
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    static unsigned counter = 0;
    for (int tries = 0; tries < 100; ++tries) {
      unsigned stamp = static_cast<unsigned>(::getpid()) * 2654435761u ^
                       static_cast<unsigned>(std::time(nullptr)) ^ (++counter * 40503u) ^
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(this) >> 4);
      char tag[16];
      std::snprintf(tag, sizeof tag, "%08x", stamp);
      temp_ = dir + "." + base + "." + tag + ".new";
      fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd_ >= 0) return true;
      if (errno != EEXIST) break;
    }
    if (why) *why = std::strerror(errno);
    temp_.clear();
    return false;
  }

  int fd() const { return fd_; }
  const std::string& tempName() const { return temp_; }

  bool Write(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (n > 0 && fd_ >= 0) {
      ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        failed_ = true;
        if (w < 0) errno_ = errno;
        return false;
      }
      p += w;
      n -= static_cast<size_t>(w);
    }
    return fd_ >= 0;
  }

  // Closes the new file and moves it over target. false (with why, and the
  // new file removed) when any write failed or the rename did.
  bool Commit(std::string* why) {
    if (fd_ < 0) {
      if (why) *why = "not open";
      return false;
    }
    bool ok = !failed_;
    if (::close(fd_) != 0 && ok) {
      ok = false;
      errno_ = errno;
    }
    fd_ = -1;
    if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) {
      ok = false;
      errno_ = errno;
    }
    if (!ok) {
      if (why) *why = errno_ ? std::strerror(errno_) : "write failed";
      ::unlink(temp_.c_str());
    }
    temp_.clear();
    return ok;
  }

  // Drops the new file; target stays as it was.
  void Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    failed_ = false;
    errno_ = 0;
  }

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool failed_ = false;
  int errno_ = 0;
};

// A whole file written through a ReplacingFile.
inline bool ReplaceFileWith(const std::string& target, const void* data, size_t n,
                            std::string* why) {
  ReplacingFile f;
  if (!f.Open(target, why)) return false;
  f.Write(data, n);
  return f.Commit(why);
}
