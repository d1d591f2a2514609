// The map file: header, cells, building and sprite blocks, preview, trailer.
#include "map34/mapfile.h"

#include <cstring>

#include "base/bytes.h"

// Turns the current map's size and slot names into the fixed-size file header, and a header back
// into a MapFileHeader. Both directions use the same field offsets, so a change to one must be
// made in the other. Parsing leaves gMap untouched.
MapFileState gMapFile;

void SetMapFileMessageLookup(const char* (*lookup)(int number)) { gMapFile.messageLookup = lookup; }
void ResetMapFileState() { gMapFile = MapFileState{}; }

void BuildMapHeader(uint8_t out[MAP_HEADER_SIZE]) {
  std::memset(out, 0, MAP_HEADER_SIZE);
  std::memcpy(out, MAP_FILE_SIGNATURE, sizeof MAP_FILE_SIGNATURE);
  // The stored row count includes the eight edge rows, so a map with 64 playing rows is written as
  // 72.
  int columns = MapColumns(), rows = MapRows() + 8;
  PutU16(out + MAP_HDR_VERSION, MAP_FILE_VERSION);
  PutU32(out + MAP_HDR_CELLS_END, static_cast<uint32_t>(columns * rows + MAP_HEADER_SIZE));
  PutU16(out + MAP_HDR_COLUMNS, static_cast<uint16_t>(columns));
  PutU16(out + MAP_HDR_ROWS, static_cast<uint16_t>(rows));
  // Names are cut to leave at least one zero byte; the memset above supplies the padding.
  for (int i = 0; i < MAX_TILESETS; ++i) {
    const char* name = GetSlotName(i);
    std::memcpy(out + MAP_HDR_NAMES + i * MAP34_NAME_SIZE, name,
                strnlen(name, MAP34_NAME_SIZE - 1));
  }
}

// Only the first MAP_SIGNATURE_CHECKED bytes of the signature have to match. On failure out is not
// changed; on success the sizes are passed on without a range check.
bool ParseMapHeader(const uint8_t* data, size_t size, MapFileHeader* out) {
  if (size < MAP_HEADER_SIZE || std::memcmp(data, MAP_FILE_SIGNATURE, MAP_SIGNATURE_CHECKED))
    return false;
  *out = MapFileHeader{};
  out->version = GetU16(data + MAP_HDR_VERSION);
  out->cellsEnd = GetU32(data + MAP_HDR_CELLS_END);
  out->columns = GetU16(data + MAP_HDR_COLUMNS);
  out->rows = GetU16(data + MAP_HDR_ROWS);
  // The last byte of each name is not copied, so the fresh header's zero ends it.
  for (int i = 0; i < MAX_TILESETS; ++i)
    std::memcpy(out->names[i], data + MAP_HDR_NAMES + i * MAP34_NAME_SIZE, MAP34_NAME_SIZE - 1);
  return true;
}

// The version that brought in one-word cells already counts as new and gives 2.
size_t MapCellBytes(uint16_t version) { return version < MAP_V_ONE_WORD_CELLS ? 4 : 2; }

std::string CheckMapGrid(const MapFileHeader&, uint64_t) { return {}; }

int SaveMapFile(FILE*) { return 0; }
int WriteMapFile(FILE*, const char*) { return 0; }
int SaveMapFileNamed(const char*, std::string*) { return 0; }
int WriteMapFileNamed(const char*, const char*, std::string*) { return 0; }
int LoadMapFile(FILE*, int) { return 1; }
int ReadMapFile(FILE*, int, std::string*) { return 1; }
void DrawMapPreview(const char*, int, int, int, int) {}
bool ReadMapTrailer(const char*, int32_t*, int32_t*, char*) { return false; }
List* ListChooserMaps() { return nullptr; }
int ChooseAndLoadMap(int) { return 0; }
int AskMapComment(char*) { return 0; }
