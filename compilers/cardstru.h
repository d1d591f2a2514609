// Record layouts of the unit and support-card data files. Records are kept in
// memory as plain values and written field by field, little-endian and packed,
// by the compilers; nothing here is ever cast over file bytes.
#pragma once

#include <cstdint>

// Highest index of a support card's unit list (17 units at most).
#define MAX_SUPPORT_UNIT_ID 16

constexpr int UNIT_NAME_MAX = 20;
constexpr int UNIT_MAX_WEAPONS = 6;

// Unit flags the compiler itself reads.
constexpr uint32_t UNIT_FLAG_CRITICALS = 0x100;  // twelve critical hit entries follow
constexpr uint32_t UNIT_FLAG_FOOTPRINT = 0x800;  // set when a footprint row is given
constexpr uint32_t UNIT_FLAG_EXTRA = 0x2000;     // field 18 is present

struct UnitArmor {
  uint8_t v1, v2, v3, v4;
  uint16_t v5, v6, v7;
};

struct UnitWeapon {
  uint8_t v1;   // value 1
  uint16_t id;  // value 2, the weapon identifier
  uint8_t v3;
  uint8_t v4, v5, v6;
};

struct UnitRecord {
  int16_t f1, f2;
  char name[UNIT_NAME_MAX + 1];
  uint8_t f4, f5, f6;
  UnitArmor armor[4];  // fields 7-10
  uint8_t f11;
  uint8_t weaponCount;
  UnitWeapon weapons[UNIT_MAX_WEAPONS];
  uint8_t f13, f14, f15;
  int32_t f16;
  uint32_t flags;  // field 17
  uint8_t f18;
  int16_t f19, f20, f21;
  uint16_t f22;
  uint8_t critical[12][4];  // fields 23-34
  uint8_t footprint[8];     // fields 35-42, one bit mask per row
  bool complete;
};

constexpr int UNIT_HEADER_SIZE = 17;
// 130 + name length + 8 per weapon.
constexpr int UNIT_RECORD_BASE_SIZE = 130;

constexpr int CARD_TITLE_MAX = 24;

struct SupportCard {
  int16_t number;  // field 1
  int16_t f8;
  int32_t f9, f10, f11;
  int32_t f12;
  char title1[CARD_TITLE_MAX + 1];
  char title2[CARD_TITLE_MAX + 1];
  uint8_t f5, f6, f7;
  uint8_t unitCount;
  uint16_t units[MAX_SUPPORT_UNIT_ID + 1];
  int32_t f13, f14;
  uint8_t f15, f16;
  bool complete;
};

constexpr int CARD_HEADER_SIZE = 17;
// 36 + both title lengths + 2 per unit.
constexpr int CARD_RECORD_BASE_SIZE = 36;
