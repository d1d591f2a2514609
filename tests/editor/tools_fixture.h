// The editor brought up on the headless backend with a small data tree of
// its own, for the tests of the building and sprite tools: the built fonts
// and resource files, three tilesets, scroll pictures, CEL pages and action
// sets for map sprites and the explosion, a few buildings and the explosion
// sound. Scripts drive the dialogs; clicks are aimed at the controls as the
// resource file and the tools place them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/lists.h"
#include "editor/gridsmith.h"
#include "editor/reset.h"
#include "editor/tools.h"
#include "editor/undo.h"
#include "editor/winmain.h"
#include "graphics/cel.h"
#include "graphics/celwrite.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "graphics/sprite.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "map/tilwrite.h"
#include "mapui/mapfileui.h"
#include "mapui/mapview.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "resfiles/resfiles.h"
#include "system/caret.h"
#include "system/display.h"
#include "system/event.h"
#include "system/sound.h"
#include "tests/scratch_dir.h"
#include "tests/support/editor_process.h"
#include "tests/support/fatal_throw.h"
#include "toolkit/dialog.h"
#include "toolkit/edit.h"
#include "toolkit/filesel.h"
#include "toolkit/msgbox.h"
#include "toolkit/resource.h"
#include "toolkit/scroll.h"
#include "toolkit/window.h"

namespace tools_test {

// Action sets of the tree: map sprites of two kinds and the explosion.
constexpr int kFlagSet = 1001;      // actions 0, 1, 2
constexpr int kBannerSet = 1002;    // actions 0, 5
constexpr int kExplosionSet = 993;  // action 0
// The samples of the explosion sound, told apart from the click sounds.
inline std::vector<uint8_t> BoomSamples() { return std::vector<uint8_t>(64, 0xB0); }

inline std::vector<uint8_t> Wav(const std::vector<uint8_t>& samples) {
  ByteWriter w;
  w.bytes(reinterpret_cast<const uint8_t*>("RIFF"), 4);
  w.u32(static_cast<uint32_t>(36 + samples.size()));
  w.bytes(reinterpret_cast<const uint8_t*>("WAVEfmt "), 8);
  w.u32(16);
  w.u16(1), w.u16(1), w.u32(11025), w.u32(11025), w.u16(1), w.u16(8);
  w.bytes(reinterpret_cast<const uint8_t*>("data"), 4);
  w.u32(static_cast<uint32_t>(samples.size()));
  w.bytes(samples.data(), samples.size());
  return w.buffer();
}

// A building file: no picture parts, the footprint cells given (dx, dy,
// height, part code).
inline std::vector<uint8_t> BuildingFile(const std::vector<FootprintCell>& cells) {
  ByteWriter w;
  w.bytes(reinterpret_cast<const uint8_t*>(BDG_SIGNATURE), BDG_SIGNATURE_SIZE);
  w.s16(64), w.s16(48), w.s16(0);
  w.s16(static_cast<int16_t>(cells.size())), w.s16(32), w.s16(40);
  for (const FootprintCell& c : cells) w.s16(c.dx), w.s16(c.dy), w.s16(c.height), w.s16(c.partCode);
  return w.buffer();
}

inline void WriteTree(const ScratchDir& tree) {
  namespace fs = std::filesystem;
  const fs::path bin = fs::path(GS_BINARY_DIR) / "bin";
  for (const char* name :
       {"CHAR1216.FNT", "610FULL.FNT", "CHAR1414.FNT", "win.res", "GRIDSMITH.RES", "map34.res"}) {
    std::error_code ec;
    fs::copy_file(bin / name, fs::path(tree.root()) / name, fs::copy_options::overwrite_existing,
                  ec);
    if (ec) throw std::runtime_error(std::string("missing built file ") + name);
  }
  // Scroll bar looks: five blocks of four 16 x 16 looks, plain grey.
  ByteWriter scroll;
  scroll.u32(100), scroll.u32(16), scroll.u32(16 * 20);
  for (int i = 0; i < 16 * 16 * 20; ++i) scroll.u16(i % 16 == 0 ? 0x3DEF : 0x2D6B);
  tree.put("bin/scroll.img", scroll.buffer());
  // Tilesets of the fixed kind: every cell keeps the tile it is given.
  for (const char* name : {"ARIDIM.TIL", "WTRARID.TIL", "LVARID.TIL"})
    if (!WriteTilesetFile(tree.path(std::string("til/") + name), MakeTilesetImage(1, 60)))
      tree.put(std::string("til/") + name, BuildTilesetFile(MakeTilesetImage(1, 60)));
  // One opaque 24 x 24 cel per page, so a sprite can be picked.
  std::vector<uint16_t> square(24 * 24, 0x7C00);
  CelDesc cel = CelFromPicture(square.data(), 24, 24, 12, 20, 20, 0x8000);
  for (int set : {kFlagSet, kBannerSet, kExplosionSet}) {
    char page[32];
    std::snprintf(page, sizeof page, "CEL/PAGE%04d.CEL", set);
    tree.put(page, WriteCelPage({cel}));
  }
  auto writeSet = [&](int number, const std::vector<int>& ids, int16_t duration) {
    ActionSetDesc set;
    set.layers = 1;
    for (int id : ids) set.actions.push_back({id, {MakeFrame(0, 0, duration)}});
    char name[32];
    std::snprintf(name, sizeof name, "SET/SET%04d.BIN", number);
    tree.put(name, WriteActionSet(set));
  };
  writeSet(kFlagSet, {0, 1, 2}, 100);
  writeSet(kBannerSet, {0, 5}, 100);
  writeSet(kExplosionSet, {0}, 200);
  // Cottages (with a destroyed version, the name's eighth character 1)
  // stand on two cells, towers (without one) on a blocked cell and a cell
  // with a part.
  tree.put("bdg/COTTAGE0.bdg", BuildingFile({{0, 0, 2, 1}, {1, 0, 1, 2}}));
  tree.put("bdg/COTTAGE1.bdg", BuildingFile({{0, 0, 1, 1}, {1, 0, 0, 2}}));
  tree.put("bdg/WATCHTW0.bdg", BuildingFile({{0, 0, 3, 0x1000}, {0, 1, 3, 7}}));
  tree.put("s/booom__1.wav", Wav(BoomSamples()));
  tree.dir("mpp");
}

// The demo data tree the build draws beside the programs, copied without
// the programs and the demo maps (mpp stays empty for the test's saves).
inline void CopyDemoTree(const ScratchDir& tree) {
  namespace fs = std::filesystem;
  const fs::path bin = fs::path(GS_BINARY_DIR) / "bin";
  if (!fs::exists(bin / "SET.MUK") || !fs::is_directory(bin / "bdg"))
    throw std::runtime_error("no demo data tree in " + bin.string());
  for (const fs::directory_entry& e : fs::directory_iterator(bin)) {
    const std::string name = e.path().filename().string();
    const fs::path to = fs::path(tree.root()) / name;
    if (e.is_directory()) {
      if (name != "mpp") fs::copy(e.path(), to, fs::copy_options::recursive);
    } else if ((e.status().permissions() & fs::perms::owner_exec) == fs::perms::none) {
      fs::copy_file(e.path(), to);
    }
  }
  tree.dir("mpp");
}

// Screen points of controls. The rows the tools add: (x, yBase + 20 * row),
// one cell (12 x 16) each.
struct Point {
  int x, y;
};
inline Point RowButton(int x, int yBase, int row) { return {x + 6, yBase + 20 * row + 8}; }
// A control of a dialog of GRIDSMITH.RES, as the resource places it.
inline Point ControlCentre(const char* dialogName, int id) {
  Dialog* d = CreateDialog(nullptr, nullptr, "GRIDSMITH.RES", dialogName);
  Window* w = GetItem(d, id);
  Point p{-1, -1};
  if (w) p = {w->x + w->width / 2, w->y + w->height / 2};
  d->Destroy(2);
  if (p.x < 0) throw std::runtime_error("no control " + std::to_string(id) + " in " + dialogName);
  return p;
}
// The screen point of row `row` of a list box of a dialog (16-pixel rows).
inline Point ListRow(const char* dialogName, int id, int row) {
  Dialog* d = CreateDialog(nullptr, nullptr, "GRIDSMITH.RES", dialogName);
  Window* w = GetItem(d, id);
  Point p{-1, -1};
  if (w) p = {w->x + 20, w->y + 16 * row + 8};
  d->Destroy(2);
  return p;
}

// A timed script, one event each 150 ms of the virtual clock; a "quit"
// long after the last one keeps a dialog that never ends from hanging the
// test (it ends through the fatal path, which throws).
class Script {
 public:
  Script& Click(Point p) {
    return Line("click " + std::to_string(p.x) + " " + std::to_string(p.y));
  }
  Script& Type(const std::string& text) { return Line("type " + text); }
  // Clicks into an edit field, empties it and types.
  Script& Retype(Point field, const std::string& text) {
    Click(field).Press("end");
    for (int i = 0; i < 12; ++i) Press("backspace");
    return Type(text);
  }
  Script& Press(const std::string& key) { return Line("press " + key); }
  Script& Wait(int ms) {
    pending_ += ms;
    return *this;
  }
  Script& Line(const std::string& event) {
    text_ << "after " << (150 + pending_) << " " << event << "\n";
    pending_ = 0;
    if (std::getenv("TOOLS_SHOTS"))
      text_ << "after 100 screenshot /tmp/shot_" << (++shots_) << ".png\n";
    return *this;
  }
  void Load() {
    text_ << "after 20000 quit\n";
    std::string why;
    if (!HeadlessLoadScript(text_.str(), &why)) throw std::runtime_error(why);
  }

 private:
  std::ostringstream text_;
  int pending_ = 0;
  int shots_ = 0;
};

// The rectangles of the modal windows shown (dialogs and message boxes;
// a message box is placed twice, once by itself and once by its run).
inline std::vector<WindowRect>& Placements() {
  static std::vector<WindowRect> shown;
  return shown;
}
// The tools' dialogs cover the whole screen; message boxes do not.
inline int FullScreenDialogs() {
  int n = 0;
  for (const WindowRect& r : Placements()) n += r.width == 640 && r.height == 480;
  return n;
}
inline int SmallerBoxes() { return static_cast<int>(Placements().size()) - FullScreenDialogs(); }

class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEveryLayer();
    tree_ = std::make_unique<ScratchDir>();
    MakeTree(*tree_);
    if (!CreateMainWindow(tree_->root().c_str(), MAIN_WINDOW_CAPTION, 640, 480))
      throw std::runtime_error("no main window");
    // The tree is where the program lives: the primary data directory.
    SetDataDirectoriesFor((tree_->root() + "/gridsmith").c_str(), "");
    StartEditor();
    // The first paint lets drawing through.
    SetAppActive(640, 1, true);
    Placements().clear();
    SetPlacementHook([](int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
      Placements().push_back(WindowRect{*x, *y, *w, *h});
    });
  }
  void TearDown() override {
    Font* mainFont = gDisplay.mainFont;
    CloseSound();
    ResetEveryLayer();
    FreeFont(mainFont);
    PlatDestroyWindow();
    std::error_code ec;
    std::filesystem::current_path("/tmp", ec);
    SetFatalEndAction(nullptr);
    tree_.reset();
  }

  // The data the editor starts on: the tests' own small tree.
  virtual void MakeTree(const ScratchDir& tree) { WriteTree(tree); }

  // Explosion sounds requested so far: sounds that played the samples of
  // the tree's s/booom__1.wav.
  int BoomCount() const {
    std::ifstream in(tree_->path("s/booom__1.wav"), std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    std::vector<uint8_t> boom;
    if (!ParseWav(file.data(), file.size(), &boom)) return -1;
    int n = 0;
    for (const HeadlessSound& s : HeadlessSoundLog()) n += s.samples == boom;
    return n;
  }
  std::unique_ptr<ScratchDir> tree_;
};

}  // namespace tools_test
