// ARMSGEN's weapon lines and the weapon data file.
#include "compilers/armsgen/armsgen.h"

#include <cstring>
#include <new>

#include "base/bytes.h"

// Turns each line that starts with '.' into a weapon record and writes the finished ones as a
// binary table. Line appends a zeroed record before it parses anything, so a line that stops at an
// error leaves an incomplete record in the list. Output depends on the complete flag to pass over
// those.
const char* const ARMSGEN_USAGE =
    "ARMSGEN {Weapon Text File .txt default} [Output data file, .dat default]\n";

static void Problem(bool error, const char* text) {
  DefsPrintLineAsRead();
  if (error)
    DefsErrorPrefix();
  else
    DefsWarningPrefix();
  DefsPrint(text);
}

void ArmsCompiler::Line(char* text, ParseState&) {
  if (text[0] != '.') return;
  try {
    records.emplace_back();
  } catch (const std::bad_alloc&) {
    DefsPrint("ERROR: Insuffucient Memory.\n");
    gDefs.fatal = true;
    return;
  }
  WeaponRecord& r = records.back();
  std::memset(&r, 0, sizeof r);
  char* open = std::strchr(text + 1, '"');
  if (!open) {
    Problem(true, ") No Name Field.\n");
    return;
  }
  // The identifier runs up to the separator before the name's quote.
  char id[DEFS_LINE_MAX + 1];
  // For .12 "Rifle" the quote is at index 4, so idLen is 3 - 1 = 2 and id becomes "12". With no
  // separator, as in ."Rifle", the difference is -1 and max makes it 0.
  const long idLen = std::max<long>(0, (open - 1) - (text + 1));
  std::memcpy(id, text + 1, static_cast<size_t>(idLen));
  id[idLen] = 0;
  int32_t value = 0;
  if (DefsScanInts(id, &value, 1) < 1) Problem(false, ") Weapon ID zero.\n");
  if (value == 0) Problem(false, ") Weapon ID zero.\n");
  r.id = static_cast<int16_t>(value);

  char* close = std::strrchr(text, '"');
  // A lone quote makes close equal to open; the name is then empty instead of having a negative
  // length.
  size_t nameLen = close > open ? static_cast<size_t>(close - open - 1) : 0;
  if (nameLen > WEAPON_NAME_MAX) {
    Problem(false, ") Name is greater than ");
    DefsPrint(static_cast<long>(WEAPON_NAME_MAX));
    DefsPrint(" charachters.\n");
    nameLen = WEAPON_NAME_MAX;
  }
  std::memcpy(r.name, open + 1, nameLen);
  r.name[nameLen] = 0;

  const char* numbers = close + 1;
  if (*numbers) ++numbers;  // the separator after the name
  int32_t v[7] = {};
  if (DefsScanInts(numbers, v, 7) < 7) {
    Problem(true, ") invalid number of fields.\n");
    return;
  }
  r.v1 = static_cast<uint8_t>(v[0]);
  r.v2 = static_cast<uint8_t>(v[1]);
  r.v3 = static_cast<uint8_t>(v[2]);
  r.v4 = v[3];
  r.v5 = static_cast<int16_t>(v[4]);
  r.v6 = static_cast<int16_t>(v[5]);
  r.v7 = static_cast<int16_t>(v[6]);
  // Flag and counter must change together: Output writes the counter as the record count, then
  // only the flagged records.
  r.complete = true;
  ++complete;
}

std::vector<uint8_t> ArmsCompiler::Output(int errors) {
  ByteWriter w;
  if (errors) return {};
  w.name("WEAPON", 8);
  // Four bytes, so the terminating NUL is written too.
  w.bytes("1.1", 4);
  w.u32(static_cast<uint32_t>(complete));
  for (const WeaponRecord& r : records) {
    if (!r.complete) continue;
    w.s32(r.v4);
    w.s16(r.id);
    w.s16(r.v5);
    w.s16(r.v6);
    w.s16(r.v7);
    w.u8(r.v1);
    // v3 goes out before v2, unlike the order in the text.
    w.u8(r.v3);
    w.u8(r.v2);
    w.u8(0);
    w.name(r.name, WEAPON_NAME_MAX + 1);
  }
  return std::move(w.buffer());
}
