// TROOPGEN's record grammar, its messages and the exact unit file bytes.
#include "compilers/troopgen/troopgen.h"

#include <gtest/gtest.h>

#include "compilers_support.h"

namespace {

// Each call uses a new compiler, so no record state or count carries over from one text to the
// next.
Compiled Troop(const std::string& text) {
  TroopCompiler c;
  return CompileText(c, text);
}

// Thirteen bytes of signature and version, then the number of units in four bytes, lowest byte
// first: 17 bytes in all.
const std::string kHeader1 = Hex("'UNITDATA' 00 '1.0' 00 01 00 00 00");

// A unit with flag 0x2000 (field 18 present), no critical entries, one weapon.
const char kTank[] =
    "{1201.-2.\"Tank\".4.5.6.1 2 3 4 5 6 010.0 0 0 0 0 0 0.9 9 9 9 9 9 9.1 1 1 1 1 1 1.11.\n"
    "3 512 7 8 9 10.\n"
    "13.14.15.70000.0x2000.18.19.20.21.22.}\n";
// The file's order differs from the text's. After 1201 (B1 04) and -2 (FE FF) come the flags,
// field 18 (12) and 70000 (70 11 01 00), and only then the name behind its length. In each armor
// group five numbers take a byte and the last two take two bytes; 010 is read as octal, hence 08
// 00. The weapon's 512 is stored ahead of its 3, and fields 19 to 21 close the record.
const std::string kTankBytes =
    Hex("B1 04 FE FF 00 20 00 00 12 70 11 01 00 04 'Tank' 04 05 06"
        " 00 01 02 03 04 05 00 06 00 08 00"
        " 00 00 00 00 00 00 00 00 00 00 00"
        " 00 09 09 09 09 09 00 09 00 09 00"
        " 00 01 01 01 01 01 00 01 00 01 00"
        " 0B 01 0D 0E 0F 16 00"
        " 00 00 00 00 00 00 00 00"
        " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        " 00 02 03 07 08 09 0A 00 13 00 14 00 15 00");

TEST(Troopgen, RecordLayout) {
  Compiled r = Troop(std::string("outside lines are ignored.}\n") + kTank + "after.}\n");
  EXPECT_EQ(r.out, "");
  // A record is 130 bytes plus the length of its name plus 8 for each weapon; here the name has 4
  // letters and there is one weapon.
  ASSERT_EQ(kTankBytes.size(), 130u + 4 + 8);
  EXPECT_EQ(Bytes(r.bytes), kHeader1 + kTankBytes);
}

TEST(Troopgen, CriticalEntriesAndFootprint) {
  // Flag 0x100: twelve critical entries, then footprint rows; field 18 absent.
  std::string text =
      "{1.2.'X'.0.0.0.0 0 0 0 0 0 0.0 0 0 0 0 0 0.0 0 0 0 0 0 0.0 0 0 0 0 0 0.0.\n"
      "0.0.0.0.0x100.0.0.0.0.\n";
  // The fourth number runs from 257 to 268 but is stored in one byte, so only its low part stays:
  // 268 is 0x10C and becomes 0C.
  for (int i = 1; i <= 12; ++i) text += std::to_string(i) + " 2 3 " + std::to_string(256 + i) + ".";
  // Each footprint row lists column numbers, and column n sets bit n of the row's byte: "0 7"
  // gives 81, "2 3 4 5 6 7 8" gives FC, and "9" gives 00.
  text += "\n0 7.1.2 3 4 5 6 7 8.9.0.0.0.0. //\n}\n";
  Compiled r = Troop(text);
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(r.bytes.size(), 17u + 130 + 1);
  // Drops the 17-byte header, so the offsets below count from the start of the record. They hold
  // for a one-letter name only, as what follows the name moves with its length.
  const std::string b = Bytes(r.bytes).substr(17);
  EXPECT_EQ(b.substr(4, 5), Hex("00 09 00 00 00"));            // flags gained 0x800; field 18 is 0
  EXPECT_EQ(b.substr(69, 8), Hex("81 02 FC 00 01 01 01 01"));  // 8 and 9 are no columns
  EXPECT_EQ(b.substr(77, 8), Hex("01 02 03 01 02 02 03 02"));
  EXPECT_EQ(b.substr(121, 4), Hex("0C 02 03 0C"));
}

TEST(Troopgen, FieldsTwelveToFifteen) {
  // Six numbers make a weapon; fewer end the weapon list and count as field 13.
  Compiled r = Troop(
      "{1.2.\"W\".0.0.0.0 0 0 0 0 0 0.0 0 0 0 0 0 0.0 0 0 0 0 0 0.0 0 0 0 0 0 0.0.\n"
      "1 2 3 4 5 6.1 0 3 4 5 6.\n"
      "1 2 3 4 5.14.15.0.0.0.0.0.0.}\n");
  // The second number of a weapon is its ID. A zero there is only a warning, and the weapon still
  // counts and takes its 8 bytes.
  EXPECT_EQ(r.out,
            "1 2 3 4 5 6.1 0 3 4 5 6.\n"
            "WARNING: (in.txt:2) Weapon ID is zero.\n");
  ASSERT_EQ(r.bytes.size(), 17u + 130 + 1 + 16);
  const std::string b = Bytes(r.bytes).substr(17);
  // Of the short group "1 2 3 4 5" only the first number is kept, as field 13.
  EXPECT_EQ(b.substr(63, 4), Hex("02 01 0E 0F"));  // weapon count 2, field 13 = 1
}

TEST(Troopgen, Messages) {
  // One complete armor group of seven numbers; four of them bring a record up to field 11.
  const std::string armor = "0 0 0 0 0 0 0.";
  struct Case {
    const char* what;
    std::string text;
    std::string out;
    int errors, warnings;
  } cases[] = {
      {"long name",
       "{1.2. \"ABCDEFGHIJKLMNOPQRSTUV\".0.0.0." + armor + armor + armor + armor +
           "0.0.0.0.0.0.0.0.0.0.}\n",
       "WARNING: (in.txt:1) Unit Name exceeds 25 chars\n", 0, 1},
      {"short armor", "{1.2.\"Tank\".0.0.0." + armor + "\n1 2 3 4 5 6.\n",
       "1 2 3 4 5 6.\nWARNING: (in.txt:2) Icorrect Field Values for Armor2 of Tank.\n", 0, 1},
      {"seventh weapon",
       "{1.2.\"W\".0.0.0." + armor + armor + armor + armor + "0.\n" +
           "1 1 1 1 1 1.1 2 1 1 1 1.1 3 1 1 1 1.1 4 1 1 1 1.1 5 1 1 1 1.1 6 1 1 1 1.\n"
           "1 7 1 1 1 1.\n",
       "1 7 1 1 1 1.\nERROR: (in.txt:3) Maximim of 6 Weapons types per unit.\n", 1, 0},
      {"bad critical entry",
       "{1.2.\"W\".0.0.0." + armor + armor + armor + armor + "0.0.0.0.0.0x100.0.0.0.0.\nnone.\n",
       "none.\nERROR: (in.txt:2) Maximim of 6 Bad Critical Hit Entry.\n", 1, 0},
      {"bad footprint",
       "{1.2.\"W\".0.0.0." + armor + armor + armor + armor + "0.0.0.0.0.0.0.0.0.0.\n-.\n",
       "-.\nWARNING: (in.txt:2) Maximim of 6 Bad Footprint record.\n", 0, 1},
      {"incomplete", "{1.2.}\n{3.}",
       "{1.2.}\nERROR: (in.txt:1) Incomplete Structure or Problem with Weapon Field.\n"
       "{3.}ERROR: (in.txt:2) Incomplete Structure or Problem with Weapon Field.\n",
       2, 0},
      {"twelve critical entries needed",
       "{1.2.\"W\".0.0.0." + armor + armor + armor + armor + "0.0.0.0.0.256.0.0.0.0." +
           "1.1.1.1.1.1.1.1.1.1.1.}\n",
       "{1.2.\"W\".0.0.0." + armor + armor + armor + armor + "0.0.0.0.0.256.0.0.0.0." +
           "1.1.1.1.1.1.1.1.1.1.1.}\n"
           "ERROR: (in.txt:1) Incomplete Structure or Problem with Weapon Field.\n",
       1, 0},
  };
  for (const Case& c : cases) {
    Compiled r = Troop(c.text);
    // Most messages follow a copy of the source line, newline included. The last line of
    // "incomplete" has no newline, so its ERROR runs on directly after "{3.}". The name warning
    // comes without a copy.
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.errors, c.errors) << c.what;
    EXPECT_EQ(r.warnings, c.warnings) << c.what;
    // Any error leaves only the header.
    if (c.errors) {
      EXPECT_EQ(r.bytes.size(), 17u) << c.what;
    }
  }
}

TEST(Troopgen, NameCutAndRecordState) {
  // A block comment inside a record keeps the record open; a record left
  // unfinished is neither counted nor written, so the count matches the
  // records that follow it.
  Compiled r = Troop(
      "{1.2.\n"
      "{7.8.\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\".1.2.3.\n"
      "/* the armor\n comes next */ 1 2 3 4 5 6 7.1 2 3 4 5 6 7.1 2 3 4 5 6 7.1 2 3 4 5 6 7.\n"
      "0.0.0.0.0.0.0.0.0.0.}\n"
      "{3.4.\n");
  EXPECT_EQ(r.out, "WARNING: (in.txt:2) Unit Name exceeds 25 chars\n");
  // One record is left of the three begun: the second "{" drops the record before it, and the last
  // one never reaches its "}". Neither loss gives a message. The 20 is the length of the shortened
  // name.
  ASSERT_EQ(r.bytes.size(), 17u + 130 + 20);
  EXPECT_EQ(Bytes(r.bytes).substr(13, 4), Hex("01 00 00 00"));
  // The name's 26 letters are cut to 20, and the length byte 0x14 says so. The literal is split
  // because a hex escape takes in every hex digit after it, so "\x14ABC" would be read as one
  // number.
  EXPECT_EQ(Bytes(r.bytes).substr(17 + 13, 21),
            "\x14"
            "ABCDEFGHIJKLMNOPQRST");
}

}  // namespace
