// Header-only, like bytes.h: the console programs use it and link nothing
// of the editor.
//
// File names from a system whose names ignore letter case and use "\": the
// one search that finds the file such a name means; and reading a whole
// file into memory. The file layer, the definition compilers and the tools
// all go through these.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Appends the components of rel ("/" or "\" separate them) to base, resolving
// each one that does not exist as spelled to an entry of its directory equal
// to it but for the case of A-Z. Every spelling that exists is tried, the
// exact one first and the others in byte order, so a tree holding both "til"
// and "TIL" finds a file in either, and the choice never depends on the order
// a directory lists its entries. base itself is taken as it stands ("" is
// the current directory). When the whole name exists under no spelling, the
// longest existing prefix is resolved and the rest kept as given, ready for
// creating a file; found (when given) tells which of the two it was.
std::string ResolvePathCase(const std::string& base, const std::string& rel, bool* found = nullptr);

// The same for a whole name, absolute ("/" or "\" first) or relative to the
// current directory: true with the path of an existing file in out.
bool FindPathIgnoringCase(const std::string& name, std::string* out);

// Whole-file reading. Both read from where the stream stands, sized by what
// the file really holds there (never by a size claimed in advance), and fail
// on a read error.
// All that is left of the file; false (nothing kept) when that is more than
// limit bytes.
bool ReadWholeStream(FILE* file, std::vector<uint8_t>* out, uint64_t limit = UINT64_MAX);
// Exactly count bytes (an archive member); false when the file ends first,
// with what there was in out.
bool ReadStreamBytes(FILE* file, uint64_t count, std::vector<uint8_t>* out);

// ---- the implementation -----------------------------------------------------

namespace paths_detail {

inline bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// A-Z taken as a-z, every other byte as itself.
inline bool SameFolded(const char* a, const char* b) {
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  for (;; ++a, ++b) {
    if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
    if (!*a) return true;
  }
}

// The entries of dir whose names match want without regard to case, in
// byte order, so the choice never depends on how the directory lists them.
inline std::vector<std::string> FoldedMatches(const std::string& dir, const std::string& want) {
  std::vector<std::string> found;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return found;
  while (dirent* e = ::readdir(d))
    if (SameFolded(e->d_name, want.c_str())) found.push_back(e->d_name);
  ::closedir(d);
  std::sort(found.begin(), found.end());
  return found;
}

inline std::vector<std::string> Components(const std::string& rel) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < rel.size()) {
    size_t j = rel.find_first_of("/\\", i);
    if (j == std::string::npos) j = rel.size();
    if (j > i) out.push_back(rel.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

inline std::string Join(const std::string& base, const std::string& comp) {
  if (base.empty()) return comp;
  return base.back() == '/' ? base + comp : base + "/" + comp;
}

// Depth first over every spelling that exists, the exact one first.
inline bool ResolveAll(const std::string& base, const std::vector<std::string>& comps, size_t i,
                       std::string* out) {
  if (i == comps.size()) {
    *out = base;
    return true;
  }
  const std::string& comp = comps[i];
  if (comp == "." || comp == "..") return ResolveAll(Join(base, comp), comps, i + 1, out);
  std::string exact = Join(base, comp);
  if (Exists(exact) && ResolveAll(exact, comps, i + 1, out)) return true;
  for (const std::string& m : FoldedMatches(base, comp))
    if (m != comp && ResolveAll(Join(base, m), comps, i + 1, out)) return true;
  return false;
}

}  // namespace paths_detail

inline std::string ResolvePathCase(const std::string& base, const std::string& rel, bool* found) {
  std::vector<std::string> comps = paths_detail::Components(rel);
  std::string out;
  bool whole = paths_detail::ResolveAll(base, comps, 0, &out);
  if (found) *found = whole;
  if (whole) return out;
  out = base;
  bool lost = false;
  for (const std::string& comp : comps) {
    std::string next = paths_detail::Join(out, comp);
    if (!lost && comp != "." && comp != ".." && !paths_detail::Exists(next)) {
      std::vector<std::string> m = paths_detail::FoldedMatches(out, comp);
      if (m.empty())
        lost = true;
      else
        next = paths_detail::Join(out, m.front());
    }
    out = next;
  }
  return out;
}

inline bool FindPathIgnoringCase(const std::string& name, std::string* out) {
  if (name.empty()) return false;
  bool absolute = name[0] == '/' || name[0] == '\\';
  bool found = false;
  std::string path = ResolvePathCase(absolute ? "/" : "", name.substr(absolute ? 1 : 0), &found);
  if (found) *out = path;
  return found;
}

namespace paths_detail {

inline bool SizeLeft(FILE* f, uint64_t* left) {
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0) return false;
  off_t at = ::ftello(f);
  if (at < 0) return false;
  *left = st.st_size > at ? static_cast<uint64_t>(st.st_size - at) : 0;
  return true;
}

// Reads n bytes; false when fewer came.
inline bool ReadCount(FILE* f, uint64_t n, std::vector<uint8_t>* out) {
  if (n > SIZE_MAX / 2) return false;
  out->resize(static_cast<size_t>(n));
  size_t got = n ? std::fread(out->data(), 1, out->size(), f) : 0;
  out->resize(got);
  return got == n;
}

}  // namespace paths_detail

inline bool ReadWholeStream(FILE* file, std::vector<uint8_t>* out, uint64_t limit) {
  out->clear();
  uint64_t left = 0;
  if (!file || !paths_detail::SizeLeft(file, &left) || left > limit) return false;
  return paths_detail::ReadCount(file, left, out);
}

inline bool ReadStreamBytes(FILE* file, uint64_t count, std::vector<uint8_t>* out) {
  out->clear();
  uint64_t left = 0;
  if (!file || !paths_detail::SizeLeft(file, &left)) return false;
  // Never more than the file holds, whatever the count claims.
  return paths_detail::ReadCount(file, count < left ? count : left, out) && count <= left;
}
