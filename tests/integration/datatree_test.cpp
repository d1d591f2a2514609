// A data tree laid out as the demo data is (a tileset under a mixed-case
// name, CEL pages, an action set that exists only inside SET.MUK packed by
// the real mukpack, the compiled resource files and the built fonts), the
// editor's layers brought up on it in start-up order, and what the editor
// then reads from it checked pixel for pixel in both screen layouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "graphics/cel.h"
#include "graphics/celwrite.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "graphics/sprite.h"
#include "integration_support.h"
#include "map/map34.h"
#include "map/map34til.h"
#include "map/tilwrite.h"
#include "platform/headless/headless.h"
#include "resfiles/resfiles.h"
#include "system/display.h"
#include "system/event.h"
#include "system/sound.h"
#include "toolkit/window.h"

namespace {

constexpr int SET_NUMBER = 7;
constexpr int SCREEN_X = 100, SCREEN_Y = 120, VIEW_W = 160, VIEW_H = 96;
constexpr uint16_t BACKGROUND = 0x0421;

// The display value of a stored colour, worked out here rather than through
// the drawing layer's own conversion: red and green move up a bit on 5:6:5.
uint16_t Expected(uint16_t stored, bool wide) {
  stored &= 0x7FFF;
  return wide ? static_cast<uint16_t>((stored & 0x1F) | ((stored & 0x7FE0) << 1)) : stored;
}

// A picture with holes at two corners and a colour that changes with the
// position, so a run drawn at the wrong place or in the wrong order shows.
CelDesc GradientCel(int width, int height, uint16_t base, int originX, int originY) {
  std::vector<uint16_t> px(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      px[static_cast<size_t>(y) * width + x] =
          ((x == 0 && y == 0) || (x == width - 1 && y == height - 1))
              ? 0xFFFF
              : static_cast<uint16_t>(base | (x << 5) | y);
  return CelFromPicture(px.data(), width, height, originX, originY, 0, 0xFFFF);
}

std::vector<uint8_t> Wav(const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> w;
  auto tag = [&w](const char* t) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(t[i]));
  };
  auto u32 = [&w](uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&w](uint16_t v) {
    w.push_back(static_cast<uint8_t>(v));
    w.push_back(static_cast<uint8_t>(v >> 8));
  };
  tag("RIFF");
  u32(static_cast<uint32_t>(36 + samples.size()));
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(11025);
  u32(11025);
  u16(1);
  u16(8);
  tag("data");
  u32(static_cast<uint32_t>(samples.size()));
  w.insert(w.end(), samples.begin(), samples.end());
  return w;
}

struct Layout {
  const char* name;
  bool wide;
};

class DataTreeTest : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override {
    if (GetParam().wide)
      unsetenv("GRIDSMITH_PIXELS");
    else
      setenv("GRIDSMITH_PIXELS", "555", 1);
    ResetEveryLayer();
  }
  void TearDown() override {
    TearDownEditor();
    unsetenv("GRIDSMITH_PIXELS");
  }
  ScratchDir tree;
};

TEST_P(DataTreeTest, EditorReadsTheTreeThroughEveryLayer) {
  const bool wide = GetParam().wide;
  CopyBuiltData(tree);

  // A fixed tileset of 16 tiles whose pixels all differ.
  TilesetImage tiles = MakeTilesetImage(TILESET_FIXED, 16);
  for (int t = 0; t < 16; ++t) {
    ASSERT_TRUE(PaintTile(tiles, t, [t](int x, int y) {
      return static_cast<uint16_t>((((t * 3) & 31) << 10) | ((x & 31) << 5) | ((y + 16) & 31));
    }));
    tiles.colours[t] = static_cast<uint16_t>(0x0421 * t);
    tiles.attributes[t] = static_cast<uint8_t>(t);
  }
  tree.dir("TIL");
  ASSERT_TRUE(WriteTilesetFile(tree.path("TIL/AriDim.Til"), tiles));

  // The set's own page, in a lower-case folder.
  std::vector<CelDesc> cels = {GradientCel(8, 6, 0x7C00, 0, 0), GradientCel(4, 2, 0x0010, 0, 0)};
  tree.dir("cel");
  ASSERT_TRUE(WriteBytesToFile(tree.path("cel/page0007.cel"), WriteCelPage(cels)));

  // Body (layer 0) and a head (layer 1) over its middle, nearer the viewer.
  ActionSetDesc set;
  set.layers = 2;
  set.actions = {{1, {MakeFrame(0, 0, 100), MakeFrame(0, 1, 0, 2, 2, 1, 1, 10)}}};
  const std::vector<uint8_t> setBytes = WriteActionSet(set);
  tree.dir("stage");
  ASSERT_TRUE(WriteBytesToFile(tree.path("stage/SET0007.BIN"), setBytes));
  // A click sound in a folder spelt otherwise than the editor asks for it.
  tree.put("S/Click1.WAV", Wav({0x80, 0x90, 0xA0, 0x90, 0x80, 0x70}));
  ToolRun pack = RunTool(tree.root(), MUKPACK_EXE, {"SET.MUK", "stage/SET0007.BIN"});
  ASSERT_EQ(pack.status, 0) << pack.output;

  BringUpEditor(tree);
  ASSERT_NE(gDisplay.mainFont, nullptr);
  EXPECT_EQ(FontHeight(gDisplay.mainFont), 16);
  ASSERT_NE(GetToolkitFont(), nullptr);      // CHAR1414, the doubled 7 x 7
  EXPECT_STREQ(ToolkitString(31005), "OK");  // from data/win.rc
  EXPECT_EQ(gPixelLayout.wideGreen, wide);

  // Sound: found, played through the device, released once it has ended
  // by the tick handler the event queue runs.
  ASSERT_EQ(PlaySoundFile("s\\click1.wav"), 1);
  ASSERT_EQ(HeadlessSoundLog().size(), 1u);
  EXPECT_EQ(HeadlessSoundLog()[0].samples,
            (std::vector<uint8_t>{0x80, 0x90, 0xA0, 0x90, 0x80, 0x70}));
  HeadlessAdvanceClock(100);
  void* target;
  uint32_t message;
  int32_t ex, ey;
  GetEvent(gEventQueue, &target, &message, &ex, &ey);
  EXPECT_EQ(LiveSoundCount(), 0);
  EXPECT_EQ(HeadlessLiveSoundBuffers(), 0);

  // The tileset: "til\ARIDIM.TIL" finds TIL/AriDim.Til; pixels converted.
  ClearSlotNames();
  ASSERT_EQ(LoadTileset(GetTilesetSlot(0), "ARIDIM.TIL", 0), 1);
  const Tileset* slot = GetTilesetSlot(0);
  EXPECT_EQ(slot->count, 16);
  EXPECT_STREQ(GetSlotName(0), "ARIDIM");
  EXPECT_EQ(TileColour(slot, 5), 0x0421 * 5);
  EXPECT_EQ(TileAttribute(slot, 9), 9);
  int wrong = 0;
  for (size_t i = 0; i < tiles.pixels.size(); ++i)
    wrong += slot->pixels[i] != Expected(tiles.pixels[i], wide);
  EXPECT_EQ(wrong, 0) << "of " << tiles.pixels.size() << " tile pixels";

  // The action set is nowhere on disk but in the archive.
  std::vector<uint8_t> loose;
  EXPECT_FALSE(ReadDataFile("SET\\SET0007.BIN", &loose));
  ActionSet* loaded = GetActionSet(SET_NUMBER);
  ASSERT_EQ(loaded->actionCount, 1);
  EXPECT_EQ(loaded->layerCount, 2);
  EXPECT_EQ(OpenArchiveCount(), 1);

  // What the screen must show: the body, then the head over it.
  std::map<std::pair<int, int>, uint16_t> picture;  // scene (x, y) -> display colour
  const int px[2] = {40, 42}, py[2] = {30, 32};
  for (int layer = 0; layer < 2; ++layer)
    for (const CelRunDesc& r : cels[layer].runs)
      for (size_t i = 0; i < r.pixels.size(); ++i)
        picture[{px[layer] + r.x + static_cast<int>(i), py[layer] + r.row}] =
            Expected(r.pixels[i], wide);

  ASSERT_TRUE(CreateSceneBuffer(2208, 2240, SCREEN_X, SCREEN_Y, VIEW_W, VIEW_H));
  std::fill(gScene.colour, gScene.colour + VIEW_W * VIEW_H, Expected(BACKGROUND, wide));
  SPRITE* sprite = new SPRITE(SET_NUMBER);
  SetAction(sprite, 1, 1, px[0], py[0], 20, SPR_PLAY_FOREVER);
  StepSprite(sprite, 0);
  EXPECT_EQ(sprite->_parts[1].x, px[1]);
  EXPECT_EQ(sprite->_parts[1].y, py[1]);

  // Every pixel of the view's top-left 80 x 60 scene pixels against the
  // picture over the given background.
  auto check = [&](int zoom, uint16_t background) {
    const int div = zoom == 4 ? 1 : 2;
    int bad = 0, shown = 0;
    for (int y = 0; y < 60; y += div)
      for (int x = 0; x < 80; x += div) {
        auto it = picture.find({x, y});
        uint16_t want = it == picture.end() ? Expected(background, wide) : it->second;
        uint16_t got = HeadlessPixel(SCREEN_X + x / div, SCREEN_Y + y / div);
        shown += it != picture.end();
        if (got != want && ++bad < 5)
          ADD_FAILURE() << "scene (" << x << ", " << y << "): got " << std::hex << got << " want "
                        << want;
      }
    EXPECT_EQ(bad, 0);
    EXPECT_GT(shown, 10);
  };
  for (int zoom : {4, 2}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    SetSceneZoom(zoom);
    MarkSceneRectDirty(0, 0, VIEW_W, VIEW_H);
    ComposeDirtyIntervals();
    check(zoom, BACKGROUND);
    // Left of the view nothing was drawn.
    EXPECT_EQ(HeadlessPixel(SCREEN_X - 1, SCREEN_Y + 20), 0);
  }

  // The pointer over the sprite while the view is composed anew beneath it:
  // once it moves away, the new picture shows and nothing of the old one.
  SetSceneZoom(4);
  MarkSceneRectDirty(0, 0, VIEW_W, VIEW_H);
  ComposeDirtyIntervals();
  ASSERT_GE(gCursor.showLevel, 1);
  MoveMouse(SCREEN_X + 42, SCREEN_Y + 31);
  EXPECT_TRUE(gCursor.drawn);
  int covered = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      auto it = picture.find({42 + x, 31 + y});
      uint16_t under = it == picture.end() ? Expected(BACKGROUND, wide) : it->second;
      covered += HeadlessPixel(SCREEN_X + 42 + x, SCREEN_Y + 31 + y) != under;
    }
  EXPECT_GT(covered, 0) << "the pointer is not on the screen";
  constexpr uint16_t NEW_BACKGROUND = 0x2108;
  std::fill(gScene.colour, gScene.colour + VIEW_W * VIEW_H, Expected(NEW_BACKGROUND, wide));
  MarkSceneRectDirty(0, 0, VIEW_W, VIEW_H);
  ComposeDirtyIntervals();
  EXPECT_TRUE(gCursor.drawn);
  MoveMouse(600, 450);
  check(4, NEW_BACKGROUND);
  delete sprite;

  // SPILLPAK gives back the bytes mukpack took.
  tree.dir("out");
  ToolRun spill = RunTool(tree.path("out"), SPILLPAK_EXE, {tree.path("SET.MUK")});
  EXPECT_EQ(spill.status, 0) << spill.output;
  EXPECT_EQ(tree.read("out/SET0007.BIN"), std::string(setBytes.begin(), setBytes.end()));
}

// A tileset the tree lacks stops the editor on the fatal path: the display
// is given back first, then the box titled "Exiting" names the file.
TEST_P(DataTreeTest, AMissingTilesetEndsTheEditorAfterGivingTheScreenBack) {
  CopyBuiltData(tree);
  BringUpEditor(tree);
  ASSERT_TRUE(gDisplay.haveSurface);
  std::string text;
  try {
    LoadTileset(GetTilesetSlot(2), "LVARID.TIL", 2);
  } catch (const FatalThrown& e) {
    text = e.what();
  }
  EXPECT_NE(text.find("LVARID.TIL"), std::string::npos) << text;
  EXPECT_FALSE(gDisplay.haveSurface);
  ASSERT_FALSE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(HeadlessMessageBoxes().back(), "Exiting: " + text);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DataTreeTest,
                         ::testing::Values(Layout{"rgb565", true}, Layout{"rgb555", false}),
                         [](const ::testing::TestParamInfo<Layout>& p) { return p.param.name; });

}  // namespace
