// Maps as JSON: the writer behind gridsmith-render --json and the reader
// behind gridsmith-build. Both sides name the fields here and nowhere else.
#include "tools/mapjson/mapjson.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/shown.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "map/mapfile.h"
#include "resfiles/resfiles.h"

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The bits of a terrain word that loading a map can set: the 16 the file
// holds, the raised bit and the building height (the off-map marking writes
// 15 there). Marks and the rest never come from a file.
constexpr uint32_t kLoadedTerrainBits = 0xFFFFu | MAP34_RAISED | MAP34_BUILDING_HEIGHT_MASK;
constexpr int kMaxHeightLevel = 7;
constexpr int kNameChars = MAP34_NAME_SIZE - 1;

// Texts in map files are bytes of the Western code page; JSON wants
// Unicode, so each byte becomes the code point of the same number (Latin-1).
std::string Latin1ToUtf8(const char* s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && s[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Terrain or attribute words of every stored cell, column by column, as
// the JSON library would write them. The grids are nearly all of a map's
// JSON; made as text they take a tenth of the time of a value per cell.
std::string CellLists(bool attributes) {
  std::string out = "[";
  int w = MapColumns(), h = MapRows();
  out.reserve(static_cast<size_t>(w) * (h + 8) * 6 + 2);
  char buf[16];
  for (int x = 0; x < w; ++x) {
    out += x ? ",[" : "[";
    for (int y = -4; y < h + 4; ++y) {
      if (y > -4) out += ',';
      uint32_t v = attributes ? GetCellAttrib(x, y) : GetCell(x, y);
      char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
      out.append(buf, end);
    }
    out += ']';
  }
  out += ']';
  return out;
}

// Puts text in place of the null value of key. Every quote inside a text
// is escaped in the written JSON, so "key":null can only be the key itself.
void Splice(std::string& json, const char* key, const std::string& text) {
  std::string marker = std::string("\"") + key + "\":null";
  size_t at = json.find(marker);
  if (at != std::string::npos) json.replace(at + marker.size() - 4, 4, text);
}

// ---- reading: the refusal ---------------------------------------------------------

// Thrown inside this file only, caught by MapJsonToMap.
struct Refusal {
  std::string text;
};

[[noreturn]] void Refuse(const std::string& where, const std::string& why) {
  throw Refusal{where + ": " + why};
}

std::string Index(const std::string& where, size_t i) {
  return where + "[" + std::to_string(i) + "]";
}
std::string Index(const std::string& where, size_t i, size_t j) {
  return Index(Index(where, i), j);
}

// A value as the user wrote it, short.
std::string Shown(const Json& v) {
  // Lists and objects are named, not written out: they may be nested
  // deeper than writing them could go.
  if (v.is_array()) return "a list";
  if (v.is_object()) return "an object";
  std::string s = v.is_string() ? v.get<std::string>() : v.dump();
  if (s.size() > 40) s = s.substr(0, 37) + "...";
  return ShowInputText(s);
}

int64_t Whole(const Json& v, const std::string& where, int64_t lo, int64_t hi) {
  if (!v.is_number_integer()) Refuse(where, Shown(v) + " is not a whole number");
  bool above = v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(hi);
  int64_t n = above ? hi : v.get<int64_t>();
  if (above || n < lo || n > hi)
    Refuse(where, Shown(v) + " is out of range (" + std::to_string(lo) + " to " +
                      std::to_string(hi) + ")");
  return n;
}

// Text of the map file: Latin-1 bytes, at most limit of them.
std::string MapText(const Json& v, const std::string& where, size_t limit) {
  if (!v.is_string()) Refuse(where, Shown(v) + " is not a text");
  const std::string& s = v.get_ref<const std::string&>();
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 0) Refuse(where, "a map file text cannot hold a NUL");
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // The parser has checked the UTF-8; only code points up to 0xFF fit.
    if ((c & 0xE0) != 0xC0 || c > 0xC3 || i + 1 >= s.size())
      Refuse(where, Shown(v) + " holds a character beyond Latin-1, which a map file cannot hold");
    out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(s[++i]) & 0x3F));
  }
  if (out.size() > limit)
    Refuse(where, Shown(v) + " is longer than " + std::to_string(limit) + " characters");
  return out;
}

const Json* Field(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

void OnlyFields(const Json& object, const std::string& where,
                std::initializer_list<const char*> known) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool ok = false;
    for (const char* k : known) ok = ok || it.key() == k;
    if (!ok)
      Refuse(
          where.empty() ? ShowInputText(it.key()) : where,
          where.empty() ? "is not a field of a map" : "unknown field " + ShowInputText(it.key()));
  }
}

int64_t WholeField(const Json& object, const char* key, const std::string& where, int64_t lo,
                   int64_t hi, const int64_t* fallback) {
  const std::string at = where.empty() ? std::string(key) : where + "." + key;
  const Json* v = Field(object, key);
  if (!v) {
    if (!fallback) Refuse(at, "missing");
    return *fallback;
  }
  return Whole(*v, at, lo, hi);
}

// ---- reading: the grids as they are parsed ------------------------------------------

// A grid holds a value a cell, nearly all of a map's JSON. The parser hands
// them to Capture one by one instead of making a JSON value of each, which
// takes most of a build's time; everything else becomes JSON values as
// usual, with null standing in the grid's place.
struct BadValue {
  size_t x = 0, y = 0;
  std::string shown;
  bool wholeOutOfRange = false;  // a whole number below 0 or beyond 64 bits
};

struct CapturedGrid {
  std::vector<std::vector<uint32_t>> columns;
  bool hasBad = false;
  BadValue bad;                     // the first value that is no whole number of 32 bits
  size_t notListColumn = SIZE_MAX;  // the first column that is no list
};

const char* const kGridKeys[] = {"terrain", "attributes", "slots", "heights"};
constexpr int kGrids = 4;

class Capture {
 public:
  using string_t = Json::string_t;
  explicit Capture(Json& root) : dom_(root, true) {}

  CapturedGrid grids[kGrids];
  bool captured[kGrids] = {};
  bool failed = false;
  size_t errorByte = 0;
  std::string errorText;

  bool null() { return grid_ ? Bad("null", false) : Dom().null(); }
  bool boolean(bool v) { return grid_ ? Bad(v ? "true" : "false", false) : Dom().boolean(v); }
  bool number_integer(Json::number_integer_t v) {
    return grid_ ? Bad(std::to_string(v), true) : Dom().number_integer(v);
  }
  bool number_unsigned(Json::number_unsigned_t v) {
    if (!grid_) return Dom().number_unsigned(v);
    return v > 0xFFFFFFFFu ? Bad(std::to_string(v), true) : Value(static_cast<uint32_t>(v));
  }
  bool number_float(Json::number_float_t v, const string_t& text) {
    return grid_ ? Bad(text, false) : Dom().number_float(v, text);
  }
  bool string(string_t& v) { return grid_ ? Bad(v, false) : Dom().string(v); }
  bool binary(Json::binary_t& v) { return grid_ ? Bad("?", false) : Dom().binary(v); }
  bool key(string_t& k) {
    if (grid_) return true;
    pending_ = -1;
    if (depth_ == 1)
      for (int i = 0; i < kGrids; ++i)
        if (k == kGridKeys[i]) pending_ = i;
    return dom_.key(k);
  }
  bool start_object(size_t n) {
    if (grid_) return Open(false);
    ++depth_;
    return dom_.start_object(n);
  }
  bool end_object() {
    if (grid_) return Close();
    --depth_;
    return dom_.end_object();
  }
  bool start_array(size_t n) {
    if (grid_) return Open(true);
    if (depth_ == 1 && pending_ >= 0) {
      grid_ = &grids[pending_];
      *grid_ = CapturedGrid{};
      captured[pending_] = true;
      pending_ = -1;
      inGrid_ = 1;
      return dom_.null();
    }
    ++depth_;
    return dom_.start_array(n);
  }
  bool end_array() {
    if (grid_) return Close();
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(size_t byte, const std::string&, const nlohmann::detail::exception& e) {
    failed = true;
    errorByte = byte;
    errorText = e.what();
    return false;
  }

 private:
  nlohmann::detail::json_sax_dom_parser<Json>& Dom() {
    pending_ = -1;
    return dom_;
  }
  // A value at the grid's own level is a column that is no list.
  void NotAColumn() {
    if (grid_->notListColumn == SIZE_MAX) grid_->notListColumn = grid_->columns.size();
    grid_->columns.emplace_back();
  }
  bool Value(uint32_t v) {
    if (inGrid_ == 1)
      NotAColumn();
    else if (inGrid_ == 2)
      grid_->columns.back().push_back(v);
    return true;
  }
  // A value that is no whole number of 32 bits: the first is kept, to be
  // named if the reading gets that far.
  bool Bad(std::string shown, bool wholeOutOfRange) {
    if (inGrid_ == 2 && !grid_->hasBad) {
      grid_->hasBad = true;
      grid_->bad = BadValue{grid_->columns.size() - 1, grid_->columns.back().size(),
                            std::move(shown), wholeOutOfRange};
    }
    return Value(0);
  }
  bool Open(bool list) {
    if (inGrid_ == 1 && list) {
      grid_->columns.emplace_back();
      if (grid_->columns.size() > 1) grid_->columns.back().reserve(grid_->columns.front().size());
    } else if (inGrid_ == 1) {
      NotAColumn();
    } else if (inGrid_ == 2) {
      Bad(list ? "a list" : "an object", false);
    }
    ++inGrid_;
    return true;
  }
  bool Close() {
    if (--inGrid_ == 0) grid_ = nullptr;
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  int depth_ = 0;     // containers open outside the grids
  int pending_ = -1;  // the grid a key of the map has just named
  CapturedGrid* grid_ = nullptr;
  int inGrid_ = 0;  // 1 in the grid's list, 2 in a column, more inside a value
};

// The grids the parser captured, by key.
struct Grids {
  const CapturedGrid* of[kGrids] = {};
};

// A grid of `columns` lists of `count` values, each read by cell(x, y,
// value, bad): bad is the value's fault when it is no whole number.
template <typename Cell>
void Grid(const Json& v, const CapturedGrid* g, const std::string& where, int columns, int count,
          const char* rowsText, Cell&& cell) {
  if (!v.is_null() || !g) Refuse(where, "is not a list of columns");
  if (g->columns.size() != static_cast<size_t>(columns))
    Refuse(where,
           std::to_string(g->columns.size()) + " columns; the map has " + std::to_string(columns));
  for (size_t x = 0; x < g->columns.size(); ++x) {
    const std::vector<uint32_t>& column = g->columns[x];
    if (x == g->notListColumn) Refuse(Index(where, x), "is not a list");
    if (column.size() != static_cast<size_t>(count))
      Refuse(Index(where, x), std::to_string(column.size()) + " values; a column holds " +
                                  std::to_string(count) + " (" + rowsText + ")");
    for (size_t y = 0; y < column.size(); ++y)
      cell(x, y, column[y], g->hasBad && x == g->bad.x && y == g->bad.y ? &g->bad : nullptr);
  }
}

// A grid value out of 0 .. hi.
[[noreturn]] void RefuseValue(const std::string& where, uint64_t v, const BadValue* bad,
                              uint64_t hi) {
  if (bad && !bad->wholeOutOfRange)
    Refuse(where, ShowInputText(bad->shown) + " is not a whole number");
  Refuse(where, (bad ? ShowInputText(bad->shown) : std::to_string(v)) + " is out of range (0 to " +
                    std::to_string(hi) + ")");
}

// ---- reading: what the JSON says ----------------------------------------------------

struct DocBuilding {
  std::string name;
  int16_t mapX = 0, mapY = 0;
  uint32_t cellClass = 0, destroyedClass = 0, destroyable = 0;
  uint8_t flags = 0;
  uint32_t destroyActionSet = BUILDING_EXPLOSION_SET, destroyAction = 0;
  uint8_t extra = 0;
  BuildingPicture* picture = nullptr;
};

struct DocSprite {
  int mapX = 0, mapY = 0, offX = 32, offY = 16;
  uint32_t actionSet = 0;
  int32_t startAction = 0, playAction = -1, thenAction = -1, cellClass = -1;
  int32_t gameValue1 = -1, gameValue2 = 0;
  uint8_t gameByte1 = 0, gameByte2 = 0, gameByte3 = 0;
};

// A captured grid once it is checked.
struct GridView {
  const CapturedGrid* g = nullptr;
  bool empty() const { return !g; }
  uint32_t at(size_t x, size_t i) const { return g->columns[x][i]; }
};

struct Doc {
  int columns = 0, rows = 0;
  std::string comment;
  std::string tilesets[MAX_TILESETS];
  int kinds[MAX_TILESETS];             // of the tileset each slot will hold, -1 none
  GridView terrain;                    // [x][y + 4], rows -4 .. rows + 3, or none
  GridView slots;                      // [x][y], rows 0 .. rows - 1, or none
  GridView heights;                    // as slots
  GridView attributes;                 // as terrain
  std::vector<DocBuilding> buildings;  // as the JSON lists them
  std::vector<DocSprite> sprites;
};

bool IsEmptySlot(const std::string& name) {
  return strcasecmp(name.c_str(), MAP34_EMPTY_SLOT_NAME) == 0;
}

// A tileset or building name: a plain file name of up to 8 characters.
std::string PlainName(const Json& v, const std::string& where, const char* what) {
  std::string name = MapText(v, where, 64);
  bool ok = !name.empty() && name.size() <= static_cast<size_t>(kNameChars) &&
            name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
  for (char c : name) ok = ok && static_cast<unsigned char>(c) >= 32 && c != 127;
  if (!ok) Refuse(where, ShowInputText(name) + " is not a " + what + " name");
  return name;
}

void ReadTilesets(const Json& root, Doc& d) {
  for (int i = 0; i < MAX_TILESETS; ++i) {
    d.tilesets[i] = MAP34_EMPTY_SLOT_NAME;
    d.kinds[i] = -1;
  }
  const Json* v = Field(root, "tilesets");
  if (!v) return;
  if (!v->is_array()) Refuse("tilesets", "is not a list");
  if (v->size() > static_cast<size_t>(MAX_TILESETS))
    Refuse("tilesets", std::to_string(v->size()) + " names; a map has " +
                           std::to_string(MAX_TILESETS) + " slots");
  for (size_t i = 0; i < v->size(); ++i) {
    std::string where = Index("tilesets", i);
    const Json& n = (*v)[i];
    if (n.is_string() && IsEmptySlot(n.get<std::string>())) {
      d.tilesets[i] = n.get<std::string>();
      continue;
    }
    std::string name = PlainName(n, where, "tileset");
    std::vector<uint8_t> bytes;
    std::string file = name + ".til";
    if (!ReadDataFile(("til\\" + file).c_str(), &bytes))
      Refuse(where, "the tileset " + ShowInputText(file) + " cannot be found");
    TilesetData data;
    if (ParseTileset(bytes.data(), bytes.size(), &data) != TILESET_OK)
      Refuse(where, "the tileset " + ShowInputText(file) + " is damaged");
    int32_t count = 0, kind = 0;
    ParseTilesetHeader(bytes.data(), bytes.size(), &count, &kind);
    d.tilesets[i] = name;
    // Only slot 0 takes a pure height set; the loader leaves the slot empty.
    d.kinds[i] = (i != 0 && kind == TILESET_HEIGHT) ? -1 : kind;
  }
}

void ReadGrids(const Json& root, const Grids& grids, Doc& d) {
  const Json* terrain = Field(root, "terrain");
  const Json* attributes = Field(root, "attributes");
  const Json* slots = Field(root, "slots");
  const Json* heights = Field(root, "heights");
  if (!terrain && !slots) Refuse("terrain", "missing (give terrain, or slots and heights)");
  const int stored = d.rows + 8;
  const std::string storedText = "rows -4 to " + std::to_string(d.rows + 3);
  const std::string playText = "rows 0 to " + std::to_string(d.rows - 1);
  // The name of a place is made only for a fault: there is one value a cell.
  if (terrain) {
    Grid(*terrain, grids.of[0], "terrain", d.columns, stored, storedText.c_str(),
         [&](size_t x, size_t y, uint64_t w, const BadValue* bad) {
           if (bad || w > 0xFFFFFFFFu || (w & ~uint64_t{kLoadedTerrainBits}))
             Refuse(Index("terrain", x, y),
                    (bad ? ShowInputText(bad->shown) : std::to_string(w)) + " is not a cell word");
         });
    d.terrain.g = grids.of[0];
  }
  if (slots) {
    Grid(*slots, grids.of[2], "slots", d.columns, d.rows, playText.c_str(),
         [&](size_t x, size_t y, uint64_t s, const BadValue* bad) {
           // Over terrain a cell left at its own slot is not painted.
           if (!bad && terrain && s == static_cast<uint64_t>(CellSlot(d.terrain.at(x, y + 4))))
             return;
           if (bad || s >= MAX_TILESETS)
             RefuseValue(Index("slots", x, y), s, bad, MAX_TILESETS - 1);
           if (d.kinds[s] < 0)
             Refuse(Index("slots", x, y), "slot " + std::to_string(s) + " holds no tileset");
         });
    d.slots.g = grids.of[2];
  }
  if (heights) {
    Grid(*heights, grids.of[3], "heights", d.columns, d.rows, playText.c_str(),
         [&](size_t x, size_t y, uint64_t h, const BadValue* bad) {
           if (bad || h > kMaxHeightLevel)
             RefuseValue(Index("heights", x, y), h, bad, kMaxHeightLevel);
           int slot = slots ? static_cast<int>(d.slots.at(x, y)) : CellSlot(d.terrain.at(x, y + 4));
           int kind = slot < MAX_TILESETS ? d.kinds[slot] : -1;
           int now = terrain ? CellHeightLevel(d.terrain.at(x, y + 4)) : 0;
           // The editor paints heights on height tilesets only.
           if (static_cast<int>(h) != now && kind != TILESET_HEIGHT && kind != TILESET_HEIGHT_BLEND)
             Refuse(Index("heights", x, y), "height " + std::to_string(h) + " on a cell of slot " +
                                                std::to_string(slot) +
                                                ", whose tileset has no slopes");
         });
    d.heights.g = grids.of[3];
  }
  if (attributes) {
    Grid(*attributes, grids.of[1], "attributes", d.columns, stored, storedText.c_str(),
         [&](size_t x, size_t y, uint64_t a, const BadValue* bad) {
           if (bad || a > 0xFFFFFFFFu) RefuseValue(Index("attributes", x, y), a, bad, 0xFFFFFFFFu);
         });
    d.attributes.g = grids.of[1];
  }
}

void ReadBuildingList(const Json& root, Doc& d) {
  const Json* v = Field(root, "buildings");
  if (!v) return;
  if (!v->is_array()) Refuse("buildings", "is not a list");
  // The file's counts are 16 bits.
  if (v->size() > 0xFFFF)
    Refuse("buildings", std::to_string(v->size()) + " buildings; a map holds at most 65535");
  const int64_t zero = 0, explosion = BUILDING_EXPLOSION_SET;
  constexpr int64_t u32 = 0xFFFFFFFFll;
  MakeDataDirectoryCurrent();
  for (size_t i = 0; i < v->size(); ++i) {
    const std::string where = Index("buildings", i);
    const Json& o = (*v)[i];
    if (!o.is_object()) Refuse(where, "is not an object");
    OnlyFields(o, where,
               {"name", "mapX", "mapY", "cellClass", "destroyedClass", "destroyable", "flags",
                "destroyActionSet", "destroyAction", "extra"});
    DocBuilding b;
    const Json* name = Field(o, "name");
    if (!name) Refuse(where + ".name", "missing");
    b.name = PlainName(*name, where + ".name", "building");
    b.mapX = static_cast<int16_t>(WholeField(o, "mapX", where, INT16_MIN, INT16_MAX, nullptr));
    b.mapY = static_cast<int16_t>(WholeField(o, "mapY", where, INT16_MIN, INT16_MAX, nullptr));
    b.cellClass = static_cast<uint32_t>(WholeField(o, "cellClass", where, 0, u32, &zero));
    b.destroyedClass = static_cast<uint32_t>(WholeField(o, "destroyedClass", where, 0, u32, &zero));
    b.destroyable = static_cast<uint32_t>(WholeField(o, "destroyable", where, 0, u32, &zero));
    b.flags = static_cast<uint8_t>(WholeField(o, "flags", where, 0, 255, &zero));
    b.destroyActionSet =
        static_cast<uint32_t>(WholeField(o, "destroyActionSet", where, 0, u32, &explosion));
    b.destroyAction = static_cast<uint32_t>(WholeField(o, "destroyAction", where, 0, u32, &zero));
    b.extra = static_cast<uint8_t>(WholeField(o, "extra", where, 0, 255, &zero));

    const std::string path = "bdg\\" + b.name + ".bdg";
    FILE* f = OpenArchivedFile(path.c_str(), "rb");
    if (f) std::fclose(f);
    b.picture = f ? GetBuildingPicture(path.c_str()) : nullptr;
    if (!b.picture) Refuse(where, ShowInputText(path) + " cannot be found");
    if (b.picture->damaged) Refuse(where, ShowInputText(path) + " is damaged");
    for (const FootprintCell& c : b.picture->footprint) {
      int x, y;
      FootprintCellAt(b.mapX, b.mapY, c, &x, &y);
      if (x < 0 || x >= d.columns || y < -4 || y >= d.rows + 4)
        Refuse(where, ShowInputText(b.name) + " at column " + std::to_string(b.mapX) + ", row " +
                          std::to_string(b.mapY) +
                          " leaves the grid: its footprint covers column " + std::to_string(x) +
                          ", row " + std::to_string(y));
    }
    d.buildings.push_back(b);
  }
}

void ReadSpriteList(const Json& root, Doc& d) {
  const Json* v = Field(root, "sprites");
  if (!v) return;
  if (!v->is_array()) Refuse("sprites", "is not a list");
  if (v->size() > 0xFFFF)
    Refuse("sprites", std::to_string(v->size()) + " sprites; a map holds at most 65535");
  constexpr int64_t i32lo = INT32_MIN, i32hi = INT32_MAX;
  const int64_t zero = 0, none = -1, midX = 32, midY = 16;
  // A sprite's column and row are bytes of the file, and 255 is never used.
  const int lastColumn = std::min(d.columns, 255) - 1, lastRow = std::min(d.rows, 255) - 1;
  for (size_t i = 0; i < v->size(); ++i) {
    const std::string where = Index("sprites", i);
    const Json& o = (*v)[i];
    if (!o.is_object()) Refuse(where, "is not an object");
    OnlyFields(
        o, where,
        {"mapX", "mapY", "offX", "offY", "actionSet", "startAction", "playAction", "thenAction",
         "cellClass", "gameValue1", "gameValue2", "gameByte1", "gameByte2", "gameByte3"});
    DocSprite s;
    s.mapX = static_cast<int>(WholeField(o, "mapX", where, INT32_MIN, INT32_MAX, nullptr));
    s.mapY = static_cast<int>(WholeField(o, "mapY", where, INT32_MIN, INT32_MAX, nullptr));
    if (s.mapX < 0 || s.mapX > lastColumn)
      Refuse(where, "column " + std::to_string(s.mapX) + " cannot hold a sprite (columns 0 to " +
                        std::to_string(lastColumn) + ")");
    if (s.mapY < 0 || s.mapY > lastRow)
      Refuse(where, "row " + std::to_string(s.mapY) + " cannot hold a sprite (rows 0 to " +
                        std::to_string(lastRow) + ")");
    s.offX = static_cast<int>(WholeField(o, "offX", where, 0, 126, &midX));
    s.offY = static_cast<int>(WholeField(o, "offY", where, 0, 126, &midY));
    s.actionSet =
        static_cast<uint32_t>(WholeField(o, "actionSet", where, 0, 0xFFFFFFFFll, nullptr));
    s.startAction = static_cast<int32_t>(WholeField(o, "startAction", where, i32lo, i32hi, &zero));
    s.playAction = static_cast<int32_t>(WholeField(o, "playAction", where, i32lo, i32hi, &none));
    s.thenAction = static_cast<int32_t>(WholeField(o, "thenAction", where, i32lo, i32hi, &none));
    s.cellClass = static_cast<int32_t>(WholeField(o, "cellClass", where, i32lo, i32hi, &none));
    s.gameValue1 = static_cast<int32_t>(WholeField(o, "gameValue1", where, i32lo, i32hi, &none));
    s.gameValue2 = static_cast<int32_t>(WholeField(o, "gameValue2", where, i32lo, i32hi, &zero));
    s.gameByte1 = static_cast<uint8_t>(WholeField(o, "gameByte1", where, 0, 255, &zero));
    s.gameByte2 = static_cast<uint8_t>(WholeField(o, "gameByte2", where, 0, 255, &zero));
    s.gameByte3 = static_cast<uint8_t>(WholeField(o, "gameByte3", where, 0, 255, &zero));
    d.sprites.push_back(s);
  }
}

void ReadDoc(const Json& root, const Grids& grids, Doc& d, MapFromJson* out) {
  if (!root.is_object()) Refuse("the map", "is not a JSON object");
  OnlyFields(root, "",
             {"file", "version", "columns", "rows", "comment", "tilesets", "terrain", "slots",
              "heights", "attributes", "buildings", "sprites"});
  if (const Json* f = Field(root, "file")) {
    if (!f->is_string()) Refuse("file", Shown(*f) + " is not a text");
    out->hasFile = true;
    out->file = f->get<std::string>();
  }
  if (const Json* v = Field(root, "version")) Whole(*v, "version", 0, 0xFFFF);
  d.columns = static_cast<int>(WholeField(root, "columns", "", 3, MAP_MAX_COLUMNS, nullptr));
  if (d.columns % 2 == 0)
    Refuse("columns", std::to_string(d.columns) + " is even; a map has an odd number of columns");
  d.rows = static_cast<int>(WholeField(root, "rows", "", 1, MAP_MAX_ROWS, nullptr));
  if (const Json* c = Field(root, "comment")) d.comment = MapText(*c, "comment", MAP_COMMENT_BYTES);
  ReadTilesets(root, d);
  ReadGrids(root, grids, d);
  ReadBuildingList(root, d);
  ReadSpriteList(root, d);
  out->comment = d.comment;
}

// ---- making the map ---------------------------------------------------------------

int SlotKind(int slot) { return slot < MAX_TILESETS ? SlotTilesetKind(slot) : -1; }

// Paints the slots of the playing area as the editor's tile page does (the
// slot's tiles are chosen by the rules, a fixed set keeps the tile). Over
// given terrain only the cells whose slot differs are painted, as a user
// would paint them.
void PaintSlots(const Doc& d) {
  for (int x = 0; x < d.columns; ++x)
    for (int y = 0; y < d.rows; ++y) {
      uint32_t slot = d.slots.at(x, y);
      uint32_t w = GetCell(x, y);
      if (w == MAP34_BORDER_CELL) continue;
      if (!d.terrain.empty() && static_cast<uint32_t>(CellSlot(w)) == slot) continue;
      if (SlotKind(static_cast<int>(slot)) == TILESET_FIXED)
        SetCell(x, y, (w & ~MAP34_SLOT_MASK) | slot, 0, 0);
      else
        SetCell(x, y, (w & ~(MAP34_SLOT_MASK | MAP34_TILE_MASK)) | slot, 1, 0);
    }
}

// Paints the heights one level at a time, as the editor's height page
// does: all cells up to level 1, then 2, ..., then down again where the
// grid asks for less than the terrain held. The spreading rule keeps
// neighbours within one level, so it only ever smooths; a cell it lifted
// above its own height in the grid is left so, since lowering it again
// would pull down the slope that lifted it.
void PaintHeights(const Doc& d) {
  auto target = [&](int x, int y) { return static_cast<int>(d.heights.at(x, y)); };
  std::vector<uint8_t> before(static_cast<size_t>(d.columns) * d.rows);
  for (int x = 0; x < d.columns; ++x)
    for (int y = 0; y < d.rows; ++y)
      before[static_cast<size_t>(x) * d.rows + y] =
          static_cast<uint8_t>(CellHeightLevel(GetCell(x, y)));
  auto paint = [&](int x, int y, int level) {
    uint32_t w = GetCell(x, y);
    int kind = SlotKind(CellSlot(w));
    if (kind != TILESET_HEIGHT && kind != TILESET_HEIGHT_BLEND) return;
    SetCell(x, y, WithTileCode(WithHeightLevel(w, level), 0), 1, 0);
  };
  for (int level = 1; level <= kMaxHeightLevel; ++level)
    for (int x = 0; x < d.columns; ++x)
      for (int y = 0; y < d.rows; ++y)
        if (target(x, y) >= level && CellHeightLevel(GetCell(x, y)) < level) paint(x, y, level);
  for (int level = kMaxHeightLevel - 1; level >= 0; --level)
    for (int x = 0; x < d.columns; ++x)
      for (int y = 0; y < d.rows; ++y)
        if (target(x, y) <= level && before[static_cast<size_t>(x) * d.rows + y] > level &&
            CellHeightLevel(GetCell(x, y)) > level)
          paint(x, y, level);
}

bool MakeMap(const Doc& d, std::string* error) {
  RemoveAllBuildings();
  ClearMapSprites();
  if (CreateMapGrid(d.columns, d.rows) == 0) {
    *error = "there is not enough memory for the map";
    return false;
  }
  for (int i = 0; i < MAX_TILESETS; ++i) {
    SetSlotName(i, d.tilesets[i].c_str());
    EmptyTileset(GetTilesetSlot(i));
    if (!IsEmptySlot(d.tilesets[i]))
      LoadTileset(GetTilesetSlot(i), (d.tilesets[i] + ".til").c_str(), i);
  }
  for (int x = 0; x < d.columns; ++x)
    for (int y = -4; y < d.rows + 4; ++y) {
      // What the file holds of the word; the rest loading works out again.
      uint32_t w = d.terrain.empty() ? 0 : d.terrain.at(x, y + 4) & 0xFFFF;
      StoreCellTerrain(x, y, w);
      StoreCellAttrib(x, y, CellTileAttribute(w));
    }
  if (!d.slots.empty()) PaintSlots(d);
  if (!d.heights.empty()) PaintHeights(d);

  // The loader creates and stamps the file's records in file order, each
  // at the head of its list, so the JSON (the loaded lists) stands in the
  // reverse of the file's order. Made in the JSON's order, the lists come
  // out in the file's order, to be written so; what the loader does to the
  // cells is then done walking the lists, which is the file's order: the
  // buildings stamped, the sprites' movement classes written.
  for (const DocBuilding& j : d.buildings) {
    Building* b = CreateBuilding(new Building, j.picture->name, j.mapX, j.mapY);
    if (!b) continue;  // checked before; the picture is cached
    b->destroyActionSet = j.destroyActionSet;
    b->destroyAction = j.destroyAction;
    b->cellClass = j.cellClass;
    b->destroyedClass = j.destroyedClass;
    // As the loader: destroyable only with a destroyed version to show.
    std::string ruin = "bdg\\" + std::string(j.picture->name).substr(0, 7) + "1.bdg";
    FILE* f = j.destroyable ? OpenArchivedFile(ruin.c_str(), "rb") : nullptr;
    if (f) std::fclose(f);
    b->destroyable = f ? BUILDING_DESTROYABLE : 0;
    b->flags = j.flags;
    b->extra = j.extra;
  }
  for (Building* b = FirstBuilding(); b; b = b->next) StampBuilding(b, 1);
  for (const DocSprite& j : d.sprites)
    CreateMapSprite(nullptr, j.actionSet, j.startAction, j.playAction, j.thenAction, j.mapX, j.mapY,
                    j.offX, j.offY, j.cellClass, j.gameValue1, j.gameValue2, j.gameByte1,
                    j.gameByte2, j.gameByte3);
  for (MapSprite* s = FirstMapSprite(); s; s = s->next)
    if (s->cellClass != -1) SetCellClass(s->_mapX, s->_mapY, static_cast<uint32_t>(s->cellClass));
  MarkOffMapCells();
  if (!d.attributes.empty())
    for (int x = 0; x < d.columns; ++x)
      for (int y = -4; y < d.rows + 4; ++y) StoreCellAttrib(x, y, d.attributes.at(x, y + 4));
  SetMapComment(d.comment.c_str());
  return true;
}

// "[json.exception.parse_error.101] parse error at line 1, column 5: syntax
// error ..." without the parser's own prefix.
std::string ParserText(const std::string& what) {
  size_t at = what.find("column ");
  if (at != std::string::npos) {
    size_t colon = what.find(": ", at);
    if (colon != std::string::npos) return what.substr(colon + 2);
  }
  size_t bracket = what.find("] ");
  return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

}  // namespace

std::string ShowInputText(std::string_view text) { return ShownText(text); }

std::string MapToJson(const std::string& file, int version) {
  OrderedJson j;
  j["file"] = Latin1ToUtf8(file.data(), file.size());
  j["version"] = version;
  j["columns"] = MapColumns();
  j["rows"] = MapRows();
  j["comment"] = Latin1ToUtf8(GetMapComment(), MAP34_COMMENT_SIZE);
  OrderedJson names = OrderedJson::array();
  for (int i = 0; i < MAX_TILESETS; ++i)
    names.push_back(Latin1ToUtf8(GetSlotName(i), MAP34_NAME_SIZE));
  j["tilesets"] = std::move(names);
  j["terrain"] = nullptr;  // spliced in below
  j["attributes"] = nullptr;
  OrderedJson buildings = OrderedJson::array();
  for (const Building* b = FirstBuilding(); b; b = b->next) {
    OrderedJson o;
    o["name"] = b->picture ? Latin1ToUtf8(b->picture->name, MAP34_NAME_SIZE) : std::string();
    o["mapX"] = b->mapX;
    o["mapY"] = b->mapY;
    o["cellClass"] = b->cellClass;
    o["destroyedClass"] = b->destroyedClass;
    o["destroyable"] = b->destroyable;
    o["flags"] = b->flags;
    o["destroyActionSet"] = b->destroyActionSet;
    o["destroyAction"] = b->destroyAction;
    o["extra"] = b->extra;
    buildings.push_back(std::move(o));
  }
  j["buildings"] = std::move(buildings);
  OrderedJson sprites = OrderedJson::array();
  for (const MapSprite* s = FirstMapSprite(); s; s = s->next) {
    OrderedJson o;
    o["mapX"] = s->_mapX;
    o["mapY"] = s->_mapY;
    o["offX"] = s->_offX;
    o["offY"] = s->_offY;
    o["actionSet"] = s->actionSet;
    o["startAction"] = s->startAction;
    o["playAction"] = s->playAction;
    o["thenAction"] = s->thenAction;
    o["cellClass"] = s->cellClass;
    o["gameValue1"] = s->gameValue1;
    o["gameValue2"] = s->gameValue2;
    o["gameByte1"] = s->gameByte1;
    o["gameByte2"] = s->gameByte2;
    o["gameByte3"] = s->gameByte3;
    sprites.push_back(std::move(o));
  }
  j["sprites"] = std::move(sprites);
  // Non-ASCII as \u escapes: the line stays plain ASCII whatever the
  // terminal or diff tool makes of UTF-8.
  std::string out = j.dump(-1, ' ', true);
  Splice(out, "terrain", CellLists(false));
  Splice(out, "attributes", CellLists(true));
  return out;
}

bool MapJsonToMap(std::string_view text, MapFromJson* out, MapJsonError* error) {
  *out = MapFromJson{};
  *error = MapJsonError{};
  Json root;
  auto capture = std::make_unique<Capture>(root);
  try {
    Json::sax_parse(text.begin(), text.end(), capture.get());
  } catch (const std::exception& e) {
    error->text = ShowInputText(e.what());
    return false;
  }
  if (capture->failed) {
    error->column = std::max<size_t>(capture->errorByte, 1);
    error->text = ShowInputText(ParserText(capture->errorText));
    return false;
  }
  Grids grids;
  for (int i = 0; i < kGrids; ++i)
    if (capture->captured[i]) grids.of[i] = &capture->grids[i];
  Doc d;
  try {
    ReadDoc(root, grids, d, out);
  } catch (const Refusal& r) {
    error->text = r.text;
    return false;
  } catch (const std::exception& e) {
    error->text = ShowInputText(e.what());
    return false;
  }
  return MakeMap(d, &error->text);
}
