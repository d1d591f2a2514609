// Drawing helpers of the demo data generator: colours in floating point,
// noise that repeats exactly over the diamond grid, light, and the small
// file encoders (picture files, WAV) that have no writer elsewhere.
//
// Everything here is deterministic: the same call gives the same pixels on
// every machine, so a rebuild makes the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb Mix(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }

float Clamp01(float v);
// The fraction part: periodic coordinates of any value.
inline float Wrap01(float v) {
  return v - static_cast<float>(static_cast<int>(v)) +
         (v < 0 && v != static_cast<int>(v) ? 1.f : 0.f);
}
float Smoothstep(float edge0, float edge1, float v);

// The stored 15-bit colour (red 10-14, green 5-9, blue 0-4); dither (0..1)
// chooses between the two nearest levels so that gentle gradients do not
// band.
uint16_t Stored(Rgb c, float dither = 0.5f);
// Back from a stored colour.
Rgb FromStored(uint16_t c);

// A value in 0..1 from integers, the same everywhere (a hash).
float Hash(int32_t a, int32_t b, int32_t seed);

// Value noise on a periodic lattice: period cells across the unit square,
// repeating with period 1 in u and v. Smooth (cubic) between lattice points.
float PeriodicNoise(float u, float v, int period, int seed);
// Several octaves of it, starting at period and doubling; result 0..1.
float PeriodicFractal(float u, float v, int period, int octaves, int seed);

// Directions in ground axes: a toward the south-east edge of a cell, b
// toward its north-east edge, z up.
struct Vec {
  float x, y, z;
};
Vec Normalise(Vec v);
// The one light of all the art: from the left of the screen and above, so
// hills facing left are bright, and buildings show a lit left wall, a
// shaded right wall and a bright roof.
extern const Vec kSunlight;
// How bright a surface with this (unit) normal is; flat ground gives 1.
float Brightness(Vec normal);

// A picture being drawn: stored-layout pixels, 0x8000 marks transparency.
struct Image {
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;
  Image() = default;
  Image(int w, int h, uint16_t fill = 0x8000)
      : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  uint16_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  uint16_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A picture file (.img, .bin, .MSK): version, width, height, then the pixels.
std::vector<uint8_t> PictureFile(const Image& image);

// A WAV file of 8-bit mono samples at 11025 Hz.
std::vector<uint8_t> WavFile(const std::vector<uint8_t>& samples);

}  // namespace art
