// Files named on a command line, in a directory someone else may control:
// opening regular files only, without blocking on a named pipe; reading one
// whole (through base/paths.h); and replacing a file by writing a fresh one
// beside it and renaming it over the old one.
//
// Part of base_fs with base/paths.h: the console programs use it and link
// nothing of the editor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/paths.h"

// Opens path with the platform's open flags (FS_READ, FS_WRITE, FS_CREATE,
// ... of platform/fs.h) and mode, when they create, never blocking in the
// open: a named pipe without a writer, a terminal or a device would stall
// it. Anything but a regular file is refused. Returns the descriptor
// (blocking again, close-on-exec) or -1 with why set.
int OpenRegular(const char* path, unsigned flags, unsigned mode, std::string* why);
int OpenRegularForReading(const char* path, std::string* why);

// The identity of an open file (device and inode), to tell two names of one
// file apart from two files.
struct FileId {
  uint64_t dev = 0;
  uint64_t ino = 0;
  bool valid = false;
  bool operator==(const FileId& o) const {
    return valid && o.valid && dev == o.dev && ino == o.ino;
  }
};

FileId FileIdOf(int fd);
FileId FileIdOf(const char* path);

// A whole regular file, read no further than the size it has when opened
// (base/paths.h's ReadWholeStream): a file that another program keeps
// growing cannot make the read run on. false (with why) when it cannot be
// opened or read.
bool ReadRegularFile(const char* path, std::vector<uint8_t>* out, std::string* why,
                     FileId* id = nullptr);
bool ReadRegularFile(const char* path, std::string* out, std::string* why, FileId* id = nullptr);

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
  bool Open(const std::string& target, std::string* why);

  int fd() const { return fd_; }
  const std::string& tempName() const { return temp_; }

  bool Write(const void* data, size_t n);

  // Closes the new file and moves it over target. false (with why, and the
  // new file removed) when any write failed or the rename did.
  bool Commit(std::string* why);

  // Drops the new file; target stays as it was.
  void Abandon();

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool failed_ = false;
  int errno_ = 0;
};

// A whole file written through a ReplacingFile.
bool ReplaceFileWith(const std::string& target, const void* data, size_t n, std::string* why);
