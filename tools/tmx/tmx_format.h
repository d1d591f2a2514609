// The names and numbers the TMX writer and reader share.
#pragma once

#include <cstdint>

constexpr int TMX_TILE_W = 64;
constexpr int TMX_TILE_H = 32;
constexpr int TMX_DIAMOND_H = 31;  // a full diamond's rows
constexpr int TMX_SHAPE_H = 47;    // a slope's rows: the box and the half cell above
constexpr int TMX_LEVEL_LIFT = 16;

// Tiled's flags in the high bits of a gid.
constexpr uint32_t TMX_FLIP_H = 0x80000000u;
constexpr uint32_t TMX_FLIP_V = 0x40000000u;
constexpr uint32_t TMX_FLIP_D = 0x20000000u;
constexpr uint32_t TMX_ROTATE_HEX = 0x10000000u;
constexpr uint32_t TMX_GID_MASK = 0x0FFFFFFFu;

// Layer, tileset and property names.
inline constexpr const char TMX_COLUMN[] = "column ";
inline constexpr const char TMX_UNSEEN[] = "unseen";
inline constexpr const char TMX_SLOTS[] = "slots";
inline constexpr const char TMX_HEIGHTS[] = "heights";
inline constexpr const char TMX_BUILDINGS[] = "buildings";
inline constexpr const char TMX_SPRITES[] = "sprites";
inline constexpr const char TMX_PROP_COMMENT[] = "comment";
inline constexpr const char TMX_PROP_FILE[] = "file";
inline constexpr const char TMX_PROP_VERSION[] = "version";
inline constexpr const char TMX_PROP_SLOT[] = "tileset ";  // + slot number
inline constexpr const char TMX_PROP_UNDRAWN[] = "undrawn";
inline constexpr const char TMX_PROP_LEVEL[] = "level";
inline constexpr const char TMX_PROP_SLOT_OF[] = "slot";
inline constexpr const char TMX_PROP_TILE[] = "tile";
inline constexpr const char TMX_PROP_NAME[] = "name";
// A property whose text holds control characters is written under its
// name with this added, its value the text as a JSON string.
inline constexpr const char TMX_JSON_SUFFIX[] = " (json)";
