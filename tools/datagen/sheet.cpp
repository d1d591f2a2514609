// A contact sheet of the tree's art, for looking at it without the editor:
// a patch of ground built with the editor's own tile rules (hills, water,
// lava, decorations), every tile of every tileset, the toolkit's pictures and
// every cel of the animated objects.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/cel.h"
#include "graphics/gfx.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34til.h"
#include "platform/fs.h"
#include "platform/image_write.h"
#include "resfiles/resfiles.h"
#include "tools/datagen/datagen.h"

namespace {

struct Sheet {
  int width, height;
  std::vector<uint32_t> rgb;
  Sheet(int w, int h, uint32_t fill) : width(w), height(h), rgb(static_cast<size_t>(w) * h, fill) {}
  void put(int x, int y, uint16_t stored) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    auto ch = [](int v) { return static_cast<uint32_t>(v * 255 / 31); };
    rgb[static_cast<size_t>(y) * width + x] =
        ch((stored >> 10) & 31) << 16 | ch((stored >> 5) & 31) << 8 | ch(stored & 31);
  }
};

// One drawn tile code of a slot at box position (px, py), as the map view
// draws it at full size (no flips here).
void DrawTile(Sheet& s, int slot, int code, int px, int py) {
  const Tileset* set = GetTilesetSlot(slot);
  if (set->kind == TILESET_BLEND) code += BLEND_TILE_BASE;
  const uint16_t* src = TileSourcePixels(set, code);
  if (!src) return;
  ForEachShapePixel(code < TILE_SHAPE_COUNT ? code : 0,
                    [&](int x, int y, int i) { s.put(px + x, py + y, src[i]); });
}

// The cells of the current grid from column x0, row y0, w x h cells, drawn
// as the view does: columns left to right, each top to bottom. (Slopes are
// drawn in the box of their cell: only sprites on them stand 8 pixels up.)
void DrawGround(Sheet& s, int ox, int oy, int x0, int y0, int w, int h) {
  for (int x = x0; x < x0 + w; ++x)
    for (int y = y0; y < y0 + h; ++y) {
      uint32_t t = GetCell(x, y);
      if (CellSlot(t) >= MAX_TILESETS) continue;
      int code = CellTileCode(t);
      int px = 32 * (x - x0), py = 32 * (y - y0) + (x % 2 == 0 ? 16 : 0) - 16 * CellHeightLevel(t);
      DrawTile(s, CellSlot(t), code, ox + px, oy + py);
    }
}

void Raise(int x, int y, int level) {
  uint32_t t = GetCell(x, y);
  SetCell(x, y, WithTileCode(WithHeightLevel(t, level), 0), 1, 0);
}
void Paint(int x, int y, int slot) {
  uint32_t t = GetCell(x, y);
  SetCell(x, y, MakeTerrain(slot, CellHeightLevel(t), 0), 1, 0);
}

void DrawPicture(Sheet& s, const char* name, int ox, int oy) {
  std::unique_ptr<Picture> p = LoadPictureFile(name);
  if (!p) return;
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x) {
      uint16_t v = p->pixels[static_cast<size_t>(y) * p->width + x];
      if (!(v & 0x8000)) s.put(ox + x, oy + y, v);
    }
}

void DrawCel(Sheet& s, int page, int number, int ox, int oy) {
  Cel* c = GetCel(page, number, 1);
  if (!c) return;
  size_t at = 0;
  for (CelRun r; c->NextRun(&at, &r);)
    for (int i = 0; i < r.count; ++i) s.put(ox + r.x + i, oy + r.row, r.pixels[i]);
}

}  // namespace

bool WriteContactSheet(const std::string& tree, const std::string& png) {
  // Stored layout throughout: the sheet reads the pixels back as they are.
  SetPixelLayout(false);
  const std::string full = FsRealPath(tree);
  if (full.empty()) return false;
  SetDataDirectoriesFor((full + "/datagen").c_str(), "");
  Sheet s(1280, 1320, 0x202428);

  // A landscape on the three standard sets and the decorations.
  ClearSlotNames();
  LoadTileset(GetTilesetSlot(0), "ARIDIM.TIL", 0);
  LoadTileset(GetTilesetSlot(1), "WTRARID.TIL", 1);
  LoadTileset(GetTilesetSlot(2), "LVARID.TIL", 2);
  LoadTileset(GetTilesetSlot(3), "ARIDDEC.TIL", 3);
  LoadTileset(GetTilesetSlot(4), "ROCKARID.TIL", 4);
  CreateMapGrid(24, 20);
  for (int x = 0; x < MapColumns(); ++x)
    for (int y = -4; y < MapRows() + 4; ++y) StoreCellTerrain(x, y, MakeTerrain(0, 0, 0));
  // A hill with a second step and a ridge, a lake, a lava pool, a road.
  for (int level = 1; level <= 3; ++level) Raise(6, 8, level);
  Raise(8, 9, 2);
  Raise(4, 9, 2);
  Raise(5, 5, 1);
  for (int x = 14; x <= 18; ++x)
    for (int y = 10; y <= 13; ++y) Paint(x, y, 1);
  Paint(16, 9, 1);
  for (int x = 19; x <= 21; ++x)
    for (int y = 3; y <= 4; ++y) Paint(x, y, 2);
  for (int x = 11; x <= 13; ++x) Paint(x, 4, 4);
  Paint(12, 5, 4);
  for (int i = 0, rx = 7, ry = 11; i < 6; ++i, NeighbourOf(rx, ry, 2, &rx, &ry))
    StoreCellTerrain(rx, ry, MakeTerrain(3, 0, 45));
  Paint(3, 3, 1);
  StoreCellTerrain(3, 15, MakeTerrain(3, 0, 49));
  StoreCellTerrain(20, 15, MakeTerrain(3, 0, 51));
  StoreCellTerrain(6, 15, MakeTerrain(0, 0, 47));
  DrawGround(s, 20, 40, 1, 0, 23, 19);

  // Every tile of every set, 16 to a row.
  const char* sets[] = {"ARIDIM.TIL", "WTRARID.TIL",  "LVARID.TIL", "GRNHILL.TIL",
                        "WTRGRN.TIL", "ROCKARID.TIL", "ARIDDEC.TIL"};
  int y = 700;
  int x = 20;
  for (const char* name : sets) {
    Tileset* slot = GetTilesetSlot(0);
    LoadTileset(slot, name, 0);
    int count = slot->count;
    for (int t = 0; t < count; ++t) {
      DrawTile(s, 0, t, x + (t % 24) * 52, y + (t / 24) * 44 + 16);
    }
    y += ((count + 23) / 24) * 44 + 8;
  }

  // Pictures on the right.
  const char* pictures[] = {"MOUSE.MSK",      "bin\\DONE.img",   "bin\\CANCEL.img", "bin\\LEFT.img",
                            "bin\\RIGHT.img", "bin\\scroll.img", "SQUEST.BIN",      "SEXCLAM.BIN",
                            "VQUEST.BIN",     "VEXCLAM.BIN"};
  x = 800;
  for (const char* name : pictures) {
    DrawPicture(s, name, x, 20);
    x += 48;
  }
  // Every cel of the animated objects.
  x = 800;
  y = 360;
  for (int page : {SET_EXPLOSION, SET_FLAG, SET_FIRE, SET_WINDMILL}) {
    for (int c = 0; c < 16; ++c) {
      Cel* cel = GetCel(page, c, 1);
      if (!cel) break;
      DrawCel(s, page, c, x + cel->OriginX(), y + cel->OriginY());
      x += cel->Width() + 4;
      if (x > 1220) x = 800, y += 76;
    }
    x = 800;
    y += 76;
  }
  // The landscape again at twice the size, beside the sheet, for a closer look.
  Sheet zoom(1400, 1000, 0);
  for (int y = 0; y < zoom.height; ++y)
    for (int x = 0; x < zoom.width; ++x)
      zoom.rgb[static_cast<size_t>(y) * zoom.width + x] =
          s.rgb[static_cast<size_t>(y / 2 + 60) * s.width + x / 2 + 20];
  std::string zoomName = png.substr(0, png.size() - 4) + "-zoom.png";
  // The building pictures, intact above destroyed.
  x = 800;
  for (int page = 2001; page < 2010; ++page) {
    Cel* intact = GetCel(page, 0, 1);
    if (!intact) break;
    DrawCel(s, page, 0, x, 880);
    if (GetCel(page, 1, 1)) DrawCel(s, page, 1, x, 1040);
    x += intact->Width() + 6;
    if (x > 1200) break;
  }
  return WriteImageFile(png, s.rgb.data(), s.width, s.height) &&
         WriteImageFile(zoomName, zoom.rgb.data(), zoom.width, zoom.height);
}
