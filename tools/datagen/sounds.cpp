// The editor's sound effects, synthesised: short, soft and free of clicks
// at their ends (every sound fades in over a few samples and out to silence).
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/datagen/art.h"
#include "tools/datagen/datagen.h"

namespace {

constexpr float kRate = 11025.0f;
constexpr float kPi = 3.14159265f;

// Samples in -1..1 to unsigned 8-bit around 128, with the ends faded.
std::vector<uint8_t> To8Bit(std::vector<float> s, float gain) {
  const size_t fade = 40;
  for (size_t i = 0; i < s.size() && i < fade; ++i) {
    s[i] *= static_cast<float>(i) / fade;
    s[s.size() - 1 - i] *= static_cast<float>(i) / fade;
  }
  std::vector<uint8_t> out(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    float v = std::tanh(s[i] * gain) * 100.0f;  // soft limit, peak about +-100
    out[i] = static_cast<uint8_t>(std::lround(128.0f + v));
  }
  return out;
}

// A plucked tone: a sine with a little second harmonic and a fast decay.
void Tone(std::vector<float>& s, float start, float freq, float length, float level, float decay) {
  size_t first = static_cast<size_t>(start * kRate);
  size_t n = static_cast<size_t>(length * kRate);
  if (s.size() < first + n) s.resize(first + n);
  for (size_t i = 0; i < n; ++i) {
    float t = i / kRate;
    float env = std::exp(-t * decay) * std::min(1.0f, t * 800.0f);
    float w = 2 * kPi * freq * t;
    s[first + i] += level * env * (std::sin(w) + 0.25f * std::sin(2 * w));
  }
}

// Noise through a one-pole low-pass whose cut-off moves from f0 to f1.
std::vector<float> Noise(float length, float f0, float f1, float decay, int seed) {
  size_t n = static_cast<size_t>(length * kRate);
  std::vector<float> s(n);
  float y = 0;
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / n;
    float f = f0 + (f1 - f0) * t;
    float a = 1 - std::exp(-2 * kPi * f / kRate);
    float x = art::Hash(static_cast<int32_t>(i), 7, seed) * 2 - 1;
    y += a * (x - y);
    s[i] = y * std::exp(-t * decay);
  }
  return s;
}

std::vector<uint8_t> Click(float freq) {
  std::vector<float> s;
  Tone(s, 0, freq, 0.045f, 0.8f, 110);
  Tone(s, 0, freq * 1.5f, 0.03f, 0.25f, 160);
  return To8Bit(s, 1.0f);
}

// A short scrape: filtered noise that slides down, with a faint tone.
std::vector<uint8_t> Grate(float from, float to, int seed) {
  std::vector<float> s = Noise(0.16f, from, to, 3.5f, seed);
  for (float& v : s) v *= 2.2f;
  Tone(s, 0, to * 0.5f, 0.16f, 0.12f, 14);
  return To8Bit(s, 1.2f);
}

// Two rising notes, a fifth apart: the "working" chime of the progress box.
std::vector<uint8_t> Start() {
  std::vector<float> s;
  Tone(s, 0.0f, 659.3f, 0.22f, 0.55f, 14);
  Tone(s, 0.09f, 987.8f, 0.26f, 0.50f, 12);
  s.resize(static_cast<size_t>(0.36f * kRate));
  return To8Bit(s, 1.0f);
}

// A deep thump followed by a rumble that dies away.
std::vector<uint8_t> Boom() {
  std::vector<float> s = Noise(1.1f, 900, 120, 4.0f, 13);
  for (float& v : s) v *= 3.5f;
  size_t n = static_cast<size_t>(0.45f * kRate);
  float phase = 0;
  for (size_t i = 0; i < n; ++i) {
    float t = i / kRate;
    float f = 90 * std::exp(-t * 4) + 38;
    phase += 2 * kPi * f / kRate;
    s[i] += 0.9f * std::sin(phase) * std::exp(-t * 6) * std::min(1.0f, t * 300.0f);
  }
  return To8Bit(s, 1.4f);
}

}  // namespace

void AddSounds(FileList& out) {
  out.push_back({"s/click1.wav", art::WavFile(Click(1760))});
  out.push_back({"s/click2.wav", art::WavFile(Click(1175))});
  out.push_back({"s/grate1.wav", art::WavFile(Grate(2600, 700, 1))});
  out.push_back({"s/grate2.wav", art::WavFile(Grate(1800, 450, 2))});
  out.push_back({"s/start1.wav", art::WavFile(Start())});
  out.push_back({"s/booom__1.wav", art::WavFile(Boom())});
}
