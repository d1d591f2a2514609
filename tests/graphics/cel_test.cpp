// Page files, the cel cache and its load modes, record validation.
#include "graphics/cel.h"

#include "sprite_fixture.h"

namespace {

using CelTest = SpriteWorld;

// Ten cels whose width is 1 + their number, so a wrong cel shows at once.
std::vector<CelDesc> TenCels() {
  std::vector<CelDesc> cels;
  for (int i = 0; i < 10; ++i)
    cels.push_back(SolidCel(1 + i, 2, static_cast<uint16_t>(0x100 + i), i, 1, 3));
  return cels;
}

TEST_F(CelTest, PageModeLoadsTheWholePageOnceAndFindsTheCel) {
  WritePage(3, TenCels());
  Cel* c = GetCel(3, 7, CEL_LOAD_PAGE);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Width(), 8);
  EXPECT_EQ(c->OriginX(), 7);
  EXPECT_EQ(c->OriginY(), 1);
  EXPECT_EQ(c->BaseRow(), 3);
  EXPECT_EQ(c->Page(), 3);
  EXPECT_EQ(c->Number(), 7);
  EXPECT_EQ(c->RunCount(), 2u);
  EXPECT_EQ(gCel.cachedCels, 10u);
  EXPECT_EQ(gCel.fileOpens, 1u);
  EXPECT_EQ(GetCel(3, 7, CEL_LOAD_PAGE), c);
  EXPECT_EQ(GetCel(3, 0, CEL_LOAD_CEL), GetCel(3, 0, CEL_CACHE_ONLY));
  EXPECT_EQ(gCel.fileOpens, 1u);

  // A cel past the page's end: mode 1 reads the page again but never a
  // single cel (which would end the program); mode 2 never touches the disk.
  EXPECT_EQ(GetCel(3, 12, CEL_LOAD_PAGE), nullptr);
  EXPECT_EQ(gCel.cachedCels, 10u);
  uint32_t opens = gCel.fileOpens;
  EXPECT_EQ(GetCel(3, 12, CEL_CACHE_ONLY), nullptr);
  EXPECT_EQ(gCel.fileOpens, opens);
}

TEST_F(CelTest, RunsAreDecodedAndConvertedToTheDisplayLayout) {
  SetPixelLayout(true);
  CelDesc d;
  d.width = 3;
  d.height = 2;
  d.runs.push_back({-1, -2, {0x8000, 0x7FFF}});
  d.runs.push_back({0, 0, {0x001F}});
  WritePage(1, {d});
  Cel* c = GetCel(1, 0, CEL_LOAD_CEL);
  ASSERT_NE(c, nullptr);
  size_t at = 0;
  CelRun r;
  ASSERT_TRUE(c->NextRun(&at, &r));
  EXPECT_EQ(r.x, -1);
  EXPECT_EQ(r.row, -2);
  ASSERT_EQ(r.count, 2);
  EXPECT_EQ(r.pixels[0], 0x0020);  // the flag moves to bit 5
  EXPECT_EQ(r.pixels[1], 0xFFDF);
  ASSERT_TRUE(c->NextRun(&at, &r));
  EXPECT_EQ(r.pixels[0], 0x001F);
  EXPECT_FALSE(c->NextRun(&at, &r));
}

TEST_F(CelTest, SingleCelsThenTheWholePageKeepOneSortedCopyOfEach) {
  WritePage(5, TenCels());
  WritePage(2, TenCels());
  Cel* c6 = GetCel(5, 6, CEL_LOAD_CEL);
  Cel* c2 = GetCel(5, 2, CEL_LOAD_CEL);
  GetCel(2, 9, CEL_LOAD_CEL);
  ASSERT_TRUE(c6 && c2);
  EXPECT_EQ(gCel.cachedCels, 3u);
  EXPECT_EQ(GetCel(5, 4, CEL_LOAD_PAGE)->Width(), 5);
  EXPECT_EQ(gCel.cachedCels, 11u);
  // Cels that sprites may already show stay where they are.
  EXPECT_EQ(GetCel(5, 6, CEL_CACHE_ONLY), c6);
  EXPECT_EQ(GetCel(5, 2, CEL_CACHE_ONLY), c2);

  // First level ascends by page, each page's cels by number.
  std::vector<int> pages, cels5;
  for (Cel* p = gCel.first; p; p = p->nextPage) {
    pages.push_back(p->page);
    if (p->page == 5)
      for (Cel* c = p; c; c = c->nextCel) cels5.push_back(c->cel);
  }
  EXPECT_EQ(pages, (std::vector<int>{2, 5}));
  EXPECT_EQ(cels5, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // Freeing a page's first cel hands the first-level link to the next one.
  FreeCel(GetCel(5, 0, CEL_CACHE_ONLY));
  EXPECT_EQ(GetCel(5, 0, CEL_CACHE_ONLY), nullptr);
  EXPECT_EQ(GetCel(5, 1, CEL_CACHE_ONLY)->Width(), 2);
  EXPECT_EQ(GetCel(2, 9, CEL_CACHE_ONLY)->Width(), 10);
  FreeAllCels();
  EXPECT_EQ(gCel.first, nullptr);
}

TEST_F(CelTest, FailedSingleLoadsEndTheProgramThroughTheAssertion) {
  WritePage(3, TenCels());
  const std::string failure = "Assert failure from expression 0 in cel on line";
  // The cel number equal to the count is already out of range.
  EXPECT_EQ(FATAL_TEXT(GetCel(3, 10, CEL_LOAD_CEL)).rfind(failure, 0), 0u);
  EXPECT_EQ(FATAL_TEXT(LoadCel(3, -1)).rfind(failure, 0), 0u);
  EXPECT_EQ(FATAL_TEXT(LoadCel(8, 0)).rfind(failure, 0), 0u);
  EXPECT_FALSE(LoadCelPage(8));
  EXPECT_EQ(GetCel(8, 0, CEL_LOAD_PAGE), nullptr);
}

TEST_F(CelTest, SignatureIsComparedOverTwentySixCharactersIgnoringCase) {
  std::vector<uint8_t> page = WriteCelPage(TenCels());
  std::vector<uint8_t> lower = page;
  for (size_t i = 0; i < 26; ++i) lower[i] = static_cast<uint8_t>(std::tolower(lower[i]));
  lower[28] = '#';  // past the compared part
  WriteRaw(PagePath(1), lower);
  EXPECT_NE(GetCel(1, 9, CEL_LOAD_PAGE), nullptr);

  std::vector<uint8_t> old = page;
  old[25] = '2';  // "Version 2.00"
  WriteRaw(PagePath(4), old);
  EXPECT_TRUE(LoadCelPage(4));  // the file opened
  EXPECT_EQ(GetCel(4, 0, CEL_CACHE_ONLY), nullptr);
  std::string text = FATAL_TEXT(LoadCel(4, 1));
  EXPECT_NE(text.find("expression 0 in cel"), std::string::npos);
  EXPECT_EQ(RecordedMessages(),
            (std::vector<std::string>{"Cel file is old version: PAGE 4.",
                                      "Cel file is old version: CEL 1, PAGE 4."}));
}

TEST_F(CelTest, RecordsMustEndExactlyAtTheirSize) {
  auto record = [](const std::vector<uint16_t>& words, int sizeDelta) {
    ByteWriter w;
    w.u32(0);
    for (int i = 0; i < 5; ++i) w.s16(static_cast<int16_t>(i + 1));
    for (uint16_t v : words) w.u16(v);
    w.patchU32(0, static_cast<uint32_t>(static_cast<int>(w.size()) + sizeDelta));
    std::vector<uint8_t> b = w.buffer();
    b.resize(b.size() + 16, 0);  // slack after the record, as in a page
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint16_t> words;
    int sizeDelta;
    bool good;
    uint32_t runs;
  } cases[] = {
      {"two runs ending at the size", {0, 0, 2, 1, 2, 5, 1, 1, 9}, 0, true, 2},
      {"no runs at all", {}, 0, true, 0},
      {"last run claims more pixels than the record holds",
       {0, 0, 2, 1, 2, 5, 1, 3, 9},
       0,
       false,
       0},
      {"run of zero pixels", {0, 0, 0}, 0, false, 0},
      {"record ends inside a run head", {0, 0, 1, 7, 4}, 0, false, 0},
      {"size smaller than the head", {}, -2, false, 0},
      {"size beyond the file", {0, 0, 1, 7}, 4000, false, 0},
      {"odd number of run bytes", {0, 0, 1, 7}, 1, false, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = record(c.words, c.sizeDelta);
    ByteReader in(b);
    Cel cel;
    EXPECT_EQ(ReadCelRecord(in, &cel), c.good) << c.what;
    EXPECT_EQ(cel.runCount, c.runs) << c.what;
    if (c.good) {
      EXPECT_EQ(cel.height, 5) << c.what;
    } else {
      EXPECT_EQ(cel.runs, nullptr) << c.what;
    }
    delete[] cel.runs;
  }
}

TEST_F(CelTest, PageLoadStopsAtTheFirstBrokenRecord) {
  std::vector<CelDesc> cels = TenCels();
  std::vector<uint8_t> bytes = WriteCelPage(cels);
  // Cel 4's record size claims two bytes fewer than its runs take.
  uint32_t offset = GetU32(bytes.data() + CEL_HEADER_SIZE + 4 * 4);
  PutU32(bytes.data() + offset, GetU32(bytes.data() + offset) - 2);
  WriteRaw(PagePath(6), bytes);
  EXPECT_TRUE(LoadCelPage(6));
  EXPECT_EQ(gCel.cachedCels, 4u);
  EXPECT_NE(GetCel(6, 3, CEL_CACHE_ONLY), nullptr);
  EXPECT_EQ(GetCel(6, 4, CEL_CACHE_ONLY), nullptr);

  // A count far beyond the file loads nothing and reads nothing past it.
  std::vector<uint8_t> huge = WriteCelPage(cels);
  PutU32(huge.data() + 34, 0x7FFFFFFF);
  EXPECT_EQ(ParseCelPage(7, huge.data(), huge.size()), 0);
  EXPECT_EQ(ParseCelPage(7, huge.data(), 20), -1);
}

TEST_F(CelTest, FreeAllCelsRequiresThatNoSpriteExists) {
  ActionSetDesc set;
  set.actions.push_back({1, {MakeFrame(0, 0, 10)}});
  WriteSet(3, set);
  WritePage(3, TenCels());
  SPRITE* s = new SPRITE(3);
  EXPECT_NE(FATAL_TEXT(FreeAllCels()).find("expression !SPRITE::GetFirstSprite() in cel"),
            std::string::npos);
  delete s;
  EXPECT_EQ(FATAL_TEXT(FreeAllCels()), "");
}

}  // namespace
