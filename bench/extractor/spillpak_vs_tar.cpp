// Extracts the same files from an archive with SPILLPAK and from a tar file
// with tar -xf, several times each, and prints both medians and their ratio.
//
//   bench_extractor_spillpak_vs_tar [runs] [scratch-folder]
//
// The files: 19995 small members of 1 to 4 KiB and five of 50 MB (20000 in
// all, as many as SPILLPAK takes from one archive), about 300 MB; the
// scratch folder needs room for five copies of that.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/timed_command.h"
#include "resfiles/mukformat.h"

namespace {

struct File {
  std::string name;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> Fill(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 7;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v[i] = static_cast<uint8_t>(x);
  }
  return v;
}

bool WriteFile(const std::string& path, const void* p, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(p, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string base = argc > 2 ? argv[2] : "/tmp";
  std::string root = base + "/spillpak-bench-XXXXXX";
  if (!::mkdtemp(root.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string src = root + "/src";
  ::mkdir(src.c_str(), 0777);

  std::printf("making 19995 small and 5 large files in %s\n", root.c_str());
  std::fflush(stdout);
  std::vector<std::string> names;
  std::vector<uint64_t> sizes;
  for (int i = 0; i < 19995; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.BIN", i);
    names.push_back(name);
    sizes.push_back(1024 + (static_cast<uint64_t>(i) * 7919) % 3073);
  }
  for (int i = 0; i < 5; ++i) {
    names.push_back("BIG" + std::to_string(i) + ".BIN");
    sizes.push_back(50000000);
  }
  // Archive order, which is also the order the tar gets them in.
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return MukCompareNames(names[a].c_str(), names[b].c_str()) < 0;
  });
  std::vector<std::string> sortedNames;
  std::vector<uint64_t> sortedSizes;
  for (size_t i : order) {
    sortedNames.push_back(names[i]);
    sortedSizes.push_back(sizes[i]);
  }

  std::string archive = root + "/DATA.MUK";
  FILE* muk = std::fopen(archive.c_str(), "wb");
  std::vector<uint8_t> dir = MukBuildDirectory(sortedNames, sortedSizes);
  bool ok = muk && std::fwrite(dir.data(), 1, dir.size(), muk) == dir.size();
  std::string listPath = root + "/files.txt";
  FILE* list = std::fopen(listPath.c_str(), "w");
  for (size_t k = 0; k < sortedNames.size() && ok; ++k) {
    std::vector<uint8_t> data = Fill(static_cast<size_t>(sortedSizes[k]), static_cast<uint32_t>(k));
    ok = WriteFile(src + "/" + sortedNames[k], data.data(), data.size()) &&
         std::fwrite(data.data(), 1, data.size(), muk) == data.size();
    std::fprintf(list, "%s\n", sortedNames[k].c_str());
  }
  if (muk) ok = std::fclose(muk) == 0 && ok;
  std::fclose(list);
  if (!ok) {
    std::fprintf(stderr, "could not write the test files\n");
    RemoveTree(root);
    return 1;
  }
  std::string tarFile = root + "/DATA.tar";
  TimedCommand({"tar", "-cf", tarFile, "-T", listPath}, {src});
  RemoveTree(src);

  std::vector<double> spill, tar;
  for (int r = 0; r < runs; ++r) {
    std::string a = root + "/out-muk", b = root + "/out-tar";
    ::mkdir(a.c_str(), 0777);
    ::mkdir(b.c_str(), 0777);
    // Alternate which goes first, so neither always meets a warmer cache.
    if (r % 2 == 0) {
      spill.push_back(TimedCommand({SPILLPAK_EXE, archive, root + "/out-muk.lst"}, {a}));
      tar.push_back(TimedCommand({"tar", "-xf", tarFile}, {b}));
    } else {
      tar.push_back(TimedCommand({"tar", "-xf", tarFile}, {b}));
      spill.push_back(TimedCommand({SPILLPAK_EXE, archive, root + "/out-muk.lst"}, {a}));
    }
    std::printf("run %d: spillpak %.3f s, tar -xf %.3f s\n", r + 1, spill.back(), tar.back());
    std::fflush(stdout);
    RemoveTree(a);
    RemoveTree(b);
    std::remove((root + "/out-muk.lst").c_str());
  }
  double ms = Median(spill), mt = Median(tar);
  std::printf("median of %d runs: spillpak %.3f s, tar -xf %.3f s, ratio spillpak/tar %.3f\n", runs,
              ms, mt, ms / mt);
  RemoveTree(root);
  return ms <= mt ? 0 : 2;
}
