// The string table reader and the look-up by number.
#include <cstdio>
#include <cstring>

#include "base/bytes.h"
#include "fuzz/fuzz.h"
#include "resfiles/resfiles.h"

// Reads the input as a bare string table, then looks up numbers that may or may not be in it. Each
// look-up must give a NUL-terminated string, never null.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  StringTable t = ReadStringTable(f);
  std::fclose(f);
  size_t text = 0;
  for (const StringRecord& r : t.strings) text += r.text.size() + 4;
  // Each string costs 4 bytes besides its text, and the count 2. A one-byte input gives 0 + 2 > 1,
  // so an empty table is exempt.
  if (text + 2 > size && !t.strings.empty()) __builtin_trap();
  for (int id : {0, 1, 13, 30000, 65535, -1}) {
    const char* s = FindString(t, id);
    if (!s) __builtin_trap();
    (void)std::strlen(s);
  }
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  ByteWriter w;
  w.u16(4);
  const char* texts[] = {"Welcome", "", "Cannot load %s", "Out of memory"};
  uint16_t ids[] = {13, 10008, 30002, 32001};
  for (int i = 0; i < 4; ++i) {
    w.u16(ids[i]);
    w.s16(static_cast<int16_t>(std::strlen(texts[i])));
    w.bytes(texts[i], std::strlen(texts[i]));
  }
  seeds.emplace_back(w.buffer().begin(), w.buffer().end());
  std::string neg = seeds.back();
  // Bytes 4 and 5 follow the count and first number: the first length becomes -1.
  neg[4] = '\xFF';
  neg[5] = '\xFF';
  seeds.push_back(neg);
  std::string many = seeds.front();
  many[0] = '\xFF';
  many[1] = '\xFF';
  seeds.push_back(many);
}
