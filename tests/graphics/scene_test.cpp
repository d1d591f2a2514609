// The scene buffer: cels drawn with depth, sprite spans composited over it at
// every zoom, dirty intervals, and picking.
#include "graphics/scene.h"

#include <random>

#include "base/hooks.h"
#include "sprite_fixture.h"

namespace {

constexpr int W = 64, H = 32;  // buffer size
constexpr int SX = 3, SY = 2;  // where it shows in the target

class SceneTest : public SpriteWorld {
 protected:
  std::vector<uint16_t> screen;
  int tw = 80, th = 40;
  std::vector<SpritePart*> parts;
  std::vector<Cel*> cels;

  void SetUp() override {
    SpriteWorld::SetUp();
    screen.assign(static_cast<size_t>(tw) * th, 0xBEEF);
    SetDrawTarget(screen.data(), tw * 2, tw, th);
    ASSERT_TRUE(CreateSceneBuffer(2208, 2240, SX, SY, W, H));
  }
  void TearDown() override {
    for (SpritePart* p : parts) {
      FreePartSpans(p);
      delete p;
    }
    for (Cel* c : cels) {
      delete[] c->runs;
      delete c;
    }
    SpriteWorld::TearDown();
  }
  uint16_t& At(int x, int y) { return screen[static_cast<size_t>(SY + y) * tw + SX + x]; }
  uint16_t& Buf(int x, int y) { return gScene.colour[static_cast<size_t>(y) * W + x]; }
  uint8_t& Dep(int x, int y) { return gScene.depth[static_cast<size_t>(y) * W + x]; }
  void FillBuffer(uint16_t colour, uint8_t depth) {
    std::fill(gScene.colour, gScene.colour + W * H, colour);
    std::fill(gScene.depth, gScene.depth + W * H, depth);
  }

  // A cel made in memory (not through the cache), owned by the test.
  Cel* MakeCel(const CelDesc& d) {
    std::vector<uint8_t> rec = WriteCelRecord(d);
    ByteReader in(rec);
    Cel* c = new Cel;
    EXPECT_TRUE(ReadCelRecord(in, c));
    c->page = 1;
    c->cel = static_cast<int32_t>(cels.size());
    cels.push_back(c);
    return c;
  }
  // A part of a non-sprite owner showing cel.
  SpritePart* Place(Cel* cel, int x, int y, int depth, int facing = 1, bool pickable = true) {
    SpritePart* p = new SpritePart;
    parts.push_back(p);
    p->cel = cel;
    if (pickable) p->flags |= PART_PICKABLE;
    SizePartSpans(p, cel->runCount, SPAN_OWNER_OTHER, p);
    PlacePart(p, x, y, facing, depth);
    return p;
  }
  std::vector<std::pair<int, int>> Intervals(int row) {
    std::vector<std::pair<int, int>> out;
    for (DirtyInterval* d = gScene.dirty[row]; d; d = d->next) out.push_back({d->start, d->end});
    return out;
  }
};

using Iv = std::vector<std::pair<int, int>>;

TEST_F(SceneTest, DirtyIntervalsMergeWithinTenPixels) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> adds;  // x, length
    Iv expect;
  } cases[] = {
      {"five apart merge", {{0, 10}, {15, 6}}, {{0, 20}}},
      {"fifteen apart stay two", {{0, 10}, {25, 6}}, {{0, 9}, {25, 30}}},
      {"a bridge swallows the followers",
       {{0, 10}, {40, 10}, {80, 5}, {15, 16}},
       {{0, 49}, {80, 84}}},
      {"kept in order", {{50, 11}, {0, 6}}, {{0, 5}, {50, 60}}},
      {"grows to the left", {{20, 11}, {5, 8}}, {{5, 30}}},
      {"inside an interval", {{0, 40}, {10, 3}}, {{0, 39}}},
      {"empty lengths are ignored", {{0, 0}, {5, -3}}, {}},
  };
  for (const Case& c : cases) {
    ClearDirtyIntervals();
    for (auto [x, len] : c.adds) AddDirtyInterval(x, len, 7);
    EXPECT_EQ(Intervals(7), c.expect) << c.what;
  }
  ClearDirtyIntervals();
  AddDirtyInterval(0, 5, -1);
  AddDirtyInterval(0, 5, H);
  EXPECT_EQ(gScene.freeCount, SCENE_INTERVALS);

  // The pool is finite: running out ends the program. (The first of these
  // are taken into whole rows once they cost more than the whole scene.)
  std::string text = FATAL_TEXT(for (int i = 0; i <= 2 * SCENE_INTERVALS; ++i)
                                    AddDirtyInterval((i / H) * 20, 1, i % H));
  EXPECT_NE(text.find("expression FALSE in sprite"), std::string::npos);
  ClearDirtyIntervals();
  EXPECT_EQ(gScene.freeCount, SCENE_INTERVALS);
}

TEST_F(SceneTest, ComposingARectInsideAnIntervalSplitsIt) {
  FillBuffer(0x1234, 0);
  AddDirtyInterval(0, 40, 5);
  ComposeDirtyInRect(10, 4, 10, 3);
  EXPECT_EQ(Intervals(5), (Iv{{0, 9}, {20, 39}}));
  for (int x = 0; x < 40; ++x) EXPECT_EQ(At(x, 5), (x >= 10 && x < 20) ? 0x1234 : 0xBEEF) << x;
  ComposeDirtyInRect(0, 5, 15, 1);  // takes the left piece whole
  EXPECT_EQ(Intervals(5), (Iv{{20, 39}}));
  ComposeDirtyIntervals();
  EXPECT_TRUE(Intervals(5).empty());
  EXPECT_EQ(At(39, 5), 0x1234);
  EXPECT_EQ(At(40, 5), 0xBEEF);
  EXPECT_EQ(gScene.freeCount, SCENE_INTERVALS);
  // The target is never written outside the buffer's rectangle.
  RenderSceneRect(-10, -3, W + 40, H + 10);
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      bool inside = x >= SX && x < SX + W && y >= SY && y < SY + H;
      EXPECT_EQ(screen[y * tw + x] == 0x1234, inside) << x << "," << y;
    }
}

TEST_F(SceneTest, ScreenRectsCoverEveryColumnAtDoubleSize) {
  // At zoom 8 a scene pixel covers two screen columns: a rectangle starting or
  // ending on the second one must still reach its first and last column.
  SetSceneZoom(8);
  FillBuffer(0x1234, 0);
  struct Case {
    int x, width;
  } cases[] = {{3, 3}, {1, 1}, {0, 5}, {6, 2}, {9, 4}};
  for (const Case& c : cases) {
    for (int how = 0; how < 3; ++how) {
      std::fill(screen.begin(), screen.end(), 0xBEEF);
      if (how == 0) {
        MarkSceneRectDirty(c.x, 3, c.width, 1);
        ComposeDirtyIntervals();
      } else if (how == 1) {
        RenderSceneRect(c.x, 3, c.width, 1);
      } else {
        AddDirtyInterval(0, 30, 3);
        ComposeDirtyInRect(c.x, 3, c.width, 1);
        ClearDirtyIntervals();
      }
      for (int x = c.x; x < c.x + c.width; ++x)
        EXPECT_EQ(At(x, 3), 0x1234)
            << "at " << x << " rect " << c.x << "+" << c.width << " way " << how;
    }
  }
}

TEST_F(SceneTest, CelsAreDrawnWithTheirDepthRule) {
  // One run of 8 pixels on row 2, base row 10, width 8.
  Cel* cel = MakeCel(RunCel({1, 2, 3, 4, 5, 6, 7, 8}, 0, 2, 10));
  FillBuffer(0, 0);
  DrawCelToScene(cel, 4, 5, 20, 1, 0);  // (20 + 10 - 1) / 2
  EXPECT_EQ(Buf(4, 7), 1);
  EXPECT_EQ(Buf(11, 7), 8);
  EXPECT_EQ(Dep(4, 7), 14);
  EXPECT_EQ(Dep(11, 7), 14);

  FillBuffer(0, 0);
  DrawCelToScene(cel, 4, 5, 20, 1, 3);  // (10 - 2) / 2, the depth given is ignored
  EXPECT_EQ(Dep(4, 7), 4);

  // Mode 1 rises by one every four pixels, mode 2 falls.
  FillBuffer(0, 0);
  DrawCelToScene(cel, 4, 5, 20, 1, 1);  // (20 + 10 - 4 - 2) / 2 = 12
  std::vector<int> d1, d2;
  for (int x = 4; x < 12; ++x) d1.push_back(Dep(x, 7));
  FillBuffer(0, 0);
  DrawCelToScene(cel, 4, 5, 20, 1, 2);  // (20 + 10 - 2) / 2 = 14
  for (int x = 4; x < 12; ++x) d2.push_back(Dep(x, 7));
  EXPECT_EQ(d1, (std::vector<int>{12, 12, 12, 12, 13, 13, 13, 13}));
  EXPECT_EQ(d2, (std::vector<int>{14, 14, 14, 14, 13, 13, 13, 13}));

  // Mirrored: drawn leftwards from x, read from the run's end.
  FillBuffer(0, 0);
  DrawCelToScene(cel, 20, 5, 0, -1, 0);
  EXPECT_EQ(Buf(12, 7), 8);
  EXPECT_EQ(Buf(19, 7), 1);
  EXPECT_EQ(Buf(20, 7), 0);
}

TEST_F(SceneTest, DepthTestTintAndDither) {
  Cel* cel = MakeCel(RunCel({0x7C00, 0x7C00, 0x7C00, 0x7C00}, 0, 0, 0));
  FillBuffer(0x0010, 0);
  for (int x = 0; x < 2; ++x) Dep(x, 3) = 200;  // something nearer stands there
  DrawCelToScene(cel, 0, 3, 100, 1, 0);         // depth 49
  EXPECT_EQ(Buf(0, 3), 0x0010);
  EXPECT_EQ(Buf(2, 3), 0x7C00);
  EXPECT_EQ(Dep(2, 3), 49);

  // Flagged source pixels tint what is there and leave the depth alone.
  uint16_t levels = 0x8000 | (15 << 10) | (15 << 5) | 31;  // blue doubled
  Cel* filter = MakeCel(RunCel({levels, levels}, 0, 0, 0));
  Buf(10, 4) = (3 << 10) | (4 << 5) | 8;
  Dep(10, 4) = 5;
  DrawCelToScene(filter, 10, 4, 20, 1, 0);
  EXPECT_EQ(Buf(10, 4), (3 << 10) | (4 << 5) | 16);
  EXPECT_EQ(Dep(10, 4), 5);

  // Dither leaves every pixel whose buffer position plus row is odd.
  FillBuffer(0, 0);
  Cel* wide = MakeCel(RunCel(std::vector<uint16_t>(6, 0x0300), 0, 0, 0));
  DrawCelToScene(wide, 0, 1, 10, 1, SCENE_DITHER);
  DrawCelToScene(wide, 0, 2, 10, 1, SCENE_DITHER);
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(Buf(x, 1) == 0x0300, ((1 * W + x + 1) & 1) == 0) << x;
    EXPECT_EQ(Buf(x, 2) == 0x0300, ((2 * W + x + 2) & 1) == 0) << x;
  }
}

TEST_F(SceneTest, CelDrawingAtHalfAndDoubleSize) {
  CelDesc d;
  d.width = 4;
  d.height = 2;
  d.runs.push_back({0, 0, {1, 2, 3, 4}});
  d.runs.push_back({0, 1, {5, 6, 7, 8}});
  d.runs.push_back({1, 2, {9, 10, 11}});  // odd start
  Cel* cel = MakeCel(d);
  SetSceneZoom(8);
  FillBuffer(0, 0);
  DrawCelToScene(cel, 2, 2, 10, 1, 0);
  std::vector<int> row2, row3;
  for (int x = 2; x < 10; ++x) {
    row2.push_back(Buf(x, 2));
    row3.push_back(Buf(x, 3));
  }
  EXPECT_EQ(row2, (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4}));
  EXPECT_EQ(row3, row2);
  EXPECT_EQ(Buf(2, 4), 5);
  EXPECT_EQ(Buf(2, 5), 5);

  SetSceneZoom(2);
  FillBuffer(0, 0);
  DrawCelToScene(cel, 20, 10, 10, 1, 0);
  EXPECT_EQ(Buf(20, 10), 1);  // every second source pixel
  EXPECT_EQ(Buf(21, 10), 3);
  EXPECT_EQ(Buf(22, 10), 0);
  // Row 2 lands on the next screen row (row 1 is skipped); its odd start
  // moves it one to the right, showing its second pixel first.
  EXPECT_EQ(Buf(20, 11), 0);
  EXPECT_EQ(Buf(21, 11), 10);
  for (int x = 0; x < W; ++x) EXPECT_NE(Buf(x, 10), 5);
}

TEST_F(SceneTest, CelsDrawnIntoTheBufferAndSpritePartsAgreeAtHalfSize) {
  // The same cel drawn into the buffer and shown as a sprite part lands on the
  // same screen pixels, mirrored or not: runs of either parity stay aligned.
  CelDesc d;
  d.width = 4;
  d.height = 5;
  d.runs.push_back({0, 0, {1, 2, 3, 4}});
  d.runs.push_back({0, 2, {5, 6, 7}});
  d.runs.push_back({1, 4, {8, 9, 10}});
  d.runs.push_back({-3, 6, {11, 12}});
  Cel* cel = MakeCel(d);
  SetSceneZoom(2);
  for (int facing : {1, -1}) {
    FillBuffer(0, 0);
    DrawCelToScene(cel, 20, 2, 200, facing, 0);
    std::vector<uint16_t> drawn(gScene.colour, gScene.colour + W * H);
    FillBuffer(0, 0);
    SpritePart* p = Place(cel, 40, 4, 200, facing);
    RenderSceneRect(0, 0, W, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(At(x, y), drawn[static_cast<size_t>(y) * W + x])
            << x << "," << y << " facing " << facing;
    RemovePart(p);
  }
}

// A part mostly beyond an edge of the buffer still shows the runs that reach
// in, at every zoom and either way round.
TEST_F(SceneTest, PartsReachingInFromBeyondTheEdgesShowWhatReachesIn) {
  CelDesc d;
  d.width = 12;
  d.height = 8;
  d.runs.push_back({1, 0, {1, 2, 3, 4}});
  d.runs.push_back({0, 2, {5, 6}});
  d.runs.push_back({8, 6, {7, 8, 9}});
  Cel* cel = MakeCel(d);
  for (int zoom : {2, 4, 8}) {
    SetSceneZoom(zoom);
    const int32_t sw = ScreenToScene(W), sh = ScreenToScene(H);
    std::vector<std::pair<int, int>> places;
    for (int x : {-10, -8, -4, 0, sw / 2, sw - 4, sw, sw + 6, sw + 8})
      for (int y : {-8, -6, -2, 0, sh / 2, sh - 2, sh}) places.push_back({x, y});
    for (int facing : {1, -1})
      for (auto [x, y] : places) {
        FillBuffer(0, 0);
        DrawCelToScene(cel, SceneToScreen(x), SceneToScreen(y), 200, facing, 0);
        std::vector<uint16_t> drawn(gScene.colour, gScene.colour + W * H);
        FillBuffer(0, 0);
        SpritePart* p = Place(cel, x, y, 200, facing);
        RenderSceneRect(0, 0, W, H);
        for (int row = 0; row < H; ++row)
          for (int col = 0; col < W; ++col)
            ASSERT_EQ(At(col, row), drawn[static_cast<size_t>(row) * W + col])
                << "zoom " << zoom << " at " << x << "," << y << " facing " << facing << ": pixel "
                << col << "," << row;
        RemovePart(p);
      }
  }
}

TEST_F(SceneTest, SpritePartsCompositeOverTheBufferWithDepthAndFilters) {
  FillBuffer(0x0421, 0);
  // A building in the buffer at depth 60 over columns 10-14 of row 6.
  for (int x = 10; x < 15; ++x) {
    Buf(x, 6) = 0x7000;
    Dep(x, 6) = 60;
  }
  ComposeDirtyIntervals();
  Cel* red = MakeCel(RunCel(std::vector<uint16_t>(10, 0x7C00), 0, 0, 0));
  Place(red, 8, 6, 100);  // span depth 100 -> 50: behind the building
  EXPECT_TRUE(SceneChanged());
  EXPECT_EQ(Intervals(6), (Iv{{8, 17}}));
  ComposeDirtyIntervals();
  EXPECT_FALSE(SceneChanged());
  for (int x = 8; x < 18; ++x) EXPECT_EQ(At(x, 6), (x >= 10 && x < 15) ? 0x7000 : 0x7C00) << x;
  EXPECT_EQ(At(7, 6), 0xBEEF);  // never dirty, never drawn

  // Filter pixels tint whatever shows through: the red span, or the buffer.
  uint16_t half = 0x8000 | (7 << 10) | (7 << 5) | 7;
  uint16_t same = 0x8000 | (15 << 10) | (15 << 5) | 15;
  Cel* filter = MakeCel(RunCel({half, half, same}, 0, 0, 0));
  Place(filter, 16, 6, 200);
  Place(filter, 30, 6, 200);
  ComposeDirtyIntervals();
  EXPECT_EQ(At(16, 6), TintPixel(half, 0x7C00));
  EXPECT_EQ(At(16, 6), (gBrightness[7][31] << 10));
  EXPECT_EQ(At(18, 6), 0x0421);  // level 15 leaves the buffer pixel as it is
  EXPECT_EQ(At(30, 6), TintPixel(half, 0x0421));

  // Taking a part out marks its area and the buffer shows again.
  RemovePart(parts[0]);
  ComposeDirtyIntervals();
  EXPECT_EQ(At(8, 6), 0x0421);
  EXPECT_EQ(At(15, 6), 0x0421);
}

TEST_F(SceneTest, MirroredPartsStartAtTheRunsLastPixel) {
  FillBuffer(0, 0);
  Cel* cel = MakeCel(RunCel({1, 2, 3}, 2, 0, 0));
  SpritePart* p = Place(cel, 20, 4, 10, -1);
  const Span& s = p->spans[0];
  EXPECT_EQ(s.x, 20 - 2 - 3);
  EXPECT_EQ(s.step, -2);
  EXPECT_EQ(*s.pixels, 3);
  ComposeDirtyIntervals();
  EXPECT_EQ(At(15, 4), 3);
  EXPECT_EQ(At(16, 4), 2);
  EXPECT_EQ(At(17, 4), 1);
  EXPECT_EQ(At(18, 4), 0xBEEF);  // outside the part: never dirty
}

TEST_F(SceneTest, PlacingACelLargerThanThePartWasSizedForLinksItOnce) {
  FillBuffer(0, 0);
  CelDesc d;
  d.width = 12;
  d.height = 1;
  for (int x : {0, 5, 10}) d.runs.push_back({static_cast<int16_t>(x), 0, {7, 7}});
  Cel* three = MakeCel(d);
  SpritePart* p = Place(MakeCel(RunCel({1}, 0, 0, 0)), 10, 4, 10);
  RemovePart(p);
  p->cel = three;  // a page changed under the part
  PlacePart(p, 10, 4, 1, 10);
  auto listed = [&] {
    int n = 0;
    for (const Span* s = SceneRow(4); s && n < 100; s = s->next) ++n;
    return n;
  };
  ASSERT_EQ(listed(), 3);  // a span linked twice loops the row list
  ComposeDirtyIntervals();
  EXPECT_EQ(At(20, 4), 7);
  RemovePart(p);
  EXPECT_EQ(listed(), 0);
}

TEST_F(SceneTest, ZoomAndOriginRebuildTheRowLists) {
  FillBuffer(0, 0);
  CelDesc d;
  d.width = 4;
  d.height = 2;
  d.runs.push_back({0, 0, {1, 2, 3, 4}});
  d.runs.push_back({0, 1, {5, 6, 7, 8}});
  Cel* cel = MakeCel(d);
  Place(cel, 10, 4, 10);
  SetSceneZoom(8);
  ComposeDirtyIntervals();
  // Row 4 of the scene is screen rows 8 and 9, each pixel twice.
  for (int r : {8, 9}) {
    std::vector<int> got;
    for (int x = 20; x < 28; ++x) got.push_back(At(x, r));
    EXPECT_EQ(got, (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4})) << r;
  }
  EXPECT_EQ(At(20, 10), 5);
  EXPECT_EQ(At(20, 11), 5);

  std::fill(screen.begin(), screen.end(), 0xBEEF);
  SetSceneZoom(2);
  ComposeDirtyIntervals();
  EXPECT_EQ(At(5, 2), 1);  // scene x 10 and 12
  EXPECT_EQ(At(6, 2), 3);
  EXPECT_EQ(At(7, 2), 0xBEEF);
  EXPECT_EQ(At(5, 3), 0xBEEF);  // the odd cel row is not shown

  SetSceneZoom(4);
  SetSceneOrigin(8, 2);
  EXPECT_EQ(parts[0]->spans[0].x, 2);
  EXPECT_EQ(parts[0]->spans[0].row, 2);
  SetSceneOrigin(3000, 0);  // wholly outside: not linked
  EXPECT_EQ(parts[0]->flags & PART_IN_SCENE, 0u);
  EXPECT_EQ(SceneRow(4), nullptr);
}

TEST_F(SceneTest, AtMostTwentySpansCountAndTheDeepestIsLeftOut) {
  FillBuffer(0, 0);
  Cel* nearest = MakeCel(RunCel({500}, 0, 0, 0));
  Place(nearest, 5, 3, 210);  // joins first
  for (int i = 1; i <= 20; ++i)
    Place(MakeCel(RunCel({static_cast<uint16_t>(i)}, 0, 0, 0)), 5, 3, 10 * i);
  ComposeDirtyIntervals();
  EXPECT_EQ(At(5, 3), 20);
  ComposeRowReference(5, 5, 3);
  EXPECT_EQ(At(5, 3), 20);
}

TEST_F(SceneTest, FastComposeMatchesTheReferencePixelForPixel) {
  std::mt19937 rng(1234);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int zoom : {2, 4, 8}) {
    SetSceneZoom(zoom);
    for (int x = 0; x < W * H; ++x) {
      gScene.colour[x] = static_cast<uint16_t>(rnd(0, 0x7FFF));
      gScene.depth[x] = static_cast<uint8_t>(rnd(0, 120));
    }
    for (int i = 0; i < 60; ++i) {
      CelDesc d;
      d.width = 30;
      d.height = 6;
      d.baseRow = static_cast<int16_t>(rnd(0, 40));
      for (int r = 0; r < rnd(1, 5); ++r) {
        CelRunDesc run;
        run.x = static_cast<int16_t>(rnd(-10, 10));
        run.row = static_cast<int16_t>(r);
        for (int k = rnd(1, 30); k > 0; --k)
          run.pixels.push_back(
              static_cast<uint16_t>(rnd(0, 0xFFFF) & (rnd(0, 3) ? 0x7FFF : 0xFFFF)));
        d.runs.push_back(run);
      }
      Place(MakeCel(d), rnd(-20, 150), rnd(-4, 70), rnd(0, 300), rnd(0, 1) ? 1 : -1);
    }
    // A crowd deeper than the active-set limit.
    for (int i = 0; i < 25; ++i)
      Place(MakeCel(RunCel(
                std::vector<uint16_t>(rnd(1, 20), static_cast<uint16_t>(0x8000 | rnd(0, 0x7FFF))),
                0, 0, 0)),
            20 + i, 10, rnd(0, 400));
    std::vector<uint16_t> fast(screen.size()), ref(screen.size());
    for (int row = 0; row < H; ++row) {
      for (auto [xs, xe] :
           {std::pair{0, 200}, std::pair{7, 33}, std::pair{-5, 2}, std::pair{21, 21}}) {
        std::fill(screen.begin(), screen.end(), 0);
        ComposeRow(xs, xe, row);
        fast = screen;
        std::fill(screen.begin(), screen.end(), 0);
        ComposeRowReference(xs, xe, row);
        ref = screen;
        ASSERT_EQ(fast, ref) << "zoom " << zoom << " row " << row << " range " << xs << ".." << xe;
      }
    }
    for (SpritePart* p : parts) {
      FreePartSpans(p);
      delete p;
    }
    parts.clear();
  }
}

// Spans of equal x and depth show the one linked first, so the row lists
// must keep the order of placing, however the placings and the reads of the
// lists interleave.
TEST_F(SceneTest, EqualSpansShowTheOnePlacedFirst) {
  for (bool readBetween : {false, true}) {
    SCOPED_TRACE(readBetween ? "composed between the placings" : "placed at once");
    FillBuffer(0, 0);
    SpritePart* a = Place(MakeCel(RunCel({1, 1, 1})), 10, 4, 50);
    if (readBetween) ComposeDirtyIntervals();
    SpritePart* b = Place(MakeCel(RunCel({2, 2, 2})), 10, 4, 50);
    ComposeDirtyIntervals();
    EXPECT_EQ(At(11, 4), 1);
    RemovePart(a);  // placed again: now after b
    PlacePart(a, 10, 4, 1, 50);
    if (readBetween) ComposeDirtyIntervals();
    SpritePart* c = Place(MakeCel(RunCel({3, 3, 3})), 9, 4, 50);  // before both
    ComposeDirtyIntervals();
    EXPECT_EQ(At(11, 4), 3);
    RemovePart(c);
    ComposeDirtyIntervals();
    EXPECT_EQ(At(11, 4), 2);
    RemovePart(b);
    ComposeDirtyIntervals();
    EXPECT_EQ(At(11, 4), 1);
    RemovePart(a);
  }
}

// A tick in which every sprite of a crowd changes marks so many scattered
// intervals that the flush composes whole rows instead; a tick in which few
// change composes its intervals. Either way the screen must come out as the
// whole scene composed pixel by pixel, at every zoom.
TEST_F(SceneTest, ATickComposesTheSamePixelsWholeOrByIntervals) {
  std::mt19937 rng(99);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Two frames of 10 ms stepping back and forth, a filter part on layer 1.
  std::vector<CelDesc> page;
  for (int f = 0; f < 2; ++f) {
    std::vector<uint16_t> px(5 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint16_t>(0x1000 + f * 64 + i);
    px[3] = 0xFFFF;  // a hole
    page.push_back(CelFromPicture(px.data(), 5, 4, 2, 3, 2, 0xFFFF));
  }
  std::vector<uint16_t> shade(4 * 2, 0x8000 | (9 << 10) | (20 << 5) | 4);
  page.push_back(CelFromPicture(shade.data(), 4, 2, 2, 1, 0, 0xFFFF));
  WritePage(7, page);
  for (int number : {7, 8}) {
    ActionSetDesc set;
    set.layers = 2;
    ActionDesc walk;
    walk.id = 1;
    for (int f = 0; f < 2; ++f) {
      // Set 8 holds each frame for a second: its sprites stay as they are.
      int16_t ms = number == 7 ? 10 : 1000;
      walk.records.push_back(MakeFrame(7, static_cast<int16_t>(f), ms, f ? -1 : 1, 0));
      walk.records.push_back(MakeFrame(7, 2, 0, 1, 1, 1, 1, -3));
    }
    set.actions.push_back(walk);
    WriteSet(number, set);
  }
  std::vector<uint16_t> reference(screen.size());
  for (int zoom : {2, 4, 8}) {
    SetSceneZoom(zoom);
    for (int x = 0; x < W * H; ++x) {
      gScene.colour[x] = static_cast<uint16_t>(rnd(0, 0x7FFF));
      gScene.depth[x] = static_cast<uint8_t>(rnd(0, 40));
    }
    for (int changing : {60, 1}) {
      SCOPED_TRACE("zoom " + std::to_string(zoom) + ", " + std::to_string(changing) +
                   " sprites changing");
      std::vector<SPRITE*> crowd;
      for (int i = 0; i < 60; ++i) {
        SPRITE* s = new SPRITE(i < changing ? 7 : 8);
        // Over what the buffer shows at this zoom, a little past its edges.
        SetAction(s, 1, 1, rnd(-4, 4 * W / zoom + 4), rnd(-2, 4 * H / zoom + 2), rnd(0, 90),
                  SPR_PLAY_FOREVER);
        crowd.push_back(s);
      }
      // The crowd shown, and the screen in step with the scene, as the view
      // keeps it.
      AnimateSprites(10);
      RenderSceneRect(0, 0, W, H);
      ClearDirtyIntervals();
      for (int tick = 0; tick < 3; ++tick) {
        AnimateSprites(10);
        EXPECT_EQ(gScene.wholeDirty, changing > 1) << "tick " << tick;
        ComposeDirtyIntervals();
        std::vector<uint16_t> composed = screen;
        for (int row = 0; row < H; ++row) ComposeRowReference(-100, 4 * W, row);
        ASSERT_EQ(composed, screen) << "tick " << tick;
      }
      for (SPRITE* s : crowd) delete s;
      ComposeDirtyIntervals();
    }
  }
}

TEST_F(SceneTest, PickingTakesTheNearestPickableOwner) {
  FillBuffer(0, 0);
  Cel* cel = MakeCel(RunCel(std::vector<uint16_t>(10, 1), 0, 0, 0));
  SpritePart* low = Place(cel, 10, 5, 20);
  SpritePart* high = Place(cel, 14, 5, 40);
  SpritePart* hidden = Place(cel, 12, 5, 90, 1, false);  // not pickable
  int kind = -1;
  EXPECT_EQ(PickSprite(SX + 16, SY + 5, &kind), high);
  EXPECT_EQ(kind, SPAN_OWNER_OTHER);
  EXPECT_EQ(PickSprite(SX + 11, SY + 5, &kind), low);
  EXPECT_EQ(PickSprite(SX + 30, SY + 5, &kind), nullptr);
  EXPECT_EQ(PickSprite(SX + 12, SY - 1, &kind), nullptr);
  (void)hidden;

  // A sprite's parts answer with the sprite, pickable by its first part.
  ActionSetDesc set;
  set.actions = {{1, {MakeFrame(0, 0, 10)}}};
  WriteSet(5, set);
  WritePage(5, {SolidCel(4, 4, 3, 0, 0, 200)});
  SPRITE* s = new SPRITE(5);
  SetAction(s, 1, 1, 40, 20, 0, SPR_PLAY_FOREVER);
  StepSprite(s, 0);
  EXPECT_EQ(PickSprite(SX + 41, SY + 21, &kind), nullptr);
  s->_parts[0].flags |= PART_PICKABLE;
  EXPECT_EQ(PickSprite(SX + 41, SY + 21, &kind), s);
  EXPECT_EQ(kind, SPAN_OWNER_SPRITE);
  delete s;
  EXPECT_EQ(PickSprite(SX + 41, SY + 21, &kind), nullptr);
}

TEST_F(SceneTest, FlushingReachesTheDisplayThroughItsHooks) {
  static std::vector<std::string> log;
  log.clear();
  static bool screenThere = true;
  gHooks.refreshScreen = [] {
    log.push_back("refresh");
    return screenThere;
  };
  gHooks.releaseScreen = [] { log.push_back("release"); };
  gHooks.excludeMouse = [](int32_t x, int32_t y, int32_t w, int32_t h) {
    log.push_back("exclude " + std::to_string(x) + " " + std::to_string(y) + " " +
                  std::to_string(w) + " " + std::to_string(h));
  };
  gHooks.endExclude = [] { log.push_back("end"); };
  FillBuffer(0, 0);
  MarkSceneRectDirty(4, 1, 6, 1);
  EXPECT_TRUE(SceneChanged());
  ComposeDirtyIntervals();
  EXPECT_EQ(log, (std::vector<std::string>{"refresh", "exclude 7 3 6 1", "end", "release"}));
  // Without a screen the flush draws nothing and forgets what was dirty.
  log.clear();
  screenThere = false;
  MarkSceneRectDirty(0, 0, 8, 2);
  ComposeDirtyIntervals();
  EXPECT_EQ(log, std::vector<std::string>{"refresh"});
  EXPECT_EQ(gScene.freeCount, SCENE_INTERVALS);
  screenThere = true;
}

}  // namespace
