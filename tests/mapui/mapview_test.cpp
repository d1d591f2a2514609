// The map view: full-scale drawing with heights, lighting, grid edges and
// clipping, partial redraws, the scene buffer with buildings, the overview
// with its outline, picking, scrolling and zoom.
#include <algorithm>
#include <tuple>
#include <vector>

#include "bdgview_fixture.h"

namespace {

constexpr uint16_t kSentinel = 0x5A5A;

class ViewTest : public BdgViewTest {
 protected:
  static constexpr int W = 320, H = 240;
  std::vector<uint16_t> screen;

  void SetUp() override {
    BdgViewTest::SetUp();
    screen.assign(W * H, kSentinel);
    SetDrawTarget(screen.data(), W * 2, W, H);
    // Tile t, pixel (x, y) of its box: distinct values without the flag.
    InstallPainted(0, TILESET_FIXED, 45, [](int t, int x, int y) {
      return static_cast<uint16_t>((t * 1231 + (x + 1) * 37 + (y + 20) * 1013) & 0x7FFF);
    });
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

  // A view of its own (no scene buffer), shown.
  MapView* View(int x, int y, int w, int h, int scale = 32, uint32_t style = 0) {
    MapView* v = CreateMapView(nullptr, nullptr, 1, x, y, w, h, style, scale, nullptr);
    v->shown = 1;
    return v;
  }
};

uint16_t Halved(uint16_t p) { return static_cast<uint16_t>((p >> 1) & gPixelLayout.halfMask); }
uint16_t Level(uint16_t p, int level) {  // 5:5:5
  const uint8_t* t = gBrightness[level];
  return static_cast<uint16_t>((t[(p >> 10) & 31] << 10) | (t[(p >> 5) & 31] << 5) | t[p & 31]);
}

TEST_F(ViewTest, ViewDrawsCellsLiftedLitAndInsideItsRectangle) {
  ASSERT_GT(CreateMapGrid(9, 6), 0u);
  Fill(MAP34_BORDER_CELL);
  StoreCellTerrain(1, 0, MakeTerrain(0, 0, 15));
  MapView* v = View(0, 0, 160, 120);
  Clear();
  DrawMapView(v, 1, nullptr);
  // Odd column: half a row up, its top row at y 1 - 16 = -15: what shows is
  // the lower half, from the widest row on.
  EXPECT_EQ(Drawn().x, 0);
  EXPECT_EQ(Drawn().y, 0);
  EXPECT_EQ(Drawn().width, 64);
  EXPECT_EQ(Drawn().height, 16);
  EXPECT_EQ(At(1, 0), TileRow(15, 15)[1]);
  EXPECT_EQ(At(0, 0), Halved(TileRow(15, 15)[0]));  // grid on by default

  // One row down, two levels up (32 pixels), darkened; an even neighbour
  // lightened.
  StoreCellTerrain(1, 0, MAP34_BORDER_CELL);
  StoreCellTerrain(1, 1, MakeTerrain(0, 2, 15) | MAP34_DARKEN);
  StoreCellTerrain(2, 1, MakeTerrain(0, 0, 16) | MAP34_LIGHTEN);
  Clear();
  DrawMapView(v, 1, nullptr);
  EXPECT_EQ(At(1, 0), Level(TileRow(15, 15)[1], 8));
  EXPECT_EQ(At(32 + 31, 32 + 1), Level(TileRow(16, 0)[1], 22));

  // A blend tileset's tile m is drawn as 29 + m: file tile m, a full diamond.
  InstallPainted(1, TILESET_BLEND, 16, [](int t, int x, int y) {
    return static_cast<uint16_t>((t * 2003 + x * 5 + (y + 20) * 97) & 0x7FFF);
  });
  StoreCellTerrain(2, 1, MakeTerrain(1, 0, 3));
  Clear();
  DrawMapView(v, 1, nullptr);
  const uint16_t* blend = TileSourcePixels(GetTilesetSlot(1), BLEND_TILE_BASE + 3);
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(At(32 + 31, 32 + 1), blend[1]);
  EXPECT_EQ(At(32 + 1, 32 + 16),
            blend[(4 + 8 + 12 + 16 + 20 + 24 + 28 + 32 + 36 + 40 + 44 + 48 + 52 + 56 + 60) + 1]);

  // Nothing is drawn outside the view, whatever the map holds.
  Fill(MakeTerrain(0, 3, 20));
  delete v;
  v = View(40, 30, 100, 70);
  Clear();
  DrawMapView(v, 1, nullptr);
  WindowRect d = Drawn();
  EXPECT_EQ(d.x, 40);
  EXPECT_EQ(d.y, 30);
  EXPECT_EQ(d.x + d.width, 140);
  EXPECT_EQ(d.y + d.height, 100);
  // A rectangle limits the drawing further, and the current clip too.
  Clear();
  WindowRect part{50, 40, 20, 10};
  DrawMapView(v, 1, &part);
  d = Drawn();
  EXPECT_EQ(d.x, 50);
  EXPECT_EQ(d.width, 20);
  EXPECT_EQ(d.height, 10);
  delete v;
}

TEST_F(ViewTest, GridToggleAndPartialRedrawsGiveTheFullPicture) {
  InstallPainted(0, TILESET_HEIGHT, 45, [](int t, int x, int y) {
    return static_cast<uint16_t>((t * 977 + x * 7 + y * 331) & 0x7FFF);
  });
  ASSERT_GT(CreateMapGrid(15, 12), 0u);
  Fill(MakeTerrain(0, 1, 0));
  MapView* v = View(0, 0, 300, 200);
  Clear();
  DrawMapView(v, 1, nullptr);
  const std::vector<uint16_t> grid = screen;
  SetMapViewGrid(v, -1, 1);
  EXPECT_EQ(v->gridFlags, 0u);
  EXPECT_NE(screen, grid);
  SetMapViewGrid(v, -1, 1);
  EXPECT_EQ(v->gridFlags, 3u);
  EXPECT_EQ(screen, grid);

  // A shading mark and a height edit, drawn through the dirty marks only.
  struct Edit {
    int x, y;
    uint32_t terrain;
  } edits[] = {{4, 3, MakeTerrain(0, 1, 0) | MAP34_DARKEN},
               {6, 4, MakeTerrain(0, 2, 0)},
               {7, 2, MakeTerrain(0, 0, 0)}};
  for (const Edit& e : edits) {
    SetCell(e.x, e.y, e.terrain, 1, 0);
    RedrawDirtyCells(v, nullptr);
    std::vector<uint16_t> partial = screen;
    Clear();
    DrawMapView(v, 1, nullptr);
    EXPECT_EQ(partial, screen) << e.x << "," << e.y;
    for (uint8_t m : v->dirtyMarks) ASSERT_EQ(m, 0);
  }
  // With redraw the cells are drawn at once.
  SetCell(10, 5, MakeTerrain(0, 1, 0) | MAP34_LIGHTEN, 1, 1);
  std::vector<uint16_t> now = screen;
  Clear();
  DrawMapView(v, 1, nullptr);
  EXPECT_EQ(now, screen);
  delete v;
}

TEST_F(ViewTest, ReducedZoomsLeaveNoHolesAroundAHill) {
  // Tile pixels stay below 0x4000 and halving keeps them there: the marker
  // can only remain where no tile drew.
  constexpr uint16_t kMarker = 0x7FFF;
  InstallPainted(0, TILESET_HEIGHT, 45, [](int t, int x, int y) {
    return static_cast<uint16_t>((t * 977 + x * 7 + (y + 16) * 331) & 0x3FFF);
  });
  ASSERT_GT(CreateMapGrid(16, 14), 0u);
  Fill(MakeTerrain(0, 0, 0));
  // Two levels up: the ring around it takes level 1 and both rings their slopes.
  SetCell(8, 7, MakeTerrain(0, 2, 0), 1, 0);
  ASSERT_EQ(CellHeightLevel(GetCell(8, 7)), 2);
  ASSERT_NE(CellTileCode(GetCell(8, 6)), 0);
  for (int zoom : {1, 2, 4, 8, 16}) {
    int32_t w = 0, h = 0;
    MapImageSize(zoom, &w, &h);
    std::vector<uint16_t> image(static_cast<size_t>(w) * h, kMarker);
    ASSERT_TRUE(RenderMapImage(image.data(), w, h, zoom, 0, 0, MV_GRID_ON, true));
    // Cells 3 .. 13 across and rows 3 .. 10 in full-size pixels, scaled: the
    // hill and flat ground all round it, away from the map's edges.
    const int32_t left = 2 * 32 * zoom / 8, right = 12 * 32 * zoom / 8;
    const int32_t top = 3 * 32 * zoom / 8, bottom = 10 * 32 * zoom / 8;
    int holes = 0, firstX = -1, firstY = -1;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x)
        if (image[static_cast<size_t>(y) * w + x] == kMarker && holes++ == 0) {
          firstX = x;
          firstY = y;
        }
    EXPECT_EQ(holes, 0) << "zoom " << zoom << ", first at " << firstX << "," << firstY;
  }
}

TEST_F(ViewTest, ScrollZoomAndCentreStayOnTheMap) {
  ASSERT_GT(CreateMapGrid(40, 40), 0u);
  Fill(MakeTerrain(0, 0, 15));
  MapView* v = View(0, 0, 160, 128);
  EXPECT_EQ(v->visibleColumns, 6);
  EXPECT_EQ(v->visibleRows, 4);
  ScrollMapViewBy(v, -3, -3, 1);
  EXPECT_EQ(v->scrollX, 0);
  ScrollMapViewBy(v, 5, 2, 1);
  EXPECT_EQ(v->scrollX, 5);
  EXPECT_EQ(v->scrollY, 2);
  ScrollMapViewBy(v, 100, 100, 1);
  EXPECT_EQ(v->scrollX, MapColumns() - v->visibleColumns);
  EXPECT_EQ(v->scrollY, MapRows() - v->visibleRows);
  ScrollMapViewTo(v, -1, 3, 1);
  EXPECT_EQ(v->scrollX, MapColumns() - v->visibleColumns);
  EXPECT_EQ(v->scrollY, 3);
  CentreMapView(v, 20, 20, 1);
  EXPECT_EQ(v->scrollX, 20 - 3);
  EXPECT_EQ(v->scrollY, 20 - 2);

  SetMapViewZoom(v, -1, 1);
  EXPECT_EQ(v->zoom, 16);
  EXPECT_EQ(v->cellPitch, 64);
  EXPECT_EQ(v->visibleColumns, 4);
  EXPECT_EQ(v->scrollX, 18);  // half the lost columns: the centre stays
  SetMapViewZoom(v, 32, 0);
  SetMapViewZoom(v, -1, 1);
  EXPECT_EQ(v->zoom, 32);
  SetMapViewZoom(v, 1, 0);
  SetMapViewZoom(v, -1, -1);
  EXPECT_EQ(v->zoom, 1);
  SetMapViewZoom(v, -1, 0);
  EXPECT_EQ(v->zoom, 1);

  // The view's messages.
  EXPECT_STREQ(v->ClassName(), "NORMAL");
  EXPECT_EQ(SendMessage(v, MSG_TIMER), 1);
  v->selLeft = 1;
  v->selTop = 2;
  EXPECT_EQ(SendMessage(v, MSG_LBUTTONDOWN), (v->scrollX + 1) + 65536 * (v->scrollY + 2));
  delete v;
  EXPECT_EQ(MapViewCount(), 0);
}

TEST_F(ViewTest, OverviewBarsAndTheLinkedOutline) {
  ASSERT_GT(CreateMapGrid(30, 30), 0u);
  Fill(MakeTerrain(0, 0, 15));
  const uint16_t colour = TileColour(GetTilesetSlot(0), 15);
  StoreCellTerrain(4, 4, MakeTerrain(0, 0, 15) | MAP34_DARKEN);
  StoreCellAttrib(6, 4, 8);
  MapView* work = View(0, 0, 96, 128);
  MapView* over = CreateMapView(nullptr, nullptr, 2, 200, 10, 64, 64, MV_OUTLINE, 2, work);
  over->shown = 1;
  EXPECT_TRUE(over->Overview());
  EXPECT_TRUE(over->style & MV_LINKED);
  EXPECT_EQ(over->selRight, work->visibleColumns - 1);
  EXPECT_EQ(over->selBottom, work->visibleRows - 1);
  ScrollMapViewBy(work, 10, 8, 1);
  EXPECT_EQ(over->selLeft, 10);
  EXPECT_EQ(over->selTop, 8);
  Clear();
  DrawMapView(over, 1, nullptr);
  auto bar = [&](int x, int y, int i) { return At(200 + 2 * x - 2 + i, 10 + 1 + 2 * y - (x & 1)); };
  EXPECT_EQ(bar(2, 2, 0), colour);
  EXPECT_EQ(bar(4, 4, 1), Level(colour, 13));
  EXPECT_EQ(bar(6, 4, 0), colour);
  EXPECT_EQ(bar(6, 4, 1), MV_WHITE);
  EXPECT_EQ(bar(6, 4, 2), MV_WHITE);
  EXPECT_EQ(bar(6, 4, 3), colour);
  // The frame: top row white between the sides, sides two pixels wide.
  const int l = over->selLeft, t = over->selTop, r = over->selRight, b = over->selBottom;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bar(l + 1, t, i), MV_WHITE);
  EXPECT_EQ(bar(l, t + 1, 1), colour);
  EXPECT_EQ(bar(l, t + 1, 2), MV_WHITE);
  EXPECT_EQ(bar(l + 1, t + 1, 1), MV_WHITE);
  EXPECT_EQ(bar(l + 1, t + 1, 2), colour);
  EXPECT_EQ(bar(r, t + 1, 1), MV_WHITE);
  EXPECT_EQ(bar(r, t + 1, 2), colour);
  EXPECT_EQ(bar(l + 2, b - 1, 0), colour);
  // Picking in the overview.
  int x, y;
  EXPECT_TRUE(PickMapCell(over, 200 + 2 * 5, 10 + 2 * 3, &x, &y));
  EXPECT_EQ(y, 3);
  EXPECT_EQ(x, 5);
  delete over;
  delete work;
}

TEST_F(ViewTest, PickingPrefersRaisedBuildingParts) {
  ASSERT_GT(CreateMapGrid(20, 20), 0u);
  Fill(MakeTerrain(0, 0, 15));
  MapView* v = View(0, 0, 300, 220);
  auto centre = [&](int cx, int cy, int* sx, int* sy) {
    int32_t px, py;
    CellToViewPixel(v, cx, cy, &px, &py);
    *sx = px + v->cellPitch;
    *sy = py + v->cellPitch / 2;
  };
  for (int zoom : {8, 16, 4}) {
    SetMapViewZoom(v, zoom, 0);
    ScrollMapViewTo(v, 0, 0, 1);
    for (auto [cx, cy] : {std::pair{3, 2}, {2, 2}, {1, 1}, {2, 1}}) {
      int sx, sy, x, y;
      centre(cx, cy, &sx, &sy);
      EXPECT_TRUE(PickMapCell(v, sx, sy, &x, &y));
      EXPECT_EQ(x, cx) << zoom;
      EXPECT_EQ(y, cy) << zoom;
    }
  }
  SetMapViewZoom(v, 8, 0);
  ScrollMapViewTo(v, 0, 0, 1);
  int x, y;
  EXPECT_FALSE(PickMapCell(v, -5, 10, &x, &y));
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);

  // A raised part of building height 2 on (4, 5) covers the middle of
  // (4, 4) on the screen and is found first; a plain lift of 2 levels
  // does not count as raised.
  int sx, sy;
  centre(4, 4, &sx, &sy);
  StoreCellTerrain(4, 5, MakeTerrain(0, 0, 15) | MAP34_RAISED | (2u << 20));
  PickMapCell(v, sx, sy, &x, &y);
  EXPECT_EQ(y, 5);
  // The same point again is the cached answer, until a cell changes.
  StoreCellTerrain(4, 5, MakeTerrain(0, 0, 15));
  PickMapCell(v, sx, sy, &x, &y);
  EXPECT_EQ(y, 5);
  RedrawMapCell(v, 4, 5, 0);
  PickMapCell(v, sx, sy, &x, &y);
  EXPECT_EQ(y, 4);
  delete v;
}

TEST_F(ViewTest, SceneViewDrawsBuildingsWithTheirDepthAndTint) {
  WritePage(5, {SolidCel(16, 8, 0x001F)});
  BuildingFileImage image;
  image.width = 16;
  image.height = 8;
  image.hotX = 0;
  image.hotY = 0;
  BuildingPart part;
  part.page = 5;
  part.depth = 20;
  image.parts = {part};
  image.footprint = {Cell(0, 0, 1, 1)};
  WriteBuilding("TOWER__0", image);
  ASSERT_GT(CreateMapGrid(20, 20), 0u);
  Fill(MakeTerrain(0, 0, 15));
  Building* b = CreateBuilding(nullptr, "TOWER__0", 3, 2);
  ASSERT_NE(b, nullptr);
  StampBuilding(b, 1);

  MapView* v = View(10, 20, 200, 160, 32, MV_SCENE);
  ASSERT_TRUE(SceneExists());
  EXPECT_TRUE(v->style & MV_OWN_SCENE);
  int32_t px, py;
  CellToViewPixel(v, 3, 2, &px, &py);
  Clear();
  DrawMapView(v, 1, nullptr);
  EXPECT_EQ(At(px + 4, py + 3), 0x001F);
  EXPECT_EQ(At(px + 5, py + 3), 0x001F);
  // Tinted: every second pixel keeps the ground.
  b->flags = BUILDING_TINTED;
  DrawMapView(v, 1, nullptr);
  EXPECT_NE(At(px + 4, py + 3) == 0x001F, At(px + 5, py + 3) == 0x001F);
  // Off, and the whole map without a view, larger than the scene allows.
  b->flags = 0;
  v->style |= MV_NO_BUILDINGS;
  DrawMapView(v, 1, nullptr);
  EXPECT_NE(At(px + 4, py + 3), 0x001F);
  // MSG_PAINT copies the buffer without drawing the cells.
  std::vector<uint16_t> shown = screen;
  Clear();
  v->Handle(v, MSG_PAINT, 0, 0);
  EXPECT_EQ(screen, shown);
  delete v;
  EXPECT_FALSE(SceneExists());

  // A partial redraw through the scene leaves the picture a full redraw
  // gives, buildings, tint and all.
  v = View(10, 20, 200, 160, 32, MV_SCENE);
  for (int i = 0; i < 4; ++i) {
    Building* more = CreateBuilding(nullptr, "TOWER__0", 2 + i, 3 + (i & 1));
    more->flags = (i & 1) ? BUILDING_TINTED : 0;
    StampBuilding(more, 1);
  }
  DrawMapView(v, 1, nullptr);
  for (auto [x, y, level] : {std::tuple{3, 3, 2}, {4, 4, 1}, {3, 3, 0}}) {
    SetCell(x, y, MakeTerrain(0, level, 15), 1, 0);
    RedrawDirtyCells(v, nullptr);
    std::vector<uint16_t> partial = screen;
    DrawMapView(v, 1, nullptr);
    EXPECT_EQ(partial, screen) << x << "," << y << " to " << level;
  }
  delete v;

  int32_t w, h;
  MapImageSize(8, &w, &h);
  EXPECT_EQ(w, 20 * 32);
  ASSERT_GT(h, SCENE_MAX_ROWS);
  std::vector<uint16_t> image8(static_cast<size_t>(w) * h, kSentinel);
  ASSERT_TRUE(RenderMapImage(image8.data(), w, h, 8, 0, 0, 0, false));
  MapViewGeometry g;
  CellToViewPixel(g, 3, 2, &px, &py);
  EXPECT_EQ(image8[static_cast<size_t>(py + 3) * w + px + 4], 0x001F);
  // The last row of the playing area is drawn.
  CellToViewPixel(g, 10, MapRows() - 1, &px, &py);
  EXPECT_NE(image8[static_cast<size_t>(py + 16) * w + px + 32], kSentinel);
}

}  // namespace
