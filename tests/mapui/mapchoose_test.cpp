// The chooser's list of maps and the preview drawn from a map file's end.
#include "mapui/mapfileui.h"
#include "tests/map/mapfile_fixture.h"

namespace {

// ---- chooser list and preview --------------------------------------------------

TEST_F(MapFileTest, ChooserListsOnlyStandardMapsByComment) {
  ASSERT_GT(CreateMapGrid(70, 70), 0u);
  tree_.put("mpp/b.mpp", SavedBytes("beta"));
  tree_.put("mpp/A.MPP", SavedBytes("Alpha"));
  tree_.put("mpp/c.mpp", SavedBytes("gamma"));
  OldMap small;  // 9 x 6: another preview size
  small.comment = "aaa small";
  tree_.put("mpp/small.mpp", small.Bytes());
  tree_.put("mpp/short.mpp", std::vector<uint8_t>(10, 0));
  tree_.put("mpp/notes.txt", SavedBytes("not a map name"));
  tree_.dir("mpp/folder.mpp");
  ASSERT_EQ(mkfifo(tree_.path("mpp/pipe.mpp").c_str(), 0644), 0);  // must not stall the list

  List* list = ListChooserMaps();
  ASSERT_NE(list, nullptr);
  std::vector<std::string> comments, paths;
  for (auto* e = static_cast<MapChooserEntry*>(ListFirst(list)); e;
       e = static_cast<MapChooserEntry*>(ListNext(list))) {
    comments.push_back(e->comment);
    paths.push_back(e->path);
    EXPECT_EQ(e->previewWidth, 140);
    EXPECT_EQ(e->previewHeight, 140);
  }
  ListDestroy(list);
  EXPECT_EQ(comments, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(paths, (std::vector<std::string>{"mpp\\A.MPP", "mpp\\b.mpp", "mpp\\c.mpp"}));
}

TEST_F(MapFileTest, PreviewIsDrawnFromTheFileEnd) {
  OldMap m;  // preview 16 x 12 of 0x1234
  std::vector<uint8_t> b = m.Bytes();
  size_t first = b.size() - 33 - 16 * 12 * 2;
  PutU16(&b[first], 0x7C00);  // top-left pixel red
  tree_.put("mpp/p.mpp", b);
  std::vector<uint16_t> screen(40 * 30, 0);
  RedirectRecord saved;
  RedirectTarget(&saved, screen.data(), 30, 40);
  DrawMapPreview("mpp\\p.mpp", 4, 3, 16, 12);
  DrawMapPreview("mpp\\p.mpp", 0, 0, 400, 400);   // more than the file holds: nothing
  DrawMapPreview("mpp\\none.mpp", 0, 0, 16, 12);  // no file: nothing
  RestoreTarget(&saved);
  EXPECT_EQ(screen[3 * 40 + 4], 0x7C00);
  EXPECT_EQ(screen[3 * 40 + 5], 0x1234);
  EXPECT_EQ(screen[14 * 40 + 19], 0x1234);
  EXPECT_EQ(screen[0], 0);
  EXPECT_EQ(screen[15 * 40 + 20], 0);
}

}  // namespace
