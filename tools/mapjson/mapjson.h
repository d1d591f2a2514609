// Maps as JSON, both ways: the one description of the map JSON that
// gridsmith-render --json writes and gridsmith-build reads (docs/map-json.md).
//
// One map is one JSON object on one line: file, version, columns, rows,
// comment, tilesets, terrain, attributes, buildings, sprites. The buildings
// and sprites stand in the order the editor holds them after loading the
// file (newest first), which is the reverse of the order in the file; a
// map built from the JSON is written so that loading it gives the same lists
// in the same order again, and so that a map read from a file of the
// current version is written back byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One line of JSON (no newline) for the map held now, named file; version is
// the version of the file it was read from.
std::string MapToJson(const std::string& file, int version);

// What a map JSON gives besides the map itself.
struct MapFromJson {
  bool hasFile = false;
  std::string file;     // "file", as given (UTF-8)
  std::string comment;  // the comment as the map file holds it (Latin-1 bytes)
};

// Why a map JSON was refused: column is the place in the text of a syntax
// error (1 = its first byte), 0 when a field is wrong; text names the field
// and index ("terrain[12][40]: 70000 is not a cell word"). Bytes of the
// input below 32 and 127 are shown as \xNN.
struct MapJsonError {
  size_t column = 0;
  std::string text;
};

// Reads one map JSON and makes it the current map, with the tilesets,
// buildings and action sets of the data directories, exactly as loading the
// map file it describes would leave it (the grid, the slots, the buildings
// stamped, the sprites, the off-map cells). "slots" and "heights" are
// painted with the editor's adjacency rules. The whole text is checked
// before anything of the current map is replaced: false with the reason,
// the current map then as it was. Like loading a map's buildings, this
// makes the data directory current.
bool MapJsonToMap(std::string_view text, MapFromJson* out, MapJsonError* error);

// Text from the input, fit for an error message: bytes below 32 and 127 as
// \xNN.
std::string ShowInputText(std::string_view text);
