// The file system as the rest of the tool set sees it: status, listings,
// opening regular files, making a file beside another and moving it into
// place, syncing, locks and the current directory.
//
// A library of its own (platform_fs) with no window, backend or sound in it,
// so that the console programs and the file layer link this and nothing else
// of the platform. Calls that fail return false, -1 or an empty result and
// leave errno as the system set it, so callers can still say why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- status --------------------------------------------------------------

enum class FsType : uint8_t { Missing, Regular, Directory, Link, Other };

struct FsStatus {
  FsType type = FsType::Missing;
  uint64_t size = 0;         // regular files
  uint64_t device = 0;       // device and inode tell two names of one file apart
  uint64_t inode = 0;        // from two files
  uint32_t permissions = 0;  // the low twelve mode bits
  bool exists() const { return type != FsType::Missing; }
};

// Follows links; a dangling link is Missing.
FsStatus FsStat(const std::string& path);
// The name itself: a symbolic link is Link, whatever it points at.
FsStatus FsStatNoFollow(const std::string& path);
FsStatus FsStatOpen(int fd);
bool FsExists(const std::string& path);

// ---- listings ------------------------------------------------------------

// The names in dir ("" is the current directory), "." and ".." left out, in
// the order the system gives them.
bool FsListNames(const std::string& dir, std::vector<std::string>* out);

// The names in dir equal to want but for the case of A-Z, in byte order.
// While a listing cache is held (base/paths.h's PathCacheScope) a folder is
// read once and its index kept; a folder the program writes into through the
// calls below is read again, and so is one whose change time moved or was
// too recent to trust when it was read.
std::vector<std::string> FsCaseBlindMatches(const std::string& dir, const std::string& want);

// Nested holds share one cache; it is dropped when the last one ends.
void FsListingCacheHold();
void FsListingCacheRelease();
// Forgets what the cache knows about the folder that holds path (callers
// that write through other means than these calls, e.g. a stdio stream).
void FsFolderChanged(const std::string& path);
// How many times FsCaseBlindMatches has read a folder (tests, benchmarks).
uint64_t FsFolderReads();

// ---- opening -------------------------------------------------------------

enum : unsigned {
  FS_READ = 1u << 0,
  FS_WRITE = 1u << 1,
  FS_CREATE = 1u << 2,
  FS_EXCLUSIVE = 1u << 3,  // with FS_CREATE: fail when the name exists (a link included)
  FS_NO_FOLLOW = 1u << 4,  // fail when the name is a symbolic link
  FS_TRUNCATE = 1u << 5,
};

// Opens a regular file without ever blocking in the open (a named pipe
// without a writer, a terminal or a device would stall it) and refuses
// anything else; the descriptor is blocking again and close-on-exec. -1 with
// why ("is a symbolic link", "is a directory", "is not a regular file" or the
// system's text) when it fails. Creating a file counts as a change to its
// folder.
int FsOpenRegular(const std::string& path, unsigned flags, unsigned permissions, std::string* why);
// The same without the regular-file check (the file layer's unbuffered
// handles, which refuse only directories).
int FsOpen(const std::string& path, unsigned flags, unsigned permissions);
bool FsClose(int fd);
// One read or write as the system does it (-1 on error, EINTR retried).
long FsRead(int fd, void* data, size_t n);
// All of n bytes from offset; false when the file ends first or on error.
bool FsReadAt(int fd, uint64_t offset, void* data, size_t n);
// All of n bytes; false on error.
bool FsWriteAll(int fd, const void* data, size_t n);
bool FsTruncate(int fd, uint64_t size);
bool FsSetPermissions(int fd, uint32_t permissions);
// A hint that fd is read from start to end once.
void FsAdviseSequential(int fd);
// Whether fd is a terminal.
bool FsIsTerminal(int fd);

// ---- replacing files -----------------------------------------------------

// Makes a fresh file beside target under a name nobody uses yet (".NAME.
// <tag>.new" in target's folder), exclusively and without following links.
// The descriptor, with its name in temp, or -1.
int FsCreateBeside(const std::string& target, unsigned permissions, std::string* temp);
bool FsRename(const std::string& from, const std::string& to);
bool FsRemove(const std::string& path);
bool FsMakeDirectory(const std::string& path, unsigned permissions);
// Makes the folder (and any missing folder on the way, 0700) and checks that
// it is a directory of this user's own that not everybody may write in, not
// a link. path must be absolute.
bool PlatMakeUserDirectory(const std::string& path);
// Flushes a file to the disk, and the folder that holds path (so that a
// rename into it survives a crash).
bool FsSyncFile(int fd);
bool FsSyncFolderOf(const std::string& path);

// ---- locks ---------------------------------------------------------------

// Opens (making it when needed, never through a link) and locks the file at
// path for as long as the returned descriptor stays open; the lock goes with
// the process however it ends. -1 with *busy true when another process holds
// it, with *busy false when there is no place for it.
int FsTryLock(const std::string& path, bool* busy);

// ---- the process ---------------------------------------------------------

struct PlatDirEntry {
  std::string name;
  bool directory = false;
  bool hidden = false;  // name starts with '.'
  bool system = false;  // neither a regular file nor a directory
  uint64_t size = 0;
};
// Lists a directory ("." and ".." included, as the file selector expects).
bool PlatListDirectory(const std::string& path, std::vector<PlatDirEntry>* out);
std::string PlatExecutableDirectory();
bool PlatSetCurrentDirectory(const std::string& path);
std::string PlatGetCurrentDirectory();
// The path with every link and "." or ".." resolved, or "" when some part
// of it does not exist.
std::string FsRealPath(const std::string& path);
unsigned FsProcessId();
// Whether a process of that id is running now (one of another user's
// included). 0 is never taken as a process.
bool FsProcessRunning(unsigned pid);

// ---- reasons -------------------------------------------------------------

// Why a call failed, from the errno it left, in words a message can end
// with: "no space left on the disk", "permission denied", "the file system
// is read-only", else the system's own text.
std::string FsErrorText(int error);
unsigned FsUserId();
