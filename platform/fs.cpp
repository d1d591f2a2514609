// The file system on this system (POSIX).
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>

namespace {

// Keeps errno across the clean-up calls of a failure path.
struct KeepErrno {
  // Read when the object is declared, so it has to be declared after the call whose errno matters
  // and before the clean-up that may overwrite it.
  int saved = errno;
  ~KeepErrno() { errno = saved; }
};

// Turns a stat result into the layer's own status. Link can only come out of an lstat, as stat and
// fstat never report a symbolic link.
FsStatus FromStat(const struct stat& st) {
  FsStatus s;
  if (S_ISREG(st.st_mode))
    s.type = FsType::Regular;
  else if (S_ISDIR(st.st_mode))
    s.type = FsType::Directory;
  else if (S_ISLNK(st.st_mode))
    s.type = FsType::Link;
  else
    s.type = FsType::Other;
  // Only a regular file gets a size; for folders, links and devices it stays 0, whatever st_size
  // holds.
  if (S_ISREG(st.st_mode)) s.size = static_cast<uint64_t>(st.st_size);
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.permissions = static_cast<uint32_t>(st.st_mode & 07777);
  return s;
}

// FS_READ only matters beside FS_WRITE: read and write give O_RDWR, write alone O_WRONLY, and
// neither flag still gives O_RDONLY.
int OpenFlags(unsigned flags) {
  int f = (flags & FS_WRITE) ? ((flags & FS_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
  if (flags & FS_CREATE) f |= O_CREAT;
  if (flags & FS_EXCLUSIVE) f |= O_EXCL;
  if (flags & FS_NO_FOLLOW) f |= O_NOFOLLOW;
  if (flags & FS_TRUNCATE) f |= O_TRUNC;
  // Close-on-exec is added to every open, so a program started by exec does not inherit the
  // descriptor.
  return f | O_CLOEXEC;
}

// The folder part of a path as text, without asking the system: "a/b" gives "a", "/b" gives "/"
// and a bare "b" gives ".", so the result is never empty.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Compares byte by byte with only A-Z folded. When one string is shorter, its closing zero differs
// from the other's byte, so the loop ends there and never runs past either end.
bool SameFolded(const char* a, const char* b) {
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  for (;; ++a, ++b) {
    if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
    if (!*a) return true;
  }
}

// Makes the index key. It must fold just as SameFolded does, or cached and uncached searches would
// find different names; bytes outside A-Z, such as those of UTF-8 letters, stay as they are.
std::string Folded(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return out;
}

// ---- the listing cache ---------------------------------------------------
//
// A folder is known by its device and inode, so every spelling of its path
// shares one entry and a write under any spelling forgets it. An entry is
// trusted only while the folder's modification and change times are those
// seen before it was read; and a folder changed so recently when it was read
// that a later change could carry the same time stamp (the system stamps
// with a clock of a few milliseconds) is not kept at all.

struct FolderKey {
  // An inode number is unique only within one device, so both are needed to tell folders apart.
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FolderKey& o) const { return device == o.device && inode == o.inode; }
};
struct FolderKeyHash {
  size_t operator()(const FolderKey& k) const {
    // The multiplication spreads neighbouring inode numbers over the whole 64 bits. Two keys with
    // the same hash are still told apart by operator==.
    return static_cast<size_t>(k.inode * 0x9E3779B97F4A7C15ull ^ k.device);
  }
};

// One folder's index. For example, "Map.DAT" and "map.dat" both sit under the key "map.dat",
// listed in that order because 'M' sorts before 'm'.
struct Listing {
  struct timespec modified = {};
  struct timespec changed = {};
  // Folded name -> the names that fold to it, in byte order.
  std::unordered_map<std::string, std::vector<std::string>> byFolded;
};

// The lock guards both other fields. Folders are added only while holds is above 0, and the
// release that brings it back to 0 empties the map.
struct ListingCache {
  std::mutex lock;
  int holds = 0;
  std::unordered_map<FolderKey, Listing, FolderKeyHash> folders;
};

// Built on the first call, which C++ makes happen once even when several threads arrive together.
ListingCache& Cache() {
  static ListingCache c;
  return c;
}

// A stamp with nanoseconds moves with the kernel's coarse clock (a tick of
// at most 10 ms); one without comes from a file system that keeps seconds
// (two for some), so a change within the same second would look the same.
int64_t TrustAfterNs(const struct timespec& stamp) {
  // 20 ms is twice the longest tick. A stamp whose nanoseconds happen to be 0 is taken for a
  // seconds-only one, which merely delays caching to 2 s.
  return stamp.tv_nsec != 0 ? 20'000'000 : 2'000'000'000;
}

// Atomic because MatchesUncached counts without holding the cache's lock.
std::atomic<uint64_t> g_folderReads{0};

int64_t Ns(const struct timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }
bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads the whole folder for one name and keeps nothing. A folder that cannot be opened gives the
// same empty result as one without a match.
std::vector<std::string> MatchesUncached(const std::string& dir, const std::string& want) {
  std::vector<std::string> found;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return found;
  ++g_folderReads;
  while (dirent* e = ::readdir(d))
    if (SameFolded(e->d_name, want.c_str())) found.push_back(e->d_name);
  ::closedir(d);
  std::sort(found.begin(), found.end());
  return found;
}

// Reads dir into an index; false when it cannot be read.
bool ReadListing(const std::string& dir, Listing* out) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  ++g_folderReads;
  while (dirent* e = ::readdir(d)) {
    // Left out of the index, which is why FsCaseBlindMatches sends a search for these two to
    // MatchesUncached.
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    out->byFolded[Folded(e->d_name)].push_back(e->d_name);
  }
  ::closedir(d);
  // readdir gives no fixed order, so each group is sorted to match the byte order MatchesUncached
  // returns.
  for (auto& [key, names] : out->byFolded) std::sort(names.begin(), names.end());
  return true;
}

// Drops one folder's entry after a write into it. Callers may be about to report an error, so
// errno comes out as it went in.
void Forget(const std::string& folder) {
  ListingCache& c = Cache();
  std::lock_guard<std::mutex> hold(c.lock);
  // With nothing cached, a write costs no extra stat call.
  if (c.holds == 0 || c.folders.empty()) return;
  KeepErrno keep;
  struct stat st;
  // Follows links as the lookup's stat does, so both arrive at the same key for a folder reached
  // through a link.
  if (::stat(folder.c_str(), &st) != 0) return;
  c.folders.erase(FolderKey{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
}

}  // namespace

// ---- status --------------------------------------------------------------

FsStatus FsStat(const std::string& path) {
  struct stat st;
  // Any failure, not just a missing name, gives the default status, whose type is Missing; errno
  // tells the reasons apart.
  if (::stat(path.c_str(), &st) != 0) return {};
  return FromStat(st);
}

FsStatus FsStatNoFollow(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {};
  return FromStat(st);
}

FsStatus FsStatOpen(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return {};
  return FromStat(st);
}

bool FsExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// ---- listings ------------------------------------------------------------

bool FsListNames(const std::string& dir, std::vector<std::string>* out) {
  out->clear();
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      out->push_back(e->d_name);
  ::closedir(d);
  return true;
}

// With no hold, each call reads the folder. Under a hold it stats the folder, reuses the entry if
// both times still match, and otherwise reads it again, keeping the new index only if the folder
// has been quiet long enough.
std::vector<std::string> FsCaseBlindMatches(const std::string& dirName, const std::string& want) {
  const std::string dir = dirName.empty() ? "." : dirName;
  ListingCache& c = Cache();
  std::unique_lock<std::mutex> hold(c.lock);
  if (c.holds == 0) {
    // The uncached search touches no shared state but the atomic counter, so other threads need
    // not wait while it reads the disk.
    hold.unlock();
    return MatchesUncached(dir, want);
  }
  // "." and ".." are in no index; the uncached search sees them.
  if (want == "." || want == "..") return MatchesUncached(dir, want);
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  const FolderKey key{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  auto it = c.folders.find(key);
  if (it == c.folders.end() || !SameTime(it->second.modified, st.st_mtim) ||
      !SameTime(it->second.changed, st.st_ctim)) {
    // The stale entry goes first: emplace would not replace it, and a failed read below must not
    // leave it behind.
    if (it != c.folders.end()) c.folders.erase(it);
    Listing fresh;
    // These times were taken before the read. A change made during the read moves the folder's
    // times past them, and the next lookup then reads again.
    fresh.modified = st.st_mtim;
    fresh.changed = st.st_ctim;
    if (!ReadListing(dir, &fresh)) return {};
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const struct timespec& newest = Ns(st.st_mtim) > Ns(st.st_ctim) ? st.st_mtim : st.st_ctim;
    // A folder stamped 12 ms ago, with nanoseconds, is under the 20 ms limit: this call is
    // answered from the fresh index, which is then dropped. A stamp ahead of the clock gives a
    // negative age and is not kept either.
    if (Ns(now) - Ns(newest) < TrustAfterNs(newest)) {
      auto m = fresh.byFolded.find(Folded(want));
      return m == fresh.byFolded.end() ? std::vector<std::string>() : m->second;
    }
    it = c.folders.emplace(key, std::move(fresh)).first;
  }
  auto m = it->second.byFolded.find(Folded(want));
  return m == it->second.byFolded.end() ? std::vector<std::string>() : m->second;
}

void FsListingCacheHold() {
  ListingCache& c = Cache();
  std::lock_guard<std::mutex> hold(c.lock);
  ++c.holds;
}

void FsListingCacheRelease() {
  ListingCache& c = Cache();
  std::lock_guard<std::mutex> hold(c.lock);
  // A release without a matching hold is ignored, so the count cannot go below 0.
  if (c.holds > 0 && --c.holds == 0) c.folders.clear();
}

void FsFolderChanged(const std::string& path) { Forget(FolderOf(path)); }

uint64_t FsFolderReads() { return g_folderReads.load(); }

// ---- opening -------------------------------------------------------------

int FsOpenRegular(const std::string& path, unsigned flags, unsigned permissions, std::string* why) {
  // O_NONBLOCK keeps a pipe from stalling the open, and O_NOCTTY keeps a terminal from becoming
  // the process's controlling one.
  int fd = ::open(path.c_str(), OpenFlags(flags) | O_NONBLOCK | O_NOCTTY,
                  static_cast<mode_t>(permissions));
  if (fd < 0) {
    // A pipe opened for writing with no reader fails with ENXIO.
    if (why)
      *why = errno == ELOOP   ? "is a symbolic link"
             : errno == ENXIO ? "is not a regular file"
                              : std::strerror(errno);
    return -1;
  }
  // Done even when the file was already there, since open does not say which happened; the cost is
  // one more read of the folder.
  if (flags & FS_CREATE) FsFolderChanged(path);
  struct stat st;
  // Asks about the descriptor, not the path, so the answer concerns the very file that was opened
  // even if the name has since been moved.
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    if (why)
      *why = !known                ? std::strerror(errno)
             : S_ISDIR(st.st_mode) ? "is a directory"
                                   : "is not a regular file";
    KeepErrno keep;
    ::close(fd);
    return -1;
  }
  int fl = ::fcntl(fd, F_GETFL);
  // Clears just the one bit, leaving the other status flags as the open set them.
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

int FsOpen(const std::string& path, unsigned flags, unsigned permissions) {
  int fd = ::open(path.c_str(), OpenFlags(flags), static_cast<mode_t>(permissions));
  if (fd >= 0 && (flags & FS_CREATE)) FsFolderChanged(path);
  return fd;
}

// Not retried on EINTR: Linux has released the descriptor by then, and its number may already
// belong to another file.
bool FsClose(int fd) { return ::close(fd) == 0; }

// May return fewer bytes than asked for, and 0 at the end of the file.
long FsRead(int fd, void* data, size_t n) {
  for (;;) {
    ssize_t got = ::read(fd, data, n);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

bool FsReadAt(int fd, uint64_t offset, void* data, size_t n) {
  uint8_t* p = static_cast<uint8_t*>(data);
  while (n) {
    // pread leaves the descriptor's own position alone, so this can be mixed with FsRead.
    ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

bool FsWriteAll(int fd, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    // A write may take only part of the data; the loop goes on with the rest, so after a failure
    // some bytes may already be in the file.
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool FsTruncate(int fd, uint64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0; }

bool FsSetPermissions(int fd, uint32_t permissions) {
  return ::fchmod(fd, static_cast<mode_t>(permissions & 07777)) == 0;
}

void FsAdviseSequential(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

bool FsIsTerminal(int fd) { return ::isatty(fd) == 1; }

// ---- replacing files -----------------------------------------------------

int FsCreateBeside(const std::string& target, unsigned permissions, std::string* temp) {
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  static std::atomic<unsigned> counter{0};
  for (int tries = 0; tries < 100; ++tries) {
    // The counter makes stamps differ between calls in the same second. The stamp only makes a
    // clash unlikely; O_EXCL below is what refuses a name already in use.
    unsigned stamp = static_cast<unsigned>(::getpid()) * 2654435761u ^
                     static_cast<unsigned>(std::time(nullptr)) ^ (++counter * 40503u);
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", stamp);
    std::string name = dir + "." + base + "." + tag + ".new";
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(permissions));
    if (fd >= 0) {
      FsFolderChanged(name);
      if (temp) *temp = name;
      return fd;
    }
    // Only a taken name is worth another try; a full disk or a forbidden folder would fail the
    // same way 100 times.
    if (errno != EEXIST) break;
  }
  return -1;
}

bool FsRename(const std::string& from, const std::string& to) {
  bool ok = ::rename(from.c_str(), to.c_str()) == 0;
  KeepErrno keep;
  // A name leaves one folder and appears in another, so both are forgotten. This happens after a
  // failed rename too, which costs no more than a re-read.
  FsFolderChanged(from);
  FsFolderChanged(to);
  return ok;
}

bool FsRemove(const std::string& path) {
  bool ok = ::unlink(path.c_str()) == 0;
  KeepErrno keep;
  if (ok) FsFolderChanged(path);
  return ok;
}

bool FsMakeDirectory(const std::string& path, unsigned permissions) {
  bool ok = ::mkdir(path.c_str(), static_cast<mode_t>(permissions)) == 0;
  KeepErrno keep;
  if (ok) FsFolderChanged(path);
  return ok;
}

bool FsSyncFile(int fd) { return ::fsync(fd) == 0; }

bool FsSyncFolderOf(const std::string& path) {
  // A folder can only be opened for reading, which is enough for fsync.
  int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  KeepErrno keep;
  ::close(fd);
  return ok;
}

// ---- locks ---------------------------------------------------------------

int FsTryLock(const std::string& path, bool* busy) {
  if (busy) *busy = false;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  // LOCK_NB returns at once instead of waiting. The lock belongs to this open of the file, so the
  // caller keeps the descriptor and closes it to unlock; the file itself stays on the disk.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    KeepErrno keep;
    if (busy) *busy = true;
    ::close(fd);
    return -1;
  }
  return fd;
}

// ---- the process ---------------------------------------------------------

bool PlatListDirectory(const std::string& path, std::vector<PlatDirEntry>* out) {
  out->clear();
  DIR* d = ::opendir(path.empty() ? "." : path.c_str());
  if (!d) return false;
  while (struct dirent* e = ::readdir(d)) {
    PlatDirEntry entry;
    entry.name = e->d_name;
    entry.hidden = entry.name[0] == '.' && entry.name != "." && entry.name != "..";
    std::string full = (path.empty() ? std::string(".") : path) + "/" + entry.name;
    struct stat st;
    // Follows links, so a link to a folder is listed as a directory and one to a file carries the
    // file's size.
    if (::stat(full.c_str(), &st) == 0) {
      entry.directory = S_ISDIR(st.st_mode);
      entry.system = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
      if (S_ISREG(st.st_mode)) entry.size = static_cast<uint64_t>(st.st_size);
    } else {
      entry.system = true;  // a dangling link or something we may not look at
    }
    out->push_back(std::move(entry));
  }
  ::closedir(d);
  return true;
}

std::string PlatExecutableDirectory() {
  char buf[4096];
  // readlink adds no closing zero, so one byte is held back for it.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  std::string s(buf);
  size_t slash = s.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : s.substr(0, slash));
}

bool PlatSetCurrentDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string PlatGetCurrentDirectory() {
  std::vector<char> buf(4096);
  while (!::getcwd(buf.data(), buf.size())) {
    // Only a buffer that is too small is worth retrying. It doubles from 4096 bytes, and the last
    // attempt is made with 2 MiB.
    if (errno != ERANGE || buf.size() > (1u << 20)) return ".";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

std::string FsRealPath(const std::string& path) {
  char* full = ::realpath(path.c_str(), nullptr);
  if (!full) return {};
  std::string out = full;
  // Given a null buffer, realpath allocates the result with malloc, so it is freed here once
  // copied.
  std::free(full);
  return out;
}

unsigned FsProcessId() { return static_cast<unsigned>(::getpid()); }

bool FsProcessRunning(unsigned pid) {
  // kill(0, ...) and negative ids address process groups, never one process.
  if (pid == 0 || pid > static_cast<unsigned>(INT32_MAX)) return false;
  // Signal 0 delivers nothing; it only checks that the process exists and may be signalled.
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno == EPERM;  // there, but another user's
}

std::string FsErrorText(int error) {
  switch (error) {
    case ENOSPC:
      return "no space left on the disk";
    case EDQUOT:
      return "the disk quota is used up";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EROFS:
      return "the file system is read-only";
    default:
      return std::strerror(error);
  }
}

unsigned FsUserId() { return static_cast<unsigned>(::getuid()); }

bool PlatMakeUserDirectory(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  // Each missing folder on the way is made 0700 (as the desktop's own data
  // folders are); the last one must then be a real directory of ours that
  // not everybody may write in, not a link to somewhere else. (A group may:
  // where each user has a group of their own, folders are made that way.)
  for (size_t at = 1; at <= path.size(); ++at) {
    // Stops at each slash and at the end: "/a/b" makes "/a", then "/a/b". Starting at 1 skips the
    // root's own slash.
    if (at < path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    // EEXIST says only that the name is there, not that it is a folder; for the last part the
    // checks after the loop decide.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & S_IWOTH) == 0;
}
