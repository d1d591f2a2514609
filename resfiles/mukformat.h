// The resource archive (.MUK): a sorted directory of whole files followed by
// their data, back to back in directory order.
//
//   0   40 bytes  signature text, 0x1A, zero bytes up to 40
//   40  s16       entry count
//   42  u16       format version (100)
//   44  10 bytes  reserved, zero
//   54  u16       magic 0x78F3
//   56  count x 21-byte entries: 13-byte NUL-padded 8.3 name, u32 offset, u32 size
//
// Header-only on purpose: the editor's file layer, SPILLPAK and mukpack all
// share it, and the console programs link nothing of the editor.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/shown.h"

constexpr char MUK_SIGNATURE[] = "MUK file (C) Brackenmoorwerk 1997";
constexpr size_t MUK_SIGNATURE_SIZE = 40;
constexpr size_t MUK_HEADER_SIZE = 56;
constexpr size_t MUK_ENTRY_SIZE = 21;
constexpr size_t MUK_NAME_SIZE = 13;
constexpr size_t MUK_COUNT_AT = 40;
constexpr size_t MUK_VERSION_AT = 42;
constexpr size_t MUK_MAGIC_AT = 54;
constexpr uint16_t MUK_VERSION = 100;
constexpr uint16_t MUK_MAGIC = 0x78F3;
// The count field is 16-bit signed: no archive holds more.
constexpr int MUK_MAX_ENTRIES = 32767;

struct MukHeader {
  int16_t count = 0;
  uint16_t version = MUK_VERSION;
  uint16_t magic = MUK_MAGIC;
};

struct MukEntry {
  char name[MUK_NAME_SIZE + 1] = {};  // always NUL-terminated here
  bool terminated = true;             // false when the 13 stored bytes held no NUL
  uint32_t offset = 0;
  uint32_t size = 0;
};

// The header an archive of this format carries; readers preset their buffer
// with it, so a short read leaves sane values (count 0) in what was not read.
inline void MukPresetHeader(uint8_t* p) {
  std::memset(p, 0, MUK_HEADER_SIZE);
  std::memcpy(p, MUK_SIGNATURE, sizeof MUK_SIGNATURE - 1);
  p[sizeof MUK_SIGNATURE - 1] = 0x1A;
  PutU16(p + MUK_VERSION_AT, MUK_VERSION);
  PutU16(p + MUK_MAGIC_AT, MUK_MAGIC);
}

inline MukHeader MukParseHeader(const uint8_t* p) {
  MukHeader h;
  h.count = GetS16(p + MUK_COUNT_AT);
  h.version = GetU16(p + MUK_VERSION_AT);
  h.magic = GetU16(p + MUK_MAGIC_AT);
  return h;
}

inline void MukWriteHeader(uint8_t* p, int count) {
  MukPresetHeader(p);
  PutU16(p + MUK_COUNT_AT, static_cast<uint16_t>(count));
}

inline MukEntry MukParseEntry(const uint8_t* p) {
  MukEntry e;
  std::memcpy(e.name, p, MUK_NAME_SIZE);
  e.name[MUK_NAME_SIZE] = 0;
  e.terminated = std::memchr(p, 0, MUK_NAME_SIZE) != nullptr;
  e.offset = GetU32(p + MUK_NAME_SIZE);
  e.size = GetU32(p + MUK_NAME_SIZE + 4);
  return e;
}

// The name is cut to 12 characters; callers check names first (MukValidName).
inline void MukWriteEntry(uint8_t* p, const char* name, uint32_t offset, uint32_t size) {
  std::memset(p, 0, MUK_NAME_SIZE);
  std::memcpy(p, name, strnlen(name, MUK_NAME_SIZE - 1));
  PutU32(p + MUK_NAME_SIZE, offset);
  PutU32(p + MUK_NAME_SIZE + 4, size);
}

// The archive order: "A".."Z" taken as lower case, then bytes as unsigned.
inline int MukFoldChar(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Compares at most n bytes of each, stopping at a NUL.
inline int MukCompareNames(const char* a, const char* b, size_t n = static_cast<size_t>(-1)) {
  for (size_t i = 0; i < n; ++i) {
    int x = MukFoldChar(static_cast<unsigned char>(a[i]));
    int y = MukFoldChar(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

// A plain 8.3 file name: 1-8 characters, optionally a dot and 1-3 more, from
// letters, digits and the punctuation such names allow.
inline bool MukValidName(const std::string& name) {
  auto ok = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
  };
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (unsigned char c : base)
    if (!ok(c) || c == 0) return false;
  for (unsigned char c : ext)
    if (!ok(c) || c == 0) return false;
  return true;
}

// A name that may be created in the current directory by an extractor:
// terminated within its field, not empty, not "." or "..", no separator and
// no control character (a line feed would make the list name two files).
inline bool MukSafeOutputName(const MukEntry& e) {
  if (!e.terminated || e.name[0] == 0) return false;
  if (std::strcmp(e.name, ".") == 0 || std::strcmp(e.name, "..") == 0) return false;
  for (const char* c = e.name; *c; ++c)
    if (static_cast<unsigned char>(*c) < 32 || static_cast<unsigned char>(*c) == 127) return false;
  return std::strpbrk(e.name, "/\\") == nullptr;
}

// A member name as a console line may show it: control characters as \xNN.
inline std::string MukShownName(const char* name, size_t n = MUK_NAME_SIZE) {
  return ShownField(name, n);
}

// Parses a directory of count entries from a buffer; false when it is short.
inline bool MukParseDirectory(const uint8_t* p, size_t size, int count,
                              std::vector<MukEntry>* out) {
  out->clear();
  if (count <= 0) return count == 0;
  if (size < static_cast<size_t>(count) * MUK_ENTRY_SIZE) return false;
  out->reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out->push_back(MukParseEntry(p + MUK_ENTRY_SIZE * i));
  return true;
}

// Binary search of a directory in archive order; -1 when absent.
inline int MukFindEntry(const std::vector<MukEntry>& dir, const char* name) {
  int lo = 0, hi = static_cast<int>(dir.size()) - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int c = MukCompareNames(name, dir[mid].name, MUK_NAME_SIZE);
    if (c == 0) return mid;
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return -1;
}

// ---- building archives ---------------------------------------------------

struct MukMember {
  std::string name;
  std::vector<uint8_t> data;
};

// Sorts names into archive order (stable, so equal names keep their order and
// a caller can spot duplicates next to each other).
template <typename T, typename NameOf>
void MukSortMembers(std::vector<T>& v, NameOf nameOf) {
  std::stable_sort(v.begin(), v.end(), [&](const T& a, const T& b) {
    return MukCompareNames(nameOf(a).c_str(), nameOf(b).c_str()) < 0;
  });
}

// Header and directory for members already in archive order, offsets filled
// in for data laid back to back right after the directory.
inline std::vector<uint8_t> MukBuildDirectory(const std::vector<std::string>& names,
                                              const std::vector<uint64_t>& sizes) {
  size_t count = names.size();
  std::vector<uint8_t> out(MUK_HEADER_SIZE + MUK_ENTRY_SIZE * count);
  MukWriteHeader(out.data(), static_cast<int>(count));
  uint64_t at = out.size();
  for (size_t i = 0; i < count; ++i) {
    MukWriteEntry(out.data() + MUK_HEADER_SIZE + MUK_ENTRY_SIZE * i, names[i].c_str(),
                  static_cast<uint32_t>(at), static_cast<uint32_t>(sizes[i]));
    at += sizes[i];
  }
  return out;
}

// A whole archive in memory (tests, small data). Members are sorted here.
inline std::vector<uint8_t> MukBuildArchive(std::vector<MukMember> members) {
  MukSortMembers(members, [](const MukMember& m) -> const std::string& { return m.name; });
  std::vector<std::string> names;
  std::vector<uint64_t> sizes;
  for (const MukMember& m : members) {
    names.push_back(m.name);
    sizes.push_back(m.data.size());
  }
  std::vector<uint8_t> out = MukBuildDirectory(names, sizes);
  for (const MukMember& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
  return out;
}
