// The case-blind path search and whole-file reading.
#include "base/paths.h"

#include "platform/fs.h"

namespace {

std::vector<std::string> Components(const std::string& rel) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < rel.size()) {
    size_t j = rel.find_first_of("/\\", i);
    if (j == std::string::npos) j = rel.size();
    // Empty pieces are dropped: "a//b\c/" gives a, b, c. A leading separator vanishes as well, so
    // the result is always taken below the base.
    if (j > i) out.push_back(rel.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

std::string Join(const std::string& base, const std::string& comp) {
  // An empty base is the current directory; adding "/" here would turn the name into one at the
  // root.
  if (base.empty()) return comp;
  return base.back() == '/' ? base + comp : base + "/" + comp;
}

// Depth first over every spelling that exists, the exact one first; the
// others come in byte order, so the choice never depends on the order a
// directory lists its entries.
bool ResolveAll(const std::string& base, const std::vector<std::string>& comps, size_t i,
                std::string* out) {
  // With no components left the base is accepted without checking that it exists.
  if (i == comps.size()) {
    *out = base;
    return true;
  }
  const std::string& comp = comps[i];
  if (comp == "." || comp == "..") return ResolveAll(Join(base, comp), comps, i + 1, out);
  std::string exact = Join(base, comp);
  // An existing spelling is only a candidate. If "til" lacks the rest of the name, the search
  // comes back and tries "TIL".
  if (FsExists(exact) && ResolveAll(exact, comps, i + 1, out)) return true;
  for (const std::string& m : FsCaseBlindMatches(base, comp))
    if (m != comp && ResolveAll(Join(base, m), comps, i + 1, out)) return true;
  return false;
}

bool SizeLeft(FILE* f, uint64_t* left) {
  FsStatus st = FsStatOpen(::fileno(f));
  if (!st.exists()) return false;
  // Fails for a stream that has no position, such as a pipe.
  const auto at = ::ftello(f);
  if (at < 0) return false;
  *left = st.size > static_cast<uint64_t>(at) ? st.size - static_cast<uint64_t>(at) : 0;
  return true;
}

// Reads n bytes; false when fewer came.
bool ReadCount(FILE* f, uint64_t n, std::vector<uint8_t>* out) {
  // Keeps the cast to size_t below from cutting the count where size_t is narrower than 64 bits.
  if (n > SIZE_MAX / 2) return false;
  out->resize(static_cast<size_t>(n));
  size_t got = n ? std::fread(out->data(), 1, out->size(), f) : 0;
  out->resize(got);
  return got == n;
}

}  // namespace

std::string ResolvePathCase(const std::string& base, const std::string& rel, bool* found) {
  std::vector<std::string> comps = Components(rel);
  std::string out;
  bool whole = ResolveAll(base, comps, 0, &out);
  if (found) *found = whole;
  if (whole) return out;
  // No spelling holds the whole name, so this pass goes forward without backtracking, taking the
  // exact name or else the first match. Once a component is lost, nothing can exist below it, and
  // the rest is joined as given.
  out = base;
  bool lost = false;
  for (const std::string& comp : comps) {
    std::string next = Join(out, comp);
    if (!lost && comp != "." && comp != ".." && !FsExists(next)) {
      std::vector<std::string> m = FsCaseBlindMatches(out, comp);
      if (m.empty())
        lost = true;
      else
        next = Join(out, m.front());
    }
    out = next;
  }
  return out;
}

bool FindPathIgnoringCase(const std::string& name, std::string* out) {
  if (name.empty()) return false;
  bool absolute = name[0] == '/' || name[0] == '\\';
  bool found = false;
  // The leading separator moves into the base: "\maps\a.til" is searched as "maps\a.til" under
  // "/". A lone "/" has no components and is found at once.
  std::string path = ResolvePathCase(absolute ? "/" : "", name.substr(absolute ? 1 : 0), &found);
  if (found) *out = path;
  return found;
}

PathCacheScope::PathCacheScope() { FsListingCacheHold(); }
PathCacheScope::~PathCacheScope() { FsListingCacheRelease(); }

bool ReadWholeStream(FILE* file, std::vector<uint8_t>* out, uint64_t limit) {
  out->clear();
  uint64_t left = 0;
  // The limit is tested before the buffer is sized, so a file that is too big costs no memory.
  if (!file || !SizeLeft(file, &left) || left > limit) return false;
  return ReadCount(file, left, out);
}

bool ReadStreamBytes(FILE* file, uint64_t count, std::vector<uint8_t>* out) {
  out->clear();
  uint64_t left = 0;
  if (!file || !SizeLeft(file, &left)) return false;
  // Never more than the file holds, whatever the count claims.
  return ReadCount(file, count < left ? count : left, out) && count <= left;
}
