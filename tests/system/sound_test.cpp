/*
 * Tests the WAV parser on files built in memory, then sound playback on the headless device.
 * Put32, Chunk, Fmt and Riff build a file from the inside out: chunk bodies get an id and a size,
 * and Riff wraps the joined chunks in a header. The playback tests write such files to the
 * temporary directory, play them after OpenSound, and move the virtual clock so that sounds run
 * out. Finished sounds are released by SoundService, called directly or by the event loop as a
 * tick handler.
 */
#include <cstdio>
#include <string>

#include "tests/system/plat_fixture.h"

namespace {

using namespace std::string_literals;

// Appends the value lowest byte first, as RIFF stores it: 0x1234 becomes 34 12 00 00.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}

// A claimed size lets a test lie about the length. 0xFFFFFFFF stands for the true size and so
// cannot be claimed itself, which is why one case uses that value minus 1. The pad byte after an
// odd body is not counted: a body of 5 bytes says 5 but takes 8 + 5 + 1 = 14 bytes.
std::string Chunk(const char* id, const std::string& body, uint32_t claimed = 0xFFFFFFFF) {
  std::string s(id, 4);
  Put32(s, claimed == 0xFFFFFFFF ? static_cast<uint32_t>(body.size()) : claimed);
  s += body;
  if (body.size() & 1) s += '\0';
  return s;
}

// A format chunk: tag, channels, rate, bytes per second, block align, bits.
std::string Fmt(int channels, uint32_t rate, int bits) {
  // The 16-bit fields are written as one byte and a zero, so channels, bits and block align must
  // stay below 256. 44100 Hz, 2 channels and 16 bits give 176400 bytes per second and a block of
  // 4.
  std::string f;
  f += '\x01';
  f += '\0';
  f += static_cast<char>(channels);
  f += '\0';
  Put32(f, rate);
  Put32(f, rate * channels * bits / 8);
  f += static_cast<char>(channels * bits / 8);
  f += '\0';
  f += static_cast<char>(bits);
  f += '\0';
  return Chunk("fmt ", f);
}

std::string Riff(const std::string& chunks) {
  std::string s = "RIFF";
  // The size counts the WAVE tag but not the eight bytes before it, hence the 4.
  Put32(s, static_cast<uint32_t>(chunks.size() + 4));
  return s + "WAVE" + chunks;
}

const std::string kSamples = "\x80\x90\xA0\xB0\xC0";  // odd length: a pad byte follows

struct WavCase {
  const char* what;
  std::string file;
  bool ok;
};

TEST(WavTest, ParsingTakesTheDataChunkAndRefusesDamage) {
  // The seven-byte LIST body and the one-byte junk body are both padded, so a parser that forgets
  // the pad byte misses the data chunk. A claim of 7 is one more than the 5 samples and their pad
  // byte. The enormous sizes would wrap a 32-bit offset. A missing format chunk is accepted, a
  // short one is not.
  const WavCase cases[] = {
      {"plain", Riff(Fmt(1, 11025, 8) + Chunk("data", kSamples)), true},
      {"16-bit stereo is played as it is", Riff(Fmt(2, 44100, 16) + Chunk("data", kSamples)), true},
      {"LIST and an odd chunk before the data",
       Riff(Fmt(1, 11025, 8) + Chunk("LIST", "INFOabc") + Chunk("junk", "x") +
            Chunk("data", kSamples)),
       true},
      {"no format chunk at all", Riff(Chunk("data", kSamples)), true},
      {"format chunk of 13 bytes",
       Riff(Chunk("fmt ", std::string(13, '\1')) + Chunk("data", kSamples)), false},
      {"not RIFF", "RIFX" + Riff(Fmt(1, 11025, 8) + Chunk("data", kSamples)).substr(4), false},
      {"not WAVE", Riff(Fmt(1, 11025, 8) + Chunk("data", kSamples)).replace(8, 4, "AVI "), false},
      {"no data chunk", Riff(Fmt(1, 11025, 8) + Chunk("LIST", "INFO")), false},
      {"data longer than the file", Riff(Fmt(1, 11025, 8) + Chunk("data", kSamples, 7)), false},
      {"enormous data chunk", Riff(Fmt(1, 11025, 8) + Chunk("data", kSamples, 0xFFFFFFF0)), false},
      {"enormous chunk before the data",
       Riff(Fmt(1, 11025, 8) + Chunk("LIST", "", 0xFFFFFFFF - 1) + Chunk("data", kSamples)), false},
      {"format chunk cut short", Riff(Chunk("fmt ", "", 16)), false},
      {"header only", "RIFF\x04\0\0\0WAVE"s, false},
      {"too short for a header", "RIFF", false},
  };
  for (const WavCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> samples;
    bool ok = ParseWav(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), &samples);
    EXPECT_EQ(ok, c.ok);
    if (ok) {
      // Exactly the five samples, without the pad byte.
      EXPECT_EQ(std::string(samples.begin(), samples.end()), kSamples);
    }
  }
  std::string big = Riff(Chunk("data", std::string(100, 'x')));
  std::vector<uint8_t> samples;
  // The last argument limits the data size: 100 bytes against 99 is refused though the file is
  // sound.
  EXPECT_FALSE(ParseWav(reinterpret_cast<const uint8_t*>(big.data()), big.size(), &samples, 99));
}

class SoundTest : public PlatFixture {
 protected:
  void SetUp() override {
    PlatFixture::SetUp();
    // Made after the base SetUp, which resets the system layer.
    gEventQueue = CreateEventQueue();
    dir = ::testing::TempDir();
    click =
        Write("click_test.wav", Riff(Fmt(1, 11025, 8) + Chunk("data", std::string(1103, '\x90'))));
    broken = Write("broken_test.wav", "RIFF\x10\0\0\0WAVEfmt "s);
  }
  // Binary mode keeps the bytes as they are, and an older file of the same name is replaced.
  // TempDir ends in a separator, so the name is simply appended.
  std::string Write(const char* name, const std::string& bytes) {
    std::string path = dir + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
  }
  std::string dir, click, broken;
};

TEST_F(SoundTest, OverlappingRequestsPlayFromTheirOwnBuffersUntilDone) {
  OpenSound(nullptr, 1);
  ASSERT_TRUE(gSound.enabled);
  EXPECT_EQ(PlaySoundFile(click.c_str()), 1);
  HeadlessAdvanceClock(20);
  EXPECT_EQ(PlaySoundFile(click.c_str()), 1);
  const std::vector<HeadlessSound>& log = HeadlessSoundLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].id, log[1].id);
  // An odd count, so this also shows that the pad byte is not played.
  EXPECT_EQ(log[0].samples.size(), 1103u);
  EXPECT_EQ(log[0].volume, 0);
  EXPECT_EQ(log[0].pan, 0);
  EXPECT_EQ(LiveSoundCount(), 2);

  // 1103 samples last 101 ms: the first finishes first.
  HeadlessAdvanceClock(90);
  // 110 ms after the first start and 90 ms after the second, only the first has run out.
  SoundService();
  EXPECT_EQ(LiveSoundCount(), 1);
  HeadlessAdvanceClock(20);
  // The service runs as a tick handler of the event loop.
  void* target;
  uint32_t message;
  int32_t x, y;
  GetEvent(gEventQueue, &target, &message, &x, &y);
  EXPECT_EQ(LiveSoundCount(), 0);
  EXPECT_EQ(HeadlessLiveSoundBuffers(), 0);
}

TEST_F(SoundTest, BadFilesAndMissingDevicesPlayNothing) {
  OpenSound(nullptr, 1);
  EXPECT_EQ(PlaySoundFile(broken.c_str()), 0);
  EXPECT_EQ(PlaySoundFile((dir + "no_such.wav").c_str()), 0);
  EXPECT_TRUE(HeadlessSoundLog().empty());
  // Closing reports true only if sound was open; after the failed open below it reports false.
  EXPECT_TRUE(CloseSound());
  EXPECT_EQ(PlaySoundFile(click.c_str()), 0);

  HeadlessSetSoundAvailable(false);
  OpenSound(nullptr, 1);
  EXPECT_FALSE(gSound.enabled);
  EXPECT_EQ(PlaySoundFile(click.c_str()), 0);
  EXPECT_FALSE(CloseSound());
}

TEST_F(SoundTest, ReopeningAfterASuspensionPlaysAgainWithOneService) {
  for (int i = 0; i < 10; ++i) {
    OpenSound(nullptr, 1);
    EXPECT_EQ(PlaySoundFile(click.c_str()), 1);
    EXPECT_TRUE(CloseSound());
    // The clock has not moved, so the sound was still playing and closing had to end it.
    EXPECT_EQ(LiveSoundCount(), 0);
  }
  OpenSound(nullptr, 1);
  OpenSound(nullptr, 1);
  // Room for the other seven handlers: the service is registered once.
  for (int i = 0; i < MAX_TICK_HANDLERS - 1; ++i) EXPECT_EQ(AddTickHandler(+[] {}), 1);
  EXPECT_EQ(PlaySoundFile(click.c_str()), 1);
  // Ten rounds of the loop and the one after it; reopening does not clear the log.
  EXPECT_EQ(HeadlessSoundLog().size(), 11u);
}

}  // namespace
