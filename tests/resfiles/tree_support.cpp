/*
 * Builds the byte images of resource files and string tables that tests write into a scratch tree,
 * and turns file contents back into text for comparison. StringTableBytes makes the data of one
 * resource, which ResFileBytes can wrap with a signature and entries.
 */
#include "tests/resfiles/tree_support.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/bytes.h"

std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}
std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// lstat does not follow links, so a dangling link counts as existing.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<uint8_t> ResFileBytes(
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& res,
    const std::vector<std::string>& after, const char* signature) {
  ByteWriter w;
  std::string sig(signature, strnlen(signature, 16));
  sig.resize(16, '\0');
  w.bytes(sig.data(), sig.size());
  size_t entries = res.size() + 1 + after.size();
  // An entry is a 12-byte name and a 4-byte offset; with one resource and no later entries, the
  // data starts at 16 + 16 * 2 = 48.
  size_t at = 16 + 16 * entries;
  std::vector<size_t> offsets;
  for (const auto& r : res) {
    offsets.push_back(at);
    at += r.second.size();
  }
  for (size_t i = 0; i < res.size(); ++i) {
    w.name(res[i].first, 12);
    w.u32(static_cast<uint32_t>(offsets[i]));
  }
  w.name("", 12);
  w.u32(0);
  for (const std::string& n : after) {
    w.name(n, 12);
    // Points at real data, so a search that ran past the terminator would succeed and show up in a
    // test.
    w.u32(static_cast<uint32_t>(offsets.empty() ? 0 : offsets[0]));
  }
  for (const auto& r : res) w.bytes(r.second.data(), r.second.size());
  return w.buffer();
}

std::vector<uint8_t> StringTableBytes(
    const std::vector<std::pair<uint16_t, std::string>>& strings) {
  ByteWriter w;
  w.u16(static_cast<uint16_t>(strings.size()));
  for (const auto& s : strings) {
    w.u16(s.first);
    // The length is signed, so a text must stay within 32767 bytes.
    w.s16(static_cast<int16_t>(s.second.size()));
    w.bytes(s.second.data(), s.second.size());
  }
  return w.buffer();
}
