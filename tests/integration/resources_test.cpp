// The resource files built from data/ hold what the program looks up: every
// toolkit and editor string by number, and every dialog by name, each of
// which builds with all its controls on the real fonts. A string or dialog
// that is missing fails the test, named.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "integration_support.h"
#include "resfiles/resfiles.h"
#include "toolkit/dialog.h"
#include "toolkit/menubar.h"
#include "toolkit/resource.h"
#include "toolkit/window.h"

namespace {

std::vector<int> Range(int first, int last) {
  std::vector<int> ids;
  for (int id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEveryLayer();
    CopyBuiltData(tree);
    WriteScrollPictures(tree);
    BringUpEditor(tree);
  }
  void TearDown() override { TearDownEditor(); }
  ScratchDir tree;
};

TEST_F(ResourcesTest, ToolkitStringsAreAllInWinRes) {
  std::vector<int> ids = Range(30000, 30004);
  for (int id : {31001, 31002, 31005, 31006, 32001, 32002}) ids.push_back(id);
  for (int id : ids) EXPECT_STRNE(ToolkitString(id), "(null)") << "win.res lacks " << id;
  // The texts the toolkit formats keep the one conversion it fills in.
  EXPECT_NE(std::string(ToolkitString(32002)).find("%s"), std::string::npos);
  EXPECT_NE(std::string(ToolkitString(31006)).find("%d"), std::string::npos);
}

TEST_F(ResourcesTest, EditorStringsAndDialogsAreAllThere) {
  std::vector<int> ids = {13, 10008, 10009, 30002, 30003};
  for (auto [first, last] :
       {std::pair{19999, 20006}, {20010, 20017}, {20020, 20023}, {31001, 31004}, {32000, 32003}})
    for (int id : Range(first, last)) ids.push_back(id);
  std::vector<std::string> missing;
  for (int id : ids)
    if (std::string(EditorString(id)) == "(null)")
      missing.push_back("string " + std::to_string(id));

  // Each dialog with the control ids its procedure relies on.
  const struct {
    const char* file;
    const char* name;
    std::vector<int> ids;
  } dialogs[] = {
      {"GRIDSMITH.RES", "Main", {1000, 2000, 2001, 2002, 2003, 2004, 2005, 2006, 2013, 2014}},
      {"GRIDSMITH.RES", "ViewMap", {1005}},
      {"GRIDSMITH.RES", "MarkBuild", {7000, 7012, 7013, 1005}},
      {"GRIDSMITH.RES", "EditSprite", {7000, 7001, 7002, 7010, 7011, 7012, 7013, 1005, 203}},
      {"GRIDSMITH.RES", "GetPageNo", {200, 201, 202, 203}},
      {"map34.res", "LoadMap", {1001, 1002, 1003}},
      {"map34.res", "LoadMapGame", {1001, 1002, 1003}},
      {"map34.res", "GetComment", {1002, 1003, 1004}}};
  // Every command of the main screen is in its menu; "show buildings"
  // starts checked.
  std::vector<int> commands = {1002, 1003, 1004, 1005, 1006, 1007};
  for (int id : Range(1014, 1027)) commands.push_back(id);
  for (const auto& [file, name, ids] : dialogs) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> entry;
    if (!ReadResource(file, name, &entry)) {
      missing.push_back(std::string("dialog ") + name + " of " + file);
      continue;
    }
    Dialog* d = CreateDialog(nullptr, nullptr, file, name);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->dlgTemplate, nullptr) << "the entry did not decode";
    EXPECT_GT(d->dlgTemplate->records.size(), 0u);
    std::vector<int> have;
    for (const ControlRecord& r : d->dlgTemplate->records) {
      have.push_back(r.id);
      EXPECT_NE(r.control, nullptr) << "control " << r.id << " was not built";
      if (auto* bar = dynamic_cast<MenuBar*>(r.control)) {
        EXPECT_GT(bar->titleCount, 0u) << "menu bar " << r.id << " found no menu";
        std::vector<int> items;
        for (const MenuTitle& t : bar->titles)
          for (const MenuItem& item : t.items) {
            items.push_back(item.id);
            if (item.id == 1006) {
              EXPECT_TRUE(item.flags & 1) << "1006 is not checked";
            }
          }
        for (int c : commands)
          if (std::find(items.begin(), items.end(), c) == items.end())
            missing.push_back("menu item " + std::to_string(c));
      }
    }
    for (int id : ids)
      if (std::find(have.begin(), have.end(), id) == have.end())
        missing.push_back(std::string(name) + " control " + std::to_string(id));
    d->Destroy(2);
  }
  std::string list;
  for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
  EXPECT_TRUE(missing.empty()) << "the resource sources in data/ lack: " << list;
}

}  // namespace
