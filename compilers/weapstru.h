// Record layout of the weapon data file: a 16-byte header and one 42-byte
// record per weapon, little-endian and packed, written field by field.
#pragma once

#include <cstdint>

constexpr int WEAPON_NAME_MAX = 25;
constexpr int WEAPON_HEADER_SIZE = 16;
constexpr int WEAPON_RECORD_SIZE = 42;

struct WeaponRecord {
  int32_t v4;  // offset 0
  int16_t id;  // offset 4
  int16_t v5, v6, v7;
  uint8_t v1;                      // offset 12
  uint8_t v3;                      // offset 13
  uint8_t v2;                      // offset 14
  char name[WEAPON_NAME_MAX + 1];  // offset 16, NUL-terminated, zero-padded
  bool complete;
};
