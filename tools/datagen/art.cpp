/*
 * Turns float colours into 15-bit pixels, makes repeatable tiling noise, works out light from one
 * fixed direction, and packs pictures and sounds into little-endian bytes. The noise keeps no
 * state: PeriodicFractal sums PeriodicNoise, which blends Hash values at lattice corners.
 * Brightness reads kSunlight, which is computed at static initialisation, so it must not be called
 * from another file's static initialisers.
 */
#include "tools/datagen/art.h"

#include <cmath>

namespace art {

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

float Smoothstep(float edge0, float edge1, float v) {
  // The edges must differ, or this divides by zero; edge0 above edge1 gives a falling ramp.
  float t = Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

uint16_t Stored(Rgb c, float dither) {
  auto channel = [dither](float v) {
    // For v = 0.5 the scaled level is 15.5: dither 0.4 stores 15, dither 0.5 stores 16. Full
    // brightness with dither 1 reaches 32, which would spill into the next channel without the
    // clamp below.
    int level = static_cast<int>(std::floor(Clamp01(v) * 31.0f + dither));
    return level < 0 ? 0 : level > 31 ? 31 : level;
  };
  return static_cast<uint16_t>(channel(c.r) << 10 | channel(c.g) << 5 | channel(c.b));
}

Rgb FromStored(uint16_t c) {
  return {((c >> 10) & 31) / 31.0f, ((c >> 5) & 31) / 31.0f, (c & 31) / 31.0f};
}

float Hash(int32_t a, int32_t b, int32_t seed) {
  // Unsigned products wrap; the same overflow in signed arithmetic would be undefined.
  uint32_t h = static_cast<uint32_t>(a) * 0x8DA6B343u ^ static_cast<uint32_t>(b) * 0xD8163841u ^
               static_cast<uint32_t>(seed) * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // A float holds 24-bit integers exactly, so the result includes 1 but cannot exceed it.
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

float PeriodicNoise(float u, float v, int period, int seed) {
  float fu = u * period, fv = v * period;
  float iu = std::floor(fu), iv = std::floor(fv);
  float tu = fu - iu, tv = fv - iv;
  auto wrap = [period](float i) {
    // The remainder keeps the sign: with period 8, -1 stays -1 and becomes 7, while 8 becomes 0,
    // joining the edges.
    int k = static_cast<int>(i) % period;
    return k < 0 ? k + period : k;
  };
  int u0 = wrap(iu), v0 = wrap(iv), u1 = wrap(iu + 1), v1 = wrap(iv + 1);
  float su = tu * tu * (3 - 2 * tu), sv = tv * tv * (3 - 2 * tv);
  float a = Hash(u0, v0, seed), b = Hash(u1, v0, seed);
  float c = Hash(u0, v1, seed), d = Hash(u1, v1, seed);
  return (a + (b - a) * su) * (1 - sv) + (c + (d - c) * su) * sv;
}

float PeriodicFractal(float u, float v, int period, int octaves, int seed) {
  float sum = 0, weight = 0, amplitude = 1;
  for (int o = 0; o < octaves; ++o) {
    // Doubling keeps a whole number of cells, so the sum still tiles.
    sum += PeriodicNoise(u, v, period << o, seed + 101 * o) * amplitude;
    weight += amplitude;
    amplitude *= 0.55f;
  }
  return sum / weight;
}

Vec Normalise(Vec v) {
  float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}

const Vec kSunlight = Normalise({-0.6f, -0.45f, 0.95f});

float Brightness(Vec n) {
  float d = n.x * kSunlight.x + n.y * kSunlight.y + n.z * kSunlight.z;
  // Dividing by kSunlight.z brings flat ground to 0.3 + 0.7 = 1.
  float v = 0.3f + 0.7f * (d > 0 ? d : 0) / kSunlight.z;
  return v < 0.3f ? 0.3f : v > 1.45f ? 1.45f : v;
}

namespace {
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
}  // namespace

std::vector<uint8_t> PictureFile(const Image& image) {
  std::vector<uint8_t> out;
  Put32(out, 100);
  Put32(out, static_cast<uint32_t>(image.width));
  Put32(out, static_cast<uint32_t>(image.height));
  for (uint16_t p : image.pixels) Put16(out, p);
  return out;
}

std::vector<uint8_t> WavFile(const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> w;
  auto tag = [&w](const char* t) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(t[i]));
  };
  tag("RIFF");
  // Counts what follows this field: 4 for WAVE, 24 for the format chunk, 8 for the data header,
  // then the samples.
  Put32(w, static_cast<uint32_t>(36 + samples.size()));
  tag("WAVE");
  tag("fmt ");
  Put32(w, 16);
  Put16(w, 1);  // PCM
  Put16(w, 1);  // mono
  Put32(w, 11025);
  Put32(w, 11025);  // bytes per second
  Put16(w, 1);      // block align
  Put16(w, 8);      // bits per sample
  tag("data");
  Put32(w, static_cast<uint32_t>(samples.size()));
  w.insert(w.end(), samples.begin(), samples.end());
  return w;
}

}  // namespace art
