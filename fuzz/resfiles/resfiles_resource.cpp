// The resource file directory reader: a named look-up, then the string table
// it finds.
#include <cstdio>

#include "base/bytes.h"
#include "fuzz/fuzz.h"
#include "resfiles/resfiles.h"

// Looks up several names in the input as a resource file and reads a string table wherever one is
// found, even if that resource holds something else. The seeds build whole files, with and without
// the closing directory entry.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  for (const char* name : {"WindowMess", "Main", "ElevenChars", ""}) {
    // A new stream for each name starts at offset 0, wherever the last look-up stopped.
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return 0;
    if (SeekResource(f, name)) {
      StringTable t = ReadStringTable(f);
      (void)FindString(t, 13);
    }
    std::fclose(f);
  }
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  auto resfile = [](std::vector<std::pair<std::string, std::vector<uint8_t>>> res, bool terminate) {
    ByteWriter w;
    w.bytes("(C) Quarne V1.0\x1A", 16);
    // Data follows the 16-byte signature and 16 bytes per entry: two entries and a terminator give
    // 16 + 16 * 3 = 64.
    uint32_t at = static_cast<uint32_t>(16 + 16 * (res.size() + (terminate ? 1 : 0)));
    for (auto& r : res) {
      w.name(r.first, 12);
      w.u32(at);
      at += static_cast<uint32_t>(r.second.size());
    }
    if (terminate) {
      w.name("", 12);
      w.u32(0);
    }
    for (auto& r : res) w.bytes(r.second.data(), r.second.size());
    return std::string(w.buffer().begin(), w.buffer().end());
  };
  ByteWriter strings;
  strings.u16(2);
  strings.u16(13);
  strings.s16(5);
  strings.bytes("hello", 5);
  strings.u16(40);
  strings.s16(-3);
  seeds.push_back(resfile({{"Main", {1, 2, 3}}, {"WindowMess", strings.buffer()}}, true));
  seeds.push_back(resfile({{"WindowMess", {0xFF, 0xFF, 1, 0, 0x10, 0x7F}}}, false));
  std::string far = resfile({{"Main", {}}}, true);
  // 28 is 16 of signature plus 12 of name, so this overwrites the offset of Main.
  PutU32(reinterpret_cast<uint8_t*>(far.data()) + 28, 0xFFFFFFF0u);
  seeds.push_back(far);
  seeds.push_back("(c) quarne v1.0");
}
