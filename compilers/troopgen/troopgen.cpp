// TROOPGEN's unit records: the field grammar and the unit data file.
#include "compilers/troopgen/troopgen.h"

#include <cstring>
#include <new>

#include "base/bytes.h"

const char* const TROOPGEN_USAGE =
    "TROOPGEN {Weapon Text File .txt default} [Output data file, .dat default]\n";

// The caller's text is printed straight after the weapon limit, so it must bring its own leading
// space and closing newline; error only picks the prefix.
static void Maximim(const char* what, bool error) {
  DefsPrintLineAsRead();
  if (error)
    DefsErrorPrefix();
  else
    DefsWarningPrefix();
  DefsPrint(") Maximim of ");
  DefsPrint(static_cast<long>(UNIT_MAX_WEAPONS));
  DefsPrint(what);
}

// Stores one piece of text in the member that st.field selects, then moves st.field on, so the
// order of the input decides what each value means. Field 17 has to come before 18 and 23, because
// its flag bits decide whether those parts are expected at all.
void TroopCompiler::Field(UnitRecord& u, ParseState& st, char* text) {
  int32_t v[8] = {};
  switch (st.field) {
    case 1:
      u.f1 = static_cast<int16_t>(DefsAtoi(text));
      break;
    case 2:
      u.f2 = static_cast<int16_t>(DefsAtoi(text));
      break;
    case 3: {
      // The 2 allows for the quotes around the name. The cast to long lets a text shorter than two
      // characters go negative, where size_t would wrap to a huge length and warn wrongly.
      if (static_cast<long>(std::strlen(text)) - 2 > UNIT_NAME_MAX) {
        DefsWarningPrefix();
        DefsPrint(") Unit Name exceeds 25 chars\n");
      }
      std::string_view name = DefsFirstQuoted(text, nullptr);
      // A longer name is cut to UNIT_NAME_MAX characters, and the terminator goes right behind the
      // last one kept.
      const size_t n = std::min<size_t>(name.size(), UNIT_NAME_MAX);
      name.copy(u.name, n);
      u.name[n] = 0;
      break;
    }
    case 4:
      u.f4 = static_cast<uint8_t>(DefsAtoi(text));
      break;
    case 5:
      u.f5 = static_cast<uint8_t>(DefsAtoi(text));
      break;
    case 6:
      u.f6 = static_cast<uint8_t>(DefsAtoi(text));
      break;
    case 7:
    case 8:
    case 9:
    case 10: {
      const int k = DefsScanInts(text, v, 7);
      UnitArmor& a = u.armor[st.field - 7];
      a = UnitArmor{static_cast<uint8_t>(v[0]),  static_cast<uint8_t>(v[1]),
                    static_cast<uint8_t>(v[2]),  static_cast<uint8_t>(v[3]),
                    static_cast<uint16_t>(v[4]), static_cast<uint16_t>(v[5]),
                    static_cast<uint16_t>(v[6])};
      // A wrong count only warns: the armor is already stored, with 0 for values that were not
      // read.
      if (k != 7) {
        DefsPrintLineAsRead();
        DefsWarningPrefix();
        DefsPrint(") Icorrect Field Values for Armor");
        DefsPrint(static_cast<long>(st.field - 6));
        DefsPrint(" of ");
        DefsPrint(u.name);
        DefsPrint(".\n");
      }
      break;
    }
    case 11:
      u.f11 = static_cast<uint8_t>(DefsAtoi(text));
      break;
    case 12:
      // Six numbers make a weapon, and the early return leaves st.field at 12, so the next line is
      // tried as a weapon too. Any other count ends the list.
      if (DefsScanInts(text, v, 6) == 6) {
        if (v[1] == 0) {
          DefsPrintLineAsRead();
          DefsWarningPrefix();
          DefsPrint(") Weapon ID is zero.\n");
        }
        // A weapon over the limit is reported and dropped, but the field stays 12, so the rest of
        // the list is still consumed.
        if (u.weaponCount >= UNIT_MAX_WEAPONS) {
          Maximim(" Weapons types per unit.\n", true);
        } else {
          u.weapons[u.weaponCount++] = UnitWeapon{
              static_cast<uint8_t>(v[0]), static_cast<uint16_t>(v[1]), static_cast<uint8_t>(v[2]),
              static_cast<uint8_t>(v[3]), static_cast<uint8_t>(v[4]),  static_cast<uint8_t>(v[5])};
        }
        return;  // more weapons may follow
      }
      // The text that ended the weapon list is itself field 13: a lone 3 here becomes f13, and the
      // next field is 14.
      st.field = 13;
      [[fallthrough]];
    case 13:
      u.f13 = static_cast<uint8_t>(DefsAtoi(text));
      break;
    case 14:
      u.f14 = static_cast<uint8_t>(DefsAtoi(text));
      break;
    case 15:
      u.f15 = static_cast<uint8_t>(DefsAtoi(text));
      break;
    case 16:
      u.f16 = DefsAtoi(text);
      break;
    case 17:
      if (DefsScanInts(text, v, 1) == 1) u.flags = static_cast<uint32_t>(v[0]);
      break;
    case 18:
      u.f18 = static_cast<uint8_t>(DefsAtoi(text));
      break;
    case 19:
      u.f19 = static_cast<int16_t>(DefsAtoi(text));
      break;
    case 20:
      u.f20 = static_cast<int16_t>(DefsAtoi(text));
      break;
    case 21:
      u.f21 = static_cast<int16_t>(DefsAtoi(text));
      break;
    case 22:
      u.f22 = static_cast<uint16_t>(DefsAtoi(text));
      break;
    default:
      // Fields 23 to 34 fill critical rows 0 to 11; fields 35 to 42 fill footprint rows 0 to 7.
      if (st.field >= 23 && st.field <= 34) {
        const int k = DefsScanInts(text, v, 4);
        if (k <= 0) {
          Maximim(" Bad Critical Hit Entry.\n", true);
        } else {
          for (int i = 0; i < 4; ++i) u.critical[st.field - 23][i] = static_cast<uint8_t>(v[i]);
        }
      } else if (st.field >= 35 && st.field <= 42) {
        const int k = DefsScanInts(text, v, 8);
        if (k <= 0) {
          Maximim(" Bad Footprint record.\n", false);
        } else {
          // One readable row sets the flag, whatever field 17 said. Numbers from 0 to 7 each set
          // that bit of the row, so 0 2 7 gives 1 + 4 + 128 = 133; others are skipped.
          u.flags |= UNIT_FLAG_FOOTPRINT;
          for (int i = 0; i < k; ++i)
            if (v[i] >= 0 && v[i] <= 7)
              u.footprint[st.field - 35] |= static_cast<uint8_t>(1u << v[i]);
        }
      }
      break;  // fields past the footprint carry nothing
  }
  // Past the last field the number only has to stay "not complete"; holding it
  // there keeps an endless record from overflowing it.
  if (st.field <= 43) ++st.field;
  // Tested after the step, so it applies on leaving field 17: without the flag the input has no
  // field 18, and the next value is f19.
  if (st.field == 18 && !(u.flags & UNIT_FLAG_EXTRA)) {
    u.f18 = 0;
    st.field = 19;
  }
  // Without criticals, field 22 leads straight to 35, the first footprint row.
  if (st.field == 23 && !(u.flags & UNIT_FLAG_CRITICALS)) {
    std::memset(u.critical, 0, sizeof u.critical);
    st.field = 35;
  }
}

// A record may end at 35, before any footprint row, or at 43, after all eight. Stopping between
// them, such as at 38 after three rows, fails the test.
void TroopCompiler::Line(char* text, ParseState& st) {
  DefsBraceRecordLine(
      text, st, records, complete, "ERROR: Insufficient Memory.\n",
      ") Incomplete Structure or Problem with Weapon Field.\n",
      [&](UnitRecord& u, char* field) { Field(u, st, field); },
      [](int field) { return field == 35 || field == 43; });
}

std::vector<uint8_t> TroopCompiler::Output(int errors) {
  ByteWriter w;
  // The lengths 9 and 4 include each literal's NUL, so with the four-byte count the header takes
  // 17 bytes.
  w.bytes("UNITDATA", 9);
  w.bytes("1.0", 4);
  w.u32(static_cast<uint32_t>(complete));
  // With errors the result is the header alone.
  if (errors) return std::move(w.buffer());
  for (const UnitRecord& u : records) {
    // A record never closed is not counted in the header, so it is not
    // written either: the game reads exactly the counted records.
    if (!u.complete) continue;
    w.s16(u.f1);
    w.s16(u.f2);
    w.u32(u.flags);
    w.u8((u.flags & UNIT_FLAG_EXTRA) ? u.f18 : 0);
    w.s32(u.f16);
    // The name is stored as a length byte and its characters, without a terminator.
    const size_t len = strnlen(u.name, UNIT_NAME_MAX);
    w.u8(static_cast<uint8_t>(len));
    w.bytes(u.name, len);
    w.u8(u.f4);
    w.u8(u.f5);
    w.u8(u.f6);
    for (const UnitArmor& a : u.armor) {
      w.u8(0);
      w.u8(a.v1);
      w.u8(a.v2);
      w.u8(a.v3);
      w.u8(a.v4);
      w.u16(a.v5);
      w.u16(a.v6);
      w.u16(a.v7);
    }
    w.u8(u.f11);
    // The count precedes the weapon arrays because their length depends on it.
    w.u8(u.weaponCount);
    w.u8(u.f13);
    w.u8(u.f14);
    w.u8(u.f15);
    w.u16(u.f22);
    w.bytes(u.footprint, 8);
    // The critical bytes are written even without the flag, as zeros, so what follows keeps its
    // place.
    const bool crit = u.flags & UNIT_FLAG_CRITICALS;
    for (const auto& e : u.critical)
      for (uint8_t b : e) w.u8(crit ? b : 0);
    // Weapons are written as parallel arrays, not one after another: two weapons give both ids,
    // both v1, both v3, then two four-byte groups, 16 bytes in all.
    for (int i = 0; i < u.weaponCount; ++i) w.u16(u.weapons[i].id);
    for (int i = 0; i < u.weaponCount; ++i) w.u8(u.weapons[i].v1);
    for (int i = 0; i < u.weaponCount; ++i) w.u8(u.weapons[i].v3);
    for (int i = 0; i < u.weaponCount; ++i) {
      w.u8(u.weapons[i].v4);
      w.u8(u.weapons[i].v5);
      w.u8(u.weapons[i].v6);
      w.u8(0);
    }
    w.s16(u.f19);
    w.s16(u.f20);
    w.s16(u.f21);
  }
  return std::move(w.buffer());
}
