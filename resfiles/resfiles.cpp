// The file layer: data directories, case-blind names, the archive fallback,
// resource files and string tables.
#include "resfiles/resfiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "base/fatal.h"
#include "base/paths.h"
#include "platform/fs.h"
#include "resfiles/mukformat.h"

namespace {

// One record per archive looked at so far. The directory stays empty when the
// archive could not be read, so later look-ups fail without touching the disk.
struct OpenArchive {
  std::string name;  // the archive name as looked up ("SET.MUK")
  std::string path;  // where it was found
  std::vector<MukEntry> entries;
};

struct ResFilesState {
  std::string primary;
  std::string second;
  std::string pathBuffer;  // what DataFullPath hands out
  // Oldest first; searched from the back, so the newest is met first.
  std::vector<std::unique_ptr<OpenArchive>> archives;
};

ResFilesState g;

bool SameFolded(const char* a, const char* b) { return MukCompareNames(a, b) == 0; }

std::string Slashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// The places a name is looked for, in order.
std::vector<std::string> Candidates(const char* name) {
  std::vector<std::string> out;
  if (IsAbsoluteDataName(name)) {
    out.push_back(ResolveCasePath(name));
    return out;
  }
  out.push_back(JoinDataPath(g.primary, name));
  if (g.second != g.primary) out.push_back(JoinDataPath(g.second, name));
  return out;
}

bool IsDirectoryFd(int fd) { return FsStatOpen(fd).type == FsType::Directory; }

bool Writes(const char* mode) { return std::strpbrk(mode, "wa+") != nullptr; }

// A directory opens fine for reading on this system; a reader wants a file.
FILE* OpenFirst(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  PathCacheScope folders;
  for (const std::string& p : Candidates(name)) {
    FILE* f = std::fopen(p.c_str(), mode);
    if (!f) continue;
    // Made or changed through a stream: what the search knows of the
    // folder may be out of date.
    if (Writes(mode)) FsFolderChanged(p);
    if (IsDirectoryFd(::fileno(f))) {
      std::fclose(f);
      continue;
    }
    return f;
  }
  return nullptr;
}

OpenArchive* LoadArchive(const std::string& archiveName) {
  std::string path = FindDataFile(archiveName.c_str());
  if (path.empty()) return nullptr;
  auto rec = std::make_unique<OpenArchive>();
  rec->name = archiveName;
  // Kept where it was found: an archive that only the second directory holds
  // must read as itself, not as an empty one.
  rec->path = path;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    ReadArchiveDirectory(f, &rec->entries);
    std::fclose(f);
  }
  g.archives.push_back(std::move(rec));
  return g.archives.back().get();
}

}  // namespace

// ---- data directories ----------------------------------------------------

namespace {

void SetDirectories(std::string primary, const char* commandLine) {
  g.primary = std::move(primary);
  std::string line = commandLine ? commandLine : "";
  size_t a = line.find_first_not_of(" \t\r\n");
  size_t b = line.find_last_not_of(" \t\r\n");
  line = a == std::string::npos ? std::string() : line.substr(a, b - a + 1);
  // A quoted directory (one with spaces) is the directory inside the quotes.
  if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
    line = line.substr(1, line.size() - 2);
  if (!line.empty() && line.size() < 260) {
    std::string dir = ResolveCasePath(line);
    // Relative to where the program was started, not to the directory it
    // moves to below.
    if (dir[0] != '/') dir = PlatGetCurrentDirectory() + "/" + dir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    g.second = dir;
  } else {
    g.second = g.primary;
  }
  // Failing is harmless: every name is looked up by its full path anyway.
  PlatSetCurrentDirectory(g.primary);
}

}  // namespace

void SetDataDirectoriesFor(const char* programPath, const char* commandLine) {
  std::string prog = Slashes(programPath ? programPath : "");
  size_t cut = prog.rfind('/');
  if (cut == std::string::npos) FatalExit("System error 101");
  SetDirectories(cut == 0 ? std::string("/") : prog.substr(0, cut), commandLine);
}

void SetDataDirectories(const char* commandLine) {
  // "." is the platform's way of saying it cannot tell where the program is.
  std::string dir = PlatExecutableDirectory();
  if (dir.empty() || dir[0] != '/') FatalExit("System error 101");
  SetDirectories(dir, commandLine);
}

const std::string& PrimaryDataDirectory() { return g.primary; }
const std::string& SecondDataDirectory() { return g.second; }

bool MakeDataDirectoryCurrent() { return !g.primary.empty() && PlatSetCurrentDirectory(g.primary); }

std::string CommandLineText(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc && argv; ++i) {
    if (!argv[i]) break;
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

// ---- names and paths -----------------------------------------------------

bool IsAbsoluteDataName(const char* name) { return name && (name[0] == '/' || name[0] == '\\'); }

std::string ResolveCasePath(const std::string& path) {
  std::string p = Slashes(path);
  if (p.empty() || FsExists(p)) return p;
  if (p[0] == '/') return ResolvePathCase("/", p.substr(1));
  return ResolvePathCase("", p);
}

std::string JoinDataPath(const std::string& dir, const char* name) {
  std::string n = name ? name : "";
  if (dir.empty()) return ResolveCasePath(n);
  std::string exact = dir;
  if (exact.back() != '/') exact += '/';
  std::string quick = exact + Slashes(n);
  if (FsExists(quick)) return quick;
  return ResolvePathCase(dir, n);
}

std::string FindDataFile(const char* name) {
  if (!name) return {};
  PathCacheScope folders;
  for (const std::string& p : Candidates(name)) {
    FsStatus st = FsStat(p);
    if (st.exists() && st.type != FsType::Directory) return p;
  }
  return {};
}

const char* DataFullPath(const char* name) {
  g.pathBuffer = IsAbsoluteDataName(name) ? ResolveCasePath(name) : JoinDataPath(g.primary, name);
  return g.pathBuffer.c_str();
}

// ---- opening data files --------------------------------------------------

FILE* OpenDataFile(const char* name, const char* mode) { return OpenFirst(name, mode); }

int OpenDataHandle(const char* name, unsigned flags, unsigned permissions) {
  if (!name) return -1;
  PathCacheScope folders;
  for (const std::string& p : Candidates(name)) {
    int fd = FsOpen(p, flags, permissions);
    if (fd < 0) continue;
    if (IsDirectoryFd(fd)) {
      FsClose(fd);
      continue;
    }
    return fd;
  }
  return -1;
}

FILE* OpenArchivedFileSized(const char* name, const char* mode, uint64_t* size) {
  PathCacheScope folders;
  if (FILE* f = OpenDataFile(name, mode)) {
    if (size) *size = FsStatOpen(::fileno(f)).size;
    return f;
  }
  if (!name) return nullptr;
  std::string n = Slashes(name);
  size_t cut = n.rfind('/');
  if (cut == std::string::npos || cut == 0) return nullptr;
  std::string archiveName = n.substr(0, cut) + ".MUK";
  std::string member = n.substr(cut + 1);
  // Stored names hold at most 12 characters.
  if (member.empty() || member.size() >= MUK_NAME_SIZE) return nullptr;

  OpenArchive* rec = nullptr;
  for (auto it = g.archives.rbegin(); it != g.archives.rend(); ++it)
    if (SameFolded((*it)->name.c_str(), archiveName.c_str())) {
      rec = it->get();
      break;
    }
  if (!rec) rec = LoadArchive(archiveName);
  if (!rec || rec->entries.empty()) return nullptr;

  int i = MukFindEntry(rec->entries, member.c_str());
  if (i < 0) return nullptr;
  // Members are only ever read: the archive is never opened for writing.
  FILE* f = std::fopen(rec->path.c_str(), "rb");
  if (!f) return nullptr;
  if (::fseeko(f, static_cast<off_t>(rec->entries[i].offset), SEEK_SET) != 0) {
    std::fclose(f);
    return nullptr;
  }
  if (size) *size = rec->entries[i].size;
  return f;
}

FILE* OpenArchivedFile(const char* name, const char* mode) {
  return OpenArchivedFileSized(name, mode, nullptr);
}

bool ReadDataFile(const char* name, std::vector<uint8_t>* out) {
  out->clear();
  FILE* f = OpenDataFile(name, "rb");
  if (!f) return false;
  bool ok = ReadWholeStream(f, out);
  std::fclose(f);
  return ok;
}

bool ReadArchivedFile(const char* name, std::vector<uint8_t>* out) {
  out->clear();
  uint64_t size = 0;
  FILE* f = OpenArchivedFileSized(name, "rb", &size);
  if (!f) return false;
  bool ok = ReadStreamBytes(f, size, out);
  std::fclose(f);
  return ok;
}

bool ReadArchiveDirectory(FILE* f, std::vector<MukEntry>* entries) {
  entries->clear();
  if (!f) return false;
  uint8_t header[MUK_HEADER_SIZE];
  MukPresetHeader(header);
  if (std::fread(header, 1, sizeof header, f) != sizeof header) return false;
  MukHeader h = MukParseHeader(header);
  if (h.magic != MUK_MAGIC) return false;
  if (h.count <= 0) return h.count == 0;
  // At most 32767 entries: the whole directory is one read.
  std::vector<uint8_t> dir(static_cast<size_t>(h.count) * MUK_ENTRY_SIZE);
  if (std::fread(dir.data(), 1, dir.size(), f) != dir.size()) return false;
  return MukParseDirectory(dir.data(), dir.size(), h.count, entries);
}

void CloseArchives() { g.archives.clear(); }

int OpenArchiveCount() { return static_cast<int>(g.archives.size()); }

// ---- resource files ------------------------------------------------------

bool SeekResource(FILE* f, const char* resourceName) {
  if (!f || !resourceName) return false;
  uint8_t rec[RES_ENTRY_SIZE];
  if (std::fread(rec, 1, RES_HEADER_SIZE, f) != RES_HEADER_SIZE) return false;
  if (!ResSignatureMatches(rec)) return false;
  size_t wantLen = std::strlen(resourceName);
  while (std::fread(rec, 1, RES_ENTRY_SIZE, f) == RES_ENTRY_SIZE) {
    const char* entry = reinterpret_cast<const char*>(rec);
    if (entry[0] == 0) return false;
    // The whole stored name must match, not just the first twelve letters.
    if (strnlen(entry, RES_NAME_SIZE) == wantLen &&
        MukCompareNames(entry, resourceName, wantLen) == 0)
      return ::fseeko(f, static_cast<off_t>(GetU32(rec + RES_NAME_SIZE)), SEEK_SET) == 0;
  }
  return false;
}

FILE* OpenResource(const char* resourceFileName, const char* resourceName) {
  FILE* f = OpenDataFile(resourceFileName, "rb");
  if (!f) return nullptr;
  if (SeekResource(f, resourceName)) return f;
  std::fclose(f);
  return nullptr;
}

bool ReadResource(const char* resourceFileName, const char* resourceName,
                  std::vector<uint8_t>* out) {
  out->clear();
  FILE* f = OpenResource(resourceFileName, resourceName);
  if (!f) return false;
  bool ok = ReadWholeStream(f, out);
  std::fclose(f);
  return ok;
}

// ---- string tables -------------------------------------------------------

StringTable ReadStringTable(FILE* f) {
  StringTable t;
  if (!f) return t;
  uint8_t b[4];
  if (std::fread(b, 1, 2, f) != 2) return t;
  int count = GetU16(b);
  try {
    // The count is only a claim until the strings are there.
    t.strings.reserve(static_cast<size_t>(count < 1024 ? count : 1024));
    for (int i = 0; i < count; ++i) {
      if (std::fread(b, 1, 4, f) != 4) break;
      StringRecord r;
      r.id = GetU16(b);
      int len = GetS16(b + 2);
      // A negative length cannot be a text: the table is broken from here.
      if (len < 0) break;
      r.text.resize(static_cast<size_t>(len));
      if (len && std::fread(r.text.data(), 1, r.text.size(), f) != r.text.size()) break;
      t.strings.push_back(std::move(r));
    }
  } catch (const std::bad_alloc&) {
    FatalExit("Memory Error.");
  }
  return t;
}

StringTable LoadStringTable(const char* resourceFileName, const char* resourceName) {
  FILE* f = OpenResource(resourceFileName, resourceName);
  if (!f) return {};
  StringTable t = ReadStringTable(f);
  std::fclose(f);
  return t;
}

const char* FindString(const StringTable& table, int id) {
  int lo = 0, hi = table.count() - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int at = table.strings[mid].id;
    if (at == id) return table.strings[mid].text.c_str();
    if (id < at)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return "(null)";
}

void ResetResFiles() {
  g.archives.clear();
  g.primary.clear();
  g.second.clear();
  g.pathBuffer.clear();
}
