// Reading a TMX back into a map JSON, word for word or painted.
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <stdexcept>
#include <unordered_map>

#include "base/shown.h"
#include "map/map34.h"
#include "tools/tmx/tmx.h"
#include "tools/tmx/tmx_format.h"

namespace {

using Json = nlohmann::ordered_json;

// A fault: the element and what is wrong with it; thrown inside this file
// only, caught at its one entry.
struct Fault {
  // The finished one-line message, "where: what", which TmxToMapJson copies to its caller's error.
  std::string text;
};
// Throws and so never returns, which lets callers go straight on with a value once its check has
// passed. Nothing between here and TmxToMapJson catches the Fault.
[[noreturn]] void Refuse(const std::string& where, const std::string& what) {
  throw Fault{where + ": " + what};
}

// Text from the file, fit for a one-line message.
std::string Shown(std::string_view s) {
  // The cut comes before ShownText, so a huge attribute or layer item cannot swell the message.
  std::string out = ShownText(s.substr(0, 60));
  if (s.size() > 60) out += "...";
  return out;
}

// std::from_chars skips no blanks, so they are trimmed here; CSV items that follow a line break
// need that. The whole of the rest must be one number: " 12\n" gives 12, while "", "12x" and "+5"
// give false, as does a number beyond 64 bits. After false, *v is not to be used, since "12x" has
// already stored 12 in it.
bool ParseI64(std::string_view s, int64_t* v) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\n' || s.front() == '\r' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t'))
    s.remove_suffix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Both bounds are inclusive. A missing attribute is refused apart from a bad one, since pugixml
// reads it as an empty string. v has no value until ParseI64 succeeds, so the range tests must
// stay behind it in the condition.
int64_t IntAttr(pugi::xml_node n, const char* name, const std::string& where, int64_t lo,
                int64_t hi) {
  pugi::xml_attribute a = n.attribute(name);
  if (!a) Refuse(where, std::string("no ") + name);
  int64_t v;
  if (!ParseI64(a.value(), &v) || v < lo || v > hi)
    Refuse(where, std::string(name) + " " + Shown(a.value()) + " is not " + std::to_string(lo) +
                      " to " + std::to_string(hi));
  return v;
}

// A missing attribute reads as "" and so fails the comparison, which makes these attributes
// required even where Tiled has a default.
void Expect(pugi::xml_node n, const char* name, const char* value, const std::string& where) {
  if (std::strcmp(n.attribute(name).value(), value) != 0)
    Refuse(where, std::string(name) + " is \"" + Shown(n.attribute(name).value()) + "\", not \"" +
                      value + "\"");
}

// One property's name and text, a marked JSON string decoded.
void PropertyOf(pugi::xml_node p, std::string* name, std::string* value) {
  *name = p.attribute("name").value();
  // Tiled writes long texts as the element's text.
  pugi::xml_attribute v = p.attribute("value");
  *value = v ? v.value() : p.text().get();
  // A name must be longer than the suffix to count as marked, so stripping never leaves an empty
  // name. For example "comment (json)" with the text "a\nb", quotes included, becomes the property
  // "comment" with a real line break between a and b.
  const size_t n = std::strlen(TMX_JSON_SUFFIX);
  if (name->size() > n && name->compare(name->size() - n, n, TMX_JSON_SUFFIX) == 0) {
    name->resize(name->size() - n);
    // With exceptions off, bad JSON comes back as a discarded value, which is no string, so the
    // one test below refuses both bad JSON and JSON of another type.
    Json text = Json::parse(*value, nullptr, false);
    if (!text.is_string()) Refuse("property " + Shown(*name), "not a JSON string");
    *value = text.get<std::string>();
  }
}

// Names are stored after decoding, so "comment" and "comment (json)" share one key, and the later
// of two equal names wins.
std::unordered_map<std::string, std::string> Properties(pugi::xml_node n) {
  std::unordered_map<std::string, std::string> out;
  for (pugi::xml_node p : n.child("properties").children("property")) {
    std::string name, value;
    PropertyOf(p, &name, &value);
    out[name] = value;
  }
  return out;
}

// ---- layer data --------------------------------------------------------------------------

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// acc takes in six bits a character and gives out a byte whenever eight are waiting; older bits
// run off the top of the unsigned value or are cut by the cast. "AQAA" has the values 0, 16, 0, 0:
// after the second there are 12 bits, so 16 >> 4 gives byte 1 and four bits stay, and the rest
// give 0 and 0. Fewer than eight bits left at the end are dropped.
std::vector<uint8_t> FromBase64(std::string_view s, const std::string& where) {
  std::vector<uint8_t> out;
  out.reserve(s.size() / 4 * 3);
  uint32_t acc = 0;
  int bits = 0;
  bool ended = false;
  for (char c : s) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    // After the first '=' just blanks and further '=' may follow; another base64 character is
    // refused below.
    if (c == '=') {
      ended = true;
      continue;
    }
    int v = Base64Value(c);
    if (v < 0 || ended) Refuse(where, "not base64");
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return out;
}

// Exactly size bytes out of zlib or gzip data, never more.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& in, size_t size,
                             const std::string& where) {
  // The spare byte shows up data that is too long: such a stream fills size + 1 bytes, so got ends
  // above size. Without it, a stream cut off by a full buffer would look much like one of the
  // right length.
  std::vector<uint8_t> out(size + 1);
  z_stream z;
  // Zeroed allocator fields make zlib use its own malloc and free.
  std::memset(&z, 0, sizeof z);
  // 15 is the largest window, and adding 32 makes zlib tell a zlib header from a gzip one by
  // itself, so both compressions share this path.
  if (inflateInit2(&z, 15 + 32) != Z_OK) Refuse(where, "cannot start zlib");
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // One call is enough because all the input and all the output space are there from the start.
  // Z_STREAM_END is the sole result that means the stream was complete and its checksum held.
  int r = inflate(&z, Z_FINISH);
  size_t got = out.size() - z.avail_out;
  // This must come before Refuse, which throws; zlib's state would leak otherwise.
  inflateEnd(&z);
  if (r != Z_STREAM_END || got != size)
    Refuse(where, r == Z_STREAM_END || r == Z_BUF_ERROR || r == Z_OK
                      ? "holds " + std::string(got > size ? "more" : "fewer") + " than " +
                            std::to_string(size / 4) + " cells"
                      : "not zlib data");
  // Drops the spare byte, so the caller gets size bytes.
  out.resize(size);
  return out;
}

// Returns the gids in file order, row by row, so cell i is column i % columns of stored row i /
// columns. Tiled's flip flags are still in the high bits. The result has exactly cells entries, or
// the layer is refused, so callers index it without checking.
std::vector<uint32_t> LayerGids(pugi::xml_node layer, size_t cells, const std::string& where) {
  pugi::xml_node data = layer.child("data");
  const std::string at = where + " data";
  if (!data) Refuse(where, "no data");
  if (data.child("chunk")) Refuse(at, "chunks of an infinite map are not read");
  std::string encoding = data.attribute("encoding").value();
  std::string compression = data.attribute("compression").value();
  std::vector<uint32_t> gids;
  gids.reserve(cells);
  if (encoding == "csv") {
    if (!compression.empty()) Refuse(at, "CSV is never compressed");
    std::string_view text = data.text().get();
    size_t start = 0;
    // The test is <= so that the empty item after a trailing comma is looked at too: "1,2," is
    // refused for its third item, and so is an empty layer.
    while (start <= text.size()) {
      size_t comma = text.find(',', start);
      std::string_view item = text.substr(
          start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      int64_t v;
      // The range is all 32 bits because the flags sit at the top: tile 5 flipped horizontally is
      // written as 2147483653.
      if (!ParseI64(item, &v) || v < 0 || v > 0xFFFFFFFFll)
        Refuse(at, "\"" + Shown(item) + "\" is not a tile");
      // Tested before the push, so an overlong list stops at its first extra item instead of
      // growing the vector.
      if (gids.size() == cells) Refuse(at, "holds more than " + std::to_string(cells) + " cells");
      gids.push_back(static_cast<uint32_t>(v));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  } else if (encoding == "base64") {
    std::vector<uint8_t> bytes = FromBase64(data.text().get(), at);
    if (compression == "zlib" || compression == "gzip")
      bytes = Inflate(bytes, cells * 4, at);
    else if (!compression.empty())
      Refuse(at, "compression \"" + Shown(compression) + "\" is not read (zlib and gzip are)");
    // Inflate has already made sure of its length; this catches uncompressed data that is too
    // short or too long, before the loop below indexes it.
    if (bytes.size() != cells * 4)
      Refuse(at,
             "holds " + std::to_string(bytes.size() / 4) + " cells, not " + std::to_string(cells));
    // Gids are stored low byte first. Putting them together byte by byte gives the same value on a
    // host of either byte order.
    for (size_t i = 0; i < cells; ++i)
      gids.push_back(uint32_t{bytes[i * 4]} | (uint32_t{bytes[i * 4 + 1]} << 8) |
                     (uint32_t{bytes[i * 4 + 2]} << 16) | (uint32_t{bytes[i * 4 + 3]} << 24));
  } else if (encoding.empty()) {
    Refuse(at, "tiles as XML elements are not read (use CSV or base64)");
  } else {
    Refuse(at, "encoding \"" + Shown(encoding) + "\" is not read");
  }
  // What is left to catch here is a CSV list that ended early.
  if (gids.size() != cells)
    Refuse(at, "holds " + std::to_string(gids.size()) + " cells, not " + std::to_string(cells));
  return gids;
}

// ---- tilesets ----------------------------------------------------------------------------

enum GidKind : uint8_t { GID_NONE, GID_TILE, GID_SLOT, GID_LEVEL };
// What one gid stands for. kind says which fields count: GID_TILE uses level, slot and tile,
// GID_SLOT uses slot, GID_LEVEL uses level. GID_NONE marks a number that no tileset has claimed.
struct GidEntry {
  GidKind kind = GID_NONE;
  uint8_t level = 0;  // GID_TILE: its height; GID_LEVEL: the level
  uint8_t slot = 0;
  uint16_t tile = 0;  // the word's tile code
};

// Bounds firstgid, tile ids and their sum, and with them the gids table, which is sized by the
// highest number seen: one tile with a vast id cannot ask for a vast table.
constexpr int64_t kMostGids = 1 << 20;

// The map's size and its table of tiles, indexed by gid. Read sets columns and rows first, then
// passes every tileset to ReadTileset, and after that looks up layer cells with Entry. rows is the
// playing area alone, without the eight extra stored rows.
struct Reader {
  int columns = 0, rows = 0;
  std::vector<GidEntry> gids;

  // The flag bits are masked off before the lookup. Gid 0, Tiled's empty cell, is refused here
  // because firstgid starts at 1 and entry 0 is never claimed, so callers skip empty cells first.
  // cell serves the message alone.
  const GidEntry& Entry(uint32_t gid, const std::string& where, size_t cell) const {
    uint32_t g = gid & TMX_GID_MASK;
    if (g >= gids.size() || gids[g].kind == GID_NONE)
      Refuse(where, "cell " + CellName(cell) + ": tile " + std::to_string(g) +
                        " is in none of the map's tilesets");
    return gids[g];
  }
  // Turns a row-by-row cell index into map coordinates, whose rows start at -4. With 65 columns,
  // cell 330 is column 5 of stored row 5, so it is named (5, 1).
  std::string CellName(size_t cell) const {
    int x = static_cast<int>(cell % static_cast<size_t>(columns));
    int y = static_cast<int>(cell / static_cast<size_t>(columns)) - 4;
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
  }

  // Enters each listed tile under firstgid + id. The tileset's name picks the kind: the two
  // palette names give swatches, and other names give map tiles, which need a level for the whole
  // tileset and a slot and tile code for each tile.
  void ReadTileset(pugi::xml_node ts, int index) {
    const std::string where =
        "tileset " + std::to_string(index) + " (\"" + Shown(ts.attribute("name").value()) + "\")";
    if (ts.attribute("source"))
      Refuse(where, "a tileset in a file of its own is not read; embed it in the map");
    int64_t first = IntAttr(ts, "firstgid", where, 1, kMostGids);
    auto props = Properties(ts);
    std::string name = ts.attribute("name").value();
    // The buildings' pictures only show the objects; the objects' properties
    // are what is read.
    if (name == TMX_BUILDINGS) return;
    GidKind kind = name == TMX_SLOTS ? GID_SLOT : name == TMX_HEIGHTS ? GID_LEVEL : GID_TILE;
    int64_t level = 0;
    if (kind == GID_TILE) {
      auto l = props.find(TMX_PROP_LEVEL);
      if (l == props.end() || !ParseI64(l->second, &level) || level < 0 || level > 7)
        Refuse(where, "no property level (0 to 7)");
    }
    // A number without a tile element of its own stays GID_NONE, and a layer cell that uses it is
    // refused by Entry.
    for (pugi::xml_node t : ts.children("tile")) {
      const std::string tw = where + " tile";
      int64_t id = IntAttr(t, "id", tw, 0, kMostGids);
      const std::string at = where + " tile " + std::to_string(id);
      int64_t gid = first + id;
      if (gid >= kMostGids) Refuse(at, "its number is too high");
      // The table must grow before the reference e is taken, since a resize can move the entries.
      if (static_cast<size_t>(gid) >= gids.size()) gids.resize(static_cast<size_t>(gid) + 1);
      GidEntry& e = gids[static_cast<size_t>(gid)];
      // This also catches the same id listed twice within one tileset.
      if (e.kind != GID_NONE) Refuse(at, "tile " + std::to_string(gid) + " is in two tilesets");
      auto tp = Properties(t);
      // Reads a required tile property from 0 to hi. A missing, malformed or out-of-range value is
      // refused with the same message, so the narrowing casts below lose nothing.
      auto number = [&](const char* prop, int64_t hi) {
        auto p = tp.find(prop);
        int64_t v;
        if (p == tp.end() || !ParseI64(p->second, &v) || v < 0 || v > hi)
          Refuse(at, std::string("no property ") + prop + " (0 to " + std::to_string(hi) + ")");
        return v;
      };
      e.kind = kind;
      if (kind == GID_TILE) {
        e.level = static_cast<uint8_t>(level);
        e.slot = static_cast<uint8_t>(number(TMX_PROP_SLOT_OF, 15));
        // 511 is the most that nine bits hold, which is the room a word has for its tile code.
        e.tile = static_cast<uint16_t>(number(TMX_PROP_TILE, 511));
      } else if (kind == GID_SLOT) {
        e.slot = static_cast<uint8_t>(number(TMX_PROP_SLOT_OF, MAX_TILESETS - 1));
      } else {
        e.level = static_cast<uint8_t>(number(TMX_PROP_LEVEL, 7));
      }
    }
  }
};

// "12" becomes the number 12, while "12a", or a number too big for 64 bits, stays text.
Json NumberOrText(const std::string& s) {
  int64_t v;
  if (ParseI64(s, &v)) return v;
  return s;
}

// Gathers the objects of every matching group directly under the map, in file order, so several
// groups of one name make one list. No such group gives an empty array.
Json ObjectList(pugi::xml_node map, const char* name) {
  Json list = Json::array();
  for (pugi::xml_node g : map.children("objectgroup")) {
    if (std::strcmp(g.attribute("name").value(), name) != 0) continue;
    for (pugi::xml_node o : g.children("object")) {
      Json item = Json::object();
      // In the order written, so the JSON reads as --json writes it.
      for (pugi::xml_node p : o.child("properties").children("property")) {
        std::string key, value;
        PropertyOf(p, &key, &value);
        // A name stays text even when it looks like a number, so a building called "12" does not
        // turn into a number.
        item[key] = key == "name" ? Json(value) : NumberOrText(value);
      }
      if (!item.contains("name") && std::strcmp(name, TMX_BUILDINGS) == 0 &&
          o.attribute("name").value()[0])
        item["name"] = o.attribute("name").value();
      list.push_back(std::move(item));
    }
  }
  return list;
}

// Works in a fixed order: check the map's shape, read the tilesets, collect one word for each
// cell, then build the JSON. Layers come after tilesets because their gids mean nothing until the
// table is full. A Fault can leave out half filled, so the caller passes a scratch object.
void Read(std::string_view text, bool painted, TmxMap* out) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) Refuse("XML at byte " + std::to_string(parsed.offset), parsed.description());
  pugi::xml_node map = doc.child("map");
  if (!map) Refuse("map", "no <map> element: not a TMX map");
  Expect(map, "orientation", "staggered", "map");
  Expect(map, "staggeraxis", "x", "map");
  Expect(map, "staggerindex", "even", "map");
  // A map without this attribute reads as 0 and is taken as finite.
  if (map.attribute("infinite").as_int() != 0) Refuse("map", "an infinite map is not read");
  if (IntAttr(map, "tilewidth", "map", 0, 1 << 16) != TMX_TILE_W ||
      IntAttr(map, "tileheight", "map", 0, 1 << 16) != TMX_TILE_H)
    Refuse("map", "tiles are not 64 x 32");
  Reader r;
  r.columns = static_cast<int>(IntAttr(map, "width", "map", 3, 255));
  if (!(r.columns & 1)) Refuse("map", "width " + std::to_string(r.columns) + " is not odd");
  // The height counts eight rows beyond the playing area, four above and four below, so 72 stored
  // rows give 64 and the least height, 9, gives 1.
  r.rows = static_cast<int>(IntAttr(map, "height", "map", 9, 255 + 8)) - 8;
  const int stored = r.rows + 8;
  const size_t cells = static_cast<size_t>(r.columns) * stored;

  auto props = Properties(map);
  int index = 0;
  for (pugi::xml_node ts : map.children("tileset")) r.ReadTileset(ts, index++);

  // The words: every cell from exactly one place.
  std::vector<uint32_t> words(cells, 0);
  // Makes sure a cell gets its word once: a second source is refused as it turns up, and a cell
  // without any is refused after the last source.
  std::vector<uint8_t> from(cells, 0);  // 0 none, 1 a layer, 2 the undrawn list
  // Empty means that the layer was not there: a layer that was read has at least 3 x 9 cells.
  std::vector<uint32_t> slotGids, levelGids;
  for (pugi::xml_node l : map.children("layer")) {
    std::string name = l.attribute("name").value();
    const std::string where = "layer \"" + Shown(name) + "\"";
    if (IntAttr(l, "width", where, 0, 1 << 16) != r.columns ||
        IntAttr(l, "height", where, 0, 1 << 16) != stored)
      Refuse(where, "is not the map's size");
    std::vector<uint32_t> gids = LayerGids(l, cells, where);
    // The palette layers are set aside and add nothing to words. Their cells are looked up further
    // down, in a painted read only.
    if (name == TMX_SLOTS) {
      slotGids = std::move(gids);
      continue;
    }
    if (name == TMX_HEIGHTS) {
      levelGids = std::move(gids);
      continue;
    }
    for (size_t i = 0; i < cells; ++i) {
      uint32_t g = gids[i];
      if (!(g & TMX_GID_MASK)) continue;
      // A word has bits for the two flips but none for a diagonal flip or a hexagonal turn.
      if (g & (TMX_FLIP_D | TMX_ROTATE_HEX))
        Refuse(where, "cell " + r.CellName(i) + " is turned, which no cell can be (flip it)");
      const GidEntry& e = r.Entry(g, where, i);
      if (e.kind != GID_TILE)
        Refuse(where, "cell " + r.CellName(i) + " holds a palette tile; paint those in the " +
                          "slots and heights layers");
      if (from[i]) Refuse(where, "cell " + r.CellName(i) + " has a tile in another layer too");
      // The flips are XORed in, not set, because the tile's own code may already hold those bits.
      // Code 0x185 flipped horizontally in Tiled becomes 0x085, back to its unflipped form.
      uint32_t code = e.tile;
      if (g & TMX_FLIP_V) code ^= 0x80;
      if (g & TMX_FLIP_H) code ^= 0x100;
      // The word has the slot in bits 0 to 3, the level in bits 4 to 6 and the tile code in bits 7
      // to 15. Slot 2, level 3 and code 0x105 give 2 + 48 + 33408 = 33458.
      words[i] = static_cast<uint32_t>(e.slot) | (uint32_t{e.level} << 4) | (code << 7);
      from[i] = 1;
    }
  }
  {
    // Cells that draw nothing have no tile in a layer, so their words come from this list of
    // X,Y,WORD items parted by spaces. "5,-4,14" puts word 14 in column 5 of the first stored row.
    std::string list = props.count(TMX_PROP_UNDRAWN) ? props[TMX_PROP_UNDRAWN] : "";
    const std::string where = "map property undrawn";
    size_t at = 0;
    while (at < list.size()) {
      size_t end = list.find(' ', at);
      if (end == std::string::npos) end = list.size();
      std::string item = list.substr(at, end - at);
      at = end + 1;
      if (item.empty()) continue;
      int64_t v[3];
      size_t p = 0;
      // The first two numbers end at a comma and the third takes the rest of the item, so in
      // "1,2,3,4" the last part is "3,4" and the item is refused.
      for (int k = 0; k < 3; ++k) {
        size_t c = k < 2 ? item.find(',', p) : item.size();
        if (c == std::string::npos || !ParseI64(std::string_view(item).substr(p, c - p), &v[k]))
          Refuse(where, "\"" + Shown(item) + "\" is not X,Y,WORD");
        p = c + 1;
      }
      if (v[0] < 0 || v[0] >= r.columns || v[1] < -4 || v[1] >= r.rows + 4 || v[2] < 0 ||
          v[2] > 0xFFFF)
        Refuse(where, "\"" + Shown(item) + "\" is no cell of the map");
      size_t i = static_cast<size_t>(v[1] + 4) * r.columns + static_cast<size_t>(v[0]);
      // from is also set for cells this list has already named, so an item given twice is refused
      // too.
      if (from[i]) Refuse(where, "cell " + r.CellName(i) + " also has a tile in a layer");
      words[i] = static_cast<uint32_t>(v[2]);
      from[i] = 2;
    }
  }
  // Past this point a word of 0 is one the file gave, not the vector's initial value.
  for (size_t i = 0; i < cells; ++i)
    if (!from[i]) Refuse("map", "cell " + r.CellName(i) + " has a tile in no layer");

  Json j = Json::object();
  if (props.count(TMX_PROP_FILE)) j["file"] = props[TMX_PROP_FILE];
  // A map with no version property counts as version 50.
  int64_t version = 50;
  if (props.count(TMX_PROP_VERSION) && !ParseI64(props[TMX_PROP_VERSION], &version))
    Refuse("map property version", "\"" + Shown(props[TMX_PROP_VERSION]) + "\" is no number");
  j["version"] = version;
  j["columns"] = r.columns;
  j["rows"] = r.rows;
  j["comment"] = props.count(TMX_PROP_COMMENT) ? props[TMX_PROP_COMMENT] : "";
  Json tilesets = Json::array();
  // A slot without a property gets the empty slot's name, so the array always has MAX_TILESETS
  // entries and its index is the slot number.
  for (int i = 0; i < MAX_TILESETS; ++i) {
    auto p = props.find(TMX_PROP_SLOT + std::to_string(i));
    tilesets.push_back(p == props.end() ? std::string(MAP34_EMPTY_SLOT_NAME) : p->second);
  }
  j["tilesets"] = tilesets;
  out->columns = r.columns;
  out->rows = r.rows;
  out->words.assign(static_cast<size_t>(r.columns) * stored, 0);
  Json terrain = Json::array();
  for (int x = 0; x < r.columns; ++x) {
    Json col = Json::array();
    for (int y = 0; y < stored; ++y) {
      // Layers run row by row, while the JSON and out->words run column by column. With 65 columns
      // and 72 stored rows, column 5 of stored row 5 moves from index 330 to 365.
      uint32_t w = words[static_cast<size_t>(y) * r.columns + x];
      out->words[static_cast<size_t>(x) * stored + y] = w;
      col.push_back(w);
    }
    terrain.push_back(std::move(col));
  }
  j["terrain"] = std::move(terrain);
  // The painted arrays cover the playing area alone, so swatches in the eight outer rows are never
  // looked at. terrain still holds the visible layers' words; slots and heights go in beside it.
  if (painted) {
    if (slotGids.empty()) Refuse("map", "no layer \"slots\" to paint from");
    if (levelGids.empty()) Refuse("map", "no layer \"heights\" to paint from");
    Json slots = Json::array(), heights = Json::array();
    out->slots.assign(static_cast<size_t>(r.columns) * r.rows, 0);
    out->heights.assign(out->slots.size(), 0);
    for (int x = 0; x < r.columns; ++x) {
      Json sc = Json::array(), hc = Json::array();
      for (int y = 0; y < r.rows; ++y) {
        size_t i = static_cast<size_t>(y + 4) * r.columns + x;
        uint32_t w = words[i];
        // The cell's present slot and level are the starting point, so a cell left empty in a
        // palette layer keeps what it had.
        int slot = CellSlot(w), level = CellHeightLevel(w);
        // The mask also lets a swatch that was flipped in Tiled count as the same swatch.
        if (slotGids[i] & TMX_GID_MASK) {
          const GidEntry& e = r.Entry(slotGids[i], "layer \"slots\"", i);
          if (e.kind != GID_SLOT)
            Refuse("layer \"slots\"", "cell " + r.CellName(i) + " holds no slot swatch");
          slot = e.slot;
        }
        if (levelGids[i] & TMX_GID_MASK) {
          const GidEntry& e = r.Entry(levelGids[i], "layer \"heights\"", i);
          if (e.kind != GID_LEVEL)
            Refuse("layer \"heights\"", "cell " + r.CellName(i) + " holds no level swatch");
          level = e.level;
        }
        sc.push_back(slot);
        hc.push_back(level);
        out->slots[static_cast<size_t>(x) * r.rows + y] = static_cast<uint8_t>(slot);
        out->heights[static_cast<size_t>(x) * r.rows + y] = static_cast<uint8_t>(level);
      }
      slots.push_back(std::move(sc));
      heights.push_back(std::move(hc));
    }
    j["slots"] = std::move(slots);
    j["heights"] = std::move(heights);
  }
  j["buildings"] = ObjectList(map, TMX_BUILDINGS);
  j["sprites"] = ObjectList(map, TMX_SPRITES);
  // An indent of -1 keeps the JSON on one line. Bytes that are not valid UTF-8 are replaced; the
  // default handler would throw on them.
  out->json = j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

bool TmxToMapJson(std::string_view text, bool painted, TmxMap* out, std::string* error) {
  try {
    // Read fills a local map, so *out is unchanged when anything fails. In the handlers below,
    // bad_alloc must stay ahead of std::exception, its base class, or its own message would never
    // be used.
    TmxMap m;
    Read(text, painted, &m);
    *out = std::move(m);
    return true;
  } catch (const Fault& f) {
    *error = f.text;
  } catch (const std::bad_alloc&) {
    *error = "map: there is not enough memory for it";
  } catch (const std::exception& e) {
    *error = std::string("map: ") + e.what();
  }
  return false;
}

// The name settles it when it ends in .tmx, in either case. Otherwise the first byte after blanks
// must be '<', which other XML passes as well; Read then refuses a file without a map element.
bool LooksLikeTmx(const std::string& name, std::string_view head) {
  if (name.size() >= 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".tmx") return true;
  }
  size_t i = 0;
  // Steps over a UTF-8 byte order mark, which would otherwise hide the '<'.
  if (head.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < head.size() &&
         (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
    ++i;
  return i < head.size() && head[i] == '<';
}

// Compares m.words with the map held now, so it has to be called after the map has been made from
// m.json and before another one is loaded: GetCell is asked for m's columns and rows.
std::vector<std::string> PaintedChanges(const TmxMap& m) {
  std::vector<std::string> out;
  const int stored = m.rows + 8;
  for (int x = 0; x < m.columns; ++x)
    for (int y = -4; y < m.rows + 4; ++y) {
      // Rows start at -4, hence the + 4: with 72 stored rows, column 5, row 1 is index 365.
      uint32_t before = m.words[static_cast<size_t>(x) * stored + y + 4];
      uint32_t now = GetCell(x, y) & 0xFFFF;
      if (before == now) continue;
      std::string why;
      // Guards the heights lookup: the outer rows have no painted entry, and after a read that was
      // not painted slots and heights are empty.
      const bool play = y >= 0 && y < m.rows && !m.slots.empty();
      const size_t i = static_cast<size_t>(x) * m.rows + (play ? y : 0);
      // One reason is given for each cell, the first that fits: slot, then height, then tile. A
      // level equal to the painted one was asked for; another level is put down to the limit
      // between neighbours.
      if (CellSlot(before) != CellSlot(now))
        why = "slot " + std::to_string(CellSlot(now)) + " painted over slot " +
              std::to_string(CellSlot(before));
      else if (CellHeightLevel(before) != CellHeightLevel(now))
        why = play && m.heights[i] == CellHeightLevel(now)
                  ? "height painted from " + std::to_string(CellHeightLevel(before)) + " to " +
                        std::to_string(CellHeightLevel(now))
                  : "height " + std::to_string(CellHeightLevel(now)) + " (was " +
                        std::to_string(CellHeightLevel(before)) +
                        ") so that neighbours differ by one level at most";
      else
        why = "the rules chose the tile for its neighbours";
      out.push_back("column " + std::to_string(x) + ", row " + std::to_string(y) + ": tile " +
                    std::to_string(CellTileCode(before)) + " -> " +
                    std::to_string(CellTileCode(now)) + ": " + why);
    }
  return out;
}

// Looks at one byte and puts it back, so it works on a pipe, where seeking does not, and
// ReadTmxFile still gets the whole text. An empty or unreadable input is judged by its name. A
// file that starts with a blank or a byte order mark also needs the .tmx name, as one byte does
// not reach the '<'.
bool LooksLikeTmxInput(const std::string& name, FILE* f) {
  // c is an int so that EOF differs from a byte of 0xFF.
  int c = std::fgetc(f);
  if (c == EOF) return LooksLikeTmx(name, "");
  std::ungetc(c, f);
  const char head[1] = {static_cast<char>(c)};
  return LooksLikeTmx(name, std::string_view(head, 1));
}

// Reads from the stream's present position to its end and leaves closing f to the caller. *out
// changes only on success.
bool ReadTmxFile(FILE* f, bool painted, TmxMap* out, std::string* error) {
  std::string text;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    // Tested before the append, so text never grows beyond TMX_MAX_FILE, even from an endless
    // pipe.
    if (text.size() + n > TMX_MAX_FILE) {
      *error = "map: the file is larger than any map's TMX";
      return false;
    }
    text.append(buffer, n);
  }
  // fread returns 0 both at the end and on an error; without this test a failed read would be
  // parsed as a shorter file.
  if (std::ferror(f)) {
    *error = std::string("cannot read: ") + std::strerror(errno);
    return false;
  }
  return TmxToMapJson(text, painted, out, error);
}
