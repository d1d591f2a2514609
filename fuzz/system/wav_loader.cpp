// The WAV reader of the sound effects: any bytes, never a crash, a read past
// the input or an allocation beyond what the input holds.
#include <cstdlib>

#include "fuzz/fuzz.h"
#include "system/sound.h"

namespace {

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}

std::string Chunk(const char* id, const std::string& body, uint32_t claimed) {
  std::string s(id, 4);
  Put32(s, claimed);
  s += body;
  if (body.size() & 1) s += '\0';
  return s;
}
std::string Chunk(const char* id, const std::string& body) {
  return Chunk(id, body, static_cast<uint32_t>(body.size()));
}

std::string Riff(const std::string& chunks) {
  std::string s = "RIFF";
  Put32(s, static_cast<uint32_t>(chunks.size() + 4));
  return s + "WAVE" + chunks;
}

const std::string kFmt =
    Chunk("fmt ", std::string("\1\0\1\0\x11\x2b\0\0\x11\x2b\0\0\1\0\x08\0", 16));

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> samples;
  if (ParseWav(data, size, &samples)) {
    if (samples.size() + 20 > size) std::abort();  // more samples than the file holds
  }
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  using namespace std::string_literals;
  std::string sound(300, '\x80');
  for (size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<char>(128 + (i % 40) - 20);
  seeds.push_back(Riff(kFmt + Chunk("data", sound)));
  seeds.push_back(
      Riff(kFmt + Chunk("LIST", "INFOISFT\3\0\0\0ab"s) + Chunk("data", sound.substr(0, 77))));
  seeds.push_back(
      Riff(Chunk("fmt ", std::string(40, '\2')) + Chunk("fact", "abcd") + Chunk("data", sound)));
  // Near misses: lying lengths, a short format chunk, no data chunk.
  seeds.push_back(Riff(kFmt + Chunk("data", sound, 0x7FFFFFFF)));
  seeds.push_back(Riff(kFmt + Chunk("LIST", "abc", 0xFFFFFFFE) + Chunk("data", sound)));
  seeds.push_back(Riff(Chunk("fmt ", std::string(13, '\1')) + Chunk("data", sound)));
  seeds.push_back(Riff(kFmt + Chunk("LIST", "INFO")));
  seeds.push_back("RIFF\0\0\0\0WAVE"s);
}
