// ARMSGEN's weapon lines, their messages and the exact weapon file bytes.
#include "compilers/armsgen/armsgen.h"

#include <gtest/gtest.h>

#include "compilers_support.h"

namespace {

// Each call uses a new compiler, so no weapon records carry over between texts.
Compiled Arms(const std::string& text) {
  ArmsCompiler c;
  return CompileText(c, text);
}

// Builds one 42-byte record: 16 bytes of numbers, then the name padded with zeros to 26. The name
// must not exceed 26 characters, or the unsigned subtraction wraps.
std::string Record(const std::string& head, const std::string& name) {
  return Hex(head) + name + std::string(26 - name.size(), '\0');
}

TEST(Armsgen, FileLayout) {
  // The ID follows the dot and the fourth number is stored first: 7000 becomes 58 1B 00 00, then
  // 12 becomes 0C 00. The first three numbers are written as single bytes in the order 1, 3, 2, so
  // 256 in the third place wraps to 00.
  Compiled r = Arms(
      "ignored line\n"
      "   .12 \"Plasma\" 1 2 3 7000 5 6 7,\n"
      ".0x7FFF \"\" -1 255 256 -2 -3 32767 65535 trailing\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Bytes(r.bytes),
            Hex("'WEAPON' 00 00 '1.1' 00 02 00 00 00") +
                Record("58 1B 00 00 0C 00 05 00 06 00 07 00 01 03 02 00", "Plasma") +
                Record("FE FF FF FF FF 7F FD FF FF 7F FF FF FF 00 FF 00", ""));
}

TEST(Armsgen, Messages) {
  const std::string line30 = ".5 \"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\" 1 2 3 4 5 6 7\n";
  struct Case {
    std::string text;
    std::string out;
    int errors, warnings;
  } cases[] = {
      {".0 \"Zero\" 1 2 3 4 5 6 7\n",
       ".0 \"Zero\" 1 2 3 4 5 6 7\nWARNING: (in.txt:1) Weapon ID zero.\n", 0, 1},
      {"\n.x \"Bad\" 1 2 3 4 5 6 7\n",
       ".x \"Bad\" 1 2 3 4 5 6 7\nWARNING: (in.txt:2) Weapon ID zero.\n"
       ".x \"Bad\" 1 2 3 4 5 6 7\nWARNING: (in.txt:2) Weapon ID zero.\n",
       0, 2},
      {line30, line30 + "WARNING: (in.txt:1) Name is greater than 25 charachters.\n", 0, 1},
      {".5 \"Six\" 1 2 3 4 5 6\n",
       ".5 \"Six\" 1 2 3 4 5 6\nERROR: (in.txt:1) invalid number of fields.\n", 1, 0},
      {".5 Nameless 1 2 3 4 5 6 7", ".5 Nameless 1 2 3 4 5 6 7ERROR: (in.txt:1) No Name Field.\n",
       1, 0},
  };
  for (const Case& c : cases) {
    Compiled r = Arms(c.text);
    EXPECT_EQ(r.out, c.out) << c.text;
    EXPECT_EQ(r.errors, c.errors) << c.text;
    EXPECT_EQ(r.warnings, c.warnings) << c.text;
    // An error suppresses the whole file, while warnings still let it be written.
    if (c.errors) {
      EXPECT_TRUE(r.bytes.empty()) << c.text;
    }
  }
  // The long name is kept as its first 25 characters.
  Compiled r = Arms(line30);
  // Skips the 16-byte file header and the record's 16 number bytes to reach the name; its 26th
  // byte stays zero as the terminator.
  EXPECT_EQ(Bytes(r.bytes).substr(16 + 16, 26), "ABCDEFGHIJKLMNOPQRSTUVWXY" + std::string(1, '\0'));
}

TEST(Armsgen, OddQuotes) {
  // One quote only: the name is empty and the numbers start two characters
  // after it. The character before the opening quote is the separator.
  Compiled r = Arms(".9 \"x 1 2 3 4 5 6 7\n.45\"Gun\" 1 2 3 4 5 6 7\n");
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(r.bytes.size(), 16u + 2 * 42);
  const std::string b = Bytes(r.bytes);
  EXPECT_EQ(b.substr(16 + 4, 2), Hex("09 00"));
  EXPECT_EQ(b.substr(16 + 12, 5), Hex("01 03 02 00 00"));
  // The second record starts at 16 + 42 = 58. In .45"Gun" the 5 is taken as the separator, which
  // leaves ID 4.
  EXPECT_EQ(b.substr(58 + 4, 2), Hex("04 00"));
  EXPECT_EQ(b.substr(58 + 16, 4), std::string("Gun\0", 4));
}

}  // namespace
