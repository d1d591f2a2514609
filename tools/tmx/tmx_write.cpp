// Writing the map held now as a staggered TMX with its tile pictures.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <system_error>
#include <tuple>

#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "map/map34.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "map/mapdraw.h"
#include "platform/image_write.h"
#include "tools/mapjson/mapjson.h"
#include "tools/tmx/tmx.h"
#include "tools/tmx/tmx_format.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// ---- tile pictures ---------------------------------------------------------------------

// A tile is drawn into a box this size with the cell's 64 x 32 box at
// (0, kBoxTop): the high slopes reach 15 rows above the box.
constexpr int kPicW = TMX_TILE_W;
constexpr int kPicH = 48;
constexpr int kBoxTop = 16;

struct TilePicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // height rows of width RGBA pixels
  bool operator==(const TilePicture&) const = default;
};

uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
uint8_t Widen6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// The colour the picture writer gives a display pixel, so that the TMX and
// gridsmith-render's PNG agree to the byte.
void DisplayToRgb(uint16_t p, uint8_t* out) {
  if (gPixelLayout.wideGreen) {
    out[0] = Widen5(p >> 11);
    out[1] = Widen6((p >> 5) & 63);
    out[2] = Widen5(p & 31);
  } else {
    out[0] = Widen5((p >> 10) & 31);
    out[1] = Widen5((p >> 5) & 31);
    out[2] = Widen5(p & 31);
  }
}

// The tile of a terrain word as the view draws it, with transparent pixels
// where it draws nothing: drawn twice over two backgrounds, the pixels that
// agree are the drawn ones (the blitters write without transparency).
TilePicture DrawCellPicture(uint32_t terrain, int light) {
  std::vector<uint16_t> a(size_t{kPicW} * kPicH, 0x0000), b(size_t{kPicW} * kPicH, 0xFFFF);
  TileBlit blit;
  blit.code = DrawnTileCode(terrain, &blit.slot);
  blit.x = 0;
  blit.y = kBoxTop;
  blit.zoom = MV_FULL_ZOOM;
  blit.clip = WindowRect{0, 0, kPicW, kPicH};
  blit.gridFlags = 0;
  blit.light = light;
  // A cell the view cannot draw (an empty slot, a tile past the set's end)
  // it clears to the background in its shape, over what the cells before
  // it drew: the tile is that shape in black.
  const bool cleared = CellDrawFault(terrain) != CellFault::kNone;
  for (auto* buf : {&a, &b}) {
    RedirectRecord rr;
    RedirectTarget(&rr, buf->data(), kPicH, kPicW);
    if (cleared)
      FillTileShape(blit, 0);
    else
      DrawTile(blit);
    RestoreTarget(&rr);
  }
  int top = kPicH;
  for (int i = 0; i < kPicW * kPicH; ++i)
    if (a[i] == b[i]) {
      top = i / kPicW;
      break;
    }
  TilePicture pic;
  if (top == kPicH) return pic;  // draws nothing
  // Tiled puts a picture's bottom on the cell's bottom: full diamonds are
  // 31 rows (so that a flip turns them about the diamond's centre), slopes
  // 47 (the box and the half cell above it).
  int rows = blit.code >= TILE_SHAPE_COUNT ? TMX_DIAMOND_H : TMX_SHAPE_H;
  rows = std::max(rows, kPicH - top);
  pic.width = kPicW;
  pic.height = rows;
  pic.rgba.assign(static_cast<size_t>(kPicW) * rows * 4, 0);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kPicW; ++x) {
      size_t i = static_cast<size_t>(kPicH - rows + y) * kPicW + x;
      if (a[i] != b[i]) continue;
      uint8_t* o = &pic.rgba[(static_cast<size_t>(y) * kPicW + x) * 4];
      DisplayToRgb(a[i], o);
      o[3] = 255;
    }
  return pic;
}

TilePicture Flipped(const TilePicture& p, bool vertical, bool horizontal) {
  TilePicture f = p;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      int sx = horizontal ? p.width - 1 - x : x, sy = vertical ? p.height - 1 - y : y;
      std::memcpy(&f.rgba[(static_cast<size_t>(y) * p.width + x) * 4],
                  &p.rgba[(static_cast<size_t>(sy) * p.width + sx) * 4], 4);
    }
  return f;
}

bool EncodeRgbaPng(const TilePicture& p, std::vector<uint8_t>* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(p.width);
  image.height = static_cast<png_uint_32>(p.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, p.rgba.data(), 0, nullptr))
    return false;
  out->resize(size);
  bool ok = png_image_write_to_memory(&image, out->data(), &size, 0, p.rgba.data(), 0, nullptr);
  out->resize(size);
  png_image_free(&image);
  return ok;
}

int CellLightLevel(uint32_t terrain) {
  uint32_t mark = terrain & MAP34_MARK_MASK;
  if (mark == MAP34_LIGHTEN) return MV_LIGHT_LIGHTEN;
  if (mark == MAP34_DARKEN) return MV_LIGHT_DARKEN;
  return MV_LIGHT_NORMAL;
}

// A building's picture as the view draws it at full size, transparent
// where no part draws (found as for tiles, over two backgrounds).
TilePicture DrawBuildingPicture(const BuildingPicture* pic, bool tinted) {
  TilePicture out;
  if (!pic || pic->width <= 0 || pic->height <= 0 || pic->width > 4096 || pic->height > 4096)
    return out;
  const int32_t w = pic->width, h = pic->height;
  const size_t n = static_cast<size_t>(w) * h;
  std::vector<uint16_t> a(n, 0x0000), b(n, 0xFFFF);
  std::vector<uint8_t> depth(n);
  for (auto* buf : {&a, &b}) {
    std::fill(depth.begin(), depth.end(), 0);
    DepthTarget t;
    t.colour = buf->data();
    t.depth = depth.data();
    t.width = w;
    t.height = h;
    t.clipRight = w;
    t.clipBottom = h;
    for (const BuildingPart& part : pic->parts)
      if (part.cel)
        DrawCelToDepthTarget(
            t, part.cel, part.x, part.y, part.depth, part.mirror < 0 ? -1 : 1,
            (static_cast<uint32_t>(part.mode) & 0xFF) | (tinted ? SCENE_DITHER : 0));
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(n * 4, 0);
  bool any = false;
  for (size_t i = 0; i < n; ++i)
    if (a[i] == b[i]) {
      DisplayToRgb(a[i], &out.rgba[i * 4]);
      out.rgba[i * 4 + 3] = 255;
      any = true;
    }
  if (!any) out = TilePicture{};
  return out;
}

// ---- the pieces of one map ---------------------------------------------------------------

// One picture of the tileset: what it shows and the tile it stands for.
struct TileEntry {
  int slot = 0;
  int tile = 0;  // the tile code of the word (flip bits only where no flag can give them)
  int light = MV_LIGHT_NORMAL;
  TilePicture picture;
};

// How a cell is written: the picture and the flips Tiled adds, or nothing.
struct CellTile {
  int entry = -1;  // -1: the cell draws nothing
  uint32_t flags = 0;
};

struct Exporter {
  std::vector<TileEntry> entries;
  std::map<std::tuple<int, int, int>, CellTile> known;  // (slot, code, light)

  int Add(int slot, int code, int light, TilePicture pic) {
    entries.push_back(TileEntry{slot, code, light, std::move(pic)});
    return static_cast<int>(entries.size()) - 1;
  }

  CellTile For(uint32_t terrain) {
    const int slot = CellSlot(terrain), code = CellTileCode(terrain);
    const int light = CellLightLevel(terrain);
    auto key = std::make_tuple(slot, code, light);
    auto at = known.find(key);
    if (at != known.end()) return at->second;
    CellTile ct;
    TilePicture pic =
        DrawCellPicture(terrain & (MAP34_SLOT_MASK | MAP34_TILE_MASK | MAP34_MARK_MASK), light);
    if (!pic.rgba.empty()) {
      const bool v = code & 0x80, h = code & 0x100;
      if (v || h) {
        // One picture for every flip of a tile, where the flags give the
        // same pixels as the blitter's own flips.
        CellTile plain =
            For((terrain & ~MAP34_TILE_MASK) | (static_cast<uint32_t>(code & 0x7F) << 7));
        if (plain.entry >= 0 && Flipped(entries[plain.entry].picture, v, h) == pic) {
          ct.entry = plain.entry;
          ct.flags = (v ? TMX_FLIP_V : 0) | (h ? TMX_FLIP_H : 0);
        }
      }
      if (ct.entry < 0) ct.entry = Add(slot, code, light, std::move(pic));
    }
    known.emplace(key, ct);
    return ct;
  }
};

// Whether the view's picture of the whole map draws the cell: its walk
// (columns, each from row 0 down) stops a column at the first cell below the
// picture's bottom, so the cells after it are never drawn.
struct ViewWalk {
  int bottom = 0;
  explicit ViewWalk(int rows) { bottom = (rows + 1) * 32 + 16 - 1; }
  // The first row of the column the view does not reach.
  int StopRow(int x) const {
    MapViewGeometry g;
    for (int y = 0; y <= MapRows() + 3; ++y) {
      int32_t px, py;
      CellToViewPixel(g, x, y, &px, &py);
      if (py - CellLift(GetCell(x, y), MV_FULL_ZOOM) >= bottom) return y;
    }
    return MapRows() + 4;
  }
};

std::string Base64(const uint8_t* data, size_t n) {
  static const char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  s.reserve((n + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    s += k[v >> 18];
    s += k[(v >> 12) & 63];
    s += k[(v >> 6) & 63];
    s += k[v & 63];
  }
  if (i < n) {
    uint32_t v = uint32_t{data[i]} << 16;
    if (i + 1 < n) v |= uint32_t{data[i + 1]} << 8;
    s += k[v >> 18];
    s += k[(v >> 12) & 63];
    s += i + 1 < n ? k[(v >> 6) & 63] : '=';
    s += '=';
  }
  return s;
}

// Layer data as Tiled writes it by default: little-endian gids, zlib, base64.
bool LayerData(const std::vector<uint32_t>& gids, std::string* out) {
  std::vector<uint8_t> raw(gids.size() * 4);
  for (size_t i = 0; i < gids.size(); ++i)
    for (int b = 0; b < 4; ++b) raw[i * 4 + b] = static_cast<uint8_t>(gids[i] >> (8 * b));
  uLongf size = compressBound(raw.size());
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, raw.data(), raw.size(), 1) != Z_OK) return false;
  *out = Base64(packed.data(), size);
  return true;
}

void Property(pugi::xml_node props, const char* name, const Json& value) {
  pugi::xml_node p = props.append_child("property");
  p.append_attribute("name") = name;
  if (value.is_number_integer()) {
    int64_t v = value.get<int64_t>();
    // Tiled's whole numbers are 32-bit; larger ones stay text.
    if (v >= INT32_MIN && v <= INT32_MAX) p.append_attribute("type") = "int";
    p.append_attribute("value") = std::to_string(v).c_str();
  } else if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (std::any_of(text.begin(), text.end(), [](char c) { return c >= 0 && c < 32; })) {
      // XML holds no control characters (and folds line ends in values):
      // such a text stands as a JSON string under a marked name.
      p.attribute("name") = (std::string(name) + TMX_JSON_SUFFIX).c_str();
      p.append_attribute("value") = value.dump(-1, ' ', true).c_str();
    } else {
      p.append_attribute("value") = text.c_str();
    }
  } else {
    p.append_attribute("value") = value.dump().c_str();
  }
}

// The palettes: a diamond per slot in its colour, a numbered one per level.
TilePicture Swatch(uint8_t r, uint8_t g, uint8_t b, int digit) {
  // A 3 x 5 figure of each level, drawn 3 times as large in the diamond.
  static const char* const kDigits[8] = {"111101101101111", "010110010010111", "111001111100111",
                                         "111001111001111", "101101111001001", "111100111001111",
                                         "111100111101111", "111001001001001"};
  TilePicture p;
  p.width = kPicW;
  p.height = TMX_DIAMOND_H;
  p.rgba.assign(static_cast<size_t>(p.width) * p.height * 4, 0);
  ForEachShapePixel(0, [&](int x, int y, int) {
    if (x < 0 || x >= p.width || y < 1 || y > p.height) return;
    uint8_t* o = &p.rgba[(static_cast<size_t>(y - 1) * p.width + x) * 4];
    o[0] = r, o[1] = g, o[2] = b, o[3] = 255;
  });
  if (digit >= 0)
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 9; ++x)
        if (kDigits[digit][(y / 3) * 3 + x / 3] == '1') {
          uint8_t* o = &p.rgba[(static_cast<size_t>(y + 8) * p.width + x + 28) * 4];
          o[0] = o[1] = o[2] = 0;
        }
  return p;
}

pugi::xml_node ImageTileset(pugi::xml_node map, const char* name, uint32_t firstGid, int count,
                            int tileHeight, int offsetY) {
  pugi::xml_node ts = map.append_child("tileset");
  ts.append_attribute("firstgid") = firstGid;
  ts.append_attribute("name") = name;
  ts.append_attribute("tilewidth") = TMX_TILE_W;
  ts.append_attribute("tileheight") = tileHeight;
  ts.append_attribute("tilecount") = count;
  ts.append_attribute("columns") = 0;
  if (offsetY) {
    pugi::xml_node off = ts.append_child("tileoffset");
    off.append_attribute("x") = 0;
    off.append_attribute("y") = offsetY;
  }
  ts.append_child("grid").append_attribute("orientation") = "orthogonal";
  ts.child("grid").append_attribute("width") = 1;
  ts.child("grid").append_attribute("height") = 1;
  return ts;
}

void ImageTile(pugi::xml_node ts, int id, const std::string& source, const TilePicture& pic,
               const std::vector<std::pair<const char*, Json>>& props) {
  pugi::xml_node t = ts.append_child("tile");
  t.append_attribute("id") = id;
  pugi::xml_node p = t.append_child("properties");
  for (const auto& [name, value] : props) Property(p, name, value);
  pugi::xml_node img = t.append_child("image");
  img.append_attribute("width") = pic.width;
  img.append_attribute("height") = pic.height;
  img.append_attribute("source") = source.c_str();
}

struct XmlOut : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
};

}  // namespace

void TmxPictureOffset(int columns, int rows, int tiledWidth, int tiledHeight, int* dx, int* dy) {
  // The view's picture starts at column 1's box, Tiled's at column 0's; TMX
  // row 4 is map row 0, with the odd columns the higher ones. What the
  // rasterizer pads beyond the map's own size lies above and to the left.
  *dx = TMX_TILE_W / 2 + std::max(0, tiledWidth - (columns + 1) * TMX_TILE_W / 2);
  *dy = 4 * TMX_TILE_H + TMX_TILE_H / 2 +
        std::max(0, tiledHeight - ((rows + 8) * TMX_TILE_H + TMX_TILE_H / 2));
}

int TmxHighestLevel() {
  int top = 0;
  for (int x = 0; x < MapColumns(); ++x)
    for (int y = -4; y < MapRows() + 4; ++y)
      if (DrawableCell(GetCell(x, y))) top = std::max(top, CellHeightLevel(GetCell(x, y)));
  return top;
}

bool WriteMapTmx(const std::string& tmxPath, const std::string& file, int version,
                 std::string* error) {
  if (!HaveMapGrid()) {
    *error = "no map";
    return false;
  }
  const int columns = MapColumns(), rows = MapRows(), stored = rows + 8;
  Json mapJson = Json::parse(MapToJson(file, version));

  fs::path tmx(tmxPath);
  const std::string folderName = tmx.stem().string() + ".tiles";
  const fs::path folder = tmx.parent_path() / folderName;

  // Every cell to a layer: the view's columns, the unseen rows, or the
  // list of cells that draw nothing.
  Exporter ex;
  std::vector<uint32_t> levelsUsed(8, 0);
  struct Placed {
    int x, y;
    CellTile tile;
    int level;
    bool seen;
  };
  std::vector<Placed> placed;
  placed.reserve(static_cast<size_t>(columns) * stored);
  std::string undrawn;
  ViewWalk walk(rows);
  for (int x = 0; x < columns; ++x) {
    const int stop = walk.StopRow(x);
    for (int y = -4; y < rows + 4; ++y) {
      uint32_t w = GetCell(x, y);
      CellTile ct = DrawableCell(w) ? ex.For(w) : CellTile{};
      if (ct.entry < 0) {
        if (!undrawn.empty()) undrawn += ' ';
        undrawn += std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w & 0xFFFF);
        continue;
      }
      int level = CellHeightLevel(w);
      levelsUsed[level] = 1;
      placed.push_back(Placed{x, y, ct, level, y >= 0 && y < stop});
    }
  }

  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node map = doc.append_child("map");
  map.append_attribute("version") = "1.8";
  map.append_attribute("orientation") = "staggered";
  map.append_attribute("renderorder") = "right-down";
  map.append_attribute("width") = columns;
  map.append_attribute("height") = stored;
  map.append_attribute("tilewidth") = TMX_TILE_W;
  map.append_attribute("tileheight") = TMX_TILE_H;
  map.append_attribute("infinite") = 0;
  map.append_attribute("staggeraxis") = "x";
  map.append_attribute("staggerindex") = "even";
  pugi::xml_node props = map.append_child("properties");
  Property(props, TMX_PROP_COMMENT, mapJson["comment"]);
  Property(props, TMX_PROP_FILE, mapJson["file"]);
  for (int i = 0; i < MAX_TILESETS; ++i)
    Property(props, (std::string(TMX_PROP_SLOT) + std::to_string(i)).c_str(),
             mapJson["tilesets"][static_cast<size_t>(i)]);
  Property(props, TMX_PROP_UNDRAWN, undrawn);
  Property(props, TMX_PROP_VERSION, mapJson["version"]);

  // The pictures: one tileset, copied for each level in use.
  std::error_code ec;
  // The pictures go into a folder of our own making, never through a link.
  if (fs::is_symlink(folder, ec)) {
    *error = folder.string() + " is a link; the tile pictures are not written through it";
    return false;
  }
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) {
    *error = "cannot make the folder " + folder.string();
    return false;
  }
  auto writePng = [&](const TilePicture& pic, const std::string& name) {
    std::vector<uint8_t> png;
    std::string why;
    if (!EncodeRgbaPng(pic, &png) ||
        !ReplaceFileContents((folder / name).string(), png.data(), png.size(), &why)) {
      *error = "cannot write " + (folder / name).string() + (why.empty() ? "" : ": " + why);
      return false;
    }
    return true;
  };
  const int n = static_cast<int>(ex.entries.size());
  std::vector<std::string> names(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const TileEntry& e = ex.entries[static_cast<size_t>(i)];
    names[static_cast<size_t>(i)] = "s" + std::to_string(e.slot) + "-t" + std::to_string(e.tile) +
                                    "-l" + std::to_string(e.light) + ".png";
    if (!writePng(e.picture, names[static_cast<size_t>(i)])) return false;
  }
  uint32_t nextGid = 1;
  uint32_t levelGid[8] = {};
  for (int level = 0; level < 8; ++level) {
    if (!levelsUsed[level] || n == 0) continue;
    levelGid[level] = nextGid;
    std::string name = "tiles level " + std::to_string(level);
    pugi::xml_node ts =
        ImageTileset(map, name.c_str(), nextGid, n, TMX_SHAPE_H, -TMX_LEVEL_LIFT * level);
    Property(ts.prepend_child("properties"), TMX_PROP_LEVEL, level);
    for (int i = 0; i < n; ++i) {
      const TileEntry& e = ex.entries[static_cast<size_t>(i)];
      ImageTile(ts, i, folderName + "/" + names[static_cast<size_t>(i)], e.picture,
                {{TMX_PROP_SLOT_OF, e.slot}, {TMX_PROP_TILE, e.tile}});
    }
    nextGid += static_cast<uint32_t>(n);
  }
  // The palettes.
  const uint32_t slotGid = nextGid;
  {
    pugi::xml_node ts = ImageTileset(map, TMX_SLOTS, slotGid, MAX_TILESETS, TMX_DIAMOND_H, 0);
    for (int s = 0; s < MAX_TILESETS; ++s) {
      uint8_t rgb[3] = {96, 96, 96};
      const Tileset* t = GetTilesetSlot(s);
      if (t && t->kind >= 0) {
        uint16_t c = TileColour(t, t->firstTile);
        rgb[0] = Widen5((c >> 10) & 31), rgb[1] = Widen5((c >> 5) & 31), rgb[2] = Widen5(c & 31);
      }
      TilePicture pic = Swatch(rgb[0], rgb[1], rgb[2], -1);
      std::string name = "slot" + std::to_string(s) + ".png";
      if (!writePng(pic, name)) return false;
      ImageTile(
          ts, s, folderName + "/" + name, pic,
          {{TMX_PROP_SLOT_OF, s}, {TMX_PROP_NAME, mapJson["tilesets"][static_cast<size_t>(s)]}});
    }
  }
  const uint32_t levelPaletteGid = slotGid + MAX_TILESETS;
  {
    pugi::xml_node ts = ImageTileset(map, TMX_HEIGHTS, levelPaletteGid, 8, TMX_DIAMOND_H, 0);
    for (int level = 0; level < 8; ++level) {
      uint8_t v = static_cast<uint8_t>(120 + 16 * level);
      TilePicture pic = Swatch(v, v, v, level);
      std::string name = "level" + std::to_string(level) + ".png";
      if (!writePng(pic, name)) return false;
      ImageTile(ts, level, folderName + "/" + name, pic, {{TMX_PROP_LEVEL, level}});
    }
  }

  // The layers.
  int nextLayer = 1;
  auto layer = [&](const std::string& name, const std::vector<uint32_t>& gids, bool visible) {
    pugi::xml_node l = map.append_child("layer");
    l.append_attribute("id") = nextLayer++;
    l.append_attribute("name") = name.c_str();
    l.append_attribute("width") = columns;
    l.append_attribute("height") = stored;
    if (!visible) l.append_attribute("visible") = 0;
    pugi::xml_node d = l.append_child("data");
    d.append_attribute("encoding") = "base64";
    d.append_attribute("compression") = "zlib";
    std::string text;
    if (!LayerData(gids, &text)) return false;
    d.text() = text.c_str();
    return true;
  };
  const size_t cells = static_cast<size_t>(columns) * stored;
  auto index = [&](int x, int y) { return static_cast<size_t>(y + 4) * columns + x; };
  auto gidOf = [&](const Placed& p) {
    return (levelGid[p.level] + static_cast<uint32_t>(p.tile.entry)) | p.tile.flags;
  };
  std::vector<uint32_t> gids(cells, 0);
  size_t at = 0;
  for (int x = 0; x < columns; ++x) {
    std::fill(gids.begin(), gids.end(), 0);
    for (; at < placed.size() && placed[at].x == x; ++at)
      if (placed[at].seen) gids[index(x, placed[at].y)] = gidOf(placed[at]);
    if (!layer(TMX_COLUMN + std::to_string(x), gids, true)) return false;
  }
  std::fill(gids.begin(), gids.end(), 0);
  for (const Placed& p : placed)
    if (!p.seen) gids[index(p.x, p.y)] = gidOf(p);
  if (!layer(TMX_UNSEEN, gids, false)) return false;
  std::fill(gids.begin(), gids.end(), 0);
  std::vector<uint32_t> heights(cells, 0);
  for (int x = 0; x < columns; ++x)
    for (int y = -4; y < rows + 4; ++y) {
      uint32_t w = GetCell(x, y);
      if (CellSlot(w) < MAX_TILESETS) gids[index(x, y)] = slotGid + CellSlot(w);
      heights[index(x, y)] = levelPaletteGid + CellHeightLevel(w);
    }
  if (!layer(TMX_SLOTS, gids, false) || !layer(TMX_HEIGHTS, heights, false)) return false;

  // Buildings as tile objects showing their pictures, where they have one.
  struct Shown {
    uint32_t gid = 0;
    int x = 0, bottom = 0, width = 0, height = 0;
  };
  std::vector<Shown> shown;
  {
    std::map<std::pair<std::string, bool>, std::pair<uint32_t, TilePicture>> pictures;
    const uint32_t firstPicture = levelPaletteGid + 8;
    uint32_t gid = firstPicture;
    const MapViewGeometry g;
    for (const Building* b = FirstBuilding(); b; b = b->next) {
      Shown s;
      const BuildingPicture* pic = b->picture;
      auto key =
          std::make_pair(std::string(pic ? pic->name : ""), (b->flags & BUILDING_TINTED) != 0);
      auto at = pictures.find(key);
      if (at == pictures.end()) {
        TilePicture drawn = DrawBuildingPicture(pic, key.second);
        uint32_t id = drawn.rgba.empty() ? 0 : gid++;
        at = pictures.emplace(key, std::make_pair(id, std::move(drawn))).first;
      }
      if (at->second.first) {
        int32_t px, py;
        CellToViewPixel(g, b->mapX, b->mapY, &px, &py);
        int32_t sy = py - CellLift(GetCell(b->mapX, b->mapY), MV_FULL_ZOOM);
        int dx, dy;
        TmxPictureOffset(columns, rows, 0, 0, &dx, &dy);
        s.gid = at->second.first;
        s.width = pic->width;
        s.height = pic->height;
        s.x = px - pic->hotX + dx;
        s.bottom = sy - pic->hotY + pic->height + dy;
      }
      shown.push_back(s);
    }
    if (gid > firstPicture) {
      pugi::xml_node ts = ImageTileset(map, TMX_BUILDINGS, firstPicture,
                                       static_cast<int>(gid - firstPicture), 1, 0);
      for (const auto& [key, entry] : pictures) {
        if (!entry.first) continue;
        // Named by number: a building's name is any 8 bytes of the file.
        std::string name = "building" + std::to_string(entry.first - firstPicture) + ".png";
        if (!writePng(entry.second, name)) return false;
        ImageTile(ts, static_cast<int>(entry.first - firstPicture), folderName + "/" + name,
                  entry.second, {{TMX_PROP_NAME, key.first}});
      }
    }
  }

  // Buildings and sprites: every field as a property, in list order.
  int nextObject = 1;
  auto objects = [&](const char* name, const Json& list, bool point) {
    pugi::xml_node g = map.append_child("objectgroup");
    g.append_attribute("id") = nextLayer++;
    g.append_attribute("name") = name;
    size_t k = 0;
    for (const Json& item : list) {
      int mx = item.value("mapX", 0), my = item.value("mapY", 0);
      pugi::xml_node o = g.append_child("object");
      o.append_attribute("id") = nextObject++;
      if (item.contains("name")) {
        // Only a name XML can hold is shown; the property keeps it whole.
        const std::string text = item["name"].get<std::string>();
        if (std::none_of(text.begin(), text.end(), [](char c) { return c >= 0 && c < 32; }))
          o.append_attribute("name") = text.c_str();
      }
      const Shown* picture = !point && k < shown.size() && shown[k].gid ? &shown[k] : nullptr;
      ++k;
      if (picture) {
        o.append_attribute("gid") = picture->gid;
        o.append_attribute("x") = picture->x;
        o.append_attribute("y") = picture->bottom;
        o.append_attribute("width") = picture->width;
        o.append_attribute("height") = picture->height;
        pugi::xml_node p = o.prepend_child("properties");
        for (auto it = item.begin(); it != item.end(); ++it)
          Property(p, it.key().c_str(), it.value());
        continue;
      }
      int px = mx * 32, py = (my + 4) * 32 + ((mx & 1) ? 0 : 16);
      if (point) {
        px += item.value("offX", 32);
        py += item.value("offY", 16);
      }
      o.append_attribute("x") = px;
      o.append_attribute("y") = py;
      if (point) {
        o.append_child("point");
      } else {
        o.append_attribute("width") = 64;
        o.append_attribute("height") = 32;
      }
      pugi::xml_node p = o.prepend_child("properties");
      for (auto it = item.begin(); it != item.end(); ++it)
        Property(p, it.key().c_str(), it.value());
    }
  };
  objects(TMX_BUILDINGS, mapJson["buildings"], false);
  objects(TMX_SPRITES, mapJson["sprites"], true);
  map.append_attribute("nextlayerid") = nextLayer;
  map.append_attribute("nextobjectid") = nextObject;

  XmlOut out;
  doc.save(out, " ", pugi::format_indent, pugi::encoding_utf8);
  std::string why;
  if (!ReplaceFileContents(tmxPath, out.text.data(), out.text.size(), &why)) {
    *error = "cannot write " + tmxPath + (why.empty() ? "" : ": " + why);
    return false;
  }
  return true;
}
