/*
 * Prepares a directory for an editor session, runs the copied program in it, and decodes the files
 * the session leaves. The EditorTree constructor fills the directory, RunEditor writes the script
 * there and passes its settings through environment variables, and ReadShot and SavedTerrain then
 * read results from raw bytes. The environment is shared by the whole test process, so two runs
 * must not overlap. Set-up problems throw, while unreadable results come back as an empty picture
 * or -1 for the test to check.
 */
#include "program_run.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "integration_support.h"
#include "map/mapfile.h"
#include "map/tilwrite.h"
#include "tests/support/demo_maps.h"

namespace fs = std::filesystem;

namespace {

// A lit diamond per tile, each tile its own shade, so painting shows.
TilesetImage SmallTileset(int kind, int count, uint16_t base) {
  TilesetImage image = MakeTilesetImage(kind, count);
  for (int t = 0; t < count; ++t) {
    // The shade repeats after 24 tiles: tile 24 has the same colour as tile 0.
    uint16_t c = static_cast<uint16_t>(base + (t % 24));
    // 0x4210 is the top bit of each 5-bit component, so every ninth diagonal is brighter than the
    // rest of the tile.
    PaintTile(image, t, [&](int x, int y) {
      return (x + y) % 9 == 0 ? static_cast<uint16_t>(c | 0x4210) : c;
    });
    image.colours[t] = c;
  }
  return image;
}

void CopyTree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) throw std::runtime_error("cannot copy " + from.string() + ": " + ec.message());
}

}  // namespace

EditorTree::EditorTree() {
  const fs::path bin = GS_PROGRAM_DIR;
  const fs::path root = dir_.root();
  CopyBuiltData(dir_);
  WriteScrollPictures(dir_);
  demo_ = fs::exists(bin / "til" / "ARIDIM.TIL") && fs::exists(bin / "mpp");
  if (demo_) {
    for (const fs::directory_entry& e : fs::directory_iterator(bin)) {
      std::string name = e.path().filename().string();
      if (e.is_directory() && name == "mpp") {
        // Only the demo maps: a map a user saved beside them is not the
        // tests' to see (and a test may save under the same name).
        fs::create_directories(root / name);
        for (const std::string& map : DemoMapNames())
          fs::copy_file(e.path() / map, root / name / map, fs::copy_options::overwrite_existing);
      } else if (e.is_directory()) {
        CopyTree(e.path(), root / name);
      } else if (name.find('.') != std::string::npos && e.path().extension() != ".FNT" &&
                 e.path().extension() != ".RES" && e.path().extension() != ".res") {
        // Names without a dot never get here, which leaves out programs built without an
        // extension.
        fs::copy_file(e.path(), root / name, fs::copy_options::overwrite_existing);
      }
    }
  } else {
    dir_.dir("til");
    dir_.dir("mpp");
    WriteTilesetFile(dir_.path("til/ARIDIM.TIL"), SmallTileset(TILESET_HEIGHT_BLEND, 60, 0x2540));
    WriteTilesetFile(dir_.path("til/WTRARID.TIL"), SmallTileset(TILESET_BLEND, 16, 0x0818));
    WriteTilesetFile(dir_.path("til/LVARID.TIL"), SmallTileset(TILESET_FIXED, 50, 0x4100));
    WriteTilesetFile(dir_.path("til/GRNHILL.TIL"), SmallTileset(TILESET_HEIGHT, 40, 0x0200));
  }
  // A recovery copy left in the build's tree by a run there would be offered
  // at every start.
  fs::remove(root / "mpp" / ".recovery");
  // Removing a file that does not exist is no error, so both branches can come through here.
  fs::remove(root / "mpp" / ".recovery.name");
  fs::copy_file(GRIDSMITH_EXE, root / "gridsmith", fs::copy_options::overwrite_existing);
}

EditorRun RunEditor(const EditorTree& tree, const std::string& script, const std::string& pixels) {
  std::string scriptPath = tree.dir().put("session.txt", script);
  setenv("GRIDSMITH_VIDEO", "headless", 1);
  setenv("GRIDSMITH_SCRIPT", scriptPath.c_str(), 1);
  setenv("GRIDSMITH_PIXELS", pixels.c_str(), 1);
  setenv("GRIDSMITH_NO_DIALOGS", "1", 1);
  ToolRun run = RunTool(tree.dir().root(), tree.path("gridsmith"), {});
  unsetenv("GRIDSMITH_SCRIPT");
  unsetenv("GRIDSMITH_VIDEO");
  unsetenv("GRIDSMITH_PIXELS");
  return EditorRun{run.status, run.output};
}

int Shot::Differences(const Shot& other, int x, int y, int w, int h) const {
  int n = 0;
  // at() checks no bounds, so the rectangle must lie inside both pictures, and neither may be
  // empty.
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) n += at(i, j) != other.at(i, j);
  return n;
}

int Shot::Colours(int x, int y, int w, int h) const {
  std::vector<uint32_t> seen;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) {
      uint32_t c = at(i, j);
      bool known = false;
      for (uint32_t s : seen) known |= s == c;
      if (!known) seen.push_back(c);
    }
  return static_cast<int>(seen.size());
}

Shot ReadShot(const std::string& path) {
  std::vector<uint8_t> b = ReadBytes(path);
  Shot s;
  // An 18-byte header, type 2 (uncompressed true colour) and 24 bits a pixel are required; a
  // missing file reads as no bytes and also ends here.
  if (b.size() < 18 || b[2] != 2 || b[16] != 24) return s;
  int w = b[12] | (b[13] << 8), h = b[14] | (b[15] << 8);
  // The picture starts after the header and an identification field whose length is byte 0.
  size_t at = 18 + b[0];
  if (b.size() < at + static_cast<size_t>(w) * h * 3) return s;
  // Without bit 0x20 the rows are stored bottom up: in a 480-row file the first one stored becomes
  // row 479.
  bool top = b[17] & 0x20;
  s.width = w;
  s.height = h;
  s.pixels.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x, at += 3)
      s.pixels[static_cast<size_t>(top ? y : h - 1 - y) * w + x] =
          b[at] | (b[at + 1] << 8) | (b[at + 2] << 16);
  return s;
}

uint32_t ShotColour(uint16_t stored, bool wideGreen) {
  // The top bits are repeated at the bottom so that the full range is reached: 31 gives 255 and 15
  // gives 123.
  auto widen5 = [](unsigned v) { return (v << 3) | (v >> 2); };
  unsigned g = (stored >> 5) & 31;
  // Green is doubled to six bits before widening, so 31 becomes 62 and then 251. White 0x7FFF is
  // therefore 0xFFFBFF on a 5:6:5 screen and 0xFFFFFF on a 5:5:5 one.
  unsigned green = wideGreen ? ((g << 1) << 2) | ((g << 1) >> 4) : widen5(g);
  return (widen5((stored >> 10) & 31) << 16) | (green << 8) | widen5(stored & 31);
}

std::string StartScript() {
  // The start-up notice waits for Done.
  return "at 300 press enter\n";
}

std::string At(int x, int y) {
  // Cell (3, 2) gives "98 86": 2 + 96 across, and 38 + 64 - 16 down because column 3 is odd.
  return std::to_string(2 + 32 * x) + " " + std::to_string(38 + 32 * y - 16 * (x & 1));
}

std::string Menu(char title, char item) {
  std::string t(1, title);
  // Alt is released before the item letter, which is sent as an ordinary key press.
  return "after 50 move 630 470\nafter 100 syskey down lalt\nafter 20 syskey down " + t +
         "\nafter 20 syskey up " + t + "\nafter 20 syskey up lalt\nafter 200 press " +
         std::string(1, item) + "\n";
}

int SavedTerrain(const std::vector<uint8_t>& file, int x, int y) {
  MapFileHeader h;
  if (!ParseMapHeader(file.data(), file.size(), &h)) return -1;
  if (x < 0 || x >= h.columns || y < -4 || y + 4 >= h.rows) return -1;
  // Cells are stored column by column, two bytes each, with four rows above row 0. With 78 rows,
  // cell (2, 0) is at 2 * (2 * 78 + 4) = 320 bytes past the header.
  size_t at = MAP_HEADER_SIZE + 2 * (static_cast<size_t>(x) * h.rows + (y + 4));
  if (at + 2 > file.size()) return -1;
  return file[at] | (file[at + 1] << 8);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
