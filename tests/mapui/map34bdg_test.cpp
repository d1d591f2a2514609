// Buildings: the .bdg reader on good and broken files, the picture cache,
// stamping in both column parities, destruction with its explosion and
// restoration, and the map file's building block in every layout.
#include "map/map34bdg.h"

#include <cstring>

#include "bdgview_fixture.h"

namespace {

// Drives the building code end to end on generated files: .bdg bytes are built, parsed or loaded
// by name, stamped into a fresh 20 x 20 grid, and the grid cells, building list, messages and
// sounds are then read back. The base set-up must run first, because it creates the scratch
// folders that the cel page is written into. Two further fixtures build on this one, adding ruins
// with an explosion for the destruction tests and a set of named pictures for the map block tests.
// Buildings and grid are shared state, so tests that go round in a loop reset the map first.
class BuildingTest : public BdgViewTest {
 protected:
  void SetUp() override {
    BdgViewTest::SetUp();
    // Page 5 holds exactly two cels, numbers 0 and 1. House() refers to both, so a picture number
    // of 2 or more is a way to ask for a cel that does not exist.
    WritePage(5, {SolidCel(8, 4, 0x7C00), SolidCel(4, 4, 0x03E0)});
    ASSERT_GT(CreateMapGrid(20, 20), 0u);
  }

  // A two-part building: a raised cell with part code 7, a blocked cell and
  // a cell in the next column.
  static BuildingFileImage House(int version = 3) {
    BuildingFileImage b;
    b.version = version;
    b.width = 64;
    b.height = 48;
    b.hotX = 32;
    b.hotY = 40;
    BuildingPart p;
    p.page = 5;
    p.picture = 0;
    p.depth = 10;
    b.parts.push_back(p);
    // The same part object is changed and pushed again, so the second part keeps page 5 and depth
    // 10 from the first and differs only in picture, mirror and x.
    p.picture = 1;
    p.mirror = -1;
    p.x = 8;
    b.parts.push_back(p);
    // Each cell gives column offset, row offset, height and part code. The heights 4, 2 and 0 and
    // the codes 7, 0x1000 and 9 all differ, so a test can tell which cell was stamped where.
    b.footprint = {Cell(0, 0, 4, 7), Cell(0, 1, 2, 0x1000), Cell(1, 0, 0, 9)};
    return b;
  }

  // Creating a building does not touch the grid, so the fields are filled in first and the stamp
  // comes last; the stamp writes the class and the raised flag into the cells and would otherwise
  // use the values from creation. Returns null, with nothing stamped, when the picture cannot be
  // loaded.
  Building* Place(const char* name, int x, int y, uint32_t cellClass, uint8_t flags = 0) {
    Building* b = CreateBuilding(nullptr, name, x, y);
    if (!b) return nullptr;
    b->cellClass = cellClass;
    b->destroyedClass = 2;
    b->flags = flags;
    b->destroyable = 3;
    StampBuilding(b, 1);
    return b;
  }
};

TEST_F(BuildingTest, ReaderTakesBothVersionsAndLeavesMissingCelsEmpty) {
  BuildingFileImage image = House();
  image.parts[1].picture = 9;  // the page has two cels
  std::vector<uint8_t> bytes = BuildBuildingFile(image);
  BuildingPicture p;
  ASSERT_TRUE(ParseBuildingFile(bytes.data(), bytes.size(), &p));
  EXPECT_FALSE(p.damaged);
  EXPECT_EQ(p.width, 64);
  EXPECT_EQ(p.hotY, 40);
  ASSERT_EQ(p.NumParts(), 2);
  EXPECT_NE(p.parts[0].cel, nullptr);
  EXPECT_EQ(p.parts[1].cel, nullptr);
  EXPECT_EQ(p.parts[1].mirror, -1);
  ASSERT_EQ(p.FootprintCount(), 3);
  EXPECT_EQ(p.footprint[1].partCode, 0x1000);

  std::vector<uint8_t> v2 = BuildBuildingFile(House(2));
  // A version 2 footprint cell has no 16-bit part code: three cells at two bytes each make the
  // file 6 bytes shorter.
  EXPECT_EQ(v2.size(), bytes.size() - 2 * 3);
  // The picture filled by the first parse is used again, so a reader that appended instead of
  // replacing would show 6 footprint cells here, not 3.
  ASSERT_TRUE(ParseBuildingFile(v2.data(), v2.size(), &p));
  ASSERT_EQ(p.FootprintCount(), 3);
  EXPECT_EQ(p.footprint[2].dx, 1);
  // Without a stored part code the reader sets 255 in each cell.
  for (const FootprintCell& c : p.footprint) EXPECT_EQ(c.partCode, 255);
}

TEST_F(BuildingTest, BrokenFilesGiveAnEmptyPicture) {
  const std::vector<uint8_t> good = BuildBuildingFile(House());
  // The part count is the last 16-bit value of the 6 bytes after the signature, at offset 4. The
  // two part records of House() follow it, and then comes the footprint count.
  const size_t footprintCount = BDG_SIGNATURE_SIZE + 6 + 2 * BDG_PART_SIZE;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Works on a copy of the good file and overwrites one 16-bit value, so each patched case is
  // wrong in a single place.
  auto patched = [&](size_t at, uint16_t v) {
    std::vector<uint8_t> b = good;
    PutU16(b.data() + at, v);
    return b;
  };
  std::vector<uint8_t> sig = good;
  sig[25] = '4';  // "Version 4.00"
  cases.push_back({"other signature", sig});
  cases.push_back({"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 40)});
  cases.push_back({"cut in a part", std::vector<uint8_t>(good.begin(), good.begin() + 50)});
  cases.push_back({"cut in the footprint", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  cases.push_back({"more parts than held", patched(BDG_SIGNATURE_SIZE + 4, 300)});
  // The counts are signed 16-bit values: 0xFFFF reads as -1, and 0x8000 below as -32768. Taken as
  // unsigned they would be huge counts instead.
  cases.push_back({"negative part count", patched(BDG_SIGNATURE_SIZE + 4, 0xFFFF)});
  cases.push_back({"more cells than held", patched(footprintCount, 4)});
  cases.push_back({"negative cell count", patched(footprintCount, 0x8000)});
  for (const Case& c : cases) {
    BuildingPicture p;
    EXPECT_FALSE(ParseBuildingFile(c.bytes.data(), c.bytes.size(), &p)) << c.what;
    EXPECT_TRUE(p.damaged) << c.what;
    // Parts read before the damage was met must not stay behind. The case cut in the footprint has
    // two whole parts ahead of the cut, and still the lists have to be empty.
    EXPECT_TRUE(p.parts.empty() && p.footprint.empty()) << c.what;
  }
}

TEST_F(BuildingTest, PicturesAreCachedByNameAndUnloadableFilesAreRefused) {
  WriteBuilding("HOUSE__0", House());
  WriteFile("bdg/BROKEN0.bdg", {1, 2, 3});
  BuildingPicture* p = GetBuildingPicture("bdg\\HOUSE__0.bdg");
  ASSERT_NE(p, nullptr);
  // The cache key is the bare name, without folder and extension.
  EXPECT_STREQ(p->name, "HOUSE__0");
  // Another spelling of the same name finds the cached picture.
  EXPECT_EQ(GetBuildingPicture("bdg\\house__0.BDG"), p);
  EXPECT_EQ(GetBuildingPicture("bdg\\NOPE0.bdg"), nullptr);
  // A failed load leaves no entry in the cache.
  EXPECT_EQ(FindBuildingPicture("NOPE0"), nullptr);

  // Folder and extension are stripped here too, whichever slash is used, so this path leads to the
  // picture that is already cached.
  Building* b = CreateBuilding(nullptr, "some/dir/HOUSE__0.bdg", 4, 5);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->picture, p);
  EXPECT_EQ(b->destroyActionSet, 993u);
  EXPECT_EQ(FirstBuilding(), b);
  // Creating does not stamp.
  EXPECT_EQ(GetCell(4, 5) & MAP34_BUILDING_HEIGHT_MASK, 0u);

  EXPECT_EQ(CreateBuilding(nullptr, "NOPE0", 1, 1), nullptr);
  EXPECT_EQ(CreateBuilding(new Building, "BROKEN0", 1, 1), nullptr);
  // Neither failed creation is linked into the list, whether the caller passed a building or null.
  EXPECT_EQ(BuildingCount(), 1);
  // NOPE0 is named once although it was asked for twice: the direct GetBuildingPicture call fails
  // silently, and only CreateBuilding reports.
  EXPECT_EQ(BdgMessages(), (std::vector<std::string>{"Could not load bdg\\NOPE0.bdg.",
                                                     "Could not load bdg\\BROKEN0.bdg."}));
}

TEST_F(BuildingTest, StampingFollowsTheStaggerAndWritesTheCells) {
  WriteBuilding("HOUSE__0", House());
  struct Case {
    int mapX, mapY;
    // From even column 10 the neighbour column lies one row further down, (11, 3); from odd column
    // 11 it keeps the row, (12, 2).
    int nextX, nextY;  // where footprint cell (1, 0) lands
  } cases[] = {{10, 2, 11, 3}, {11, 2, 12, 2}};
  for (const Case& c : cases) {
    ResetMapState();
    CreateMapGrid(20, 20);
    Building* b = Place("HOUSE__0", c.mapX, c.mapY, 3, BUILDING_RAISED);
    ASSERT_NE(b, nullptr);
    uint32_t raised = GetCell(c.mapX, c.mapY);
    EXPECT_EQ((raised & MAP34_BUILDING_HEIGHT_MASK) >> MAP34_BUILDING_HEIGHT_SHIFT, 4u);
    EXPECT_TRUE(raised & MAP34_RAISED);
    uint32_t a = GetCellAttrib(c.mapX, c.mapY);
    EXPECT_EQ(a & MAP34_CLASS_MASK, 3u);
    EXPECT_EQ((a & MAP34_PART_MASK) >> 4, 7u);
    EXPECT_TRUE(a & MAP34_HAS_PART);
    // Part code 0x1000: only blocked.
    EXPECT_EQ(GetCellAttrib(c.mapX, c.mapY + 1) & MAP34_CLASS_MASK, MAP34_CLASS_BLOCKED);
    EXPECT_EQ((GetCellAttrib(c.nextX, c.nextY) & MAP34_PART_MASK) >> 4, 9u);
    EXPECT_EQ(FindBuildingAt(c.nextX, c.nextY), b);
    // Looks at the other row of the same column, which is where the cell would land if the parity
    // were taken the wrong way round: row 2 for the even anchor, row 3 for the odd one.
    EXPECT_EQ(FindBuildingAt(c.nextX, c.nextY == 3 ? 2 : 3), nullptr);

    // Stamping again without the raised flag clears bit 18; un-stamping
    // frees the cells.
    b->flags = 0;
    StampBuilding(b, 1);
    EXPECT_FALSE(GetCell(c.mapX, c.mapY) & MAP34_RAISED);
    StampBuilding(b, -1);
    EXPECT_EQ(GetCell(c.mapX, c.mapY) & (MAP34_BUILDING_HEIGHT_MASK | MAP34_RAISED), 0u);
    EXPECT_EQ(GetCellAttrib(c.mapX, c.mapY) & (MAP34_PART_MASK | MAP34_HAS_PART | 7), 0u);
  }
}

TEST_F(BuildingTest, FootprintCellsOffTheGridAreNotStamped) {
  BuildingFileImage wide = House();
  // From the anchor (1, 0) the second cell leads to column -39 and the third to row 200. Only the
  // first cell lies on the grid and may be written.
  wide.footprint = {Cell(0, 0, 3, 1), Cell(-40, 0, 3, 1), Cell(0, 200, 3, 1), Cell(30, -30, 3, 1)};
  WriteBuilding("WIDE0", wide);
  Building* b = Place("WIDE0", 1, 0, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ((GetCell(1, 0) & MAP34_BUILDING_HEIGHT_MASK) >> MAP34_BUILDING_HEIGHT_SHIFT, 3u);
  // The guards are untouched.
  EXPECT_EQ(GetCell(-1, 0), MAP34_BORDER_CELL);
  EXPECT_EQ(GetCell(1, MapRows() + 4), MAP34_BORDER_CELL);
  DeleteAllBuildings();
  EXPECT_EQ(BuildingCount(), 0);
  EXPECT_EQ(GetCell(1, 0) & MAP34_BUILDING_HEIGHT_MASK, 0u);
}

TEST_F(BuildingTest, FindRemoveAndDeleteWalkTheListNewestFirst) {
  WriteBuilding("HOUSE__0", House());
  Building* older = Place("HOUSE__0", 4, 4, 1);
  Building* newer = Place("HOUSE__0", 4, 4, 2);
  EXPECT_EQ(FindBuildingAt(4, 4), newer);
  // Both buildings cover this cell. With destroyable at 0 the newer one is passed over and the
  // search goes on to the older, while a plain find would still stop at the newer.
  newer->destroyable = 0;
  EXPECT_EQ(FindDestroyableBuildingAt(4, 4), older);
  RemoveBuildingAt(4, 4);
  EXPECT_EQ(FirstBuilding(), older);
  // Removing keeps the stamp; deleting takes it away.
  EXPECT_NE(GetCell(4, 4) & MAP34_BUILDING_HEIGHT_MASK, 0u);
  RemoveAllBuildings();
  EXPECT_EQ(BuildingCount(), 0);
  EXPECT_NE(GetCell(4, 4) & MAP34_BUILDING_HEIGHT_MASK, 0u);
}

class DestroyTest : public BuildingTest {
 protected:
  void SetUp() override {
    BuildingTest::SetUp();
    WriteBuilding("HOUSE__0", House());
    BuildingFileImage ruin = House();
    // The ruin covers a single cell of height 1, so the tests can see that the other cells of the
    // intact footprint are freed and not just overwritten.
    ruin.footprint = {Cell(0, 0, 1, 7)};
    WriteBuilding("HOUSE__1", ruin);
    // This one gets no SHED___1 beside it. The ruin is found by changing the final 0 of the name
    // to 1, so destroying the shed has to fail.
    WriteBuilding("SHED___0", House());
    ActionSetDesc boom;
    ActionDesc a;
    a.id = 0;
    a.records = {MakeFrame(5, 0, 100)};
    boom.actions = {a};
    // 993 is the action set a new building carries by default, so the explosion loads from this
    // file without any field being set.
    WriteFile("SET/SET0993.BIN", WriteActionSet(boom));
  }
};

TEST_F(DestroyTest, DestroyingSwapsThePictureWithSoundAndExplosion) {
  Building* b = Place("HOUSE__0", 10, 5, 5);
  ASSERT_NE(b, nullptr);
  BuildingPicture* intact = b->picture;
  DestroyBuildingAt(11, 6, nullptr);  // footprint cell (1, 0) of an even anchor
  EXPECT_EQ(BdgSounds(), std::vector<std::string>{"s\\booom__1.wav"});
  // Column 10: rows 5 and 6, height 4 gives n = 2: two cells and two more
  // lifts; column 11: one cell of height 0 (n = 1) and one more.
  EXPECT_EQ(SpriteCount(), 6);
  EXPECT_STREQ(b->picture->name, "HOUSE__1");
  EXPECT_EQ(b->destroyable, 0u);
  EXPECT_EQ(b->savedDestroyable, 3u);
  EXPECT_EQ(b->cellClass, 2u);
  // The ruin's footprint is stamped, the old one's other cells are free.
  EXPECT_EQ((GetCell(10, 5) & MAP34_BUILDING_HEIGHT_MASK) >> MAP34_BUILDING_HEIGHT_SHIFT, 1u);
  EXPECT_EQ(GetCell(10, 6) & MAP34_BUILDING_HEIGHT_MASK, 0u);
  EXPECT_EQ(GetCellAttrib(10, 5) & MAP34_CLASS_MASK, 2u);
  // The explosion removes itself when it has played.
  for (int i = 0; i < 10 && SpriteCount(); ++i) AnimateSprites(100);
  EXPECT_EQ(SpriteCount(), 0);

  // A second attempt finds nothing to destroy and triggers the map sprite.
  MapSprite* s = CreateMapSprite(nullptr, 993, 0, -1, -1, 10, 5, 0, 0, -1, -1, 0, 0, 0, 0);
  ASSERT_NE(s->instance, nullptr);
  DestroyBuildingAt(10, 5, nullptr);
  EXPECT_EQ(s->instance, nullptr);  // play and then-actions -1: the trigger ends it
  EXPECT_EQ(BdgSounds().size(), 1u);

  RestoreBuildings();
  EXPECT_EQ(b->picture, intact);
  EXPECT_EQ(b->destroyable, 3u);
  EXPECT_EQ(b->savedDestroyable, 0u);
  // Row 6 was freed by the one-cell ruin; its height of 2 shows that the whole intact footprint is
  // stamped again, not only the anchor.
  EXPECT_EQ((GetCell(10, 6) & MAP34_BUILDING_HEIGHT_MASK) >> MAP34_BUILDING_HEIGHT_SHIFT, 2u);
  // The class it had before it was destroyed comes back with the picture.
  EXPECT_EQ(b->cellClass, 5u);
  EXPECT_EQ(GetCellAttrib(10, 5) & MAP34_CLASS_MASK, 5u);
}

// A map can bring a building already destroyed: its file holds only the
// destroyed class, and Restore all keeps that one.
TEST_F(DestroyTest, RestoringABuildingThatCameDestroyedKeepsItsClass) {
  Building* ruin = Place("HOUSE__1", 10, 5, 2);
  ASSERT_NE(ruin, nullptr);
  // Together with a picture name ending in 1 this imitates a building destroyed before loading. It
  // never went through DestroyBuildingAt, so no earlier class was saved for it.
  ruin->destroyable = 0;
  Building* house = Place("HOUSE__0", 20, 5, 6);
  ASSERT_NE(house, nullptr);
  DestroyBuildingAt(20, 5, nullptr);
  RestoreBuildings();
  EXPECT_STREQ(ruin->picture->name, "HOUSE__0");
  EXPECT_EQ(ruin->cellClass, 2u);
  EXPECT_EQ(house->cellClass, 6u);
  // Destroyed and restored once more: the same class again.
  DestroyBuildingAt(20, 5, nullptr);
  EXPECT_EQ(house->cellClass, 2u);
  RestoreBuildings();
  EXPECT_EQ(house->cellClass, 6u);
}

TEST_F(DestroyTest, QuietClassesExplodeWithoutSoundAndMissingRuinsAreReported) {
  Building* house = Place("HOUSE__0", 3, 3, 4);
  DestroyBuildingAt(3, 3, nullptr);
  // Class 4 makes no sound, while class 5 in the test before does.
  EXPECT_TRUE(BdgSounds().empty());
  EXPECT_GT(SpriteCount(), 0);
  EXPECT_STREQ(house->picture->name, "HOUSE__1");

  Building* shed = Place("SHED___0", 12, 12, 5);
  // The cell is kept for comparison: the ruin has to be looked up before anything changes, so a
  // failed lookup leaves stamp, picture and destroyable as they were and plays no sound, even for
  // class 5.
  uint32_t before = GetCell(12, 12);
  DestroyBuildingAt(12, 12, nullptr);
  EXPECT_EQ(BdgMessages(),
            std::vector<std::string>{"There is no destroyed building bdg\\SHED___1.bdg!"});
  EXPECT_STREQ(shed->picture->name, "SHED___0");
  EXPECT_EQ(shed->destroyable, 3u);
  EXPECT_EQ(GetCell(12, 12), before);
  EXPECT_TRUE(BdgSounds().empty());
}

// ---- the map file's building block ---------------------------------------------

class BlockTest : public BuildingTest {
 protected:
  void SetUp() override {
    BuildingTest::SetUp();
    WriteBuilding("HOUSE__0", House());
    WriteBuilding("HOUSE__1", House());
    WriteBuilding("SHED___0", House());
  }
  // Names fill a fixed field of 8 bytes, padded with zeros. A name of 8 characters such as
  // HOUSE__0 takes the whole field and has no terminator, which is why the length is bounded.
  static void Name(ByteWriter& w, const char* n) {
    char b[8] = {};
    std::memcpy(b, n, strnlen(n, 8));
    w.bytes(b, 8);
  }
};

TEST_F(BlockTest, WrittenBlockReadsBackTheSame) {
  Building* a = Place("SHED___0", 2, 3, 1, BUILDING_TINTED | BUILDING_MARKED);
  a->destroyable = 0;
  a->extra = 7;
  Building* b = Place("HOUSE__0", 12, 8, 6, BUILDING_RAISED);
  // A value other than the default 993, so that a reader which skipped the field would be noticed.
  b->destroyActionSet = 994;
  b->destroyAction = 2;
  ByteWriter w;
  WriteBuildingsTo(w);
  // A count of 2 bytes, then 34 per building: name 8, position 2 + 2, three 32-bit values 12,
  // flags 1, action set and action 8, extra 1.
  ASSERT_EQ(w.size(), 2u + 2 * 34);

  ResetMapState();
  CreateMapGrid(20, 20);
  ByteReader in(w.buffer());
  EXPECT_EQ(ReadBuildingsFrom(in, 42), 0);
  ASSERT_EQ(BuildingCount(), 2);
  // Written newest first, read back each onto the head: the order turns.
  const Building* second = FirstBuilding();
  const Building* first = second->next;
  EXPECT_STREQ(first->picture->name, "HOUSE__0");
  EXPECT_EQ(first->mapX, 12);
  EXPECT_EQ(first->destroyActionSet, 994u);
  EXPECT_EQ(first->destroyable, 3u);
  EXPECT_EQ(first->flags, BUILDING_RAISED);
  EXPECT_TRUE(GetCell(12, 8) & MAP34_RAISED);  // stamped on reading
  EXPECT_STREQ(second->picture->name, "SHED___0");
  EXPECT_EQ(second->flags, BUILDING_TINTED | BUILDING_MARKED);
  EXPECT_EQ(second->extra, 7);
  EXPECT_EQ(second->destroyedClass, 2u);

  // And through a stream.
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(WriteBuildings(f), 0);
  // A stream opened for both needs repositioning between writing and reading; this also takes it
  // back to the count at the start.
  std::rewind(f);
  ResetMapState();
  CreateMapGrid(20, 20);
  EXPECT_EQ(ReadBuildings(f, 42), 0);
  EXPECT_EQ(BuildingCount(), 2);
  std::fclose(f);
}

TEST_F(BlockTest, OlderLayoutsAndShortBlocks) {
  struct Case {
    int version;
    size_t recordSize;
  } cases[] = {{42, 34}, {41, 30}, {40, 30}, {39, 21}, {21, 21}, {20, 16}};
  for (const Case& c : cases) {
    ResetMapState();
    CreateMapGrid(40, 20);
    ByteWriter w;
    w.u16(3);
    const char* names[] = {"HOUSE__0", "SHED___0", "SHED___0"};
    // For version 20 these become 34 - 30 = 4, no building for 5, and 36 - 30 = 6; later versions
    // take them as they are.
    const int16_t xs[] = {34, 5, 36};
    for (int i = 0; i < 3; ++i) {
      size_t start = w.size();
      Name(w, names[i]);
      w.s16(xs[i]);
      w.s16(4);
      if (c.version <= 20) {
        w.s16(-1);
        w.s16(-1);
      } else {
        w.u32(4);                       // cellClass
        if (c.version >= 42) w.u32(6);  // destroyedClass
        w.u32(1);                       // destroyable
        w.u8(BUILDING_RAISED);
        if (c.version >= 40) {
          w.u32(995);
          w.u32(3);
          w.u8(9);
        }
      }
      // Checks the test's own writer against the table before the reader is tried.
      ASSERT_EQ(w.size() - start, c.recordSize) << c.version;
    }
    ByteReader in(w.buffer());
    EXPECT_EQ(ReadBuildingsFrom(in, c.version), 0) << c.version;
    // All bytes must be used up: a reader with the wrong record size would leave some over or run
    // short.
    EXPECT_TRUE(in.ok() && in.left() == 0) << c.version;
    if (c.version <= 20) {
      // The stored column is 30 too large; 30 or less is no building.
      ASSERT_EQ(BuildingCount(), 2) << c.version;
      EXPECT_EQ(FirstBuilding()->mapX, 6);
      EXPECT_EQ(FirstBuilding()->next->mapX, 4);
      continue;
    }
    ASSERT_EQ(BuildingCount(), 3) << c.version;
    const Building* b = FirstBuilding()->next->next;  // HOUSE__0, the first record
    EXPECT_EQ(b->mapX, 34);
    // Before version 42 the destroyed class is not stored and takes the value of the cell class,
    // 4.
    EXPECT_EQ(b->destroyedClass, c.version >= 42 ? 6u : 4u) << c.version;
    EXPECT_EQ(b->destroyActionSet, c.version >= 40 ? 995u : 993u) << c.version;
    EXPECT_EQ(b->extra, c.version >= 40 ? 9 : 0) << c.version;
    // Destroyable only with a destroyed version beside it.
    EXPECT_EQ(b->destroyable, 3u);
    EXPECT_EQ(FirstBuilding()->destroyable, 0u);
  }

  // A block that ends inside its second record: one short read, the first
  // building is there.
  ResetMapState();
  CreateMapGrid(20, 20);
  ByteWriter w;
  w.u16(2);
  Name(w, "SHED___0");
  w.s16(1);
  w.s16(1);
  w.u32(1);
  w.u32(0);
  w.u8(0);
  // Only the 8 name bytes of a 21-byte record follow, so the block promises two buildings but
  // holds one.
  Name(w, "SHED___0");
  ByteReader in(w.buffer());
  EXPECT_EQ(ReadBuildingsFrom(in, 39), 1);
  EXPECT_EQ(BuildingCount(), 1);
}

TEST_F(BlockTest, MissingFilesAreNamedInOneMessage) {
  ByteWriter w;
  w.u16(4);
  for (const char* n : {"GONE0", "SHED___0", "LOST0", "GONE0"}) {
    Name(w, n);
    w.s16(3);
    w.s16(3);
    w.u32(1);
    w.u32(0);
    w.u8(0);
  }
  ByteReader in(w.buffer());
  // A picture that cannot be loaded is not a short read, so the result stays 0. The rest of its
  // record is still consumed, otherwise the shed after GONE0 would be read from the wrong place.
  EXPECT_EQ(ReadBuildingsFrom(in, 39), 0);
  EXPECT_EQ(BuildingCount(), 1);
  // GONE0 occurs in two records but is named once, and the names keep the order in which they were
  // first met.
  EXPECT_EQ(BdgMessages(),
            std::vector<std::string>{"Could not load bdg\\GONE0.bdg, bdg\\LOST0.bdg."});
}

}  // namespace
