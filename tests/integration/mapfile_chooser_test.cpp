// The map chooser and the comment question as the editor shows them, on the
// headless backend with the compiled map34.res: the list holds the 71 x 70
// maps of "mpp" by comment, the chosen map's preview stands in its frame,
// Enter loads the chosen map; saving asks for the comment and writes what
// was typed.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "base/bytes.h"
#include "graphics/gfx.h"
#include "graphics/tga_disp.h"
#include "integration_support.h"
#include "map/map34.h"
#include "map/map34til.h"
#include "map/tilwrite.h"
#include "mapui/mapfileui.h"
#include "platform/headless/headless.h"
#include "resfiles/resfiles.h"

namespace {

std::vector<uint8_t> Tileset() {
  TilesetImage image = MakeTilesetImage(TILESET_FIXED, 45);
  for (int t = 0; t < 45; ++t) {
    image.colours[t] = static_cast<uint16_t>(((t * 5) & 31) << 10 | ((t * 3) & 31) << 5 | 12);
    PaintTile(image, t, [t](int x, int y) { return ((x + y + t) & 31) << 5 | 8; });
  }
  return BuildTilesetFile(image);
}

// A map whose every cell is tile base + (x + y) % 20 of slot 0.
void Paint(int width, int height, int base) {
  ASSERT_GT(CreateMapGrid(width, height), 0u);
  ASSERT_EQ(LoadTileset(GetTilesetSlot(0), "GRASS.til", 0), 1);
  for (int x = 0; x < MapColumns(); ++x)
    for (int y = -4; y < MapRows() + 4; ++y)
      StoreCellTerrain(x, y, MakeTerrain(0, 0, base + (x + 2 * y + 40) % 20));
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

class MapChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEveryLayer();
    CopyBuiltData(tree_);
    WriteScrollPictures(tree_);
    tree_.put("til/GRASS.til", Tileset());
    tree_.dir("mpp");
    BringUpEditor(tree_);
    std::string error;
    Paint(70, 70, 15);
    ASSERT_EQ(WriteMapFileNamed("mpp\\first.mpp", "Zulu map", &error), 1) << error;
    Paint(70, 70, 20);
    ASSERT_EQ(WriteMapFileNamed("mpp\\second.mpp", "alpha map", &error), 1) << error;
    Paint(40, 40, 15);
    ASSERT_EQ(WriteMapFileNamed("mpp\\small.mpp", "aaa not offered", &error), 1) << error;
    tree_.put("mpp/broken.mpp", std::vector<uint8_t>(7, 1));
    Paint(70, 70, 30);
  }
  void TearDown() override { TearDownEditor(); }

  void Script(const std::string& text) {
    std::string why;
    ASSERT_TRUE(HeadlessLoadScript(text, &why)) << why;
  }

  ScratchDir tree_;
};

TEST_F(MapChooserTest, ChoosesByCommentAndLoadsTheChosenMap) {
  std::string png = std::string(GS_BINARY_DIR) + "/tests/integration_mapchooser.png";
  // Rows by comment: "alpha map" (second.mpp), then "Zulu map" (first.mpp).
  Script(
      "at 300 press down\n"
      // Ctrl+~ keeps the screen as it stands in SCREEN.TGA.
      "after 300 key down ctrl\nafter 5 key down shift\nafter 5 press 0x29\n"
      "after 5 key up shift\nafter 5 key up ctrl\n"
      "after 10 screenshot " +
      png +
      "\n"
      "after 100 press enter\n");
  EXPECT_EQ(ChooseAndLoadMap(1), 1);
  EXPECT_STREQ(GetMapComment(), "Zulu map");
  EXPECT_EQ(MapColumns(), 71);
  EXPECT_EQ(GetCell(10, 10) & 0xFFFF, MakeTerrain(0, 0, 15 + (10 + 20 + 40) % 20));

  // The preview in its frame is the one in first.mpp.
  std::vector<uint8_t> tga;
  ASSERT_TRUE(ReadDataFile("SCREEN.TGA", &tga));
  std::vector<uint16_t> shot(640 * 480, 0);
  RedirectRecord saved;
  RedirectTarget(&saved, shot.data(), 480, 640);
  ASSERT_EQ(DrawTgaMemory(tga.data(), tga.size(), 0, 0, 640, 480, 0, 0, false, false), 0);
  RestoreTarget(&saved);
  std::vector<uint8_t> file = FileBytes(tree_.path("mpp/first.mpp"));
  ASSERT_EQ(file.size(), 50489u);
  std::vector<uint16_t> preview(140 * 140);
  for (size_t i = 0; i < preview.size(); ++i)
    preview[i] = GetU16(&file[file.size() - 33 - 2 * preview.size() + 2 * i]);
  ToDisplayImage(preview.data(), 140, 140);
  int differ = 0;
  for (int y = 0; y < 140; ++y)
    for (int x = 0; x < 140; ++x)
      differ += shot[static_cast<size_t>(248 + y) * 640 + 150 + x] != preview[y * 140 + x];
  EXPECT_EQ(differ, 0) << "the chooser is in " << png;
}

TEST_F(MapChooserTest, CancelLeavesTheMapAlone) {
  SetMapComment("mine");
  Script("at 300 press esc\n");
  EXPECT_EQ(ChooseAndLoadMap(0), 0);
  EXPECT_STREQ(GetMapComment(), "mine");
  EXPECT_EQ(GetCell(10, 10) & 0xFFFF, MakeTerrain(0, 0, 30 + (10 + 20 + 40) % 20));
}

TEST_F(MapChooserTest, NoMapToChooseIsSaid) {
  // What is left is a map of another size and a broken file.
  for (const char* name : {"mpp/first.mpp", "mpp/second.mpp"})
    std::remove(tree_.path(name).c_str());
  Script("at 300 press enter\n");  // closes the notice
  EXPECT_EQ(ChooseAndLoadMap(1), 0);
  EXPECT_EQ(HeadlessPendingScriptEvents(), 0u);
}

TEST_F(MapChooserTest, SavingAsksForTheComment) {
  SetMapComment("old words");
  std::string png = std::string(GS_BINARY_DIR) + "/tests/integration_mapcomment.png";
  // The field starts with the map's comment selected, so typing replaces it.
  Script("at 300 screenshot " + png +
         "\n"
         "after 10 type New words\n"
         "after 100 press enter\n");
  std::string error;
  ASSERT_EQ(SaveMapFileNamed("mpp\\third.mpp", &error), 1) << error;
  std::vector<uint8_t> file = FileBytes(tree_.path("mpp/third.mpp"));
  ASSERT_EQ(file.size(), 50489u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[file.size() - 25])), "New words");
  EXPECT_STREQ(GetMapComment(), "old words");
}

}  // namespace
