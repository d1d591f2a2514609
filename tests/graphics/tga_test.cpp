// TGA pictures: decoding both types, packets across rows, tiling and offsets,
// transparency, refusals and assertions, and the screenshot encoder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/fatal.h"
#include "graphics/gfx.h"
#include "graphics/reset.h"
#include "graphics/tga_disp.h"
#include "tests/support/fatal_throw.h"

namespace {

// The defaults describe an uncompressed 16-bit file with no ID field or colour map, so a test
// names just what differs, as in {.type = 10} for run-length packets.
struct TgaHeader {
  int idLength = 0;
  int mapType = 0;
  int mapLength = 0;
  int mapBits = 0;
  int type = 2;
  int depth = 16;
};

// Lays out the 18 fixed bytes field by field, so the order of the calls is the file format: width
// lands at byte 12, height at 14, depth at 16. The final zero descriptor byte means rows are
// stored bottom first. ID and map filler follow; an ID of 5 and a map of 3 entries of 24 bits put
// the first pixel at 18 + 5 + 9 = 32.
std::vector<uint8_t> Header(const TgaHeader& h, int w, int height) {
  ByteWriter b;
  b.u8(static_cast<uint8_t>(h.idLength));
  b.u8(static_cast<uint8_t>(h.mapType));
  b.u8(static_cast<uint8_t>(h.type));
  b.u16(0);
  b.u16(static_cast<uint16_t>(h.mapLength));
  b.u8(static_cast<uint8_t>(h.mapBits));
  b.u16(0);
  b.u16(0);
  b.u16(static_cast<uint16_t>(w));
  b.u16(static_cast<uint16_t>(height));
  b.u8(static_cast<uint8_t>(h.depth));
  b.u8(0);
  // The filler is non-zero, so a decoder that fails to skip it draws visibly wrong pixels.
  for (int i = 0; i < h.idLength; ++i) b.u8(0xEE);
  for (int i = 0; i < h.mapLength * h.mapBits / 8; ++i) b.u8(0xCC);
  return b.buffer();
}

// An uncompressed file of a picture given top row first.
std::vector<uint8_t> RawTga(const std::vector<uint16_t>& px, int w, int h, TgaHeader hd = {}) {
  std::vector<uint8_t> out = Header(hd, w, h);
  // Runs from the last row up because the header declares a bottom-first picture.
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      uint16_t p = px[static_cast<size_t>(y) * w + x];
      out.push_back(static_cast<uint8_t>(p));
      out.push_back(static_cast<uint8_t>(p >> 8));
    }
  return out;
}

// Target() gives the drawing code a raw pointer into the target vector, so whoever resizes that
// vector must call SetDrawTarget again. The fill colour 0x1111 marks pixels that no drawing
// touched. Fatal ends throw, which lets ExpectAssert read their text.
class Tga : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGraphicsLayer();
    SetFatalEndAction(ThrowOnFatal);
  }
  void TearDown() override { ResetGraphicsLayer(); }
  void Target(int w, int h, uint16_t fill = 0x1111) {
    tw = w, th = h;
    target.assign(static_cast<size_t>(w) * h, fill);
    // The row pitch is in bytes, hence two per pixel.
    SetDrawTarget(target.data(), w * 2, w, h);
  }
  uint16_t at(int x, int y) const { return target[static_cast<size_t>(y) * tw + x]; }
  int tw = 0, th = 0;
  std::vector<uint16_t> target;
};

// The fallback text matches none of the expected assertion prefixes, so a call that returns
// normally fails the check.
std::string ExpectAssert(const std::function<void()>& f) {
  try {
    f();
  } catch (const FatalThrown& e) {
    return e.what();
  }
  return "(no assertion)";
}

// Gives each pixel its own value as long as the width is at most 128, so a misplaced pixel shows
// up: (3, 2) is 3 + 256 = 259. Heights up to 256 also keep bit 15 clear.
std::vector<uint16_t> Pattern(int w, int h) {
  std::vector<uint16_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>(x + 128 * y);
  return px;
}

TEST_F(Tga, BothTypesDrawTheSamePicture) {
  const int w = 7, h = 5;
  std::vector<uint16_t> px = Pattern(w, h);
  px[3] = px[4] = px[5] = 0x7777;  // something for runs
  TgaHeader withExtras;
  withExtras.idLength = 5;
  withExtras.mapType = 1;
  withExtras.mapLength = 3;
  withExtras.mapBits = 24;
  // The raw file carries an ID field and a map that must be skipped; the packed one is compared
  // against its result, in both pixel layouts.
  std::vector<uint8_t> raw = RawTga(px, w, h, withExtras);
  std::vector<uint8_t> rle = EncodeTga(px.data(), w, h, 0);
  for (bool wide : {false, true}) {
    SetPixelLayout(wide);
    Target(20, 10);
    ASSERT_EQ(DrawTgaMemory(raw.data(), raw.size(), 2, 1, 100, 100, 0, 0, false, false), 0);
    std::vector<uint16_t> first = target;
    Target(20, 10);
    ASSERT_EQ(DrawTgaMemory(rle.data(), rle.size(), 2, 1, 100, 100, 0, 0, false, false), 0);
    EXPECT_EQ(target, first);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(at(2 + x, 1 + y), ToDisplayColour(px[static_cast<size_t>(y) * w + x]));
    // The 7 columns drawn from x = 2 end at 8, so columns 1 and 9 must keep the fill.
    EXPECT_EQ(at(1, 1), 0x1111);
    EXPECT_EQ(at(9, 1), 0x1111);
  }
}

TEST_F(Tga, RowsLongerThanTheReadBuffer) {
  const int w = 5000, h = 3;
  std::vector<uint16_t> px(static_cast<size_t>(w) * h);
  // Neighbours differ by 7, so there are no runs to pack and both files carry the rows as literal
  // pixels. The mask keeps bit 15 clear.
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint16_t>((i * 7) & 0x7FFF);
  for (const std::vector<uint8_t>& f : {RawTga(px, w, h), EncodeTga(px.data(), w, h, 0)}) {
    Target(40, 3);
    // Offset 4960 brings the last 40 of 5000 columns into view, so each row must be read to its
    // end.
    ASSERT_EQ(DrawTgaMemory(f.data(), f.size(), 0, 0, 40, 3, 4960, 0, false, false), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(at(x, y), px[static_cast<size_t>(y) * w + 4960 + x]);
  }
}

TEST_F(Tga, PacketsRunAcrossRows) {
  // 3 x 2, bottom row first: a run of 4 fills the bottom row and starts the
  // top one; a raw packet of 2 ends it.
  std::vector<uint8_t> f = Header(TgaHeader{.type = 10}, 3, 2);
  // The top bit of a packet byte marks a run and the low seven bits hold the count less one: 0x83
  // is a run of 4 of pixel 0x0011, and 0x01 is two literal pixels, 0x0022 and 0x0033.
  const uint8_t packets[] = {0x83, 0x11, 0x00, 0x01, 0x22, 0x00, 0x33, 0x00};
  f.insert(f.end(), packets, packets + sizeof packets);
  Target(3, 2);
  ASSERT_EQ(DrawTgaMemory(f.data(), f.size(), 0, 0, 3, 2, 0, 0, false, false), 0);
  EXPECT_EQ(target, (std::vector<uint16_t>{0x11, 0x22, 0x33, 0x11, 0x11, 0x11}));
}

TEST_F(Tga, TilingAndOffsets) {
  const int iw = 64, ih = 64;
  std::vector<uint16_t> px = Pattern(iw, ih);
  std::vector<uint8_t> f = EncodeTga(px.data(), iw, ih, 0);
  struct Case {
    int x, y, w, h, ox, oy;
  } cases[] = {{10, 20, 200, 100, 0, 0},
               {10, 20, 200, 100, 10, 0},
               {0, 0, 200, 100, -10, 70},
               {-30, -5, 100, 50, 3, 0},
               // Whole images of offset, however many, change nothing.
               {10, 20, 200, 100, 64 * 30000000 + 10, -64 * 30000000 + 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " offsets " << c.ox << "," << c.oy);
    Target(260, 140);
    ASSERT_EQ(DrawTgaMemory(f.data(), f.size(), c.x, c.y, c.w, c.h, c.ox, c.oy, true, false), 0);
    // The rectangle as it lies on the target; the image keeps its place.
    int x0 = std::max(c.x, 0), y0 = std::max(c.y, 0), x1 = c.x + c.w, y1 = c.y + c.h;
    for (int y = 0; y < th; ++y)
      for (int x = 0; x < tw; ++x) {
        uint16_t want = 0x1111;
        if (x >= x0 && x < x1 && y >= y0 && y < y1) {
          // C++ remainders keep the sign of the dividend, so the size is added and the remainder
          // taken again: offset -10 at the left edge gives -10, then column 54. The huge offsets,
          // about 1.92 billion, still fit an int after the pixel position is added.
          int ix = ((x - c.x + c.ox) % iw + iw) % iw, iy = ((y - c.y + c.oy) % ih + ih) % ih;
          want = px[static_cast<size_t>(iy) * iw + ix];
        }
        ASSERT_EQ(at(x, y), want) << x << "," << y;
      }
  }
  // Without tiling: one copy, shifted by the offsets.
  Target(100, 100);
  // Offsets 10 and 20 leave 64 - 10 = 54 columns and 64 - 20 = 44 rows, so the last drawn pixel is
  // 53 right of and 43 below the corner.
  ASSERT_EQ(DrawTgaMemory(f.data(), f.size(), 5, 5, 90, 90, 10, 20, false, false), 0);
  EXPECT_EQ(at(5, 5), px[20 * 64 + 10]);
  EXPECT_EQ(at(5 + 53, 5 + 43), px[63 * 64 + 63]);
  EXPECT_EQ(at(5 + 54, 5), 0x1111);
  EXPECT_EQ(at(5, 5 + 44), 0x1111);
}

TEST_F(Tga, TransparencyAndFiles) {
  // Bit 15 marks a pixel as transparent; here that is the top left and the bottom right one.
  std::vector<uint16_t> px = {0x8000 | 0x1234, 0x0042, 0x7FFF, 0x8000};
  std::vector<uint8_t> f = RawTga(px, 2, 2);
  const std::string path =
      std::string(::testing::TempDir()) + "/tga_" + std::to_string(getpid()) + ".tga";
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(f.data(), 1, f.size(), out);
  std::fclose(out);
  for (bool wide : {false, true}) {
    SetPixelLayout(wide);
    Target(4, 4);
    ASSERT_EQ(DrawTga(path.c_str(), 1, 1, 2, 2, 0, 0, false, true), 0);
    EXPECT_EQ(at(1, 1), 0x1111);
    EXPECT_EQ(at(2, 1), ToDisplayColour(0x0042));
    EXPECT_EQ(at(1, 2), ToDisplayColour(0x7FFF));
    EXPECT_EQ(at(2, 2), 0x1111);
    Target(4, 4);
    ASSERT_EQ(DrawTgaAt(path.c_str(), 2, 2), 0);  // opaque: the flag travels to bit 5
    // In the wide layout the low five bits stay, the ten above them move up one, and bit 15 goes
    // to the freed bit 5: 0x9234 becomes 0x2440 + 0x14 + 0x20 = 0x2474.
    EXPECT_EQ(at(2, 2), wide ? 0x2474 : 0x9234);
    EXPECT_EQ(at(1, 1), 0x1111);
  }
  std::remove(path.c_str());
  EXPECT_EQ(DrawTgaAt(path.c_str(), 0, 0), 1);  // missing
  TgaHeader deep;
  deep.depth = 24;
  std::vector<uint8_t> f24 = Header(deep, 1, 1);
  f24.insert(f24.end(), {1, 2, 3});
  // An unsupported depth is refused with result 1, whereas an unsupported picture type ends in an
  // assertion.
  EXPECT_EQ(DrawTgaMemory(f24.data(), f24.size(), 0, 0, 4, 4, 0, 0, false, false), 1);
  EXPECT_EQ(DrawTgaMemory(f.data(), 10, 0, 0, 4, 4, 0, 0, false, false), 1);  // no header
}

TEST_F(Tga, DamagedFilesAndAssertions) {
  Target(8, 8);
  std::vector<uint16_t> px = Pattern(4, 4);
  // A raw picture cut short draws its complete rows, bottom up.
  std::vector<uint8_t> raw = RawTga(px, 4, 4);
  // Keeps the header, two full rows of 8 bytes and 3 bytes of a third. The two rows land at y = 3
  // and y = 2, and the partial one must leave y = 1 alone.
  raw.resize(18 + 2 * 4 * 2 + 3);
  EXPECT_EQ(DrawTgaMemory(raw.data(), raw.size(), 0, 0, 8, 8, 0, 0, false, false), 0);
  EXPECT_EQ(at(0, 3), px[12]);
  EXPECT_EQ(at(3, 2), px[11]);
  EXPECT_EQ(at(0, 1), 0x1111);

  auto has = [](const std::string& text, const char* expr) {
    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // test. The assertion's own line number is left out of the comparison.
    return text.rfind(
               std::string("Assert failure from expression ") + expr + " in tga_disp on line ",
               0) == 0;
  };
  std::vector<uint8_t> rle = EncodeTga(px.data(), 4, 4, 0);
  rle.resize(rle.size() - 3);  // packets run out inside the top row
  EXPECT_TRUE(has(
      ExpectAssert([&] { DrawTgaMemory(rle.data(), rle.size(), 0, 0, 8, 8, 0, 0, false, false); }),
      "dest == scanbytes"));
  // A packet promising more pixels than the file holds.
  std::vector<uint8_t> over = Header(TgaHeader{.type = 10}, 4, 4);
  // 0x7F announces 128 literal pixels, but two follow, fewer than the four a row needs.
  over.insert(over.end(), {0x7F, 1, 0, 2, 0});
  EXPECT_TRUE(has(ExpectAssert([&] {
                    DrawTgaMemory(over.data(), over.size(), 0, 0, 8, 8, 0, 0, false, false);
                  }),
                  "dest == scanbytes"));
  std::vector<uint8_t> mapped = RawTga(px, 4, 4, TgaHeader{.type = 1});
  EXPECT_TRUE(has(ExpectAssert([&] {
                    DrawTgaMemory(mapped.data(), mapped.size(), 0, 0, 8, 8, 0, 0, false, false);
                  }),
                  "FALSE"));
  // A width of zero makes a row of zero bytes.
  std::vector<uint8_t> thin = Header(TgaHeader{}, 0, 4);
  EXPECT_TRUE(has(ExpectAssert([&] {
                    DrawTgaMemory(thin.data(), thin.size(), 0, 0, 8, 8, 0, 0, false, false);
                  }),
                  "scanbytes > 0"));
  // A rectangle that starts at the target's right edge is empty.
  EXPECT_TRUE(has(
      ExpectAssert([&] { DrawTgaMemory(raw.data(), raw.size(), 8, 0, 8, 8, 0, 0, false, false); }),
      "dx && dy"));
  // One that lies left of or above the target is not a mistake: it just
  // draws nothing.
  std::vector<uint16_t> before = target;
  // From -4 with width 4 the rectangle ends at column 0, so nothing is left after clipping; the
  // next call does the same vertically, with tiling on.
  EXPECT_EQ(DrawTgaMemory(raw.data(), raw.size(), -4, 0, 4, 8, 0, 0, false, false), 0);
  EXPECT_EQ(DrawTgaMemory(raw.data(), raw.size(), 0, -8, 8, 8, 0, 0, true, false), 0);
  EXPECT_EQ(target, before);
  // Nowhere to draw at all is not an error.
  SetDrawTarget(nullptr, 0, 0, 0);
  EXPECT_EQ(DrawTgaMemory(raw.data(), raw.size(), 0, 0, 8, 8, 0, 0, false, false), 0);
}

// Packets of a saved row: header bytes with their counts.
std::vector<std::pair<bool, int>> Packets(const std::vector<uint8_t>& f) {
  // Starts at byte 18, so it suits files without an ID or map, such as EncodeTga's. A run takes 3
  // bytes whatever its count; a literal packet takes 1 + 2n.
  std::vector<std::pair<bool, int>> out;
  for (size_t i = 18; i < f.size();) {
    bool run = f[i] & 0x80;
    int n = (f[i] & 0x7F) + 1;
    out.emplace_back(run, n);
    i += 1 + (run ? 2 : 2 * n);
  }
  return out;
}

TEST_F(Tga, SavedRowsAndRoundTrips) {
  using P = std::vector<std::pair<bool, int>>;
  std::vector<uint16_t> same(300, 0x0123);
  // Seven count bits limit a packet to 128 pixels, so 300 splits into 128 + 128 + 44.
  EXPECT_EQ(Packets(EncodeTga(same.data(), 300, 1, 0)), (P{{true, 128}, {true, 128}, {true, 44}}));
  // Raw stretches stop before a pair of equal neighbours; the pixel past the
  // row is never looked at (in the second row it equals the row's last).
  std::vector<uint16_t> row = {1, 2, 3, 3, 3, 4, 5, 5, 9};
  // The last argument is the number of pixels to skip after each row: 8 are encoded and the 9 is
  // left out.
  EXPECT_EQ(Packets(EncodeTga(row.data(), 8, 1, 1)),
            (P{{false, 2}, {true, 3}, {false, 1}, {true, 2}}));
  std::vector<uint16_t> tail = {1, 2, 2};
  // Peeking at the third pixel would find a pair of 2s and split this into two packets.
  EXPECT_EQ(Packets(EncodeTga(tail.data(), 2, 1, 1)), (P{{false, 2}}));

  std::vector<uint8_t> hdr = EncodeTga(row.data(), 3, 3, 0);
  EXPECT_EQ(hdr[2], 10);
  EXPECT_EQ(GetU16(hdr.data() + 12), 3);
  EXPECT_EQ(hdr[16], 16);
  // The low four bits of the descriptor count attribute bits per pixel, here the one in bit 15.
  EXPECT_EQ(hdr[17], 1);

  // Random rows with runs of every length decode to themselves.
  std::mt19937 rng(3);
  // The widths sit around the 128-pixel packet limit, plus tiny rows and one needing several
  // packets.
  for (int w : {1, 2, 127, 128, 129, 300}) {
    const int h = 3, extra = 2;
    std::vector<uint16_t> px(static_cast<size_t>(w + extra) * h);
    // About a third of the pixels copy their predecessor to form runs, which may continue into the
    // skipped pixels. The first has no predecessor, hence the test of i.
    for (size_t i = 0; i < px.size(); ++i)
      px[i] = (rng() % 3 == 0 && i) ? px[i - 1] : static_cast<uint16_t>(rng() & 0x7FFF);
    std::vector<uint8_t> f = EncodeTga(px.data(), w, h, extra);
    Target(w, h);
    ASSERT_EQ(DrawTgaMemory(f.data(), f.size(), 0, 0, w, h, 0, 0, false, false), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(at(x, y), px[static_cast<size_t>(y) * (w + extra) + x]) << w << " " << x;
  }
}

TEST_F(Tga, ScreenshotInStoredLayout) {
  SetPixelLayout(true);
  Target(640, 480, 0);
  // The x % 3 term alone fills bits 10 and 11, so neighbours in a row differ, and the value stays
  // below 0x8000.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      target[static_cast<size_t>(y) * 640 + x] =
          ToDisplayColour(static_cast<uint16_t>((x / 8) | (y / 16) << 5 | (x % 3) << 10));
  ClipRecord k;
  PushClip(&k, 0, 0, 10, 10);  // a screenshot is not clipped
  const std::string path =
      std::string(::testing::TempDir()) + "/shot_" + std::to_string(getpid()) + ".tga";
  ASSERT_TRUE(SaveScreenTga(path.c_str()));
  // The clip has to go before the file is drawn back, since that draw must cover the whole target.
  PopClip();
  // Target() below overwrites the buffer, so the screen is copied first.
  std::vector<uint16_t> shot = target;
  Target(640, 480, 0);
  SetPixelLayout(false);  // the file holds stored pixels
  ASSERT_EQ(DrawTgaAt(path.c_str(), 0, 0), 0);
  SetPixelLayout(true);
  // Converting the stored pixels again in the wide layout must give back the original screen.
  for (size_t i = 0; i < shot.size(); ++i) ASSERT_EQ(ToDisplayColour(target[i]), shot[i]) << i;
  std::remove(path.c_str());
  EXPECT_FALSE(SaveTga("/nonexistent-dir/x.tga", shot.data(), 2, 2, 0));
}

}  // namespace
