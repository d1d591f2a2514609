// SPILLPAK: unpacks a resource archive into the current directory and writes
// a list of the files it made. The archive is read strictly in sequence: the
// data of the members lie back to back after the directory, in its order.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/regfile.h"
#include "platform/fs.h"
#include "resfiles/mukformat.h"

namespace {

constexpr int kMaxEntries = 20000;
constexpr size_t kChunk = 500000;
// Past this a process status would wrap (256 reads as 0) or collide with the
// 255 that stands for a usage or open error.
constexpr int kMaxStatus = 254;

const char kUsage[] = "Usage:\n\n   SPILLPAK resfile[.RES] [reslist[.LST]]\n";

struct Extractor {
  const char* archiveName = nullptr;
  FILE* archive = nullptr;
  FILE* list = nullptr;
  int errors = 0;
  int warnings = 0;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kChunk);
};

std::string Slashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

bool HasDot(const std::string& s) { return s.find('.') != std::string::npos; }

// The list would otherwise be named exactly like the archive: the list takes
// the archive's name with its extension changed to .LST.
std::string ListBesideArchive(const std::string& archive) {
  size_t base = archive.rfind('/');
  base = base == std::string::npos ? 0 : base + 1;
  size_t dot = archive.rfind('.');
  std::string list =
      dot != std::string::npos && dot > base ? archive.substr(0, dot) + ".LST" : archive + ".LST";
  if (list == archive) list += ".LST";
  return list;
}

// Moves past n bytes of the archive (a regular file, so it can seek).
void Skip(Extractor& x, uint64_t n) {
  if (n > 0) ::fseeko(x.archive, static_cast<off_t>(n), SEEK_CUR);
}

void Extract(Extractor& x, const MukEntry& e) {
  // A name's control characters reach neither the console nor the list.
  const std::string shown = MukShownName(e.name);
  std::printf("Extracting %s, Size %u...\n\r", shown.c_str(), e.size);
  if (e.size == 0) return;
  if (!MukSafeOutputName(e)) {
    // Names come from the archive: none may reach outside this directory or
    // hold a character that would garble the list.
    std::printf("ERROR: bad file name %s\n\r", shown.c_str());
    ++x.errors;
    Skip(x, e.size);
    return;
  }
  int fd = FsOpen(e.name, FS_WRITE | FS_CREATE | FS_EXCLUSIVE, 0666);
  if (fd < 0) {
    std::printf("ERROR: opening %s\n\r", e.name);
    ++x.errors;
    Skip(x, e.size);
    return;
  }
  // Every chunk is read, reported and counted on its own, short or not; only
  // what a read delivered is written.
  uint64_t left = e.size;
  while (left > 0) {
    size_t want = left > kChunk ? kChunk : static_cast<size_t>(left);
    size_t got = std::fread(x.buffer.data(), 1, want, x.archive);
    if (got < want) {
      std::printf("ERROR: Reading from %s\n\r", x.archiveName);
      ++x.errors;
    }
    if (got > 0 && !FsWriteAll(fd, x.buffer.data(), got)) {
      std::printf("ERROR: writing data to %s", e.name);
      ++x.errors;
    }
    left -= want;
  }
  FsClose(fd);
  std::fprintf(x.list, "%s\n", e.name);
}

int Run(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs(kUsage, stdout);
    return -1;
  }
  std::string archiveName = Slashes(argv[1]);
  if (!HasDot(archiveName)) archiveName += ".MUK";
  std::string listName = argc == 3 ? Slashes(argv[2]) : Slashes(argv[1]);
  if (!HasDot(listName)) listName += ".LST";
  if (argc == 2 && listName == archiveName) listName = ListBesideArchive(archiveName);
  Extractor x;
  x.archiveName = archiveName.c_str();
  // The archive first: a run that finds no archive leaves an earlier list
  // alone. A named pipe, a device or a folder is no archive.
  int archiveFd = OpenRegularForReading(archiveName.c_str(), nullptr);
  x.archive = archiveFd >= 0 ? ::fdopen(archiveFd, "rb") : nullptr;
  if (!x.archive) {
    if (archiveFd >= 0) FsClose(archiveFd);
    std::printf("Error: %s", "Can't open resfile");
    std::fputs(kUsage, stdout);
    return -1;
  }
  // The list is made without following a link at its name, and only as a
  // regular file; creating it truncates it, so never when it is the archive.
  int listFd = -1;
  if (listName != archiveName)
    listFd = OpenRegular(listName.c_str(), FS_WRITE | FS_CREATE | FS_NO_FOLLOW, 0666, nullptr);
  if (listFd >= 0 && FileIdOf(listFd) == FileIdOf(archiveFd)) {
    FsClose(listFd);
    listFd = -1;
  }
  if (listFd >= 0 && !FsTruncate(listFd, 0)) {
    FsClose(listFd);
    listFd = -1;
  }
  x.list = listFd >= 0 ? ::fdopen(listFd, "w") : nullptr;
  if (!x.list) {
    if (listFd >= 0) FsClose(listFd);
    std::fclose(x.archive);
    std::printf("Error: %s", "Can't open reslist");
    std::fputs(kUsage, stdout);
    return -1;
  }
  // Small members come out of this buffer; whole chunks bypass it.
  static char inbuf[1 << 17];
  std::setvbuf(x.archive, inbuf, _IOFBF, sizeof inbuf);
  FsAdviseSequential(::fileno(x.archive));

  uint8_t header[MUK_HEADER_SIZE];
  MukPresetHeader(header);
  // Whatever a short read leaves out keeps the preset values (count 0).
  if (std::fread(header, 1, sizeof header, x.archive) != sizeof header) {
    std::printf("ERROR: Reading from %s\n\r", x.archiveName);
    ++x.errors;
  }
  int count = MukParseHeader(header).count;
  if (count < 0 || count > kMaxEntries) {
    std::printf("ERROR: File Count %d in %s is out of range (0 to %d)\n\r", count, x.archiveName,
                kMaxEntries);
    ++x.errors;
  } else {
    static uint8_t table[kMaxEntries * MUK_ENTRY_SIZE];
    size_t want = static_cast<size_t>(count) * MUK_ENTRY_SIZE;
    size_t got = want ? std::fread(table, 1, want, x.archive) : 0;
    std::printf("File Count = %d\n\r", count);
    if (got < want) {
      std::printf("ERROR: Reading from %s\n\r", x.archiveName);
      ++x.errors;
    }
    int whole = static_cast<int>(got / MUK_ENTRY_SIZE);
    for (int i = 0; i < whole; ++i) Extract(x, MukParseEntry(table + MUK_ENTRY_SIZE * i));
  }

  std::fclose(x.archive);
  if (std::ferror(x.list) | std::fclose(x.list)) {
    std::printf("ERROR: writing data to %s", listName.c_str());
    ++x.errors;
  }
  std::printf("Finished: %d warnings, %d Errors\n\r", x.warnings, x.errors);
  if (x.errors != 0) std::fputs("WARNING! RESOURCE HAS ERRORS!", stdout);
  return x.errors > kMaxStatus ? kMaxStatus : x.errors;
}

}  // namespace

int main(int argc, char** argv) {
  // One line per member: a terminal sees them as they come, a file or pipe
  // gets them in large writes.
  if (!FsIsTerminal(::fileno(stdout))) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  int status = Run(argc, argv);
  std::fflush(stdout);
  return status;
}
