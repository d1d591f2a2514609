// The tile blitters against their plain reference and against the tile
// layout: diamond rows, flips, grid edges, light levels and zoom.
#include "map/tileblit.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "graphics/gfx.h"
#include "map/map34til.h"
#include "map/mapdraw.h"
#include "map/tilwrite.h"
#include "tests/map/map34_fixture.h"

namespace {

constexpr uint16_t kSentinel = 0x5A5A;

class BlitTest : public MapTest {
 protected:
  static constexpr int W = 320, H = 240;
  std::vector<uint16_t> screen;

  void SetUp() override {
    MapTest::SetUp();
    BuildBrightnessTable();
    screen.assign(W * H, kSentinel);
    SetDrawTarget(screen.data(), W * 2, W, H);
    // Tile t, pixel (x, y) of its box: distinct values without the flag.
    InstallPainted(0, TILESET_FIXED, 45, [](int t, int x, int y) {
      return static_cast<uint16_t>((t * 1231 + (x + 1) * 37 + (y + 20) * 1013) & 0x7FFF);
    });
  }

  template <typename Paint>
  static void InstallPainted(int slot, int kind, int count, Paint&& paint) {
    TilesetImage image = MakeTilesetImage(kind, count);
    for (int t = 0; t < count; ++t) {
      PaintTile(image, t, [&](int x, int y) { return paint(t, x, y); });
      image.colours[t] = static_cast<uint16_t>(0x0421 * (t % 31 + 1));
      image.attributes[t] = 0;
    }
    TilesetData data;
    data.kind = kind;
    data.count = count;
    data.pixels = image.pixels;
    data.colours = image.colours;
    data.attributes = image.attributes;
    ASSERT_TRUE(InstallTileset(GetTilesetSlot(slot), data, "test.til"));
  }

  void Clear() { std::fill(screen.begin(), screen.end(), kSentinel); }
  uint16_t At(int x, int y) const { return screen[static_cast<size_t>(y) * W + x]; }

  // The box of the pixels that were drawn (not the sentinel).
  WindowRect Drawn() const {
    int l = W, t = H, r = -1, b = -1;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (At(x, y) != kSentinel) {
          l = std::min(l, x);
          r = std::max(r, x);
          t = std::min(t, y);
          b = std::max(b, y);
        }
    return r < 0 ? WindowRect{} : WindowRect{l, t, r - l + 1, b - t + 1};
  }

  // The first pixel of row `row` of a full-diamond tile in the slot.
  static const uint16_t* TileRow(int tile, int row) {
    const uint16_t* p = TileSourcePixels(GetTilesetSlot(0), tile);
    for (int r = 0; r < row; ++r) p += r < 15 ? 4 * (r + 1) : 4 * (31 - r);
    return p;
  }
};

uint16_t Halved(uint16_t p) { return static_cast<uint16_t>((p >> 1) & gPixelLayout.halfMask); }
uint16_t Level(uint16_t p, int level) {  // 5:5:5
  const uint8_t* t = gBrightness[level];
  return static_cast<uint16_t>((t[(p >> 10) & 31] << 10) | (t[(p >> 5) & 31] << 5) | t[p & 31]);
}

TEST_F(BlitTest, FastBlittersMatchTheReferencePixelForPixel) {
  const int codes[] = {0,  1,  2,  3,  4,  5,  6,  7,         8,          9,
                       10, 11, 12, 13, 14, 15, 20, 15 | 0x80, 15 | 0x100, 15 | 0x180};
  const WindowRect clips[] = {{0, 0, W, H}, {37, 21, 61, 45}};
  for (bool wide : {false, true}) {
    SetPixelLayout(wide);
    InstallPainted(0, TILESET_FIXED, 45, [](int t, int x, int y) {
      return static_cast<uint16_t>((t * 1231 + (x + 1) * 37 + (y + 20) * 1013) & 0x7FFF);
    });
    for (int code : codes)
      for (int zoom : {1, 2, 3, 4, 8, 12, 16, 32})
        for (uint32_t grid : {0u, 3u, 1u})
          for (int light : {15, 8, 22})
            for (const WindowRect& clip : clips) {
              TileBlit b;
              b.slot = GetTilesetSlot(0);
              b.code = code;
              b.x = 40 - 3 * zoom;
              b.y = 40 - 2 * zoom;
              b.zoom = zoom;
              b.clip = clip;
              b.gridFlags = grid;
              b.light = light;
              Clear();
              DrawTile(b);
              std::vector<uint16_t> fast = screen;
              Clear();
              DrawTileReference(b);
              ASSERT_EQ(fast, screen)
                  << "code " << code << " zoom " << zoom << " grid " << grid << " light " << light
                  << " clip " << clip.x << " wide " << wide;
            }
  }
}

TEST_F(BlitTest, DiamondRowsFlipsGridAndLight) {
  TileBlit b;
  b.slot = GetTilesetSlot(0);
  b.code = 15;
  b.clip = WindowRect{0, 0, W, H};
  b.x = 10;
  b.y = 20;
  b.gridFlags = 0;
  DrawTile(b);
  // The first row, 4 pixels at (x + 30, y + 1); the middle row 64 wide.
  EXPECT_EQ(Drawn().x, 10);
  EXPECT_EQ(Drawn().y, 21);
  EXPECT_EQ(Drawn().width, 64);
  EXPECT_EQ(Drawn().height, 31);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(At(40 + i, 21), TileRow(15, 0)[i]);
  EXPECT_EQ(At(39, 21), kSentinel);
  EXPECT_EQ(At(10, 36), TileRow(15, 15)[0]);

  struct Case {
    int flips;
    int row;       // the tile row the top row shows
    bool reverse;  // read from its end
  } cases[] = {{0x80, 30, false}, {0x100, 0, true}, {0x180, 30, true}};
  for (const Case& c : cases) {
    Clear();
    b.code = 15 | c.flips;
    DrawTile(b);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(At(40 + i, 21), TileRow(15, c.row)[c.reverse ? 3 - i : i]) << c.flips;
  }

  // Grid: the ends of every row halved, then lit.
  Clear();
  b.code = 15;
  b.gridFlags = 3;
  b.light = 8;
  DrawTile(b);
  EXPECT_EQ(At(40, 21), Level(Halved(TileRow(15, 0)[0]), 8));
  EXPECT_EQ(At(41, 21), Level(TileRow(15, 0)[1], 8));
  EXPECT_EQ(At(43, 21), Level(Halved(TileRow(15, 0)[3]), 8));
  EXPECT_EQ(At(73, 36), Level(Halved(TileRow(15, 15)[63]), 8));
  // A row cut by the clip keeps its cut end unhalved.
  Clear();
  b.light = 15;
  b.clip = WindowRect{41, 0, W, H};
  DrawTile(b);
  EXPECT_EQ(At(41, 21), TileRow(15, 0)[1]);
  EXPECT_EQ(At(40, 21), kSentinel);
}

TEST_F(BlitTest, ZoomScalesTheDiamond) {
  // Each target row shows the tile row under its own full-size position:
  // below full size the first row (box y 1) falls between two target rows,
  // so the top one shows a later row, and the widest row, under box y 16,
  // is always among those shown.
  struct Case {
    int zoom;
    WindowRect box;  // drawn pixels for the box at (0, 0)
    int topRow;      // the tile row the top target row shows
  } cases[] = {{4, {0, 1, 32, 15}, 1}, {8, {0, 1, 64, 31}, 0}, {16, {0, 2, 128, 62}, 0},
               {2, {0, 1, 16, 7}, 3},  {1, {0, 1, 8, 3}, 7},   {32, {0, 4, 256, 124}, 0}};
  for (const Case& c : cases) {
    Clear();
    TileBlit b;
    b.slot = GetTilesetSlot(0);
    b.code = 15;
    b.zoom = c.zoom;
    b.clip = WindowRect{0, 0, W, H};
    b.gridFlags = 0;
    DrawTile(b);
    WindowRect d = Drawn();
    EXPECT_EQ(d.x, c.box.x) << c.zoom;
    EXPECT_EQ(d.width, c.box.width) << c.zoom;
    EXPECT_EQ(d.height, c.box.height) << c.zoom;
    EXPECT_EQ(d.y, c.box.y) << c.zoom;
    // The top row starts at its tile row's scaled x, rounded up.
    int top = d.y;
    int first = 0;
    while (At(first, top) == kSentinel) ++first;
    EXPECT_EQ(first, ((30 - 2 * c.topRow) * c.zoom + 7) / 8) << c.zoom;
    // Below full size every (8 / zoom)-th pixel shows, above it each repeats.
    EXPECT_EQ(At(first, top), TileRow(15, c.topRow)[0]) << c.zoom;
    if (c.zoom == 16) {
      EXPECT_EQ(At(first + 1, top + 1), TileRow(15, 0)[0]);
    }
    if (c.zoom == 4) {
      EXPECT_EQ(At(first + 1, top), TileRow(15, 1)[2]);
      EXPECT_EQ(At(first - 2, top + 1), TileRow(15, 3)[0]);
      EXPECT_EQ(At(0, 8), TileRow(15, 15)[0]);
    }
  }
}

TEST_F(BlitTest, ShapeRowsAndTheirGridMasks) {
  // Shape 5 starts with a 64-wide edge line (mask 1): with the grid on it
  // is halved as a whole; shape 0 (the flat tile) never halves its first row.
  TileBlit b;
  b.slot = GetTilesetSlot(0);
  b.clip = WindowRect{0, 0, W, H};
  b.x = 20;
  b.y = 40;
  b.gridFlags = 3;
  const uint16_t* area = TileSourcePixels(GetTilesetSlot(0), 0) - kTileShapes[0].pixelOffset;
  b.code = 5;
  DrawTile(b);
  const uint16_t* five = area + kTileShapes[5].pixelOffset;
  for (int i : {0, 1, 30, 63}) EXPECT_EQ(At(20 + i, 40), Halved(five[i])) << i;
  // Its second row: one pixel right, 62 wide (segment mask 0: nothing halved).
  EXPECT_EQ(At(21, 41), five[64]);
  EXPECT_EQ(At(20, 41), kSentinel);

  Clear();
  b.code = 0;
  DrawTile(b);
  const uint16_t* flat = area;
  EXPECT_EQ(At(50, 41), flat[0]);
  EXPECT_EQ(At(53, 41), flat[3]);
  EXPECT_EQ(At(48, 42), Halved(flat[4]));  // second row, segment mask 3
  EXPECT_EQ(At(50, 42), flat[6]);

  // Shape 2 rises above its box: first row at y - 15.
  Clear();
  b.code = 2;
  b.gridFlags = 0;
  DrawTile(b);
  EXPECT_EQ(Drawn().y, 40 - 15);
  EXPECT_EQ(At(20 + 31, 25), (area + kTileShapes[2].pixelOffset)[0]);
}

}  // namespace
