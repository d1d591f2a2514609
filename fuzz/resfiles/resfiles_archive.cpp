// The editor's archive directory reader, and the look-ups made in what it
// accepts.
#include <cstdio>

#include "fuzz/fuzz.h"
#include "resfiles/mukformat.h"
#include "resfiles/resfiles.h"

// Reads the input as an archive directory through a memory stream, then checks what the reader
// hands back. A refusal has to leave the list empty, and an accepted list goes on to the look-ups
// and output names. The seeds are a good archive, an empty one and copies of the good one with a
// single field overwritten.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // a memory stream needs a byte
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  std::vector<MukEntry> dir;
  bool ok = ReadArchiveDirectory(f, &dir);
  std::fclose(f);
  if (!ok && !dir.empty()) __builtin_trap();
  if (ok && dir.size() * MUK_ENTRY_SIZE + MUK_HEADER_SIZE > size) __builtin_trap();
  for (const char* name : {"SET0001.BIN", "set0993.bin", "", "ZZZZZZZZ.ZZZ"}) {
    int i = MukFindEntry(dir, name);
    // The cast lets a negative result through; compared as size_t, -1 would turn huge and trap.
    if (i >= static_cast<int>(dir.size())) __builtin_trap();
  }
  for (const MukEntry& e : dir) {
    if (e.name[MUK_NAME_SIZE] != 0) __builtin_trap();
    (void)MukSafeOutputName(e);
  }
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  auto add = [&](const std::vector<uint8_t>& v) { seeds.emplace_back(v.begin(), v.end()); };
  std::vector<uint8_t> good = MukBuildArchive({{"SET0001.BIN", {1, 2, 3}},
                                               {"SET0993.BIN", std::vector<uint8_t>(40, 7)},
                                               {"EMPTY.BIN", {}}});
  add(good);
  add(MukBuildArchive({}));
  std::vector<uint8_t> v = good;
  PutU16(v.data() + MUK_MAGIC_AT, 0);
  add(v);
  v = good;
  PutU16(v.data() + MUK_COUNT_AT, 0x7FFF);
  add(v);
  v = good;
  PutU16(v.data() + MUK_COUNT_AT, 0xFFFF);
  add(v);
  v = good;
  // Fills the whole field, leaving no NUL to end the name.
  for (size_t i = 0; i < MUK_NAME_SIZE; ++i) v[MUK_HEADER_SIZE + i] = 'A';
  add(v);
}
