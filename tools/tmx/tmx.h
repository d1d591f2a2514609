// Maps as Tiled maps (TMX), both ways: gridsmith-render --tmx writes the map
// held now as a staggered TMX whose tile pictures Tiled draws exactly as the
// map view does, and gridsmith-build reads one back, word for word or, from
// the slots and heights layers a user painted, through the adjacency rules.
// docs/tiled.md tells a user how the two meet.
//
// Layout of a written map (MAP.tmx beside the folder MAP.tiles/):
//   - orientation staggered, stagger axis x, stagger index even, 64 x 32
//     tiles; width the map's columns, height its stored rows (rows -4 to
//     rows + 3, so TMX row = map row + 4);
//   - one image-collection tileset of every tile picture the map shows
//     (slot, tile, light level), copied once per height level in use with a
//     tile offset of -16 pixels a level;
//   - one tile layer per column, in column order: the map view draws column
//     by column, each top to bottom, which is the order Tiled draws a layer
//     of one column in, overlaps included;
//   - a hidden layer "unseen" for the cells the view never draws (rows -4 to
//     -1, and cells below the picture's bottom), a map property "undrawn"
//     for the cells that draw nothing (slot 14 and 15, empty slots);
//   - hidden layers "slots" and "heights" over palette tilesets, for
//     painting; object layers "buildings" and "sprites" whose objects carry
//     every field as properties.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The offset of the map view's picture (gridsmith-render at zoom 8) inside
// the picture Tiled's rasterizer draws of the TMX, given that picture's
// size: the rasterizer may pad by the lift of the tilesets in use.
void TmxPictureOffset(int columns, int rows, int tiledWidth, int tiledHeight, int* dx, int* dy);

// Writes the map held now as tmxPath, with its tile pictures in the folder
// beside it named after it (".tiles" in place of ".tmx"). file and version
// are what the map JSON says of the map. false with the reason.
bool WriteMapTmx(const std::string& tmxPath, const std::string& file, int version,
                 std::string* error);

// The highest height level among the cells the TMX of the map held now
// draws: what its tilesets lift by.
int TmxHighestLevel();

// A TMX read back: the map JSON (one line, docs/map-json.md) that
// MapJsonToMap makes the map of, and the words the visible layers held.
struct TmxMap {
  std::string json;
  int columns = 0, rows = 0;
  std::vector<uint32_t> words;          // [x * (rows + 8) + y + 4]: the visible layers' words
  std::vector<uint8_t> slots, heights;  // painted: [x * rows + y], the playing area
};

// Reads TMX text. painted: the slots and heights layers are painted over
// the visible layers' map by the adjacency rules, as the editor's tile and
// height pages do. false with one line naming the element at fault.
bool TmxToMapJson(std::string_view text, bool painted, TmxMap* out, std::string* error);

// Whether an input is a TMX: by its name, else by its first bytes.
bool LooksLikeTmx(const std::string& name, std::string_view head);

// After a painted read: one line per cell whose word differs from the one
// the visible layers held, saying what changed and why.
std::vector<std::string> PaintedChanges(const TmxMap& map);

// The largest TMX taken: a 255 x 255 map with every layer as CSV is below
// 200 MB.
constexpr size_t TMX_MAX_FILE = size_t{512} << 20;

// For gridsmith-build: whether the input f (named name) is a TMX, by its
// name or its first byte (left unread), and the whole of it read back.
bool LooksLikeTmxInput(const std::string& name, FILE* f);
bool ReadTmxFile(FILE* f, bool painted, TmxMap* out, std::string* error);
