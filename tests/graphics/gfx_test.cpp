// Pixels, clip stack and primitives on off-screen targets in both layouts.

#include "graphics/gfx.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "graphics/reset.h"

namespace {

// An off-screen target whose rows are wider than the picture, with a guard
// band that must never be written.
struct Canvas {
  // Fills five extra pixels after each row and one whole row below the picture; a stray write of
  // this same value would go unnoticed.
  static constexpr uint16_t GUARD = 0xDEAD;
  int width, height, stride;  // stride in pixels
  std::vector<uint16_t> mem;
  Canvas(int w, int h, uint16_t fill = 0) : width(w), height(h), stride(w + 5) {
    mem.assign(static_cast<size_t>(stride) * (h + 1), GUARD);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) at(x, y) = fill;
    // Constructing a canvas makes it the draw target, with the pitch in bytes. Copying one does
    // not, so a copy can serve as a model while drawing goes on in the original.
    SetDrawTarget(mem.data(), stride * 2, w, h);
  }
  // Has no bounds check: an x from width up to stride - 1 reaches the guard pixels.
  uint16_t& at(int x, int y) { return mem[static_cast<size_t>(y) * stride + x]; }
  bool guardIntact() const {
    // The loop goes one row past the picture, where the whole row is guard and x starts at 0.
    for (int y = 0; y <= height; ++y)
      for (int x = (y == height ? 0 : width); x < stride; ++x)
        if (mem[static_cast<size_t>(y) * stride + x] != GUARD) return false;
    return true;
  }
  int count(uint16_t v) {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += at(x, y) == v;
    return n;
  }
};

// Layout, clip stack and target are global, and a failing ASSERT leaves a test before it pops or
// restores them, so the reset runs on both sides of each test.
class Gfx : public ::testing::Test {
 protected:
  void SetUp() override { ResetGraphicsLayer(); }
  void TearDown() override { ResetGraphicsLayer(); }
};

TEST_F(Gfx, ConversionsFollowTheLayout) {
  SetPixelLayout(true);
  // After a shift right by one, the mask removes the bits that crossed into the next channel and
  // also bit 5, where green's lowest bit would otherwise look like the flag.
  EXPECT_EQ(gPixelLayout.halfMask, 0x7BCF);
  EXPECT_EQ(gPixelLayout.flagMask, 0x0020);
  uint16_t img[2] = {0x8000, 0x7FFF};
  ToDisplayImage(img, 2, 1);
  EXPECT_EQ(img[0], 0x0020);
  // Red and green move up by one bit and blue stays, which leaves bit 5 clear: 0x7FE0 becomes
  // 0xFFC0, and 0x1F is added.
  EXPECT_EQ(img[1], 0xFFDF);
  EXPECT_EQ(ToDisplayColour(0x8000 | 0x7C1F), 0xF81F);  // flag dropped
  // Every colour survives the trip to the display and back.
  for (uint32_t c = 0; c < 0x8000; ++c) ASSERT_EQ(ToStoredColour(ToDisplayColour(c)), c);

  // The eight-wide loop and its tail agree with the rule pixel by pixel.
  std::vector<uint16_t> buf(37), colours(37), stored(37);
  // 37 pixels make four rounds of eight and a tail of five. The multiplication scatters the bits
  // so that pixels with and without the flag occur in both.
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  colours = buf;
  // The conversions work in place, so the source values have to be kept for the comparison.
  std::vector<uint16_t> orig = buf;
  ToDisplayImage(buf.data(), 37, 1);
  ToDisplayPixels(colours.data(), 37, 1);
  for (size_t i = 0; i < buf.size(); ++i) {
    uint16_t p = orig[i];
    ASSERT_EQ(buf[i], ((p & 0x7FE0) << 1) | (p & 0x1F) | ((p & 0x8000) >> 10)) << i;
    ASSERT_EQ(colours[i], ToDisplayColour(p)) << i;
  }
  stored = colours;
  ToStoredPixels(stored.data(), 37, 1);
  // The flag does not come back, because ToDisplayPixels had already dropped it.
  for (size_t i = 0; i < buf.size(); ++i) ASSERT_EQ(stored[i], orig[i] & 0x7FFF);

  // In the narrow layout stored and display pixels are the same, and even the single-colour
  // conversion leaves bit 15 alone.
  SetPixelLayout(false);
  uint16_t same[2] = {0x8000, 0x7FFF};
  ToDisplayImage(same, 2, 1);
  ToStoredPixels(same, 2, 1);
  EXPECT_EQ(same[0], 0x8000);
  EXPECT_EQ(same[1], 0x7FFF);
  EXPECT_EQ(ToDisplayColour(0x8123), 0x8123);
}

TEST_F(Gfx, BrightnessTableAndTint) {
  BuildBrightnessTable();
  // Level 15 is neutral. The formulas on either side agree there: v * 15 / 15 and (30 + 15) * v /
  // 45 both give v.
  for (int v = 0; v < 32; ++v) EXPECT_EQ(gBrightness[15][v], v);
  // Level 0 dims to a third and not to black: 15 * 31 / 45 is 10.
  EXPECT_EQ(gBrightness[0][31], 10);
  // 16 * 31 / 15 would be 33, so the result is capped at the channel's maximum.
  EXPECT_EQ(gBrightness[31][16], 31);
  EXPECT_EQ(gBrightness[22][10], 14);  // 10 * 22 / 15
  EXPECT_EQ(gBrightness[8][30], 20);   // (16 + 15) * 30 / 45

  for (bool wide : {false, true}) {
    SetPixelLayout(wide);
    const uint16_t flag = gPixelLayout.flagMask;
    // Levels 15/0/31 on red/green/blue, in the display layout.
    const uint16_t levels = ToDisplayColour((15 << 10) | (0 << 5) | 31);
    const uint16_t pixel = ToDisplayColour((20 << 10) | (31 << 5) | 16) | flag;
    // Red 20 stays at level 15, green 31 falls to 10 at level 0, and blue 16 is capped at 31. The
    // pixel's flag is gone as well.
    EXPECT_EQ(TintPixel(levels, pixel), ToDisplayColour((20 << 10) | (10 << 5) | 31)) << wide;
    uint16_t p = pixel;
    TintPixel(ToDisplayColour(0x3DEF), &p);  // level 15 everywhere: only the flag goes
    EXPECT_EQ(p, pixel & ~flag) << wide;
  }
}

TEST_F(Gfx, HalvePixelsKeepsTheFlag) {
  for (bool wide : {false, true}) {
    SetPixelLayout(wide);
    // Nineteen pixels leave a remainder after any block of 4, 8 or 16. The colours stay between
    // 16369 and 0x7FFF, so the flag comes solely from the i % 3 rule.
    std::vector<uint16_t> px(19);
    for (size_t i = 0; i < px.size(); ++i)
      px[i] = ToDisplayColour(static_cast<uint16_t>(0x7FFF - i * 911)) |
              (i % 3 ? 0 : gPixelLayout.flagMask);
    std::vector<uint16_t> out(px.size());
    // The separate output has to come first, since the second call overwrites its own source.
    HalvePixels(px.data(), out.data(), px.size());
    HalvePixels(px.data(), px.data(), px.size());  // in place
    for (size_t i = 0; i < px.size(); ++i) {
      EXPECT_EQ(out[i], px[i]);
      uint16_t stored = ToStoredColour(out[i] & ~gPixelLayout.flagMask);
      uint16_t orig = static_cast<uint16_t>(0x7FFF - i * 911);
      // The mask clears the bits shifted in from the channel above: 0x7FFF becomes 0x3DEF, which
      // is 15 in each channel.
      EXPECT_EQ(stored, ((orig >> 1) & 0x3DEF)) << wide << " " << i;
      EXPECT_EQ((out[i] & gPixelLayout.flagMask) != 0, i % 3 == 0);
    }
  }
}

TEST_F(Gfx, ClipStackIntersectsAndUnwinds) {
  Canvas c(100, 80);
  WindowRect r;
  EXPECT_FALSE(IsClipping());
  // Without a clip, the whole target is reported.
  GetClip(&r);
  EXPECT_EQ(r.width, 100);
  EXPECT_EQ(r.height, 80);

  // The stack links to these records themselves, so they must stay alive until they are popped.
  ClipRecord a, b;
  PushClip(&a, -10, 10, 50, 200);  // cut to the target
  GetClip(&r);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 10);
  EXPECT_EQ(r.width, 40);
  EXPECT_EQ(r.height, 70);
  // The stored right and bottom edges are inclusive: 0 + 40 - 1 and 10 + 70 - 1.
  EXPECT_EQ(gGfx.clipRight, 39);
  EXPECT_EQ(gGfx.clipBottom, 79);
  PushClipRect(&b, WindowRect{30, 0, 100, 20});  // cut to a
  GetClip(&r);
  EXPECT_EQ(r.x, 30);
  EXPECT_EQ(r.y, 10);
  EXPECT_EQ(r.width, 10);
  EXPECT_EQ(r.height, 10);
  // This clip is larger than the current one and therefore changes nothing, but it still adds a
  // record that needs its own pop.
  PushNewClip(0, 0, 1000, 1000);
  PushNewClipRect(WindowRect{35, 15, 1, 1});
  GetClip(&r);
  EXPECT_EQ(r.width, 1);
  PopClip();  // frees the allocated record
  GetClip(&r);
  // Back at the oversized clip, whose effective area is that of b.
  EXPECT_EQ(r.x, 30);
  PushNewClip(31, 11, 2, 2);
  PopClipTo(&b);  // frees both allocated records above b, pops b
  EXPECT_EQ(gGfx.clip, &a);
  GetClip(&r);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.width, 40);
  ClipRecord stray;
  PopClipTo(&stray);  // not on the stack: nothing happens
  EXPECT_EQ(gGfx.clip, &a);
  PopClip();
  EXPECT_FALSE(IsClipping());

  // The start-up clip swallows everything drawn on top of it.
  ClipRecord none;
  PushClip(&none, 2000, 2000, 0, 0);
  // A new clip can only shrink the current one, so a full-size clip inside an empty one is still
  // empty.
  PushNewClip(0, 0, 100, 80);
  FillRect(0, 0, 100, 80, 0x1234);
  PlotPixel(5, 5, 0x1234);
  DrawLine(0, 0, 99, 79, 0x1234);
  EXPECT_EQ(c.count(0), 100 * 80);
  PopClipTo(&none);
  EXPECT_FALSE(IsClipping());
}

TEST_F(Gfx, RedirectionNestsAndRestores) {
  Canvas screen(64, 48);
  ClipRecord outer;
  PushClip(&outer, 4, 4, 20, 20);
  std::vector<uint16_t> buf1(10 * 6, 0), buf2(3 * 2, 0);
  RedirectRecord r1, r2;
  RedirectTarget(&r1, buf1.data(), 6, 10);  // height, then width
  EXPECT_TRUE(IsRedirected());
  EXPECT_EQ(gGfx.width, 10);
  EXPECT_EQ(gGfx.height, 6);
  EXPECT_EQ(gGfx.pitch, 20);
  WindowRect r;
  // The outer clip is suspended during redirection; it would otherwise cut the small buffer at
  // column 4.
  GetClip(&r);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.width, 10);
  EXPECT_EQ(r.height, 6);
  FillRect(-5, -5, 100, 100, 0x0101);
  // Index 59 is the last of the 10 * 6 pixels, so the oversized fill reached the far corner.
  EXPECT_EQ(buf1[59], 0x0101);
  RedirectTarget(&r2, buf2.data(), 2, 3);
  EXPECT_EQ(gGfx.redirections, 2);
  ClearTarget();
  PlotPixel(2, 1, 0x0202);
  // Redirections are undone in reverse order, the inner one first.
  RestoreTarget(&r2);
  // Pixel (2, 1) in rows of 3 has index 5. It was plotted after the clear, so both calls went to
  // the inner buffer.
  EXPECT_EQ(buf2[5], 0x0202);
  EXPECT_EQ(gGfx.width, 10);
  ClipRecord leftOver;
  PushClip(&leftOver, 1, 1, 2, 2);  // not popped by its pusher
  // Restoring puts back the clip from before the redirection, which also removes the record left
  // on top.
  RestoreTarget(&r1);
  EXPECT_FALSE(IsRedirected());
  EXPECT_EQ(gGfx.pixels, screen.mem.data());
  EXPECT_EQ(gGfx.clip, &outer);
  GetClip(&r);
  EXPECT_EQ(r.x, 4);
  EXPECT_EQ(r.width, 20);
  EXPECT_EQ(screen.count(0), 64 * 48);  // nothing leaked onto the screen

  // Without a clip before, none after.
  PopClip();
  RedirectTarget(&r1, buf1.data(), 6, 10);
  RestoreTarget(&r1);
  EXPECT_FALSE(IsClipping());
}

TEST_F(Gfx, PlotPixelOnTheClipEdges) {
  Canvas c(20, 20);
  PlotPixel(0, 0, 1);
  PlotPixel(19, 19, 2);
  PlotPixel(20, 5, 3);  // off the target: never written, clip or not
  PlotPixel(-1, 5, 3);
  EXPECT_EQ(c.at(0, 0), 1);
  EXPECT_EQ(c.at(19, 19), 2);
  ClipRecord k;
  PushClip(&k, 5, 5, 10, 10);
  PlotPixel(14, 14, 4);  // right and bottom edge
  PlotPixel(15, 14, 5);
  PlotPixel(14, 15, 5);
  PlotPixel(4, 5, 5);
  EXPECT_EQ(c.at(14, 14), 4);
  EXPECT_EQ(c.count(5), 0);
  EXPECT_EQ(c.count(3), 0);
  // The two points off the target would fall into guard pixels, the left one at the end of the row
  // above, where count does not look.
  EXPECT_TRUE(c.guardIntact());
}

// The clipped block operations against a plain per-pixel model.
TEST_F(Gfx, BlocksMatchAPerPixelModel) {
  // A fixed seed makes a failure repeat with the same iteration number.
  std::mt19937 rng(7);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (bool wide : {false, true}) {
    SetPixelLayout(wide);
    const uint16_t flag = gPixelLayout.flagMask;
    for (int iter = 0; iter < 300; ++iter) {
      Canvas c(37, 23);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) c.at(x, y) = static_cast<uint16_t>(x + 64 * y);
      // Copied after the fill, where each pixel has its own value because 64 exceeds the width, so
      // a block moved by one pixel shows.
      Canvas model = c;
      int cx = 0, cy = 0, cw = c.width, ch = c.height;
      ClipRecord k;
      if (iter % 4) {
        cx = rnd(-5, 30), cy = rnd(-5, 20), cw = rnd(0, 40), ch = rnd(0, 30);
        PushClip(&k, cx, cy, cw, ch);
        WindowRect r;
        GetClip(&r);
        // The model uses the clip as cut to the target, which may be empty.
        cx = r.x, cy = r.y, cw = r.width, ch = r.height;
      }
      auto inside = [&](int x, int y) {
        return x >= cx && x < cx + cw && y >= cy && y < cy + ch && x >= 0 && y >= 0 &&
               x < c.width && y < c.height;
      };
      const int x = rnd(-20, 40), y = rnd(-20, 30), w = rnd(0, 45), h = rnd(0, 30);
      std::vector<uint16_t> block(static_cast<size_t>(w) * h);
      // A random word already has the flag half of the time, so about two pixels in three end up
      // transparent.
      for (auto& p : block) p = static_cast<uint16_t>(rng()) | (rnd(0, 2) == 0 ? flag : 0);
      const int op = iter % 4;
      // 0x5555 marks cells that CopyFromTarget must leave alone because their source lies outside
      // the clip.
      std::vector<uint16_t> back(block.size(), 0x5555), backModel = back;
      switch (op) {
        case 0:
          FillRect(x, y, w, h, 0x7ABC);
          break;
        case 1:
          CopyToTarget(block.data(), x, y, w, h);
          break;
        case 2:
          CopyTransparent(block.data(), x, y, w, h);
          break;
        case 3:
          CopyFromTarget(x, y, back.data(), w, h);
          break;
      }
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
          if (!inside(x + i, y + j)) continue;
          uint16_t& d = model.at(x + i, y + j);
          uint16_t s = block[static_cast<size_t>(j) * w + i];
          // A fill takes a stored colour and converts it, while the copies take pixels already in
          // the display layout.
          if (op == 0) d = ToDisplayColour(0x7ABC);
          if (op == 1) d = s;
          if (op == 2 && !(s & flag)) d = s;
          if (op == 3) backModel[static_cast<size_t>(j) * w + i] = d;
        }
      // Comparing the whole memory includes the guard and, for the read operation, shows that the
      // target was not changed.
      ASSERT_EQ(c.mem, model.mem) << "op " << op << " iter " << iter;
      ASSERT_EQ(back, backModel) << "iter " << iter;
      ASSERT_TRUE(c.guardIntact());
      // The clip record dies with this iteration, so it has to leave the stack first.
      if (IsClipping()) PopClip();
    }
  }
}

// The transparent copy works on whole vectors, the first and last of a row
// wherever they fall: every width at every alignment of the screen row must
// give what a pixel-by-pixel copy gives, in both layouts.
TEST_F(Gfx, TransparentCopyOfEveryWidthAndAlignment) {
  std::mt19937 rng(5);
  for (bool wide : {false, true}) {
    SetPixelLayout(wide);
    const uint16_t flag = gPixelLayout.flagMask;
    for (int w = 1; w <= 100; ++w)
      for (int x = 0; x < 16; ++x) {
        // The block ends exactly at the picture's right edge, so a vector written too far changes
        // the guard and fails the comparison of the memory.
        Canvas c(w + x, 1);
        for (int i = 0; i < c.width; ++i) c.at(i, 0) = static_cast<uint16_t>(rng()) & ~flag;
        Canvas model = c;
        std::vector<uint16_t> src(static_cast<size_t>(w));
        // Half of the pixels get the flag for certain and the others by chance, so about three in
        // four are skipped.
        for (auto& p : src) p = static_cast<uint16_t>(rng()) | (rng() % 2 ? flag : 0);
        SetDrawTarget(c.mem.data(), c.stride * 2, c.width, 1);
        CopyTransparent(src.data(), x, 0, w, 1);
        for (int i = 0; i < w; ++i)
          if (!(src[static_cast<size_t>(i)] & flag))
            model.at(x + i, 0) = src[static_cast<size_t>(i)];
        ASSERT_EQ(c.mem, model.mem) << "width " << w << " at " << x << (wide ? " 565" : " 555");
      }
  }
}

TEST_F(Gfx, FillAndCopyEdgeCases) {
  Canvas c(30, 10);
  FillRect(2, 2, 0, 5, 9);
  FillRect(2, 2, 5, 0, 9);
  EXPECT_EQ(c.count(9), 0);
  ClipRecord k;
  PushClip(&k, 10, 0, 10, 10);
  FillRect(7, 0, 6, 1, 9);  // overlaps the left edge by 3 columns
  EXPECT_EQ(c.count(9), 3);
  EXPECT_EQ(c.at(10, 0), 9);
  EXPECT_EQ(c.at(12, 0), 9);
  PopClip();
  // Bit 15 marks these pixels as transparent, so not one of them may arrive.
  std::vector<uint16_t> all(6, 0x8001);
  CopyTransparent(all.data(), 0, 0, 3, 2);
  EXPECT_EQ(c.count(0x8001), 0);
  ClearTarget();
  EXPECT_EQ(c.count(0), 300);
  // Nothing at all without a target.
  SetDrawTarget(nullptr, 0, 0, 0);
  FillRect(0, 0, 5, 5, 1);
  PlotPixel(0, 0, 1);
  DrawLine(0, 0, 5, 5, 1);
  CopyToTarget(all.data(), 0, 0, 3, 2);
  EXPECT_EQ(c.count(0), 300);
}

// Lists the pixels row by row, not in drawing order, so expected lists must be sorted by y and
// then x.
std::vector<std::pair<int, int>> Lit(Canvas& c, uint16_t v) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (c.at(x, y) == v) out.emplace_back(x, y);
  return out;
}

TEST_F(Gfx, LinesStepAndClipExactly) {
  using P = std::vector<std::pair<int, int>>;
  {
    Canvas c(20, 20);
    DrawLine(5, 5, 5, 5, 1);
    EXPECT_EQ(Lit(c, 1), (P{{5, 5}}));
    DrawLine(0, 0, 9, 0, 2);
    EXPECT_EQ(c.count(2), 10);
    DrawLine(0, 10, 5, 12, 3);  // shallow: error 2*2-5 = -1 at the start
    // The error runs -1, 3, -3, 1, -5, -1. It grows by 4 per column, and a value of zero or more
    // also moves y and takes off 10, which happens after columns 1 and 3.
    EXPECT_EQ(Lit(c, 3), (P{{0, 10}, {1, 10}, {2, 11}, {3, 11}, {4, 12}, {5, 12}}));
    DrawLine(15, 5, 13, 0, 4);  // steep, stepping backwards
    // The line is drawn from (15, 5) upwards but listed from the top. Five rows share two column
    // steps, the shallow pattern with its axes swapped.
    EXPECT_EQ(Lit(c, 4), (P{{13, 0}, {13, 1}, {14, 2}, {14, 3}, {15, 4}, {15, 5}}));
  }
  {
    Canvas c(40, 20);
    ClipRecord k;
    PushClip(&k, 10, 2, 20, 10);
    DrawLine(-100, 5, 100, 5, 1);  // cut to the clip's width exactly
    EXPECT_EQ(c.count(1), 20);
    EXPECT_EQ(c.at(10, 5), 1);
    EXPECT_EQ(c.at(29, 5), 1);
    DrawLine(0, 0, 9, 19, 2);  // both ends left of the clip
    DrawLine(0, 0, 39, 1, 2);  // both above
    EXPECT_EQ(c.count(2), 0);
    PopClip();
  }
  {
    // The moved end's other coordinate, in tenths rounded with +5 and
    // truncated toward zero: (-10, 10) to (10, 0) enters at (0, 6), its
    // mirror image (-10, 0) to (10, 10) at (0, 5).
    Canvas c(20, 20);
    ClipRecord k;
    PushClip(&k, 0, 0, 20, 20);
    // The change in y at x 0 is -50 tenths; plus 5 and cut toward zero this is -4, giving 10 - 4 =
    // 6. The mirrored line has +55 tenths and therefore 5.
    DrawLine(-10, 10, 10, 0, 1);
    EXPECT_EQ(c.at(0, 6), 1);
    EXPECT_EQ(c.at(0, 5), 0);
    // One pixel for each column from 0 to 10, as x is the longer direction.
    EXPECT_EQ(c.count(1), 11);
    DrawLine(-10, 0, 10, 10, 2);
    EXPECT_EQ(c.at(0, 5), 2);
    EXPECT_EQ(c.at(10, 10), 2);
    EXPECT_EQ(c.count(2), 11);
    PopClip();
    // Both ends outside on different edges.
    Canvas d(20, 20);
    PushClip(&k, 0, 0, 20, 20);
    DrawLine(-5, 25, 25, -5, 3);
    for (auto [x, y] : Lit(d, 3)) EXPECT_EQ(x + y, 20);
    // On x + y = 20 the columns 1 to 19 are visible; at x 0 the line would be in row 20, just
    // outside.
    EXPECT_EQ(d.count(3), 19);
    EXPECT_TRUE(d.guardIntact());
    PopClip();
  }
  {
    // Without a clip the target still bounds the line.
    Canvas c(10, 10);
    DrawLine(-50, -50, 60, 60, 5);
    EXPECT_EQ(c.count(5), 10);
    EXPECT_TRUE(c.guardIntact());
    // Ends as far out as coordinates go still clip exactly.
    DrawLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 6);
    // The ends are 4294967295 apart, more than a signed 32-bit number holds, so the clipping needs
    // wider arithmetic to hit the diagonal.
    EXPECT_EQ(c.count(6), 10);
    for (auto [x, y] : Lit(c, 6)) EXPECT_EQ(x, y);
    EXPECT_TRUE(c.guardIntact());
  }
}

std::string TempPath(const char* name) {
  return std::string(::testing::TempDir()) + "/gfx_" + std::to_string(getpid()) + "_" + name;
}

// The ASSERT needs a void function and leaves only this helper; the calling test goes on.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Writes a 12-byte header of version, width and height, then the pixels. The pixel count is not
// checked against the size, so tests can build headers that promise too much.
std::vector<uint8_t> PictureBytes(int32_t w, int32_t h, const std::vector<uint16_t>& px) {
  ByteWriter b;
  b.s32(1);
  b.s32(w);
  b.s32(h);
  for (uint16_t p : px) b.u16(p);
  return b.buffer();
}

TEST_F(Gfx, PictureFiles) {
  SetPixelLayout(true);
  const std::string path = TempPath("pic.img");
  WriteFile(path, PictureBytes(2, 2, {0x8000, 0x7FFF, 0x001F, 0x03E0}));
  auto pic = LoadPictureFile(path.c_str());
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->version, 1);
  EXPECT_EQ(pic->width, 2);
  EXPECT_EQ(pic->height, 2);
  EXPECT_EQ(pic->pixels, (std::vector<uint16_t>{0x0020, 0xFFDF, 0x001F, 0x07C0}));

  uint16_t block[3] = {1, 1, 1};
  // Both numbers are bytes, and the offset counts from the first pixel: 4 bytes from offset 2 are
  // pixels 1 and 2. The third cell shows that nothing more is written.
  EXPECT_TRUE(LoadPixelBlock(path.c_str(), block, 4, 2));  // pixels 1 and 2
  EXPECT_EQ(block[0], 0xFFDF);
  EXPECT_EQ(block[1], 0x001F);
  EXPECT_EQ(block[2], 1);
  // The read fails, yet the two remaining pixels are still delivered and converted.
  EXPECT_FALSE(LoadPixelBlock(path.c_str(), block, 6, 4));  // only two pixels left
  EXPECT_EQ(block[0], 0x001F);
  EXPECT_EQ(block[1], 0x07C0);
  EXPECT_FALSE(LoadPixelBlock(TempPath("missing").c_str(), block, 2, 0));
  EXPECT_FALSE(LoadPictureFile(TempPath("missing").c_str()));
  std::remove(path.c_str());

  // Headers that promise more than the file holds are refused.
  EXPECT_FALSE(ParsePictureFile(PictureBytes(3, 2, {1, 2, 3, 4, 5}).data(), 22));
  EXPECT_FALSE(ParsePictureFile(PictureBytes(-1, 2, {}).data(), 12));
  // 0x10000 * 0x10000 is 0 in 32 bits, so a size check in that width would let this header
  // through.
  EXPECT_FALSE(ParsePictureFile(PictureBytes(0x10000, 0x10000, {1}).data(), 14));
  auto v = PictureBytes(1, 1, {0x1234});
  // Eleven bytes are one short of the header; the next line accepts the same bytes at full length.
  EXPECT_FALSE(ParsePictureFile(v.data(), 11));
  EXPECT_TRUE(ParsePictureFile(v.data(), v.size()));
}

}  // namespace
