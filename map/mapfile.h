// The map file (.mpp): reading, writing and the preview picture.
//
// Layout (little-endian): a 176-byte header (signature, version, grid size,
// the 14 slot names), the low 16 bits of every cell's terrain word column by
// column (two words per cell up to version 42), the building block, the map
// sprite block (from version 35), a preview picture of the whole map in the
// stored pixel layout, the preview size halved (two 32-bit values) and the
// 25-byte comment. The last 33 bytes are always the preview size and the
// comment, so that the chooser can list maps without reading them.
//
// The quiet entry points (WriteMapFile, ReadMapFile, ...) show nothing and
// report problems as text: tools without a screen use those. The editor's
// (SaveMapFile, LoadMapFile, the chooser and the comment dialog, in
// mapui/mapfileui.h) run the same code with MapFileOptions that show the
// progress box through the hook record and ask for the comment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "map/map34.h"

// ---- layout ------------------------------------------------------------------

// 31 characters and 0x1A; the header holds it with a NUL in 32 bytes, then
// 8 zero bytes. Readers compare the first 26 bytes only ("...Version "), so
// any version number in the text is accepted.
constexpr char MAP_FILE_SIGNATURE[] = "Copyright Quarne, Version 0.20\x1A";
constexpr size_t MAP_SIGNATURE_FIELD = 40;
constexpr size_t MAP_SIGNATURE_CHECKED = 26;
constexpr size_t MAP_HEADER_SIZE = 176;
constexpr uint16_t MAP_FILE_VERSION = 50;
constexpr uint16_t MAP_OLDEST_VERSION = 20;  // older layouts than this are not known

// Header field offsets.
constexpr size_t MAP_HDR_VERSION = 40;
constexpr size_t MAP_HDR_CELLS_END = 42;
constexpr size_t MAP_HDR_COLUMNS = 46;
constexpr size_t MAP_HDR_ROWS = 48;   // MapHeight + 8
constexpr size_t MAP_HDR_NAMES = 50;  // 14 x 9 bytes

// Version thresholds of the older layouts.
constexpr uint16_t MAP_V_ONE_WORD_CELLS = 43;  // before: two 16-bit words per cell
constexpr uint16_t MAP_V_SPRITES = 35;         // before: no sprite block
constexpr uint16_t MAP_V_LONG_SPRITES = 40;    // before: 33-byte sprite records

constexpr size_t MAP_SPRITE_RECORD = 35;
constexpr size_t MAP_OLD_SPRITE_RECORD = 33;

constexpr size_t MAP_COMMENT_BYTES = 25;
constexpr size_t MAP_TRAILER_SIZE = 8 + MAP_COMMENT_BYTES;  // preview size + comment

// The chooser offers only maps whose preview is this size (71 x 70 maps).
constexpr int MAP_CHOOSER_PREVIEW = 140;

// The largest grid the editor takes (MapWidth x MapHeight). Map sprites
// address cells with 8-bit columns and rows, and the preview picture of a
// larger map would not fit anywhere the editor shows it. Larger files are
// refused before anything of the current map is replaced.
constexpr int MAP_MAX_COLUMNS = 255;
constexpr int MAP_MAX_ROWS = 255;

// The editor's string table text shown in the progress box while a map is
// saved or loaded.
constexpr int MAP_PROGRESS_MESSAGE = 10008;

// The decoded header.
struct MapFileHeader {
  uint16_t version = 0;
  uint32_t cellsEnd = 0;
  uint16_t columns = 0;  // MapWidth
  uint16_t rows = 0;     // MapHeight + 8
  char names[MAX_TILESETS][MAP34_NAME_SIZE] = {};
};

// The 176 header bytes of the current map (version 50).
void BuildMapHeader(uint8_t out[MAP_HEADER_SIZE]);
// false when fewer than 176 bytes or the signature differs.
bool ParseMapHeader(const uint8_t* data, size_t size, MapFileHeader* out);

// Bytes one cell takes in a file of that version.
size_t MapCellBytes(uint16_t version);

// Why a header's grid cannot be loaded ("" when it can): too small, larger
// than MAP_MAX_COLUMNS x MAP_MAX_ROWS, a version this reader does not know,
// or more cells than fileBytes (the bytes after the header) can hold.
std::string CheckMapGrid(const MapFileHeader& header, uint64_t fileBytes);

// The preview picture of the map held now, as a save stores it: the
// overview at 2 pixels a column, width x height pixels in the stored layout.
// false when the buffer cannot be had. gridsmith-render's --overview is this.
bool RenderMapPreview(int32_t width, int32_t height, std::vector<uint16_t>* out);

// ---- saving ------------------------------------------------------------------

// What a read or a write shows on the way; all off for the quiet forms.
struct MapFileOptions {
  bool progress = false;  // the progress box (message 10008), through gHooks
  // Asked for the comment to write, on a copy of the map's (which is not
  // changed); null writes the comment as given.
  int (*askComment)(char* text) = nullptr;
  // Reading: the building module's messages go to the user as they come
  // rather than into the report's text.
  bool messages = false;
};

// Writes the current map to the stream: comment is written as given (cut
// to 25 characters; null means the map's comment). 1 when every write
// succeeded, else 0. The caller has opened the stream ("wb") and closes it.
int WriteMapStream(FILE* stream, const MapFileOptions& options, const char* comment);
int WriteMapFile(FILE* stream, const char* comment);
// The same for a given map.
int WriteMapFile(const Map& map, FILE* stream, const char* comment);

// Saves to a file by name without ever leaving a half-written file in its
// place: the comment is asked for first, then a new file is written beside
// it and replaces it only when every write succeeded. The name is a data name ("mpp\one.mpp", under
// the primary data directory) or an absolute path. An existing name that is not a regular file (a
// link, a directory, a device) is refused. 1 on success; 0 with the reason in *error (may be null),
// the old file untouched.
int SaveMapFileNamedWith(const char* name, const MapFileOptions& options, const char* comment,
                         std::string* error);
int WriteMapFileNamed(const char* name, const char* comment, std::string* error);

// A save writes "NAME.new<process id>-<attempt>" beside NAME first. true
// when file is exactly such a name for mapFile (both without folders),
// with the process id in *pid (may be null).
bool ParseSaveTemporaryName(const std::string& file, const std::string& mapFile, unsigned* pid);
// Removes what saves killed halfway left: the regular files of exactly that
// form whose process is no longer running. For one map (a path; every save
// does this first), or for every "*.mpp" of a folder (the editor's maps
// folder at start-up). The number removed.
int RemoveStaleSaveTemporaries(const std::string& target);
int RemoveStaleSaveTemporariesIn(const std::string& folder);

// ---- loading -----------------------------------------------------------------

// What a load tells besides its result.
struct MapReadReport {
  bool refused = false;  // nothing of the current map was replaced
  int failures = 0;      // the result
  // Why the file was refused, or what went wrong while it was loaded
  // (short reads, buildings left out); "" when all went well.
  std::string text;
};

// Reads from the stream's position (the start of the file) up to the end of
// the sprite block into the current map, replacing grid, slots, buildings
// and sprites and loading the named tilesets, then marks the off-map cells;
// redraw != 0 redraws every open map view completely afterwards. 0 on
// success, else the number of failures (short reads inside cells, buildings
// and sprites still load the rest).
//
// A file that cannot be taken at all (no header, another signature, a grid
// the editor cannot hold or the file cannot contain, a named tileset that is
// missing or broken) is refused and leaves the current map exactly as it
// was; the result is then 1. report may be null.
int ReadMapStream(FILE* stream, int redraw, const MapFileOptions& options, MapReadReport* report);
int ReadMapFile(FILE* stream, int redraw, MapReadReport* report);
// The same into a given map (the tilesets still go to the process's slots);
// no view is redrawn.
int ReadMapFile(Map& map, FILE* stream, MapReadReport* report);

// ---- state -------------------------------------------------------------------

struct MapFileState {
  // While a load that shows no message boxes runs: where the building
  // module's messages go.
  std::string* quietText = nullptr;
};
extern MapFileState gMapFile;

void ResetMapFileState();
