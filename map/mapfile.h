// The map file (.mpp), the map chooser and the comment dialog.
//
// Layout (little-endian): a 176-byte header (signature, version, grid size,
// the 14 slot names), the low 16 bits of every cell's terrain word column by
// column (two words per cell up to version 42), the building block, the map
// sprite block (from version 35), a preview picture of the whole map in the
// stored pixel layout, the preview size halved (two 32-bit values) and the
// 25-byte comment. The last 33 bytes are always the preview size and the
// comment, so that the chooser can list maps without reading them.
//
// The editor's entry points (SaveMapFile, LoadMapFile, ChooseAndLoadMap,
// AskMapComment) show the progress box, the comment dialog and message boxes.
// The quiet ones (WriteMapFile, ReadMapFile, ...) do none of that and report
// problems as text: tools without a screen use those.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "map34/map34.h"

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

// The editor's save: the progress box (message 10008), the file, then the
// comment dialog, whose result is written as the comment (the map's own
// comment is not changed). 1 when every write succeeded, else 0. The caller
// has opened the stream ("wb") and closes it.
int SaveMapFile(FILE* stream);

// The same without progress box or dialog: comment is written as given (cut
// to 25 characters; null means the map's comment).
int WriteMapFile(FILE* stream, const char* comment);

// Saves to a file by name without ever leaving a half-written file in its
// place: a new file is written beside it and replaces it only when every
// write succeeded. The name is a data name ("mpp\one.mpp", under the
// primary data directory) or an absolute path. An existing name that is not
// a regular file (a link, a directory, a device) is refused. 1 on success;
// 0 with the reason in *error (may be null), the old file untouched.
// SaveMapFileNamed is the editor's (progress box, comment dialog);
// WriteMapFileNamed the quiet one.
int SaveMapFileNamed(const char* name, std::string* error);
int WriteMapFileNamed(const char* name, const char* comment, std::string* error);

// ---- loading -----------------------------------------------------------------

// Opens a map file for reading by data name ("mpp\one.mpp", searched in
// the data directories) or absolute path: regular files only, so that a
// pipe or device named like a map can never stall the editor. Null when
// there is no such regular file.
FILE* OpenMapForReading(const char* name);

// The editor's load: reads from the stream's position (the start of the
// file) up to the end of the sprite block, replacing grid, slots, buildings
// and sprites, then marks the off-map cells; redraw != 0 redraws every open
// map view completely afterwards. 0 on success, else the number of failures
// (short reads inside cells, buildings and sprites still load the rest).
//
// A file that cannot be taken at all (no header, another signature, a grid
// the editor cannot hold or the file cannot contain, a named tileset that is
// missing or broken) is refused with a message box and leaves the current
// map exactly as it was; the result is then 1.
int LoadMapFile(FILE* stream, int redraw);

// What a quiet load tells besides its result.
struct MapReadReport {
  bool refused = false;  // nothing of the current map was replaced
  int failures = 0;      // the result
  // Why the file was refused, or what went wrong while it was loaded
  // (short reads, buildings left out); "" when all went well.
  std::string text;
};

// The same without progress box or message boxes (report may be null).
int ReadMapFile(FILE* stream, int redraw, MapReadReport* report);

// The editor's load with the progress box, handing its texts back in report
// instead of showing them (the chooser shows them after its dialog).
int LoadMapFileReported(FILE* stream, int redraw, MapReadReport* report);

// ---- preview, chooser and comment --------------------------------------------

// Draws the preview of the map file at path (a data name): the width x height
// x 2 bytes that end 33 bytes before the end of the file, at (x, y). Nothing
// is drawn when the file cannot be read or is too short.
void DrawMapPreview(const char* path, int x, int y, int width, int height);

// What the chooser keeps of one map file. comment comes first, so that the
// list's sort by name orders the maps by comment.
struct MapChooserEntry {
  char comment[MAP34_COMMENT_SIZE] = {};  // 25 bytes of the trailer and a NUL
  char path[260] = {};                    // "mpp\" and the file name
  int32_t previewWidth = 0;
  int32_t previewHeight = 0;
};

// Reads the trailer of the map file at path (a data name): the preview size
// (already doubled) and the comment. false when the file cannot be opened or
// is shorter than the trailer.
bool ReadMapTrailer(const char* path, int32_t* previewWidth, int32_t* previewHeight,
                    char comment[MAP34_COMMENT_SIZE]);

// The chooser's list: every "mpp\*.mpp" of the primary data directory whose
// preview is 140 x 140, sorted by comment without regard to case. Null when
// there is none. The list owns its entries (ListDestroy frees them).
struct List;
List* ListChooserMaps();

// Shows "LoadMap" (forEditor != 0) or "LoadMapGame" of "map34.res" and loads
// the chosen map. 1 when a map was chosen and loaded, else 0.
int ChooseAndLoadMap(int forEditor);

// The "GetComment" dialog with text (a buffer of at least 26 bytes) in its
// edit field; 1 when confirmed, the edited text then copied back.
int AskMapComment(char* text);

// ---- state -------------------------------------------------------------------

struct MapFileState {
  // While a load that shows no message boxes runs: where the building
  // module's messages go.
  std::string* quietText = nullptr;
};
extern MapFileState gMapFile;

void ResetMapFileState();
