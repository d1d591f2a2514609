// Sound effects through the platform's software mixer.
#include "system/sound.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/bytes.h"
#include "base/paths.h"
#include "platform/platform.h"
#include "resfiles/resfiles.h"
#include "system/event.h"

SoundSystem gSound;

namespace {

void Unlink(SoundRecord* r) {
  if (r->previous) r->previous->next = r->next;
  if (r->next) r->next->previous = r->previous;
  r->previous = r->next = nullptr;
}

void FreeAll() {
  while (SoundRecord* r = gSound.head.next) {
    Unlink(r);
    if (r->buffer) PlatSoundRelease(r->buffer);
    delete r;
  }
}

// Reads a whole file, refusing one larger than limit bytes.
bool ReadBounded(const char* name, size_t limit, std::vector<uint8_t>* out) {
  FILE* f = OpenDataFile(name, "rb");
  if (!f) return false;
  bool ok = ReadWholeStream(f, out, limit);
  std::fclose(f);
  return ok;
}

}  // namespace

bool ParseWav(const uint8_t* data, size_t size, std::vector<uint8_t>* samples, uint32_t maxBytes) {
  if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
      std::memcmp(data + 8, "WAVE", 4) != 0)
    return false;
  uint64_t pos = 12;
  while (pos + 8 <= size) {
    const uint8_t* chunk = data + pos;
    uint32_t length = GetU32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // Read for its shape only: every sound plays in the output format.
      if (length < 14 || pos + 8 + 14 > size) return false;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (length > maxBytes || pos + 8 + length > size) return false;
      samples->assign(chunk + 8, chunk + 8 + length);
      return true;
    }
    // RIFF chunks are word aligned: an odd length is followed by a pad byte.
    pos += 8 + static_cast<uint64_t>(length) + (length & 1);
  }
  return false;
}

void SetSoundFormat(int channels, int samplesPerSecond, int bytesPerSecond, int blockAlign,
                    int bitsPerSample) {
  gSound.format.formatTag = 1;
  gSound.format.channels = static_cast<uint16_t>(channels);
  gSound.format.samplesPerSecond = static_cast<uint32_t>(samplesPerSecond);
  gSound.format.bytesPerSecond = static_cast<uint32_t>(bytesPerSecond);
  gSound.format.blockAlign = static_cast<uint16_t>(blockAlign);
  gSound.format.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
}

void OpenSound(void*, int) {
  FreeAll();
  gSound.device = PlatSoundIsOpen() || PlatSoundOpen();
  if (gSound.device) {
    // Registered once however often sound is reopened, so the service does
    // not run twice per poll nor fill the handler table.
    RemoveTickHandler(SoundService);
    AddTickHandler(SoundService);
    gSound.enabled = true;
  } else {
    gSound.enabled = false;
  }
}

bool CloseSound() {
  bool was = gSound.enabled;
  gSound.enabled = false;
  FreeAll();
  if (gSound.device) PlatSoundClose();
  gSound.device = false;
  RemoveTickHandler(SoundService);
  return was;
}

int PlaySoundFile(const char* name) {
  if (!gSound.enabled || !name) return 0;
  std::vector<uint8_t> file, samples;
  // Headers and a few odd chunks around the largest sound we take.
  if (!ReadBounded(name, MAX_SOUND_BYTES + (1u << 20), &file)) return 0;
  if (!ParseWav(file.data(), file.size(), &samples)) return 0;
  int buffer = PlatSoundCreate(samples.data(), samples.size());
  if (!buffer) return 0;
  SoundRecord* r = new (std::nothrow) SoundRecord;
  if (!r) {
    PlatSoundRelease(buffer);
    return 0;
  }
  r->name = name;
  r->size = static_cast<uint32_t>(samples.size());
  r->buffer = buffer;
  r->playPending = true;
  r->previous = &gSound.head;
  r->next = gSound.head.next;
  if (r->next) r->next->previous = r;
  gSound.head.next = r;
  SoundService();
  return 1;
}

void SoundService() {
  if (!gSound.enabled) return;
  SoundRecord* r = gSound.head.next;
  while (r) {
    SoundRecord* next = r->next;
    if (r->playPending) {
      PlatSoundPlay(r->buffer, 0, 0);  // full volume, centre
      r->playPending = false;
    } else if (!PlatSoundPlaying(r->buffer)) {
      Unlink(r);
      PlatSoundRelease(r->buffer);
      delete r;
    }
    r = next;
  }
}

int LiveSoundCount() {
  int n = 0;
  for (SoundRecord* r = gSound.head.next; r; r = r->next) ++n;
  return n;
}

void ResetSoundState() {
  FreeAll();
  RemoveTickHandler(SoundService);
  gSound.enabled = false;
  gSound.device = false;
  gSound.format = SoundFormat{};
}
