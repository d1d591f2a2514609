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

#include "resfiles/bytes.h"

TempTree::TempTree() {
  char tmpl[] = "/tmp/gs-resfiles-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  root_ = tmpl;
}

TempTree::~TempTree() {
  nftw(
      root_.c_str(),
      [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

void TempTree::dir(const std::string& rel) const {
  std::string p = root_;
  size_t i = 0;
  while (i <= rel.size()) {
    size_t j = rel.find('/', i);
    if (j == std::string::npos) j = rel.size();
    p += "/" + rel.substr(i, j - i);
    ::mkdir(p.c_str(), 0777);
    i = j + 1;
  }
}

std::string TempTree::put(const std::string& rel, const std::vector<uint8_t>& bytes) const {
  size_t s = rel.rfind('/');
  if (s != std::string::npos) dir(rel.substr(0, s));
  std::string p = path(rel);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return p;
}

std::string TempTree::put(const std::string& rel, const std::string& text) const {
  return put(rel, Bytes(text));
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<uint8_t> ResFileBytes(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& res,
                                  const std::vector<std::string>& after, const char* signature) {
  ByteWriter w;
  std::string sig(signature, strnlen(signature, 16));
  sig.resize(16, '\0');
  w.bytes(sig.data(), sig.size());
  size_t entries = res.size() + 1 + after.size();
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
    w.u32(static_cast<uint32_t>(offsets.empty() ? 0 : offsets[0]));
  }
  for (const auto& r : res) w.bytes(r.second.data(), r.second.size());
  return w.buffer();
}

std::vector<uint8_t> StringTableBytes(const std::vector<std::pair<uint16_t, std::string>>& strings) {
  ByteWriter w;
  w.u16(static_cast<uint16_t>(strings.size()));
  for (const auto& s : strings) {
    w.u16(s.first);
    w.s16(static_cast<int16_t>(s.second.size()));
    w.bytes(s.second.data(), s.second.size());
  }
  return w.buffer();
}
