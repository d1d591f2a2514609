// Tilesets: the reader with its refusal and fatal paths, the slot accessors
// with blend addressing and bounds, the tile shapes, and the writer.
#include "map/map34til.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "base/bytes.h"
#include "base/hooks.h"
#include "graphics/gfx.h"
#include "map/tilwrite.h"
#include "map34_fixture.h"
#include "resfiles/resfiles.h"

namespace {

// A tileset whose every pixel, colour and attribute tells where it came from.
TilesetImage Numbered(int kind, int count) {
  // The products wrap at 16 bits. Because 7 is odd they do not repeat within the first 65536
  // pixels, so in the tilesets built here a tile copied from the wrong place cannot match by
  // chance.
  TilesetImage image = MakeTilesetImage(kind, count);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint16_t>(i * 7);
  for (int t = 0; t < count; ++t) {
    image.colours[t] = static_cast<uint16_t>(0x1000 + t);
    // The high bit keeps even tile 0's attribute nonzero, so a 0 from TileAttribute can be told
    // apart from real data.
    image.attributes[t] = static_cast<uint8_t>(0x80 | t);
  }
  return image;
}

// Tests write files into til/ under a temporary directory, then load them by bare name into the
// slots. The pixel layout and the working directory belong to the whole process, so both are put
// back in TearDown, while dir_ still exists.
class Tilesets : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    cwd_ = std::filesystem::current_path();
    SetPixelLayout(false);
    std::filesystem::create_directories(dir_.path() + "/til");
    SetDataDirectoriesFor((dir_.path() + "/gridsmith").c_str(), "");
  }
  void TearDown() override {
    SetPixelLayout(false);
    std::filesystem::current_path(cwd_);
    MapTest::TearDown();
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((dir_.path() + "/til/" + name).c_str(), "wb");
    // ASSERT_NE leaves just this helper. If the file cannot be created, the failure is recorded
    // but the calling test runs on.
    ASSERT_NE(f, nullptr);
    // An empty vector may have a null data pointer, so nothing is passed to fwrite. The fopen has
    // already made the zero-length file that the empty.til case needs.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  void Write(const std::string& name, const TilesetImage& image) {
    Write(name, BuildTilesetFile(image));
  }
  // Returns the text of the fatal error that loading name raises. The aborted flag must be false,
  // which separates a bad file from a failed assertion. A load that returns normally, even with
  // the refusal value 0, is recorded as a failure and yields an empty string.
  std::string Fatal(int slot, const char* name) {
    try {
      LoadTileset(GetTilesetSlot(slot), name, slot);
    } catch (const FatalThrown& f) {
      EXPECT_FALSE(f.aborted);
      return f.text;
    }
    ADD_FAILURE() << name << " loaded";
    return "";
  }
  TempDir dir_;
  std::filesystem::path cwd_;
};

TEST_F(Tilesets, LoadFillsSlotNameTableAndConvertsPixels) {
  SetPixelLayout(true);
  TilesetImage image = Numbered(TILESET_FIXED, 20);
  image.pixels[5] = 0x8421;  // flag and one bit of each channel
  Write("Desert.TIL", image);
  Tileset* slot = GetTilesetSlot(4);
  ASSERT_EQ(LoadTileset(slot, "desert.til", 4), 1);  // names are found without regard to case
  EXPECT_EQ(slot->kind, TILESET_FIXED);
  EXPECT_EQ(slot->count, 20);
  EXPECT_STREQ(slot->name, "desert");
  EXPECT_STREQ(GetSlotName(4), "desert");
  EXPECT_TRUE(IsTilesetLoaded(4));
  EXPECT_FALSE(IsTilesetLoaded(5));
  // The expected pixels go through the same conversion as the loader's, as 20 rows of TILE_PIXELS.
  // That would prove nothing if the conversion changed nothing, hence the check on pixel 5 below.
  std::vector<uint16_t> expected = image.pixels;
  ToDisplayImage(expected.data(), TILE_PIXELS, 20);
  ASSERT_NE(expected[5], image.pixels[5]);  // the layouts really differ here
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), TilesetPixels(slot)));
  EXPECT_EQ(TileColour(slot, 19), 0x1000 + 19);
  EXPECT_EQ(TileAttribute(slot, 3), 0x83);
  // One below the range, the first past the 20 tiles, and one far beyond. Each must give 0 and not
  // read outside the arrays.
  for (int bad : {-1, 20, 127}) {
    EXPECT_EQ(TileColour(slot, bad), 0) << bad;
    EXPECT_EQ(TileAttribute(slot, bad), 0) << bad;
  }
  EmptyTileset(slot);
  EXPECT_EQ(slot->kind, -1);
  // An empty slot has count -1, not 0, because a loaded tileset may hold zero tiles.
  EXPECT_EQ(slot->count, -1);
  EXPECT_STREQ(slot->name, "!empty!");
  EXPECT_FALSE(IsTilesetLoaded(4));
}

TEST_F(Tilesets, NamesAreCutAtTheDotAndAfterEightCharacters) {
  Write("ABCDEFGHIJ.til", Numbered(TILESET_FIXED, 1));
  // With two dots in the name the cut falls at the first, so the slot is called ab and not ab.cd.
  Write("ab.cd.til", Numbered(TILESET_FIXED, 1));
  ASSERT_EQ(LoadTileset(GetTilesetSlot(1), "ABCDEFGHIJ.til", 1), 1);
  EXPECT_STREQ(GetTilesetSlot(1)->name, "ABCDEFGH");
  EXPECT_STREQ(GetSlotName(1), "ABCDEFGH");
  ASSERT_EQ(LoadTileset(GetTilesetSlot(2), "ab.cd.til", 2), 1);
  EXPECT_STREQ(GetSlotName(2), "ab");
  // The table cuts long names by itself, without a file load: ten characters in, eight kept.
  SetSlotName(3, "0123456789");
  EXPECT_STREQ(GetSlotName(3), "01234567");
  ClearSlotNames();
  for (int i = 0; i < MAX_TILESETS; ++i) EXPECT_STREQ(GetSlotName(i), "!empty!");
}

TEST_F(Tilesets, BlendTilesAreAddressedFromTwentyNine) {
  TilesetImage image = Numbered(TILESET_BLEND, 16);
  std::vector<uint8_t> bytes = BuildTilesetFile(image);
  // A 37-byte header, then for each tile 2048 bytes of pixels, 2 of colour and 1 of attribute: 37
  // + 16 x 2051 = 32853.
  EXPECT_EQ(bytes.size(), 32853u);
  Write("blend.til", bytes);
  Tileset* slot = GetTilesetSlot(2);
  ASSERT_EQ(LoadTileset(slot, "blend.til", 2), 1);
  for (int m = 0; m < 16; ++m)
    EXPECT_EQ(TileSourcePixels(slot, BLEND_TILE_BASE + m), TilesetPixels(slot) + m * TILE_PIXELS)
        << m;
  // Flip bits do not move the source.
  EXPECT_EQ(TileSourcePixels(slot, 0x180 | (BLEND_TILE_BASE + 3)), TilesetPixels(slot) + 3 * 1024);
  // With 16 tiles the valid codes run from 29 to 44. Code 45 is the first past the end, and 20
  // lies below the base, so neither has a source.
  EXPECT_EQ(TileSourcePixels(slot, BLEND_TILE_BASE + 16), nullptr);
  EXPECT_EQ(TileSourcePixels(slot, 20), nullptr);
  // Colours and attributes go by the cell's own tile number 0 .. 15.
  EXPECT_EQ(TileAttribute(slot, 15), 0x8F);
}

TEST_F(Tilesets, HeightTilesetsOnlyGoIntoSlotZero) {
  Write("plain.til", Numbered(TILESET_FIXED, 2));
  Write("hills.til", Numbered(TILESET_HEIGHT, 30));
  Write("mixed.til", Numbered(TILESET_HEIGHT_BLEND, 45));
  Tileset* slot3 = GetTilesetSlot(3);
  ASSERT_EQ(LoadTileset(slot3, "plain.til", 3), 1);
  // A refused load must leave the old pixel buffer in place, so the kind has to be checked before
  // anything in the slot is replaced. This pointer must still match afterwards.
  const uint16_t* before = TilesetPixels(slot3);
  EXPECT_EQ(LoadTileset(slot3, "hills.til", 3), 0);
  EXPECT_EQ(slot3->kind, TILESET_FIXED);
  EXPECT_EQ(slot3->count, 2);
  EXPECT_EQ(TilesetPixels(slot3), before);
  EXPECT_STREQ(GetSlotName(3), "plain");
  EXPECT_EQ(LoadTileset(GetTilesetSlot(0), "hills.til", 0), 1);
  EXPECT_EQ(GetTilesetSlot(0)->kind, TILESET_HEIGHT);
  // The limit applies to TILESET_HEIGHT. A tileset that both blends and has heights is accepted in
  // slot 3 and replaces the one there.
  EXPECT_EQ(LoadTileset(slot3, "mixed.til", 3), 1);
  EXPECT_EQ(slot3->kind, TILESET_HEIGHT_BLEND);
}

TEST_F(Tilesets, BrokenFilesEndTheProgramAndLeaveTheSlot) {
  Write("plain.til", Numbered(TILESET_FIXED, 2));
  // The slot starts out filled, so that a failed load which touched it would show in its name or
  // count.
  ASSERT_EQ(LoadTileset(GetTilesetSlot(5), "plain.til", 5), 1);

  std::vector<uint8_t> good = BuildTilesetFile(Numbered(TILESET_FIXED, 3));
  // Overwrites the 32-bit tile count at byte 29 and leaves the data of three tiles behind it, so
  // count and file size disagree.
  auto withCount = [&](int32_t count) {
    std::vector<uint8_t> b = good;
    PutU32(b.data() + 29, static_cast<uint32_t>(count));
    return b;
  };
  std::vector<uint8_t> wrongSignature = good;
  wrongSignature[28] = '1';
  std::vector<uint8_t> cut = good;
  cut.resize(cut.size() - 1);
  Write("sig.til", wrongSignature);
  // 36 bytes, one short of a whole header. The cut file above has a full header but lacks its last
  // attribute byte.
  Write("short.til", std::vector<uint8_t>(good.begin(), good.begin() + 36));
  Write("empty.til", std::vector<uint8_t>{});
  Write("cut.til", cut);
  Write("negative.til", withCount(-1));
  // This count times 2051 bytes does not fit in 32 bits, so the size check must not wrap around.
  // The next file claims four tiles, needing 8241 bytes where 6190 are present.
  Write("huge.til", withCount(0x7FFFFFFF));
  Write("four.til", withCount(4));
  for (const char* name : {"missing.til", "sig.til", "short.til", "empty.til", "cut.til",
                           "negative.til", "huge.til", "four.til"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Fatal(5, name), std::string("Unable to load tileset ") + name);
    EXPECT_STREQ(GetTilesetSlot(5)->name, "plain");
    EXPECT_EQ(GetTilesetSlot(5)->count, 2);
  }
  // A file with spare bytes after its attributes is fine.
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  Write("longer.til", longer);
  EXPECT_EQ(LoadTileset(GetTilesetSlot(5), "longer.til", 5), 1);
  // Zero tiles is a valid if useless tileset.
  Write("none.til", withCount(0));
  // The three tiles of data still in the file count as spare bytes. The load succeeds, and tile 0
  // is already out of range for the lookups below.
  EXPECT_EQ(LoadTileset(GetTilesetSlot(5), "none.til", 5), 1);
  EXPECT_EQ(TileSourcePixels(GetTilesetSlot(5), 0), nullptr);
  EXPECT_EQ(TileAttribute(GetTilesetSlot(5), 0), 0);
}

TEST_F(Tilesets, FatalTextComesFromTheStringTableAndIsNeverAFormat) {
  gHooks.messageText = [](int n) { return n == 30002 ? "Cannot use %s (%d%%) %s %n" : ""; };
  // The first %s takes the name and %% becomes a single percent sign, while the other specifiers
  // stay as plain text. Handed to printf as a format, this string would read arguments that were
  // never passed, and %n would write through one.
  EXPECT_EQ(Fatal(0, "gone.til"), "Cannot use gone.til (%d%) %s %n");
  gHooks.messageText = [](int) { return "(null)"; };  // no such string in the table
  EXPECT_EQ(Fatal(0, "gone.til"), "Unable to load tileset gone.til");
}

TEST_F(Tilesets, SlotIndicesOutsideTheTableAreProgrammingErrors) {
  // -1 is accepted as no slot and answers false. Other negative indices fail the assertion, as -2
  // shows.
  EXPECT_FALSE(IsTilesetLoaded(-1));
  struct Case {
    int index;
    const char* expression;
  } cases[] = {{-2, "index >= 0"}, {14, "index < MAX_TILESETS"}, {1000, "index < MAX_TILESETS"}};
  for (const Case& c : cases) {
    try {
      IsTilesetLoaded(c.index);
      ADD_FAILURE() << c.index;
    } catch (const FatalThrown& f) {
      EXPECT_TRUE(f.aborted);
      // Just the start of the text is compared, since the line number that follows moves with
      // edits to the source.
      std::string prefix =
          std::string("Assert failure from expression ") + c.expression + " in map34til on line ";
      EXPECT_EQ(f.text.substr(0, prefix.size()), prefix) << f.text;
    }
  }
}

TEST_F(Tilesets, ShapeSourcesStayInsideTheTiles) {
  InstallKind(0, TILESET_HEIGHT, 10);  // fewer tiles than the slopes need
  const Tileset* slot = GetTilesetSlot(0);
  for (int shape = 0; shape < TILE_SHAPE_COUNT; ++shape) {
    const TileShape& s = kTileShapes[shape];
    // A shape's pixels are given out when its whole area lies within the 10 x 1024 stored pixels.
    // An area that merely starts inside them is refused, and one that ends exactly at the limit is
    // allowed.
    bool fits = s.pixelOffset + s.pixelCount <= 10 * TILE_PIXELS;
    EXPECT_EQ(TileSourcePixels(slot, shape) != nullptr, fits) << shape;
    if (fits) {
      EXPECT_EQ(TileSourcePixels(slot, shape), TilesetPixels(slot) + s.pixelOffset);
    }
  }
  EXPECT_EQ(TileSourcePixels(slot, 15), nullptr);
  // A flipped code is drawn whole: tile number x 1024, not the shape's area.
  EXPECT_EQ(TileSourcePixels(slot, 9 + 0x100), TilesetPixels(slot) + 9 * TILE_PIXELS);
  EXPECT_EQ(TileSourcePixels(slot, 0x80), TilesetPixels(slot));
  // Tile 10 is the first one past the ten installed, and the flip bit must not hide that from the
  // bounds check.
  EXPECT_EQ(TileSourcePixels(slot, 10 + 0x80), nullptr);
  EXPECT_EQ(TileSourcePixels(GetTilesetSlot(1), 0), nullptr);  // empty slot
  InstallKind(1, TILESET_FIXED, 16, 0x40);
  EXPECT_EQ(TileSourcePixels(GetTilesetSlot(1), 15), TilesetPixels(GetTilesetSlot(1)) + 15 * 1024);
  // InstallKind numbers the attributes upward from its last argument, so tile 15 has 0x40 + 15.
  // The height level in the word plays no part.
  EXPECT_EQ(CellTileAttribute(MakeTerrain(1, 3, 15)), 0x40 + 15);
  EXPECT_EQ(CellTileAttribute(MakeTerrain(1, 3, 16)), 0);
  // The tile code starts at bit 7 of the cell word, so 0x4000 is the code's flip bit 0x80.
  EXPECT_EQ(CellTileAttribute(MakeTerrain(1, 0, 15) | 0x4000), 0x40 + 15);  // flip bits ignored
  EXPECT_EQ(CellTileAttribute(MakeTerrain(2, 0, 0)), 0);
  // IsTilesetLoaded asserts on index 14, but a cell word may name that slot, so here it gives 0,
  // as does the border word 15.
  EXPECT_EQ(CellTileAttribute(MakeTerrain(14, 0, 0)), 0);
  EXPECT_EQ(CellTileAttribute(15), 0);
}

TEST(TileShapes, TablePacksFifteenTilesAndMatchesItsRows) {
  int total = 0;
  for (int shape = 0; shape < TILE_SHAPE_COUNT; ++shape) {
    SCOPED_TRACE(shape);
    const TileShape& s = kTileShapes[shape];
    // Each shape must start where the last one ended, since total grows after this check. The
    // areas therefore have neither gaps nor overlaps, and together fill the space of 15 whole
    // tiles.
    EXPECT_EQ(s.pixelOffset, total);
    int walked = 0;
    std::set<std::pair<int, int>> inside;
    ForEachShapePixel(shape, [&](int x, int y, int index) {
      // The walk hands out indices from 0 in storage order, so pixelOffset plus index is the
      // position of a pixel in the tileset.
      EXPECT_EQ(index, walked++);
      EXPECT_GE(x, 0);
      EXPECT_LT(x, 64);
      inside.insert({x, y});
    });
    EXPECT_EQ(walked, s.pixelCount);
    EXPECT_EQ(static_cast<int>(inside.size()), walked);  // no pixel twice
    // The point test agrees with the walk everywhere around the box.
    for (int y = -20; y < 40; ++y)
      for (int x = -4; x < 68; ++x)
        ASSERT_EQ(PointInTileShape(x, y, shape), inside.count({x, y}) == 1) << x << "," << y;
    total += s.pixelCount;
  }
  EXPECT_EQ(total, 15 * TILE_PIXELS);
}

TEST(TileShapes, PointTestExamples) {
  struct Case {
    int x, y, shape;
    bool inside;
  } cases[] = {
      {32, 16, 0, true},  {0, 0, 0, false},    {31, 1, 0, true},   {32, 1, 0, true},
      {29, 1, 0, false},  {30, 31, 0, true},   {30, 32, 0, false}, {0, 16, 0, true},
      {63, 16, 0, true},  {64, 16, 0, false},  {32, 16, 15, true}, {29, 1, 200, false},
      {31, -15, 2, true}, {31, -16, 2, false}, {0, 0, 5, true},    {63, 0, 5, true},
  };
  // Rows count down from the top of the box and may be negative. Shape 2, the tile for a higher
  // north corner, reaches up to row -15, while row -16 is already outside.
  for (const Case& c : cases)
    EXPECT_EQ(PointInTileShape(c.x, c.y, c.shape), c.inside) << c.x << "," << c.y << " " << c.shape;
}

TEST(TilesetWriter, PaintsShapesInPlaceAndRoundTrips) {
  TilesetImage image = MakeTilesetImage(TILESET_HEIGHT_BLEND, 45);
  // The value encodes the position: adding 20 keeps the raised rows positive, and x stays below
  // 64, so no two pixels of the shape get the same value.
  ASSERT_TRUE(PaintTile(image, 3, [](int x, int y) { return (y + 20) * 64 + x; }));
  ASSERT_TRUE(PaintTile(image, 40, [](int, int) { return 0x7C00; }));
  EXPECT_FALSE(PaintTile(image, 45, [](int, int) { return 1; }));
  EXPECT_FALSE(PaintTile(image, -1, [](int, int) { return 1; }));
  const TileShape& s3 = kTileShapes[3];
  size_t painted = 0;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    bool inShape3 = i >= size_t(s3.pixelOffset) && i < size_t(s3.pixelOffset) + s3.pixelCount;
    bool inTile40 = i >= 40u * 1024 && i < 41u * 1024;
    // This counts positions in the two ranges, not painted values. The total below comes out right
    // if both ranges lie fully inside the image and do not overlap.
    if (inShape3 || inTile40) ++painted;
    if (!inShape3 && !inTile40) {
      ASSERT_EQ(image.pixels[i], 0) << i;
    }
  }
  EXPECT_EQ(painted, size_t(s3.pixelCount) + 1024);
  // Shape 3 starts with its first row at (30, -15).
  EXPECT_EQ(image.pixels[s3.pixelOffset], (-15 + 20) * 64 + 30);
  // Tile 40 is past the sloped shapes, so it is stored whole at 40 x 1024, and its last pixel must
  // be painted too.
  EXPECT_EQ(image.pixels[40 * 1024 + 1023], 0x7C00);

  // The last tile gets its own colour and attribute, so a reader or writer that stops one entry
  // short is caught.
  image.colours[44] = 0x1234;
  image.attributes[44] = 9;
  std::vector<uint8_t> bytes = BuildTilesetFile(image);
  ASSERT_EQ(bytes.size(), 37u + 45u * 2051u);
  TilesetData back;
  ASSERT_EQ(ParseTileset(bytes.data(), bytes.size(), &back), TILESET_OK);
  EXPECT_EQ(back.kind, TILESET_HEIGHT_BLEND);
  EXPECT_EQ(back.count, 45);
  EXPECT_EQ(back.pixels, image.pixels);
  EXPECT_EQ(back.colours, image.colours);
  EXPECT_EQ(back.attributes, image.attributes);

  // Blend tilesets keep every tile whole, one per 1024 pixels.
  TilesetImage blend = MakeTilesetImage(TILESET_BLEND, 16);
  // The same tile number as the shape painted above, but in a blend tileset it fills pixels 3072
  // to 4095 and leaves 4096 alone.
  ASSERT_TRUE(PaintTile(blend, 3, [](int, int) { return 5; }));
  EXPECT_EQ(blend.pixels[3 * 1024], 5);
  EXPECT_EQ(blend.pixels[4 * 1024 - 1], 5);
  EXPECT_EQ(blend.pixels[4 * 1024], 0);
}

}  // namespace
