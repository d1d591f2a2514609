// mukpack: builds a resource archive from files, or lists one.
//
//   mukpack ARCHIVE FILE|DIR...   members in archive order, data back to back
//   mukpack -l ARCHIVE            one line per member: name, size, offset
//
// A directory argument stands for the regular files in it. Member names are
// the files' own names, which must be 8.3 names and distinct without regard
// to case. The archive is written under a fresh name beside its final one and
// moved over it at the end, so a failed run leaves an earlier archive (and
// any other file) as it was. Only regular files are read or replaced.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/regfile.h"
#include "platform/fs.h"
#include "resfiles/mukformat.h"

namespace {

struct Input {
  std::string path;
  std::string name;
  uint64_t size = 0;
};

void Usage() {
  std::fputs(
      "usage: mukpack ARCHIVE FILE|DIR...   build an archive\n"
      "       mukpack -l ARCHIVE            list an archive\n",
      stderr);
}

std::string BaseName(const std::string& p) {
  size_t s = p.find_last_of('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

bool SameFile(const FsStatus& a, const FsStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

bool AddFile(const std::string& path, const FsStatus& st, std::vector<Input>* out) {
  Input in;
  in.path = path;
  in.name = BaseName(path);
  in.size = st.size;
  if (!MukValidName(in.name)) {
    std::fprintf(stderr, "mukpack: %s: \"%s\" is not an 8.3 file name\n", path.c_str(),
                 in.name.c_str());
    return false;
  }
  if (in.size > UINT32_MAX) {
    std::fprintf(stderr, "mukpack: %s: larger than an archive member can be\n", path.c_str());
    return false;
  }
  out->push_back(in);
  return true;
}

bool Collect(const std::string& arg, const FsStatus* self, std::vector<Input>* out) {
  const FsStatus st = FsStat(arg);
  if (!st.exists()) {
    std::fprintf(stderr, "mukpack: %s: %s\n", arg.c_str(), std::strerror(errno));
    return false;
  }
  if (st.type != FsType::Directory) {
    if (st.type != FsType::Regular) {
      std::fprintf(stderr, "mukpack: %s: is not a regular file\n", arg.c_str());
      return false;
    }
    if (self && SameFile(st, *self)) {
      std::fprintf(stderr, "mukpack: %s: is the archive being written\n", arg.c_str());
      return false;
    }
    return AddFile(arg, st, out);
  }
  std::vector<std::string> names;
  if (!FsListNames(arg, &names)) {
    std::fprintf(stderr, "mukpack: %s: %s\n", arg.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = true;
  for (const std::string& n : names) {
    if (n[0] == '.') continue;
    std::string p = arg + (arg.back() == '/' ? "" : "/") + n;
    const FsStatus fs = FsStat(p);
    if (fs.type != FsType::Regular) continue;
    if (self && SameFile(fs, *self)) continue;  // an archive packed into its own folder
    ok = AddFile(p, fs, out) && ok;
  }
  return ok;
}

bool CopyInto(ReplacingFile& out, const Input& in, std::vector<uint8_t>& buf) {
  std::string why;
  int fd = OpenRegularForReading(in.path.c_str(), &why);
  if (fd < 0) {
    std::fprintf(stderr, "mukpack: %s: %s\n", in.path.c_str(), why.c_str());
    return false;
  }
  // The directory already holds the size: a file that changed size since
  // would shift every member after it.
  uint64_t left = in.size;
  bool ok = true;
  while (left > 0 && ok) {
    size_t want = left < buf.size() ? static_cast<size_t>(left) : buf.size();
    long got = FsRead(fd, buf.data(), want);
    if (got <= 0) {
      std::fprintf(stderr, "mukpack: %s: changed while being packed\n", in.path.c_str());
      ok = false;
    } else if (!out.Write(buf.data(), static_cast<size_t>(got))) {
      std::fprintf(stderr, "mukpack: writing the archive: %s\n", std::strerror(errno));
      ok = false;
    } else {
      left -= static_cast<uint64_t>(got);
    }
  }
  uint8_t more;
  if (ok && FsRead(fd, &more, 1) > 0) {
    std::fprintf(stderr, "mukpack: %s: changed while being packed\n", in.path.c_str());
    ok = false;
  }
  FsClose(fd);
  return ok;
}

int Build(const std::string& archive, const std::vector<std::string>& args) {
  const FsStatus self = FsStat(archive);
  const bool haveSelf = self.exists();
  std::vector<Input> inputs;
  bool ok = true;
  for (const std::string& a : args) ok = Collect(a, haveSelf ? &self : nullptr, &inputs) && ok;
  if (!ok) return 1;
  MukSortMembers(inputs, [](const Input& i) -> const std::string& { return i.name; });
  for (size_t i = 1; i < inputs.size(); ++i)
    if (MukCompareNames(inputs[i - 1].name.c_str(), inputs[i].name.c_str()) == 0) {
      std::fprintf(stderr, "mukpack: %s and %s have the same name in an archive\n",
                   inputs[i - 1].path.c_str(), inputs[i].path.c_str());
      ok = false;
    }
  if (inputs.size() > static_cast<size_t>(MUK_MAX_ENTRIES)) {
    std::fprintf(stderr, "mukpack: %zu files; an archive holds at most %d\n", inputs.size(),
                 MUK_MAX_ENTRIES);
    ok = false;
  }
  std::vector<std::string> names;
  std::vector<uint64_t> sizes;
  uint64_t end = MUK_HEADER_SIZE + MUK_ENTRY_SIZE * inputs.size();
  for (const Input& in : inputs) {
    names.push_back(in.name);
    sizes.push_back(in.size);
    end += in.size;
  }
  // Offsets are 32-bit: the last member must still start below 4 GiB.
  if (!inputs.empty() && end - inputs.back().size > UINT32_MAX) {
    std::fprintf(stderr, "mukpack: the files add up to more than an archive can address\n");
    ok = false;
  }
  if (!ok) return 1;

  ReplacingFile out;
  std::string why;
  if (!out.Open(archive, &why)) {
    std::fprintf(stderr, "mukpack: %s: %s\n", archive.c_str(), why.c_str());
    return 1;
  }
  std::vector<uint8_t> dir = MukBuildDirectory(names, sizes);
  ok = out.Write(dir.data(), dir.size());
  std::vector<uint8_t> buf(1 << 20);
  for (size_t i = 0; i < inputs.size() && ok; ++i) ok = CopyInto(out, inputs[i], buf);
  if (!ok) return 1;  // the new file goes with out
  if (!out.Commit(&why)) {
    std::fprintf(stderr, "mukpack: %s: %s\n", archive.c_str(), why.c_str());
    return 1;
  }
  if (inputs.size() > 20000)
    std::fprintf(stderr, "mukpack: warning: %zu members; SPILLPAK extracts at most 20000\n",
                 inputs.size());
  return 0;
}

// Lists an archive and checks it as SPILLPAK and the editor will read it:
// status 1 for any fault, names that cannot be extracted included.
int List(const std::string& archive) {
  std::string why;
  int fd = OpenRegularForReading(archive.c_str(), &why);
  FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  if (!f) {
    if (fd >= 0) FsClose(fd);
    std::fprintf(stderr, "mukpack: %s: %s\n", archive.c_str(), why.c_str());
    return 1;
  }
  const uint64_t fileSize = FsStatOpen(::fileno(f)).size;
  uint8_t header[MUK_HEADER_SIZE];
  bool ok = std::fread(header, 1, sizeof header, f) == sizeof header;
  MukHeader h = MukParseHeader(header);
  if (!ok || std::memcmp(header, MUK_SIGNATURE, sizeof MUK_SIGNATURE - 1) != 0 ||
      h.magic != MUK_MAGIC || h.count < 0) {
    std::fprintf(stderr, "mukpack: %s: not an archive\n", archive.c_str());
    std::fclose(f);
    return 1;
  }
  std::vector<uint8_t> raw(static_cast<size_t>(h.count) * MUK_ENTRY_SIZE);
  std::vector<MukEntry> dir;
  ok = MUK_HEADER_SIZE + raw.size() <= fileSize &&
       std::fread(raw.data(), 1, raw.size(), f) == raw.size() &&
       MukParseDirectory(raw.data(), raw.size(), h.count, &dir);
  std::fclose(f);
  if (!ok) {
    std::fprintf(stderr, "mukpack: %s: the directory is cut short\n", archive.c_str());
    return 1;
  }
  uint64_t at = MUK_HEADER_SIZE + raw.size();
  for (size_t i = 0; i < dir.size(); ++i) {
    const MukEntry& e = dir[i];
    const std::string shown = MukShownName(e.name);
    std::printf("%-12s %10u %10u\n", shown.c_str(), e.size, e.offset);
    if (!e.terminated) {
      std::fprintf(stderr, "mukpack: entry %zu: the name is not terminated\n", i);
      ok = false;
    } else if (!MukSafeOutputName(e)) {
      std::fprintf(stderr, "mukpack: entry %zu (%s): not a name a file can be extracted under\n", i,
                   shown.c_str());
      ok = false;
    }
    if (i > 0 && MukCompareNames(dir[i - 1].name, e.name, MUK_NAME_SIZE) >= 0) {
      std::fprintf(stderr, "mukpack: entry %zu (%s): out of order\n", i, shown.c_str());
      ok = false;
    }
    if (e.offset != at) {
      std::fprintf(stderr, "mukpack: entry %zu (%s): data at %u, expected at %llu\n", i,
                   shown.c_str(), e.offset, static_cast<unsigned long long>(at));
      ok = false;
    }
    at += e.size;
  }
  if (at > fileSize) {
    std::fprintf(stderr, "mukpack: %s: the data are cut short (%llu of %llu bytes)\n",
                 archive.c_str(), static_cast<unsigned long long>(fileSize),
                 static_cast<unsigned long long>(at));
    ok = false;
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "-l") == 0) return List(argv[2]);
  if (argc < 3 || argv[1][0] == '-') {
    Usage();
    return 2;
  }
  return Build(argv[1], std::vector<std::string>(argv + 2, argv + argc));
}
