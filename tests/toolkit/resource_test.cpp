// Dialogs built from resource files compiled by rescomp.
#include "toolkit/resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/headless/headless.h"
#include "res_helpers.h"
#include "system/display.h"
#include "toolkit/button.h"
#include "toolkit/dialog.h"
#include "toolkit/edit.h"
#include "toolkit/listbox.h"
#include "toolkit/menubar.h"
#include "toolkit/scroll.h"

namespace {

// Fixture for tests that compile resource text, build a dialog from the result and look inside the
// finished template. It adds two pictures to the scroll pictures written by the base fixture.
class ResourceTest : public ResTest {
 protected:
  void SetUp() override {
    ResTest::SetUp();
    // The picture is declared as 16 x 16, the size of one frame, while the pixels hold four
    // frames. That is how a 16 x 16 bitmask control can use it and still report a frame count of
    // 4.
    WriteDataFile("bin\\a.bin",
                  MakePictureFile(16, 16, SolidFrames(16, 16, {0x001F, 0x03E0, 0x7C00, 0x7FFF})));
    // Twice as wide as the 16 x 16 control that names it, which is what the size assertion test
    // needs.
    WriteDataFile("bin\\big.bin", MakePictureFile(32, 16, SolidFrames(32, 16, {0x001F})));
  }
  // Each call overwrites TEST.RES. The null first argument makes CreateDialog supply the dialog
  // itself, so the caller has to end it with Destroy(2).
  Dialog* Load(const std::string& text, const char* entry = "D") {
    WriteResources("TEST.RES", text);
    return CreateDialog(nullptr, nullptr, "TEST.RES", entry);
  }
  // Lists one class name per record, with "-" for a record that got no control, so the result
  // shows how far creation went. The dialog must have a template.
  static std::vector<std::string> Classes(Dialog* d) {
    std::vector<std::string> out;
    for (const ControlRecord& r : d->dlgTemplate->records)
      out.push_back(r.control ? r.control->ClassName() : "-");
    return out;
  }
};

// The menu sits in the same text because the menubar record looks it up as entry M of TEST, the
// file that Load writes. Header values carry an offset of 10000: x=10040 means 40 low-resolution
// units, which become 80 pixels at 640 x 480, and w=10200 becomes 400. The controls use plain
// values.
const char* kAllKinds = R"(
menu M
  title "File" key=F
    item "Open" id=101 key=O
end
dialog D x=10040 y=10030 w=10200 h=10100 style=0x4
  button  id=1 x=10 y=10 w=60 h=20 text="~Go"
  static  id=2 x=10 y=40 w=60 h=20 text="Label"
  menubar id=3 x=0 y=0 textcolour=0x7FFF backcolour=0x10 hotcolour=0xFF highlight=0x1F disabledcolour=0x4210 file="TEST" entry="M"
  edit    id=4 x=10 y=70 w=100 h=16 max=8
  scroll  id=5 x=200 y=10 w=16 h=100 count=5 page=2
  listbox id=6 x=240 y=10 w=100 h=64
  bitmask id=7 x=10 y=100 w=16 h=16 picture="bin\a.bin"
end
)";

}  // namespace

TEST_F(ResourceTest, BuildsEveryControlKindInFileOrder) {
  Dialog* d = Load(kAllKinds);
  // The checks below follow this pointer, so the test has to stop here if the entry was rejected.
  ASSERT_NE(d->dlgTemplate, nullptr);
  EXPECT_EQ(Classes(d), (std::vector<std::string>{"BUTTON", "STATIC", "MENUBAR", "EDIT", "SCROLL",
                                                  "LISTBOX", "BITMASK"}));
  // Layout units of the header: low-resolution pixels, doubled at 640 x 480.
  EXPECT_EQ(d->Rect().x, 80);
  EXPECT_EQ(d->Rect().y, 60);
  EXPECT_EQ(d->width, 400);
  EXPECT_EQ(d->height, 200);
  EXPECT_EQ(d->style, 4u);
  // The dialog text names no frame colour, so this is the default.
  EXPECT_EQ(d->frameColour, 0xFFu);
  EXPECT_EQ(GetItem(d, 1), d->dlgTemplate->records[0].control);
  auto* edit = dynamic_cast<EditField*>(GetItem(d, 4));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->maxLength, 8);
  auto* bar = dynamic_cast<ScrollBar*>(GetItem(d, 5));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->count, 5);
  EXPECT_EQ(bar->page, 2);
  auto* menu = dynamic_cast<MenuBar*>(GetItem(d, 3));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->titleCount, 1u);
  // The menu bar keeps the record's textcolour as its frame colour.
  EXPECT_EQ(menu->frameColour, 0x7FFFu);
  EXPECT_EQ(menu->disabledColour, 0x4210u);
  auto* bitmask = dynamic_cast<BitmaskControl*>(GetItem(d, 7));
  ASSERT_NE(bitmask, nullptr);
  EXPECT_EQ(bitmask->frameCount, 4);
  // The control points into the template's picture cache instead of holding its own pixels, so the
  // cached picture has to outlive the control.
  EXPECT_EQ(bitmask->frames, d->dlgTemplate->pictures[0]->picture.pixels.data());
  d->Destroy(2);
}

TEST_F(ResourceTest, LowResolutionUnitsAreNotDoubledOnASmallerScreen) {
  // The 320 x 240 mode must be on offer before SetScreenMode can switch to it.
  HeadlessSetDisplayModes({{320, 240, 16}, {640, 480, 16}});
  ASSERT_TRUE(SetScreenMode(320, 240, 16));
  Dialog* d = Load("dialog D x=10040 y=10030 w=10200 h=10100\nend");
  EXPECT_EQ(d->Rect().x, 40);
  EXPECT_EQ(d->Rect().y, 30);
  EXPECT_EQ(d->width, 200);
  EXPECT_EQ(d->height, 100);
  d->Destroy(2);
}

TEST_F(ResourceTest, AnEndRecordStopsCreationWhateverTheCount) {
  Dialog* d = Load(R"(dialog D w=100 h=100
    button id=1 x=0 y=0 w=10 h=10 text="a"
    stop
    button id=2 x=0 y=0 w=10 h=10 text="b"
  end)");
  // The count covers the stop record and the button behind it: button, stop, button.
  EXPECT_EQ(d->dlgTemplate->count, 3);
  // The record list keeps its full length; the entries from the stop onwards just have no control.
  EXPECT_EQ(Classes(d), (std::vector<std::string>{"BUTTON", "-", "-"}));
  EXPECT_EQ(GetItem(d, 2), nullptr);
  d->Destroy(2);
}

// With style 0x2 on a button or 0x1 on a static, the text is the name of a picture instead of a
// caption.
TEST_F(ResourceTest, PicturesAreReadOnceAndAnEmptyNameIsNoPicture) {
  Dialog* d = Load(R"(dialog D w=100 h=100
    bitmask id=1 x=0 y=0 w=16 h=16 picture="bin\a.bin"
    button  id=2 x=0 y=0 w=16 h=16 style=0x2 text="BIN\A.BIN"
    static  id=3 x=0 y=0 w=16 h=16 style=0x1 text="\0"
    static  id=4 x=0 y=0 w=16 h=16 style=0x1 text="bin\a.bin"
  end)");
  // Three controls name the file in two spellings, yet only one cache entry may result.
  ASSERT_EQ(d->dlgTemplate->pictures.size(), 1u);
  const uint16_t* pixels = d->dlgTemplate->pictures[0]->picture.pixels.data();
  EXPECT_EQ(dynamic_cast<Button*>(GetItem(d, 2))->face1, pixels);
  auto* empty = dynamic_cast<StaticControl*>(GetItem(d, 3));
  ASSERT_NE(empty, nullptr);
  // The content pointer means pixels when SS_PICTURE is set and characters when it is clear. With
  // no picture behind it the bit must go, or the text would be taken for pixels.
  EXPECT_FALSE(empty->style & SS_PICTURE);
  EXPECT_STREQ(static_cast<const char*>(empty->content), "");
  EXPECT_EQ(dynamic_cast<StaticControl*>(GetItem(d, 4))->content, pixels);
  // Case-blind: the same picture by another spelling is the cached one.
  EXPECT_EQ(&d->dlgTemplate->pictures[0]->picture, GetControlPicture(d->dlgTemplate, "Bin\\A.bin"));
  // A failed read returns null and must leave no entry behind, which the size check after it
  // confirms.
  EXPECT_EQ(GetControlPicture(d->dlgTemplate, "bin\\none.bin"), nullptr);
  EXPECT_EQ(d->dlgTemplate->pictures.size(), 1u);
  d->Destroy(2);
}

TEST_F(ResourceTest, AMissingPictureKeepsTheControlsMadeBeforeIt) {
  Dialog* d = Load(R"(dialog D w=100 h=100
    button  id=1 x=0 y=0 w=10 h=10 text="a"
    bitmask id=2 x=0 y=0 w=16 h=16 picture="bin\none.bin"
    button  id=3 x=0 y=0 w=10 h=10 text="b"
  end)");
  // Creation ends at the bitmask whose picture is missing. Button 3 needs no picture but is not
  // built either, while the template and the first button stay usable.
  EXPECT_EQ(Classes(d), (std::vector<std::string>{"BUTTON", "-", "-"}));
  d->Destroy(2);
}

TEST_F(ResourceTest, APictureOfTheWrongSizeStopsWithTheAssertion) {
  CatchFatal();
  WriteResources("TEST.RES", R"(dialog D w=100 h=100
    bitmask id=1 x=0 y=0 w=16 h=16 picture="bin\big.bin"
  end)");
  // The dialog is a local because CreateDialog leaves by an exception here and never returns a
  // pointer that could be destroyed.
  Dialog d;
  try {
    CreateDialog(&d, nullptr, "TEST.RES", "D");
    FAIL() << "no assertion";
  } catch (const FatalThrown& e) {
    std::string text = e.what();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The line number that ends the message is left open.
    EXPECT_EQ(text.rfind("Assert failure from expression ver >= 100 && x == CurControl->DX && "
                         "y == CurControl->DY in resource on line ",
                         0),
              0u)
        << text;
  }
}

TEST_F(ResourceTest, ADialogTheFileDoesNotHoldStopsTheProgramNamingIt) {
  CatchFatal();
  WriteResources("TEST.RES", "dialog D w=10 h=10\nend");
  // The message is built from this string, with "dialog Missing from TEST.RES" put in place of %s.
  SetToolkitStringOverride(32002, "Could not load %s.");
  Dialog d;
  try {
    CreateDialog(&d, nullptr, "TEST.RES", "Missing");
    FAIL() << "no stop";
  } catch (const FatalThrown& e) {
    EXPECT_STREQ(e.what(), "Could not load dialog Missing from TEST.RES.");
  }
  // Takes the override off again so that it does not carry over into later tests.
  SetToolkitStringOverride(32002, nullptr);
}

// Unlike a missing entry, which stops the program, a damaged one yields a dialog without template
// or size. The bytes are patched by hand: a 12-byte header with the record count at offset 10,
// then the first record, whose kind is at offset 12 and whose text length is at 12 + 36 + 2 = 50.
TEST_F(ResourceTest, DamagedEntriesGiveAnEmptyDialog) {
  std::vector<uint8_t> good;
  {
    std::vector<rescomp::ResEntry> entries;
    std::string errors;
    ASSERT_TRUE(rescomp::CompileEntries(R"(dialog D w=100 h=100
      static id=1 x=0 y=0 w=10 h=10 text="abc"
      edit id=2 x=0 y=20 w=100 h=16 max=4
    end)",
                                        "t", &entries, &errors));
    good = entries[0].data;
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // The cuts fall inside the header, right after it, inside the first record, and one byte before
  // the end.
  for (size_t cut : {size_t{5}, size_t{12}, size_t{30}, good.size() - 1})
    cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + cut)});
  std::vector<uint8_t> kind = good;
  PutU32(kind.data() + 12, 9);
  cases.push_back({"kind 9", kind});
  std::vector<uint8_t> count = good;
  PutU16(count.data() + 10, 0x7FFF);
  cases.push_back({"huge count", count});
  std::vector<uint8_t> length = good;
  // Read as a signed 16-bit number, 0xFFFF is -1.
  PutU16(length.data() + 12 + 36 + 2, 0xFFFF);  // the static's text length
  cases.push_back({"negative length", length});
  std::vector<uint8_t> absent = good;
  PutU16(absent.data() + 12 + 36 + 2, 0);  // a static without its text
  // Removes the three bytes of "abc" at offsets 52 to 54, so that the zero length agrees with the
  // data and only the absence of the text is tested.
  absent.erase(absent.begin() + 12 + 36 + 4, absent.begin() + 12 + 36 + 7);
  cases.push_back({"static without text", absent});
  for (const Case& c : cases) {
    // Only the entry is damaged; the file around it is well formed, so the lookup of D succeeds.
    WriteDataFile("BAD.RES", rescomp::WriteResourceFile({{"D", c.bytes}}));
    Dialog* d = CreateDialog(nullptr, nullptr, "BAD.RES", "D");
    EXPECT_EQ(d->dlgTemplate, nullptr) << c.what;
    EXPECT_EQ(d->width, 0) << c.what;
    // No input is scripted, so DoModal has to return by itself.
    EXPECT_EQ(DoModal(d, nullptr), 0) << c.what;
    d->Destroy(2);
  }
}

namespace {
// Ends the dialog when button 1 is clicked, with 7 if the edit field holds "abc" and 3 if not.
// Neither value can be mistaken for the 0 that an empty dialog returns.
MsgArg TypeAndGo(Dialog* d, uint32_t message, MsgArg a, MsgArg) {
  if (message == MSG_CLICKED && a == 1) {
    char text[16];
    // A limit of 15 leaves room for the terminating zero in the 16-byte buffer.
    SendItemMessage(d, 4, MSG_GETSTATE, 15, reinterpret_cast<MsgArg>(text));
    EndDialog(d, std::strcmp(text, "abc") == 0 ? 7 : 3);
    return 1;
  }
  return 0;
}
}  // namespace

TEST_F(ResourceTest, ACompiledDialogRunsWithScriptedInput) {
  WriteResources("TEST.RES", R"(dialog D x=0 y=0 w=640 h=480
    edit   id=4 x=100 y=100 w=200 h=16 max=8
    button id=1 x=100 y=200 w=80 h=20 text="~Go"
  end)");
  Dialog* d = CreateDialog(nullptr, nullptr, "TEST.RES", "D");
  // The typing comes without a click first, so the edit field must have the focus from the start.
  // The click at 120, 210 lies inside the button, which spans 100 to 180 and 200 to 220.
  Script("at 10 type abc\nafter 10 click 120 210");
  EXPECT_EQ(DoModal(d, TypeAndGo), 7);
  d->Destroy(2);
}

// Every dialog and menu of the shipped resource sources loads and builds.
TEST_F(ResourceTest, EveryShippedDialogAndMenuBuilds) {
  namespace fs = std::filesystem;
  struct Built {
    std::string file, entry;
    bool menu;
  };
  // Entries are gathered first and built only after all files are written, so a dialog may refer
  // to a menu in another file.
  std::vector<Built> all;
  for (const auto& f : fs::directory_iterator(std::string(GS_SOURCE_DIR) + "/data")) {
    if (f.path().extension() != ".rc") continue;
    std::ifstream in(f.path());
    std::stringstream text;
    text << in.rdbuf();
    std::vector<rescomp::ResEntry> entries;
    std::string errors;
    ASSERT_TRUE(rescomp::CompileEntries(text.str(), f.path().string(), &entries, &errors))
        << errors;
    std::string stem = f.path().stem().string();
    WriteDataFile(stem + ".RES", rescomp::WriteResourceFile(entries));
    for (const rescomp::ResEntry& e : entries) {
      // An entry does not say what it is, so it is tried as a dialog and then as a menu. The
      // reader must use up every byte, since a match on the first part alone proves nothing.
      // WindowMess is never taken as a menu.
      size_t used = 0;
      if (rescomp::ReadDialog(e.data.data(), e.data.size(), nullptr, &used, nullptr) &&
          used == e.data.size())
        all.push_back({stem + ".RES", e.name, false});
      else if (rescomp::ReadMenu(e.data.data(), e.data.size(), nullptr, &used, nullptr) &&
               used == e.data.size() && e.name != "WindowMess")
        all.push_back({stem, e.name, true});
    }
  }
  for (const Built& b : all) {
    if (b.menu) {
      // Menu bars take the file name without its extension, dialogs take it with .RES.
      MenuBar m(nullptr, 1, 0, 0, 0x7FFF, 0, 0xFF, 0x1F, 0x4210, b.file.c_str(), b.entry.c_str());
      EXPECT_GT(m.titleCount, 0u) << b.file << " " << b.entry;
    } else {
      Dialog* d = CreateDialog(nullptr, nullptr, b.file.c_str(), b.entry.c_str());
      ASSERT_NE(d->dlgTemplate, nullptr) << b.file << " " << b.entry;
      // Controls that need no picture are all built.
      for (const ControlRecord& r : d->dlgTemplate->records) {
        // A bitmask always needs a picture, a button or static only with its picture style bit.
        bool picture = r.kind == CONTROL_BITMASK ||
                       (r.kind == CONTROL_BUTTON && (r.style & BS_PICTURE)) ||
                       (r.kind == CONTROL_STATIC && (r.style & SS_PICTURE));
        // Records from the end record onwards get no control, so a null there is correct.
        if (r.kind == CONTROL_END) break;
        if (!picture) {
          EXPECT_NE(r.control, nullptr) << b.entry << " control " << r.id;
        }
      }
      d->Destroy(2);
    }
  }
}

// The main screen's procedure finds its controls by these ids.
TEST_F(ResourceTest, TheMainScreenHasTheControlsTheEditorUses) {
  std::ifstream in(std::string(GS_SOURCE_DIR) + "/data/GRIDSMITH.rc");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  WriteResources("GRIDSMITH.RES", text.str());
  Dialog* d = CreateDialog(nullptr, nullptr, "GRIDSMITH.RES", "Main");
  struct Want {
    int32_t id;
    const char* cls;
  } wants[] = {{1000, "MENUBAR"}, {2000, "LISTBOX"}, {2001, "SCROLL"}, {2002, "SCROLL"},
               {2003, "BUTTON"},  {2004, "BUTTON"},  {2005, "BUTTON"}, {2006, "BUTTON"},
               {2013, "BUTTON"},  {2014, "BUTTON"}};
  for (const Want& w : wants) {
    Window* c = GetItem(d, w.id);
    ASSERT_NE(c, nullptr) << w.id;
    EXPECT_STREQ(c->ClassName(), w.cls) << w.id;
  }
  EXPECT_EQ(d->width, 640);
  EXPECT_EQ(d->height, 480);
  auto* menu = dynamic_cast<MenuBar*>(GetItem(d, 1000));
  bool checked = false;
  // The flag is collected over all titles, so the item may move to another menu without breaking
  // the test.
  for (const MenuTitle& t : menu->titles)
    for (const MenuItem& it : t.items) checked |= it.id == 1006 && (it.flags & MENU_CHECKED);
  EXPECT_TRUE(checked) << "item 1006 carries the check mark";
  // Every command of the main screen is reachable from the menu.
  std::set<int32_t> ids;
  // Separators are left out because they are not commands.
  for (const MenuTitle& t : menu->titles)
    for (const MenuItem& it : t.items)
      if (!(it.flags & MENU_SEPARATOR)) ids.insert(it.id);
  std::set<int32_t> commands = {1002, 1003, 1004, 1005, 1006, 1007, 1014, 1015,
                                1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023,
                                1024, 1025, 1026, 1027, 1040, 1041};  // undo, redo
  // Comparing whole sets fails on a missing command and on an unexpected one. An id used twice
  // goes unnoticed.
  EXPECT_EQ(ids, commands);
  // With this style the list has its rows painted by its parent through MSG_OWNERDRAW.
  EXPECT_TRUE(GetItem(d, 2000)->style & LBS_OWNERDRAW);
  d->Destroy(2);
}
