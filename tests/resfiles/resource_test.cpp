// Resource files and their string tables.
#include <gtest/gtest.h>

#include <string>

#include "base/bytes.h"
#include "platform/platform.h"
#include "resfiles/reset.h"
#include "resfiles/resfiles.h"
#include "tests/resfiles/tree_support.h"

namespace {

// Each test gets its own scratch tree, with the data directories set from a path in main/, so
// files put under main/ are found by bare name. TearDown runs before the members are destroyed, so
// the working directory is back before the tree is removed.
class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = PlatGetCurrentDirectory();
    ResetResfilesLayer();
    tree_.dir("main");
    SetDataDirectoriesFor(tree_.path("main/GRIDSMITH").c_str(), "");
  }
  void TearDown() override {
    ResetResfilesLayer();
    PlatSetCurrentDirectory(cwd_);
  }
  std::string Resource(const char* file, const char* name) {
    std::vector<uint8_t> bytes;
    return ReadResource(file, name, &bytes) ? Text(bytes) : "<none>";
  }
  TempTree tree_;
  std::string cwd_;
};

TEST_F(Resources, NamedResourcesAreFoundUpToTheTerminator) {
  // Three entries, the terminator and Late make five, so the data starts at 16 + 5 * 16 = 96: Main
  // at 96, WindowMess at 107, ElevenChars at 114. No sizes are stored, so a read of Main runs on
  // through the other two.
  tree_.put("main/win.res", ResFileBytes({{"Main", Bytes("main dialog")},
                                          {"WindowMess", Bytes("strings")},
                                          {"ElevenChars", Bytes("eleven")}},
                                         {"Late"}));
  struct Case {
    const char* file;
    const char* name;
    const char* want;  // the resource's bytes to the end of the file
  } cases[] = {
      {"win.res", "Main", "main dialogstringseleven"},
      {"WIN.RES", "windowmess", "stringseleven"},
      {"win.res", "ELEVENCHARS", "eleven"},
      {"win.res", "ElevenCharsX", "<none>"},  // the whole stored name must match
      {"win.res", "Mai", "<none>"},
      {"win.res", "Late", "<none>"},  // past the terminating entry
      {"win.res", "", "<none>"},
      {"missing.res", "Main", "<none>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Resource(c.file, c.name), c.want) << c.file << " " << c.name;

  // The stream stands at the data; nothing is cached between look-ups.
  FILE* f = OpenResource("win.res", "WindowMess");
  ASSERT_NE(f, nullptr);
  // Zero-filled, with room for one more than the seven bytes read, so the text is terminated for
  // the comparison.
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, 7, f), 7u);
  EXPECT_STREQ(buf, "strings");
  std::fclose(f);
}

TEST_F(Resources, SignatureIsCheckedOverTwelveBytesCaseBlind) {
  struct Case {
    const char* signature;
    bool found;
  } cases[] = {
      {"(C) Quarne V1.0\x1A", true},
      {"(c) QUARNE v1.0\x1A", true},
      {"(C) Quarne V1.9", true},  // only the first twelve count
      {"(C) Quarne X1.0\x1A", false},
      {"MUK file (C)", false},
      {"", false},
  };
  // The twelve bytes are "(C) Quarne V": V1.9 differs at the fifteenth, which is past them, while
  // X1.0 differs at the twelfth and must fail.
  for (const Case& c : cases) {
    tree_.put("main/t.res", ResFileBytes({{"Main", Bytes("m")}}, {}, c.signature));
    EXPECT_EQ(Resource("t.res", "Main") == "m", c.found) << c.signature;
  }
  // Too short to hold a signature, or one with no terminating entry.
  tree_.put("main/t.res", Bytes("(C) Quar"));
  EXPECT_EQ(Resource("t.res", "Main"), "<none>");
  std::vector<uint8_t> open = ResFileBytes({{"Main", Bytes("m")}});
  // Keeps the signature, Main's entry and half of the next one, so the search for Other runs off
  // the file before any terminator.
  open.resize(16 + 16 + 8);
  tree_.put("main/t.res", open);
  EXPECT_EQ(Resource("t.res", "Other"), "<none>");
}

TEST_F(Resources, StringTablesLoadAndLookUpByNumber) {
  std::vector<std::pair<uint16_t, std::string>> strings = {{13, "Welcome"},
                                                           {10008, "Saving map"},
                                                           {30002, "Cannot load tileset %s"},
                                                           {32001, "Out of memory"},
                                                           {65535, "last"}};
  tree_.put("main/GRIDSMITH.RES",
            ResFileBytes({{"Main", Bytes("dialog")}, {"WindowMess", StringTableBytes(strings)}}));
  StringTable t = LoadStringTable("gridsmith.res", "WINDOWMESS");
  ASSERT_EQ(t.count(), 5);
  for (const auto& s : strings) EXPECT_STREQ(FindString(t, s.first), s.second.c_str());
  // As 16 bits, -1 would be 65535, which is in the table, so the number must be compared without
  // being cut down. 70000 would become 4464.
  for (int id : {0, 12, 14, 32000, 65534, -1, 70000})
    EXPECT_STREQ(FindString(t, id), "(null)") << id;

  EXPECT_EQ(LoadStringTable("gridsmith.res", "Nothing").count(), 0);
  EXPECT_EQ(LoadStringTable("none.res", "WindowMess").count(), 0);
  EXPECT_STREQ(FindString(StringTable{}, 13), "(null)");
}

TEST_F(Resources, BrokenStringTablesKeepWhatWasReadInFull) {
  std::vector<uint8_t> whole = StringTableBytes({{1, "one"}, {2, ""}, {3, "three"}});
  std::vector<uint8_t> negative = whole;
  // The third string's header starts at 2 + 7 + 4 = 13 and its length two bytes on, at 15; 0xFFFF
  // there is -1 when read as signed.
  PutU16(negative.data() + 2 + 4 + 3 + 4 + 0 + 2, 0xFFFF);  // the third string's length
  std::vector<uint8_t> oversized = StringTableBytes({{1, "one"}});
  PutU16(oversized.data(), 60000);  // far more strings than the file holds
  struct Case {
    const char* what;
    std::vector<uint8_t> table;
    int count;
  } cases[] = {
      {"whole", whole, 3},
      {"cut in the third text", std::vector<uint8_t>(whole.begin(), whole.end() - 2), 2},
      {"cut in the third header", std::vector<uint8_t>(whole.begin(), whole.begin() + 15), 2},
      {"negative length", negative, 2},
      {"count too large", oversized, 1},
      {"no count", {}, 0},
  };
  for (const Case& c : cases) {
    // The table is the last thing in the file, so a table cut short meets the end of the file and
    // not another resource's bytes.
    tree_.put("main/s.res", ResFileBytes({{"WindowMess", c.table}}));
    StringTable t = LoadStringTable("s.res", "WindowMess");
    EXPECT_EQ(t.count(), c.count) << c.what;
    if (c.count >= 2) {
      EXPECT_STREQ(FindString(t, 1), "one");
      EXPECT_STREQ(FindString(t, 2), "");
    }
  }
}

}  // namespace
