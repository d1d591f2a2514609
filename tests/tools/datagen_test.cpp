// The demo data generator: blend tiles that meet at an edge agree on it,
// slopes are lit from one side, every file comes out the same on every run,
// the tree writer leaves unchanged files alone, and a demo map the user has
// saved over survives a rebuild.
#include "tools/datagen/datagen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "base/bytes.h"
#include "map/map34til.h"
#include "map/reset.h"
#include "tests/scratch_dir.h"

namespace {

const std::vector<uint8_t>& FileNamed(const FileList& files, const std::string& name) {
  for (const GeneratedFile& f : files)
    if (f.name == name) return f.bytes;
  static const std::vector<uint8_t> none;
  ADD_FAILURE() << "no " << name;
  return none;
}

const FileList& Tilesets() {
  static FileList files = [] {
    FileList f;
    AddTilesets(f);
    return f;
  }();
  return files;
}

// The stored pixel at (x, y) of a full-diamond tile's box, or -1 outside it.
struct Diamond {
  std::map<std::pair<int, int>, uint16_t> pixels;
};
Diamond FullTile(const std::vector<uint8_t>& til, int tile) {
  Diamond d;
  const size_t first = TILESET_HEADER_SIZE + static_cast<size_t>(tile) * 2 * TILE_PIXELS;
  ForEachShapePixel(0, [&](int x, int y, int i) {
    d.pixels[{x, y}] = GetU16(til.data() + first + 2 * static_cast<size_t>(i));
  });
  return d;
}

int Difference(uint16_t p, uint16_t q) {
  int d = 0;
  for (int shift : {0, 5, 10}) d += std::abs(((p >> shift) & 31) - ((q >> shift) & 31));
  return d;
}

// The mean colour difference of neighbouring pixels across the seam between
// tile a and tile b placed at (dx, dy) from it, and of neighbouring pixels
// inside a (the texture's own roughness, which a seam must not stand out of).
struct Seam {
  double across = 0, inside = 0;
};
Seam MeasureSeam(const Diamond& a, const Diamond& b, int dx, int dy) {
  double across = 0, inside = 0;
  int nAcross = 0, nInside = 0;
  for (const auto& [at, pa] : a.pixels)
    for (auto [sx, sy] : {std::pair{1, 0}, {0, 1}, {0, -1}}) {
      std::pair<int, int> q{at.first + sx, at.second + sy};
      auto own = a.pixels.find(q);
      if (own != a.pixels.end()) {
        inside += Difference(pa, own->second), ++nInside;
        continue;
      }
      auto it = b.pixels.find({q.first - dx, q.second - dy});
      if (it != b.pixels.end()) across += Difference(pa, it->second), ++nAcross;
    }
  return {nAcross ? across / nAcross : 0, nInside ? inside / nInside : 0};
}

// Corner bits: 1 west, 2 north, 4 east, 8 south. Neighbours agree on the
// corners they share: a south-east neighbour's north and west corners are
// our east and south, a north-east neighbour's west and south our north and
// east.
TEST(DatagenTilesTest, BlendTilesAgreeAlongEverySharedEdge) {
  for (const char* set : {"til/WTRARID.TIL", "til/WTRGRN.TIL", "til/LVARID.TIL"}) {
    SCOPED_TRACE(set);
    const std::vector<uint8_t>& til = FileNamed(Tilesets(), set);
    std::vector<Diamond> tiles;
    for (int m = 0; m < 16; ++m) tiles.push_back(FullTile(til, m));
    double worstRatio = 0, worstDisagreeing = 0;
    for (int m1 = 0; m1 < 16; ++m1)
      for (int m2 = 0; m2 < 16; ++m2)
        for (bool southEast : {true, false}) {
          bool agree = southEast
                           ? ((m1 >> 2) & 1) == ((m2 >> 1) & 1) && ((m1 >> 3) & 1) == (m2 & 1)
                           : ((m1 >> 1) & 1) == (m2 & 1) && ((m1 >> 2) & 1) == ((m2 >> 3) & 1);
          Seam seam = MeasureSeam(tiles[m1], tiles[m2], 32, southEast ? 16 : -16);
          double ratio = seam.across / (seam.inside + 0.5);
          (agree ? worstRatio : worstDisagreeing) =
              std::max(agree ? worstRatio : worstDisagreeing, ratio);
        }
    // Across a seam the colours change no more than between neighbouring
    // pixels of one tile; tiles that disagree on a corner show how a seam
    // looks.
    EXPECT_LT(worstRatio, 2.0);
    EXPECT_GT(worstDisagreeing, 2 * worstRatio);
  }
}

// A blend tile's edge between two foreign corners is plain base ground, so
// it meets the base tileset's own cells without a seam.
TEST(DatagenTilesTest, AnEdgeBetweenForeignCornersIsBaseGround) {
  const std::vector<uint8_t>& water = FileNamed(Tilesets(), "til/WTRARID.TIL");
  const std::vector<uint8_t>& arid = FileNamed(Tilesets(), "til/ARIDIM.TIL");
  Diamond sand = FullTile(arid, 30);  // a blend tile of the height set: plain sand
  // Water with its north-west edge (west and north corners) foreign, the
  // sand cell to the north-west of it; and the other three edges.
  const struct {
    int mask, dx, dy;
  } cases[] = {{1 | 2, -32, -16}, {2 | 4, 32, -16}, {4 | 8, 32, 16}, {8 | 1, -32, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    Seam seam = MeasureSeam(FullTile(water, c.mask), sand, c.dx, c.dy);
    EXPECT_LT(seam.across, 2.0 * (seam.inside + 0.5));
  }
}

double MeanLevel(const std::vector<uint8_t>& til, int tile) {
  const TileShape& s = kTileShapes[tile];
  double sum = 0;
  for (int i = 0; i < s.pixelCount; ++i) {
    uint16_t p =
        GetU16(til.data() + TILESET_HEADER_SIZE + 2 * static_cast<size_t>(s.pixelOffset + i));
    sum += ((p >> 10) & 31) + ((p >> 5) & 31) + (p & 31);
  }
  return sum / s.pixelCount;
}

// The light comes from the left: a slope rising away from it (toward the
// right of the screen) faces it and is brighter than flat ground; one rising
// toward it is darker. The same in every height set.
TEST(DatagenTilesTest, SlopesFacingTheLightAreBrighterThanFlatGround) {
  for (const char* set : {"til/ARIDIM.TIL", "til/GRNHILL.TIL"}) {
    SCOPED_TRACE(set);
    const std::vector<uint8_t>& til = FileNamed(Tilesets(), set);
    const double flat = MeanLevel(til, 0);
    // East and south raised: rises to the south-east, faces the light.
    EXPECT_GT(MeanLevel(til, 4 | 8), flat * 1.05);
    EXPECT_GT(MeanLevel(til, 2 | 4), flat * 1.05);
    // West and north raised: faces away.
    EXPECT_LT(MeanLevel(til, 1 | 2), flat * 0.95);
    EXPECT_LT(MeanLevel(til, 1 | 8), flat * 0.95);
  }
}

FileList EverythingButMaps(FileList* sets) {
  FileList files;
  AddPictures(files);
  AddSounds(files);
  AddTilesets(files);
  AddSprites(files, *sets);
  AddBuildings(files);
  return files;
}

TEST(DatagenTreeTest, EveryFileComesOutTheSameOnEveryRun) {
  FileList setsA, setsB;
  FileList a = EverythingButMaps(&setsA), b = EverythingButMaps(&setsB);
  a.insert(a.end(), setsA.begin(), setsA.end());
  b.insert(b.end(), setsB.begin(), setsB.end());
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_TRUE(a[i].bytes == b[i].bytes) << a[i].name;
  }
}

int64_t ModifiedNs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

TEST(DatagenTreeTest, WritingLeavesUnchangedFilesAloneAndReplacesChangedOnes) {
  ScratchDir dir;
  FileList files = {{"a/b/one.bin", {1, 2, 3}}, {"two.bin", {4}}};
  ASSERT_TRUE(WriteFiles(dir.root(), files));
  EXPECT_EQ(dir.read("a/b/one.bin"), std::string("\x01\x02\x03"));
  struct timespec old[2] = {{1000, 0}, {1000, 0}};
  ::utimensat(AT_FDCWD, dir.path("a/b/one.bin").c_str(), old, 0);
  ::utimensat(AT_FDCWD, dir.path("two.bin").c_str(), old, 0);

  files[1].bytes = {5, 6};
  ASSERT_TRUE(WriteFiles(dir.root(), files));
  EXPECT_EQ(ModifiedNs(dir.path("a/b/one.bin")), 1000ll * 1000000000) << "rewritten unchanged";
  EXPECT_EQ(dir.read("two.bin"), std::string("\x05\x06"));
  // No temporary file is left beside.
  EXPECT_EQ(ModifiedNs(dir.path("two.bin.new")), -1);
}

class DatagenMapsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMapLayer(); }
  void TearDown() override { ResetMapLayer(); }
  // A tree with everything the maps need (action sets loose: the editor's
  // file layer finds them either way).
  void MakeTree() {
    FileList sets;
    FileList files = EverythingButMaps(&sets);
    files.insert(files.end(), sets.begin(), sets.end());
    ASSERT_TRUE(WriteFiles(tree.root(), files));
    stage.dir("stage");
  }
  ScratchDir tree, stage;
};

TEST_F(DatagenMapsTest, ARebuildReplacesItsOwnMapsButKeepsOnesTheUserSaved) {
  MakeTree();
  ASSERT_TRUE(WriteDemoMaps(tree.root(), stage.root()));
  const std::string oasis = tree.read("mpp/oasis.mpp"), valley = tree.read("mpp/valley.mpp");
  ASSERT_GT(oasis.size(), 50000u);
  ASSERT_FALSE(valley.empty());

  // The user saved over one map; another still holds an older demo version
  // that this program wrote (its sum is on record).
  std::string saved = oasis;
  saved[saved.size() - 20] ^= 1;  // an edit in the comment
  tree.put("mpp/oasis.mpp", saved);
  std::string older = valley.substr(0, valley.size() - 1) + "?";
  tree.put("mpp/valley.mpp", older);
  {
    // What the sums file says after writing the older version.
    uint64_t h = 1469598103934665603ull;
    for (char c : older) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(h));
    std::string sums = stage.read("maps.sums");
    size_t at = sums.find("valley.mpp ");
    ASSERT_NE(at, std::string::npos);
    sums.replace(at + 11, 16, sum);
    stage.put("maps.sums", sums);
  }
  ResetMapLayer();
  ASSERT_TRUE(WriteDemoMaps(tree.root(), stage.root()));
  EXPECT_EQ(tree.read("mpp/oasis.mpp"), saved) << "the user's map was replaced";
  EXPECT_EQ(tree.read("mpp/valley.mpp"), valley) << "the older demo map was not brought up to date";
}

}  // namespace
