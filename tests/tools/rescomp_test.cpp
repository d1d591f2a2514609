// The resource compiler: text to .RES, .RES back to text, and the readers'
// answers to damaged resources.
#include "tools/rescomp/rescomp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"

using namespace rescomp;

namespace {

// Shared fixture for the compile, dump, cut and command tests. It is a raw literal, so sequences
// such as \n, \0 and \p reach the compiler as a backslash and a letter, and its own escape rules
// are what gets tested. The checks rely on the order of resources, controls and menu items here,
// so inserting one in the middle shifts the indexes they use.
const char* kEveryKind = R"(# one resource of each kind
strings WindowMess
  31002 "Cancel"
  30000 "File not found."   # out of order on purpose: written sorted
  30001 "%s exists.\nReplace it?"
end

dialog Main x=0 y=0 w=320lo h=240lo style=0x4
  static  id=1 x=1ch y=1ch w=10ch h=1ch back=-1 text="~Name:" name="label"
  edit    id=2 x=12ch y=1ch w=10ch h=1ch style=0x40 max=8
  button  id=3 x=1ch y=3ch w=6ch h=1ch frame=0x7FFF back=0x1CE7 text="OK" alt="Ok!"
  bitmask id=4 x=0 y=0 w=16 h=16 picture="bin\pic.bin"
  menubar id=5 x=0 y=0 textcolour=0x7FFF backcolour=0 hotcolour=0xFF highlight=0x1F disabledcolour=0x4210 file="GRIDSMITH" entry="MainMenu"
  scroll  id=6 x=300 y=20 w=16 h=100 count=10 page=3
  listbox id=7 x=0 y=0 w=100 h=100 style=0x2
  static  id=8 x=0 y=0 w=1 h=1 style=1 text="\0"
  stop
  button  id=9 x=0 y=0 w=1 h=1
end

menu MainMenu
  title "File" key=F
    item "Open..." id=101 key=O
    separator
    item "Grid" id=102 key="G" checked disabled
  title "Help" key=H id=900 disabled
end

raw Blob
  00 01 02fe ff
end
)";

// The vector is returned even when compiling failed, because gtest's ASSERT macros cannot be used
// in a function that returns a value. A caller that indexes the result checks its size first. The
// name "test.rc" is the prefix seen in the error messages.
std::vector<uint8_t> Compile(const std::string& text) {
  std::vector<uint8_t> out;
  std::string errors;
  EXPECT_TRUE(CompileText(text, "test.rc", &out, &errors)) << errors;
  return out;
}

// Splits a file into its named resources in directory order. As in Compile, a failure is recorded
// but does not stop the caller, hence the size checks before e[0] and the like are used.
std::vector<ResEntry> Entries(const std::vector<uint8_t>& file) {
  std::vector<ResEntry> e;
  std::string why;
  EXPECT_TRUE(ReadResourceFile(file.data(), file.size(), &e, &why)) << why;
  return e;
}

}  // namespace

TEST(Rescomp, CompilesEveryKindIntoTheLayoutsTheReadersExpect) {
  std::vector<uint8_t> file = Compile(kEveryKind);
  // Must stop the test here: the comparison below reads 16 bytes, which a failed compile would not
  // supply.
  ASSERT_GE(file.size(), 16u);
  EXPECT_EQ(0, std::memcmp(file.data(), "(C) Quarne V1.0\x1A", 16));
  std::vector<ResEntry> e = Entries(file);
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].name, "WindowMess");
  // The directory ends with an all-zero entry before the first data.
  size_t firstData = GetU32(file.data() + 16 + 12);
  // The signature takes 16 bytes and each directory entry 16: a 12-byte name, then a 4-byte offset
  // from the start of the file. Four resources plus the terminating entry give 16 + 5 * 16 = 96 as
  // the first data offset.
  EXPECT_EQ(firstData, 16u + 5 * 16);

  std::vector<StringRes> strings;
  size_t used = 0;
  ASSERT_TRUE(ReadStringTable(e[0].data.data(), e[0].data.size(), &strings, &used, nullptr));
  ASSERT_EQ(strings.size(), 3u);
  // The source lists 31002, 30000, 30001; the table comes back as 30000, 30001, 31002.
  EXPECT_EQ(strings[0].id, 30000);
  EXPECT_EQ(strings[1].text, "%s exists.\nReplace it?");
  EXPECT_EQ(strings[2].id, 31002);

  DialogRes d;
  ASSERT_TRUE(ReadDialog(e[1].data.data(), e[1].data.size(), &d, &used, nullptr));
  // The reader reports how many bytes it consumed. Equality with the resource size shows that the
  // compiler wrote nothing after the last control.
  EXPECT_EQ(used, e[1].data.size());
  // Units are folded into the number itself: lo adds 10000 and ch adds 20000. So w=320lo is stored
  // as 10320, and x=1ch in the first control as 20001, while a plain number such as x=300 carries
  // no offset.
  EXPECT_EQ(d.width, 10320);
  EXPECT_EQ(d.height, 10240);
  EXPECT_EQ(d.style, 4);
  ASSERT_EQ(d.controls.size(), 10u);
  EXPECT_EQ(d.controls[0].x, 20001);
  EXPECT_EQ(d.controls[0].colour2, -1);
  EXPECT_EQ(d.controls[0].name.bytes, "label");
  // The value fields serve several control kinds: value1 carries max= for an edit, and value2
  // carries page= for a scroll further down.
  EXPECT_EQ(d.controls[1].value1, 8);
  EXPECT_EQ(d.controls[2].text2.bytes, "Ok!");
  EXPECT_EQ(d.controls[3].text1.bytes, "bin\\pic.bin");  // a lone backslash is itself
  // Menu bar colours ride in the size, style and colour fields.
  EXPECT_EQ(d.controls[4].width, 0x7FFF);
  EXPECT_EQ(d.controls[4].style, 0xFF);
  EXPECT_EQ(d.controls[4].colour2, 0x4210);
  EXPECT_EQ(d.controls[5].value2, 3);
  // "\0" is a present string with empty text; it is one byte long.
  EXPECT_TRUE(d.controls[7].text1.present);
  EXPECT_EQ(d.controls[7].text1.bytes, std::string(1, '\0'));
  // The stop line is a control record of its own, with kind 0. It does not end the list: the
  // button after it is the tenth control counted above.
  EXPECT_EQ(d.controls[8].kind, 0);

  MenuRes m;
  ASSERT_TRUE(ReadMenu(e[2].data.data(), e[2].data.size(), &m, &used, nullptr));
  ASSERT_EQ(m.titles.size(), 2u);
  EXPECT_EQ(m.titles[0].hotKey, 'F');
  ASSERT_EQ(m.titles[0].items.size(), 3u);
  // Flags are bits. A separator is 0x04, and "checked disabled" gives 0x03. The Help title, which
  // is only disabled, gives 0x02, which leaves 0x01 for checked.
  EXPECT_EQ(m.titles[0].items[1].flags, 0x04);
  EXPECT_EQ(m.titles[0].items[2].flags, 0x03);
  EXPECT_EQ(m.titles[1].id, 900);
  EXPECT_EQ(m.titles[1].flags, 0x02);
  // A menu text carries its NUL inside its length.
  EXPECT_EQ(GetS16(e[2].data.data() + 2 + 18), 5);

  // Whitespace between hex pairs is optional: "02fe" yields the two bytes 0x02 and 0xFE, in the
  // order written.
  EXPECT_EQ(e[3].data, (std::vector<uint8_t>{0, 1, 2, 0xFE, 0xFF}));
}

TEST(Rescomp, DumpCompilesBackToTheSameFile) {
  std::vector<uint8_t> file = Compile(kEveryKind);
  std::string text, errors;
  ASSERT_TRUE(DumpText(file.data(), file.size(), &text, &errors)) << errors;
  EXPECT_NE(text.find("dialog Main"), std::string::npos);
  EXPECT_NE(text.find("menu MainMenu"), std::string::npos);
  EXPECT_NE(text.find("picture=\"bin\\pic.bin\""), std::string::npos) << text;
  // The stored 10320 has to be turned back into a number with its unit, not dumped as the bare
  // value.
  EXPECT_NE(text.find("w=320lo"), std::string::npos) << text;
  // Compares whole files, so directory order, offsets and data must all match, not just the parsed
  // fields.
  EXPECT_EQ(Compile(text), file) << text;
  // And once more: the dump of the dump is the same text.
  std::vector<uint8_t> again = Compile(text);
  std::string text2;
  ASSERT_TRUE(DumpText(again.data(), again.size(), &text2, &errors));
  EXPECT_EQ(text2, text);
}

TEST(Rescomp, ResourcesOfNoKnownShapeDumpAsBytes) {
  // A dialog whose control has kind 9 is no dialog; a table with trailing
  // bytes is no table. Both survive the round trip byte for byte.
  ByteWriter bad;
  // The six words are a complete dialog header: x, y, width, height, style and a control count of
  // 1. Only the kind that follows is out of the ordinary, so the dump has to look into the
  // controls before it settles on a form.
  for (int16_t v : {0, 0, 10, 10, 0, 1}) bad.s16(v);
  bad.s32(9);
  bad.bytes(std::vector<uint8_t>(40, 0).data(), 40);
  // The table declares one string, id 5 with length 1, which is 'x'. The 'y' is left over, and
  // dumping this as strings would lose it.
  std::vector<ResEntry> entries = {{"Odd", bad.buffer()},
                                   {"WindowMess", {1, 0, 5, 0, 1, 0, 'x', 'y'}}};
  std::vector<uint8_t> file = WriteResourceFile(entries);
  std::string text, errors;
  ASSERT_TRUE(DumpText(file.data(), file.size(), &text, &errors));
  EXPECT_NE(text.find("raw Odd"), std::string::npos) << text;
  EXPECT_NE(text.find("raw WindowMess"), std::string::npos) << text;
  EXPECT_EQ(Compile(text), file);
}

TEST(Rescomp, TextsKeepTheirBytesAndControlCharactersAreEscaped) {
  std::vector<uint8_t> file =
      Compile("\xEF\xBB\xBFstrings S\r\n  1 \"Gr\xC3\xBC\xC3\x9F\\x01\\\"\"\r\nend\r\n");
  std::vector<ResEntry> e = Entries(file);
  std::vector<StringRes> strings;
  ASSERT_TRUE(ReadStringTable(e[0].data.data(), e[0].data.size(), &strings, nullptr, nullptr));
  ASSERT_EQ(strings.size(), 1u);
  EXPECT_EQ(strings[0].text, "Gr\xC3\xBC\xC3\x9F\x01\"");
  std::string text, errors;
  ASSERT_TRUE(DumpText(file.data(), file.size(), &text, &errors));
  // Bytes of UTF-8 sequences are dumped as they are, while the control byte 0x01 and the quote
  // come out as escapes.
  EXPECT_NE(text.find("1 \"Gr\xC3\xBC\xC3\x9F\\x01\\\"\""), std::string::npos) << text;
}

// A backslash before a byte that is itself written as an escape (a NUL, a
// line break, a control byte) must be doubled, or the dump reads back as
// other bytes.
TEST(Rescomp, ABackslashBeforeAnEscapedByteSurvivesTheDump) {
  // The first text is built with an explicit length of 4 because it contains a NUL, at which the
  // plain constructor would stop. In the last one the backslash comes right before the closing
  // quote; written singly, it would escape the quote and leave the string open.
  const std::vector<std::string> texts = {
      std::string("a\\\0b", 4), "\\\n", "\\\x01", "\\\t", "\\\r", "bin\\scroll.img", "end\\"};
  std::vector<StringRes> table;
  for (size_t i = 0; i < texts.size(); ++i)
    table.push_back({static_cast<uint16_t>(i + 1), texts[i]});
  std::vector<uint8_t> file = WriteResourceFile({{"S", WriteStringTable(table)}});
  std::string text, errors;
  ASSERT_TRUE(DumpText(file.data(), file.size(), &text, &errors)) << errors;
  EXPECT_NE(text.find("\"bin\\scroll.img\""), std::string::npos) << text;  // paths stay readable
  EXPECT_EQ(Compile(text), file) << text;
}

// Hot keys that are no printable character come out as numbers; one such
// as 6 must not read back as the digit '6'.
TEST(Rescomp, HotKeysOfAnyByteSurviveTheDump) {
  MenuRes menu;
  MenuTitleRes title;
  title.text = "T";
  title.hasItems = true;
  // The byte 6 and the character '6' (byte 54) are both present, so a dump that wrote them alike
  // would change one of them. Space and the quote are printable but have a meaning in the text
  // syntax, and 200 lies outside ASCII.
  for (uint8_t key : {uint8_t(6), uint8_t(' '), uint8_t('6'), uint8_t(200), uint8_t('"')}) {
    MenuItemRes item;
    item.text = "i";
    item.hotKey = key;
    item.id = key;
    title.items.push_back(item);
  }
  menu.titles.push_back(title);
  std::vector<uint8_t> file = WriteResourceFile({{"M", WriteMenu(menu)}});
  std::string text, errors;
  ASSERT_TRUE(DumpText(file.data(), file.size(), &text, &errors)) << errors;
  EXPECT_EQ(Compile(text), file) << text;
}

// An empty resource before others stays empty when the file is read back.
TEST(Rescomp, AnEmptyResourceKeepsNoBytes) {
  // A directory entry has a name and an offset but no length, so the reader must work out the size
  // from outside the entry. The two empty resources cover both positions: one followed by
  // another's data, one at the end of the file.
  std::vector<uint8_t> file = WriteResourceFile({{"Empty", {}}, {"Full", {1, 2, 3}}, {"Last", {}}});
  std::vector<ResEntry> e = Entries(file);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_TRUE(e[0].data.empty());
  EXPECT_EQ(e[1].data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(e[2].data.empty());
}

TEST(Rescomp, ReportsMistakesWithFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"dialog D\n  button id=x\nend", "test.rc:2: id=x is not a number"},
      {"dialog D\n  static id=1\nend", "test.rc:2: static needs text="},
      {"dialog D\n  bitmask id=1\nend", "bitmask needs picture="},
      {"dialog D\n  button colour=1\nend", "unknown attribute colour of button"},
      {"dialog D x=70000\nend", "x=70000 is out of range"},
      {"dialog D\n  button id=1\n", "dialog without end"},
      {"strings S\n  1 \"a\"\n  1 \"b\"\nend", "test.rc:3: string 1 is defined twice"},
      {"strings S\n  70000 \"a\"\nend", "expected a string number"},
      {"strings S\n  1 \"open\nend", "unterminated string"},
      {"menu M\n  item \"x\" id=1\nend", "item before the first title"},
      {"menu M\n  title \"T\" id=5\n  item \"x\"\nend", "a title with id= has no items"},
      {"menu M\n  title \"T\" key=FF\nend", "key= takes one character"},
      {"raw R\n  0g\nend", "not hex"},
      {"dialog ThisNameIsTooLong\nend", "must have 1 to 11 characters"},
      // The name field ends at its first NUL: two such names would both be "A".
      {"dialog \"A\\0B\"\nend\ndialog \"A\\0C\"\nend",
       "test.rc:1: resource name \"A\\0B\" must not hold \\0"},
      {"dialog D\nend\nmenu d\nend", "resource d is defined twice"},
      {"picture P\nend", "unknown resource kind picture"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    std::string errors;
    EXPECT_FALSE(CompileText(c.text, "test.rc", &out, &errors)) << c.text;
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.text << "\n got: " << errors;
  }
}

// A dump either compiles back to the very same bytes or is refused with the
// reason: files of shapes the text form cannot give back.
TEST(Rescomp, DumpRefusesWhatItCannotGiveBack) {
  // The cases below patch this file by position: signature at 0, entry A at 16, entry B at 32, the
  // terminating entry at 48 and A's data at 64.
  const std::vector<uint8_t> good = Compile("raw A\n 01\nend\nraw B\n 02\nend\n");
  // Overwrites both name fields in a copy and leaves the offsets alone. Both arguments must supply
  // at least 12 bytes, since memcpy does not stop at a NUL; the short names are therefore padded
  // in the literals.
  auto named = [&](const char* first, const char* second) {
    std::vector<uint8_t> f = good;
    std::memcpy(f.data() + 16, first, 12);
    std::memcpy(f.data() + 32, second, 12);
    return f;
  };
  std::vector<uint8_t> shared = good;
  // B now points at A's data, which the text form cannot express: each resource there has a body
  // of its own.
  PutU32(shared.data() + 32 + 12, GetU32(shared.data() + 16 + 12));
  std::vector<uint8_t> gap = good;
  gap.insert(gap.begin() + 64, 0xEE);  // a stray byte before the data
  // The insertion moved the data of both resources up by one, so both offsets grow by 1. The file
  // then still reads correctly, and only recompiling the dump can show that the stray byte is
  // lost.
  PutU32(gap.data() + 16 + 12, GetU32(gap.data() + 16 + 12) + 1);
  PutU32(gap.data() + 32 + 12, GetU32(gap.data() + 32 + 12) + 1);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* reason;
  } const cases[] = {
      // The names go in as 12 raw bytes each, NULs included.
      // NOLINTBEGIN(bugprone-string-literal-with-embedded-nul)
      {"a 12-character name", named("TWELVECHARSX", "B\0\0\0\0\0\0\0\0\0\0\0"),
       "has 12 characters"},
      {"names equal but for case", named("Main\0\0\0\0\0\0\0\0", "MAIN\0\0\0\0\0\0\0\0"),
       "two resources are named \"MAIN\""},
      {"bytes after a name's end", named("A\0X\0\0\0\0\0\0\0\0\0", "B\0\0\0\0\0\0\0\0\0\0\0"),
       "holds bytes after its end"},
      // NOLINTEND(bugprone-string-literal-with-embedded-nul)
      {"one offset for two entries", shared, "share one offset"},
      {"only the signature", std::vector<uint8_t>(good.begin(), good.begin() + 16),
       "no terminating entry"},
      {"a byte the text cannot hold", gap, "would compile to other bytes"},
  };
  for (const Case& c : cases) {
    std::string text = "not cleared", errors;
    EXPECT_FALSE(DumpText(c.file.data(), c.file.size(), &text, &errors)) << c.what << "\n" << text;
    EXPECT_NE(errors.find(c.reason), std::string::npos) << c.what << ": " << errors;
  }
  std::string text, errors;
  // The unpatched file does dump, so the refusals above come from the patches and not from the
  // base file.
  EXPECT_TRUE(DumpText(good.data(), good.size(), &text, &errors)) << errors;
}

TEST(Rescomp, ReadersRefuseEveryCutAndAbsurdCount) {
  std::vector<ResEntry> e = Entries(Compile(kEveryKind));
  // Tries every proper prefix, including the empty one. The full length is left out because it
  // must succeed. The output pointers are optional, and null is passed for those not needed.
  for (size_t cut = 0; cut < e[1].data.size(); ++cut)
    EXPECT_FALSE(ReadDialog(e[1].data.data(), cut, nullptr, nullptr, nullptr)) << cut;
  for (size_t cut = 0; cut < e[2].data.size(); ++cut)
    EXPECT_FALSE(ReadMenu(e[2].data.data(), cut, nullptr, nullptr, nullptr)) << cut;
  for (size_t cut = 0; cut < e[0].data.size(); ++cut)
    EXPECT_FALSE(ReadStringTable(e[0].data.data(), cut, nullptr, nullptr, nullptr)) << cut;

  std::string why;
  // A title count of 0xFFFF with two bytes following.
  const uint8_t menu[] = {0xFF, 0xFF, 0, 0};
  EXPECT_FALSE(ReadMenu(menu, sizeof menu, nullptr, nullptr, &why));
  EXPECT_EQ(why, "title count past the end");
  // Two strings are declared, but the first has the length 0x7F7F, or 32639, with a single byte
  // behind it.
  const uint8_t strings[] = {2, 0, 1, 0, 0x7F, 0x7F, 'a'};
  EXPECT_FALSE(ReadStringTable(strings, sizeof strings, nullptr, nullptr, &why));
  // The length bytes 0xFF 0xFF are -1 when read as a signed 16-bit number, and 65535 otherwise;
  // neither fits the data.
  const uint8_t negative[] = {1, 0, 1, 0, 0xFF, 0xFF};
  EXPECT_FALSE(ReadStringTable(negative, sizeof negative, nullptr, nullptr, &why));

  std::vector<uint8_t> file = Compile("raw R\n 01\nend");
  file[0] = 'X';
  std::vector<ResEntry> out;
  EXPECT_FALSE(ReadResourceFile(file.data(), file.size(), &out, &why));
  // Compiled afresh so that the bad offset is the only damage; with the signature still broken,
  // the file would be refused for that instead.
  file = Compile("raw R\n 01\nend");
  PutU32(file.data() + 16 + 12, 100000);
  EXPECT_FALSE(ReadResourceFile(file.data(), file.size(), &out, &why));
}

// ---- the shipped sources --------------------------------------------------

#include <filesystem>
#include <fstream>
#include <sstream>

#include "resfiles/resfiles.h"

TEST(RescompData, TheToolkitStringsAreAllThere) {
  std::ifstream in(std::string(GS_SOURCE_DIR) + "/data/win.rc");
  ASSERT_TRUE(in) << "data/win.rc";
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> file;
  std::string errors;
  ASSERT_TRUE(CompileText(text.str(), "win.rc", &file, &errors)) << errors;
  std::string dir = std::filesystem::temp_directory_path() / ("rescomp" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // LoadStringTable takes a path, so the compiled bytes have to go through a real file. The
  // process id in the directory name keeps parallel runs apart.
  ASSERT_TRUE(WriteWholeFile(dir + "/win.res", file));
  StringTable table = LoadStringTable((dir + "/win.res").c_str(), "WindowMess");
  // FindString is expected to answer "(null)" for an id that is not in the table, so any other
  // text counts as present.
  for (int id : {30000, 30001, 30002, 30003, 30004, 31001, 31002, 31005, 31006, 32001, 32002})
    EXPECT_STRNE(FindString(table, id), "(null)") << id;
  // The formats take what their callers give them.
  EXPECT_NE(std::string(FindString(table, 30001)).find("%s"), std::string::npos);
  EXPECT_NE(std::string(FindString(table, 32002)).find("%s"), std::string::npos);
  EXPECT_NE(std::string(FindString(table, 31006)).find("%d"), std::string::npos);
  // A tilde precedes the letter that serves as a label's key. Any of the three labels may hold the
  // mark, so the test does not tie a letter to an id.
  for (char key : {'F', 'L', 'D'}) {
    bool found = false;
    for (int id : {30002, 30003, 30004})
      found |= std::string(FindString(table, id)).find(std::string("~") + key) != std::string::npos;
    EXPECT_TRUE(found) << "a label marks " << key;
  }
  std::filesystem::remove_all(dir);
}

// ---- the command --------------------------------------------------------

#include <sys/wait.h>

#include <cstdlib>

namespace {

// A run still going after 30 seconds is taken to hang and killed.
int RunRescomp(const std::string& args) {
  std::string cmd = "timeout -s KILL 30 " + std::string(GS_BINARY_DIR) + "/bin/rescomp " + args;
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened yields an empty string, so a missing output shows up as a failed
// comparison in the caller.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(RescompCommand, CompilesDumpsAndReportsErrorsOnStderr) {
  if (!std::filesystem::exists(std::string(GS_BINARY_DIR) + "/bin/rescomp"))
    GTEST_SKIP() << "rescomp not built";
  std::string dir =
      std::filesystem::temp_directory_path() / ("rescompcmd" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the command reads it.
  std::ofstream(dir + "/a.rc") << kEveryKind;
  ASSERT_EQ(RunRescomp(dir + "/a.rc -o " + dir + "/a.res"), 0);
  std::vector<uint8_t> res;
  ASSERT_TRUE(ReadWholeFile(dir + "/a.res", &res));
  EXPECT_EQ(res, Compile(kEveryKind));
  ASSERT_EQ(RunRescomp("--dump " + dir + "/a.res -o " + dir + "/b.rc"), 0);
  EXPECT_EQ(Compile(ReadText(dir + "/b.rc")), res);
  // Without -o the dump goes to standard output, and it must equal the text written to b.rc.
  EXPECT_EQ(RunRescomp("--dump " + dir + "/a.res > " + dir + "/c.rc"), 0);
  EXPECT_EQ(ReadText(dir + "/c.rc"), ReadText(dir + "/b.rc"));

  std::ofstream(dir + "/bad.rc") << "dialog D\n  edit max=x\nend\n";
  EXPECT_EQ(RunRescomp(dir + "/bad.rc -o " + dir + "/bad.res 2> " + dir + "/err.txt"), 1);
  EXPECT_NE(ReadText(dir + "/err.txt").find("bad.rc:2: max=x is not a number"), std::string::npos);
  // A failed compile must not leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir + "/bad.res"));
  EXPECT_EQ(RunRescomp("--dump " + dir + "/a.rc 2> /dev/null"), 1);  // not a resource file
  EXPECT_EQ(RunRescomp(dir + "/none.rc -o " + dir + "/x.res 2> /dev/null"), 1);
  // The redirection is consumed by the shell, so the command runs with no arguments. That gives
  // status 2, distinct from the 1 for input or output that fails.
  EXPECT_EQ(RunRescomp("2> /dev/null"), 2);
  std::filesystem::remove_all(dir);
}

// Only regular files are read or replaced: a named pipe would block the open
// for ever and /dev/zero would be read without end. A link at the output's
// name is replaced, not written through.
TEST(RescompCommand, ReadsAndReplacesRegularFilesOnly) {
  std::string dir =
      std::filesystem::temp_directory_path() / ("rescomphostile" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/a.rc") << "raw R\n 01\nend\n";
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0666), 0);
  // timeout stands in for a hang; the status is then not 1.
  const std::string quiet = " 2>> " + dir + "/err.txt";
  for (const std::string& in : {dir + "/pipe", std::string("/dev/zero"), dir})
    EXPECT_EQ(RunRescomp("--dump " + in + quiet), 1) << in;
  EXPECT_EQ(RunRescomp(dir + "/pipe -o " + dir + "/x.res" + quiet), 1);
  // Here the pipe is the output, so the refusal has to cover existing targets as well as inputs.
  EXPECT_EQ(RunRescomp(dir + "/a.rc -o " + dir + "/pipe" + quiet), 1);
  EXPECT_NE(ReadText(dir + "/err.txt").find("is not a regular file"), std::string::npos);
  std::ofstream(dir + "/victim") << "precious";
  std::filesystem::create_symlink(dir + "/victim", dir + "/link.res");
  EXPECT_EQ(RunRescomp(dir + "/a.rc -o " + dir + "/link.res"), 0);
  // Had the link been followed, the compiled resource would have overwritten this text.
  EXPECT_EQ(ReadText(dir + "/victim"), "precious");
  // Fifteen characters are the printable part of the signature; the sixteenth byte is 0x1A.
  EXPECT_EQ(ReadText(dir + "/link.res").substr(0, 15), "(C) Quarne V1.0");
  EXPECT_FALSE(std::filesystem::is_symlink(dir + "/link.res"));
  std::filesystem::remove_all(dir);
}
