// Sound effects: each request reads a WAV file whole into its own buffer,
// plays it once and throws the buffer away when it has finished. Without an
// audio device the program runs silently and every request returns 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SoundFormat {
  uint16_t formatTag = 1;  // PCM
  uint16_t channels = 1;
  uint32_t samplesPerSecond = 11025;
  uint32_t bytesPerSecond = 11025;
  uint16_t blockAlign = 1;
  uint16_t bitsPerSample = 8;
};

struct SoundRecord {
  SoundRecord* previous = nullptr;
  SoundRecord* next = nullptr;
  std::string name;
  uint32_t size = 0;
  bool playPending = false;
  int buffer = 0;  // the platform's buffer id
};

struct SoundSystem {
  SoundFormat format;
  bool device = false;   // the audio device is open
  bool enabled = false;  // sound was opened successfully
  SoundRecord head;      // head.next is the newest live sound
};
extern SoundSystem gSound;

void SetSoundFormat(int channels, int samplesPerSecond, int bytesPerSecond, int blockAlign,
                    int bitsPerSample);
// The editor passes the main window and the normal cooperation level.
void OpenSound(void* window, int cooperationLevel);
// Whether sound was enabled.
bool CloseSound();
// 1 when the sound was started, 0 otherwise.
int PlaySoundFile(const char* name);
void SoundService();
int LiveSoundCount();

// WAV parsing: the samples of the data chunk of a RIFF/WAVE file. The format
// chunk is checked (at least 14 bytes) but never applied. False for anything
// that is not such a file, or whose data chunk is larger than maxBytes.
constexpr uint32_t MAX_SOUND_BYTES = 64u << 20;
bool ParseWav(const uint8_t* data, size_t size, std::vector<uint8_t>* samples,
              uint32_t maxBytes = MAX_SOUND_BYTES);

// Back to the start: closed, no sounds. For tests.
void ResetSoundState();
