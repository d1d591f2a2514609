// gridsmith-render: maps as pictures, as JSON and as a list of problems,
// loaded with the editor's own code on no window at all.
//
//   gridsmith-render [options] MAP.mpp...
//
// The program is a thin main around RunRender so that the tests drive the
// very same code with their own output streams.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum RenderMode { RENDER_PICTURE, RENDER_JSON, RENDER_CHECK, RENDER_TMX };

struct RenderOptions {
  RenderMode mode = RENDER_PICTURE;
  int zoom = 8;  // the view's zoom: 8 is full size
  bool overview = false;
  bool grid = false;
  bool sprites = true;
  bool buildings = true;
  std::string outDir;                 // "" = the current directory
  std::vector<std::string> dataDirs;  // at most two, as the editor's
  std::vector<std::string> maps;
  bool help = false;
};

// Exit statuses.
constexpr int RENDER_OK = 0;
constexpr int RENDER_PROBLEMS = 1;  // --check found problems
constexpr int RENDER_FAILED = 2;    // a map could not be done, or a bad command line

// The largest picture RenderLoadedMap draws whole (pixels), and the most
// pixels of pictures waiting to be written. The program itself draws any
// picture larger than one band in bands (render_bands.h), whatever its size.
constexpr uint64_t RENDER_MAX_PIXELS = uint64_t{1} << 27;

// false with the reason for a bad command line. --help sets help.
bool ParseRenderArgs(int argc, const char* const* argv, RenderOptions* out, std::string* error);
const char* RenderUsage();

// Sets the data directories (the options' or the tree beside programPath),
// then does every map: pictures into files, JSON and problems to out,
// errors and progress to err. Returns the exit status.
int RunRender(const RenderOptions& options, const char* programPath, FILE* out, FILE* err);

// ---- pieces, for the tests ---------------------------------------------------

// Waits for pictures still being written and forgets the program's own
// state (collected notices, progress line, writers).
void ResetRenderState();

// The data directories (the options' or the tree beside programPath) and the
// quiet hooks (notices kept as text, no message boxes). false, with the
// reason on err, for a data directory that cannot be used.
bool SetUpRender(const RenderOptions& options, const char* programPath, FILE* err);
// One map held in bytes (changed in place where --check loads it without a
// missing tileset); the picture goes to picturePath. The exit status.
int RenderMapBytes(const RenderOptions& options, const std::string& name,
                   std::vector<uint8_t>& bytes, const std::string& picturePath, FILE* out,
                   FILE* err);

// One line of JSON (no newline) for the map loaded now, named file.
std::string MapJson(const std::string& file, int version);

// What the file itself says about its buildings and map sprites, read
// without creating anything: the loader leaves out what it cannot use, and
// the check must still see it.
struct RawBuilding {
  std::string name;
  int mapX = 0, mapY = 0;  // as the building would stand (version 20 shift undone)
  uint32_t destroyable = 0;
  bool created = true;  // false: a version 20 record the loader drops
};
struct RawSprite {
  int mapX = 0, mapY = 0, offX = 0, offY = 0;
  uint32_t actionSet = 0;
  int32_t startAction = 0, playAction = -1, thenAction = -1;
};
struct RawMap {
  int version = 0;
  int columns = 0, rows = 0;  // MapWidth, MapHeight + 8
  std::array<std::string, 14> slotNames;
  std::vector<RawBuilding> buildings;
  std::vector<RawSprite> sprites;
  bool cut = false;  // the file ends inside the cells, buildings or sprites
};
// false with the reason when the header cannot be used.
bool ScanMapBytes(const std::vector<uint8_t>& bytes, RawMap* out, std::string* error);

// The check's problems for the map loaded now (scanned as raw), one line
// each, already prefixed with file.
void CheckLoadedMap(const std::string& file, const RawMap& raw,
                    const std::vector<std::string>& slotProblems, std::vector<std::string>* out);
