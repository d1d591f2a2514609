// Running the real editor program on a data tree of its own, driven by a
// headless input script, and reading what it left: its exit status and
// messages, the screenshots the script took and the map files it saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"

// The program and everything it reads, in a scratch directory that is the
// program's own directory (its primary data directory), so a test can save
// and load maps there without touching the build's data tree. The demo data
// tree beside the built programs is copied when it exists; otherwise a small
// tree with the three standard tilesets is made.
class EditorTree {
 public:
  EditorTree();
  const ScratchDir& dir() const { return dir_; }
  std::string path(const std::string& rel) const { return dir_.path(rel); }
  // True when the demo data tree was copied (its tilesets and maps).
  bool demo() const { return demo_; }

 private:
  ScratchDir dir_;
  bool demo_ = false;
};

struct EditorRun {
  int status = -1;     // exit status; -1 when it did not exit normally
  std::string output;  // standard output and error together
};

// Runs the editor in the tree with the script on the headless backend
// (pixel layout "565" or "555").
EditorRun RunEditor(const EditorTree& tree, const std::string& script,
                    const std::string& pixels = "565");

// A 24-bit TGA screenshot as 0x00RRGGBB pixels; empty when it cannot be read.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool empty() const { return pixels.empty(); }
  // How many pixels of the rectangle differ from the other picture.
  int Differences(const Shot& other, int x, int y, int w, int h) const;
  // How many distinct colours the rectangle holds.
  int Colours(int x, int y, int w, int h) const;
};
Shot ReadShot(const std::string& path);

// The 24-bit colour the screenshot shows for a stored 15-bit colour on a
// 5:6:5 (wideGreen) or 5:5:5 screen.
uint32_t ShotColour(uint16_t stored, bool wideGreen = true);

// The script lines that dismiss the start-up notice, at the start.
std::string StartScript();

// The screen point at the middle of flat cell (X, Y) of the main view at
// full size, scrolled to the top-left (the view is at (2, 22), columns 32
// pixels apart, odd columns half a row higher), as "x y".
std::string At(int x, int y);

// Opens the menu of that title letter with Alt and chooses the item with
// that letter. The pointer goes out of the way first: a dialog gives the
// focus to the control under it, and what is typed next belongs in the
// dialog's name field.
std::string Menu(char title, char item);

// A map file's terrain as saved: the low 16 bits of cell (X, Y)'s terrain
// word (Y from -4), or -1 when the file does not hold it.
int SavedTerrain(const std::vector<uint8_t>& file, int x, int y);
std::vector<uint8_t> ReadBytes(const std::string& path);
