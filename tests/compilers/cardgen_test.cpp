// CARDGEN's card grammar, its messages and the exact support-card file bytes.
#include "compilers/cardgen/cardgen.h"

#include <gtest/gtest.h>

#include "compilers_support.h"

namespace {

Compiled Cards(const std::string& text) {
  CardCompiler c;
  return CompileText(c, text);
}

// A unit field holds pairs of count and ID: "3 1201.2 77" expands to three times 1201 and twice
// 77, so the count byte is 5. Both titles carry a length byte and no terminator.
TEST(Cardgen, FileLayout) {
  Compiled r = Cards(
      "{1201.\"Title One\".'Second'.3 1201.2 77.9.8.7.-300.\n"
      "100000.200000.300000.0x10.-5.6.250.251.}\n");
  EXPECT_EQ(r.out, "");
  const std::string card =
      Hex("B1 04 10 00 00 00 A0 86 01 00 40 0D 03 00 E0 93 04 00 09 'Title One' 06 'Second'"
          " D4 FE 09 08 07 05 FB FF FF FF 06 00 00 00 FA FB B1 04 B1 04 B1 04 4D 00 4D 00");
  ASSERT_EQ(card.size(), 36u + 9 + 6 + 2 * 5);
  EXPECT_EQ(Bytes(r.bytes), Hex("'SUPPORT' 00 00 '1.0' 00 01 00 00 00") + card);
}

TEST(Cardgen, UnitListAndTitles) {
  const std::string title24 = "ABCDEFGHIJKLMNOPQRSTUVWX";
  const std::string line = "{1.\"" + title24 + "\".\"" + title24 + "123456\".20 5.0 6.-3 7.2 8.\n";
  Compiled r = Cards(line + "0.0.0.0.0.0.0.0.0.0.0.0.}\n");
  EXPECT_EQ(r.out, line + "WARNING: (in.txt:1) Title exceeds maximum of 24 chars.\n");
  // Drops the 17-byte file header, so the offsets below count from the start of the card.
  const std::string b = Bytes(r.bytes).substr(17);
  ASSERT_EQ(b.size(), 36u + 24 + 24 + 2 * 17);
  EXPECT_EQ(b.substr(18, 25), "\x18" + title24);
  EXPECT_EQ(b.substr(43, 25), "\x18" + title24);
  // Offset 73 is 18 bytes of numbers, two titles of 1 + 24 bytes, then five more bytes. The
  // request for 20 units stops at 17.
  EXPECT_EQ(static_cast<uint8_t>(b[73]), 17);  // the full list took no more
  EXPECT_EQ(b.substr(b.size() - 2), Hex("05 00"));
}

TEST(Cardgen, IncompleteCardSuppressesTheOutput) {
  Compiled good = Cards("{1.'a'.'b'.0.0.0.0.0.0.0.0.0.0.0.0.}\n");
  EXPECT_EQ(good.errors, 0);
  // The extra 2 bytes are the one-letter titles; a unit field of 0 adds no entries.
  EXPECT_EQ(good.bytes.size(), 17u + 36 + 2);
  const std::string fifteen = "{1.'a'.'b'.0.0.0.0.0.0.0.0.0.0.0.}\n";
  // The first card is complete, yet the error in the second empties the output for both.
  Compiled bad = Cards("{1.'a'.'b'.0.0.0.0.0.0.0.0.0.0.0.0.}\n" + fifteen);
  EXPECT_EQ(bad.out,
            fifteen + "ERROR: (in.txt:2) Incomplete Structure or Problem with Unit Field.\n");
  EXPECT_EQ(bad.errors, 1);
  EXPECT_TRUE(bad.bytes.empty());

  // A card never closed is not counted, so it is not written either.
  Compiled open = Cards("{9.'x'.\n{2.'a'.'b'.0.0.0.0.0.0.0.0.0.0.0.0.}\n{8.\n");
  EXPECT_EQ(open.errors, 0);
  // The new brace drops unfinished card 9, so the count is 1. Skipping 19 bytes of the good file
  // passes its header and 2-byte card ID, the one part that differs.
  EXPECT_EQ(Bytes(open.bytes),
            Hex("'SUPPORT' 00 00 '1.0' 00 01 00 00 00 02 00") + Bytes(good.bytes).substr(19));
}

}  // namespace
