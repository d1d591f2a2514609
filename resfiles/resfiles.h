// The editor's file layer: two data directories, names in "dir\name" form,
// the archive fallback (SET\SET0001.BIN found in SET.MUK), resource files and
// their string tables.
//
// Names may use "\" or "/" as separator. A component that does not exist
// under its exact name is looked up without regard to letter case, so
// "til\aridim.til" finds "til/ARIDIM.TIL". A name starting with "/" or "\" is
// absolute and used as it stands. Nothing here has a length limit.
//
// Each open keeps the folder listings it reads for its own length; a caller
// that opens many files in one go (a map and all it names) holds a
// PathCacheScope (base/paths.h) around them, so that names not found as
// spelled cost one listing per folder rather than one per name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/paths.h"
#include "resfiles/mukformat.h"
#include "resfiles/resformat.h"

// ---- data directories ----------------------------------------------------

// Called once at start, before any file is opened. The primary directory is
// the running program's own; the second is commandLine when it is non-empty
// and shorter than 260 characters, else the primary again. Makes the primary
// directory the current directory.
void SetDataDirectories(const char* commandLine);
// The same with the program's path given (tests; programs started oddly).
// A path without any separator ends the program with "System error 101".
void SetDataDirectoriesFor(const char* programPath, const char* commandLine);

const std::string& PrimaryDataDirectory();
const std::string& SecondDataDirectory();

// Makes the primary directory current again (before a file selector or a
// directory listing works with names relative to it). False when it fails.
bool MakeDataDirectoryCurrent();

// The whole text after the program name, the arguments joined by single
// spaces: what SetDataDirectories takes ("" when there are none).
std::string CommandLineText(int argc, const char* const* argv);

// ---- names and paths -----------------------------------------------------

// True for "/..." and "\...".
bool IsAbsoluteDataName(const char* name);

// Turns "\" into "/" and resolves every component of path that does not exist
// as spelled by a case-blind match in its directory (the first in byte order
// when several match). Components past the first one that cannot be found
// are kept as given, so the result also serves for creating a file.
// Depends on nothing but the file system.
std::string ResolveCasePath(const std::string& path);

// dir + "/" + name, the name's components resolved as above (dir is taken as
// it stands). Empty dir means the name alone.
std::string JoinDataPath(const std::string& dir, const char* name);

// The full path of the first existing file of the search (absolute name;
// primary directory + name; second directory + name), or "" when none.
std::string FindDataFile(const char* name);

// The full path of name under the primary directory (resolved as far as it
// exists), for files about to be written. Valid until the next call, like the
// one shared path buffer of old.
const char* DataFullPath(const char* name);

// ---- opening data files --------------------------------------------------

// A buffered stream on the first match of the search, or null. For write
// modes, the primary (then second) directory is used when no file exists yet.
FILE* OpenDataFile(const char* name, const char* mode);
// The same for an unbuffered descriptor (the platform's FS_READ, FS_WRITE,
// ... flags of platform/fs.h, and permissions), or -1.
int OpenDataHandle(const char* name, unsigned flags, unsigned permissions);

// OpenDataFile, then the archive fallback: "DIR\NAME" is looked up as member
// NAME of archive "DIR.MUK". An archive member's stream stands at the first
// byte of its data; the caller reads what its format says and closes it.
FILE* OpenArchivedFile(const char* name, const char* mode);
// The same, telling the member's size (or the loose file's) when found.
FILE* OpenArchivedFileSized(const char* name, const char* mode, uint64_t* size);

// Whole files into memory, through the same lookups. False when the file is
// not found or cannot be read in full (an archive member reads its stored
// size, less when the archive is cut short, which also gives false).
bool ReadDataFile(const char* name, std::vector<uint8_t>* out);
bool ReadArchivedFile(const char* name, std::vector<uint8_t>* out);

// Reads an archive's header and directory from a stream at its start. False
// (and no entries) for a wrong magic or a directory cut short.
bool ReadArchiveDirectory(FILE* file, std::vector<MukEntry>* entries);

// Frees the open-archive list (at exit; tests between cases).
void CloseArchives();
// How many archives the list holds (tests).
int OpenArchiveCount();

// ---- resource files (.RES) -----------------------------------------------

// The layout is resfiles/resformat.h.

// A stream standing at the named resource's data (names compare case-blind),
// or null.
FILE* OpenResource(const char* resourceFileName, const char* resourceName);
// The resource's bytes from its offset to the end of the file.
bool ReadResource(const char* resourceFileName, const char* resourceName,
                  std::vector<uint8_t>* out);

// The same search on a stream already open at the start of a resource file:
// true with the stream standing at the resource's data.
bool SeekResource(FILE* file, const char* resourceName);

// ---- string tables -------------------------------------------------------

struct StringRecord {
  uint16_t id = 0;
  std::string text;
};

// In file order, which must be ascending by identifier.
struct StringTable {
  std::vector<StringRecord> strings;
  int count() const { return static_cast<int>(strings.size()); }
};

// Empty when the file or resource is missing; a table cut short keeps the
// strings read in full.
StringTable LoadStringTable(const char* resourceFileName, const char* resourceName);
// Reads a table from a stream standing at its data.
StringTable ReadStringTable(FILE* file);
// The text of identifier id, or "(null)". Valid as long as the table is.
const char* FindString(const StringTable& table, int id);

// Forgets the directories and the open archives (tests).
void ResetResFiles();
