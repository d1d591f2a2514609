// Buildings: the .bdg building file and its picture cache, the placed
// buildings of the map (a list, newest first), footprint stamping,
// destruction and restoration, and the map file's building block.
//
// .bdg file (little-endian): a 40-byte signature (version 3, or version 2
// whose footprint cells have no part code), width, height, numParts
// (signed 16), numParts 12-byte parts (page, picture, mode (8), mirror (8),
// depth, x, y), footprintCount, hotX, hotY (signed 16), then the footprint
// cells (dx, dy, height, part code; 6 bytes without the part code in
// version 2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "map/map34.h"

struct Cel;

constexpr char BDG_SIGNATURE[] = "(C) 1996 Quarne Version 3.00 Structures\x1A";
constexpr char BDG_SIGNATURE_V2[] = "(C) 1996 Quarne Version 2.00 Structures\x1A";
constexpr size_t BDG_SIGNATURE_SIZE = 40;
constexpr size_t BDG_PART_SIZE = 12;

// Building flags.
enum : uint8_t {
  BUILDING_RAISED = 4,   // covered cells get MAP34_RAISED (picking sees it first)
  BUILDING_TINTED = 8,   // parts drawn with the tint flag
  BUILDING_MARKED = 16,  // marked in the editor's building dialog
};

constexpr uint32_t BUILDING_DESTROYABLE = 3;
constexpr uint32_t BUILDING_EXPLOSION_SET = 993;
constexpr uint32_t BUILDING_PART_TINT = 0x8000;  // mode flag of a tinted building's parts
constexpr const char* BUILDING_EXPLOSION_SOUND = "s\\booom__1.wav";
constexpr const char* BUILDING_NO_DESTROYED_TEXT = "There is no destroyed building %s!";
// The editor's string table: the progress box text while a map's buildings load.
constexpr int BUILDING_PROGRESS_MESSAGE = 10009;
// The toolkit's "Could not load %s." (win.res).
constexpr int BUILDING_LOAD_FAILED_MESSAGE = 32002;

// Size of one building record in the map file, by map version.
constexpr size_t BuildingRecordSize(int version) {
  return version >= 42 ? 34 : version >= 40 ? 30 : version >= 21 ? 21 : 16;
}

// ---- pictures ----------------------------------------------------------------

struct BuildingPart {
  int16_t page = 0;
  int16_t picture = 0;
  int8_t mode = 0;
  int8_t mirror = 0;  // negative: drawn mirrored
  int16_t depth = 0;
  int16_t x = 0;  // relative to the bounding box
  int16_t y = 0;
  const Cel* cel = nullptr;  // none when the cel could not be loaded
};

struct FootprintCell {
  int16_t dx = 0;
  int16_t dy = 0;
  int16_t height = 0;    // building height on the cell, 16-pixel levels
  int16_t partCode = 0;  // low 12 bits 0: only blocked
};

struct BuildingPicture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t hotX = 0;
  int32_t hotY = 0;
  std::vector<BuildingPart> parts;
  char name[MAP34_NAME_SIZE] = {};
  std::vector<FootprintCell> footprint;
  // The file was there but could not be read (wrong signature, short):
  // the picture is empty and stays cached as such.
  bool damaged = false;
  BuildingPicture* next = nullptr;  // the cache

  int32_t NumParts() const { return static_cast<int32_t>(parts.size()); }
  int32_t FootprintCount() const { return static_cast<int32_t>(footprint.size()); }
};

// The cached picture of a file path such as "bdg\HOUSE0.bdg" (looked up by
// its 8-character name), loaded on a miss. None when the file cannot be
// opened (nothing is cached then).
BuildingPicture* GetBuildingPicture(const char* path);
// The cached picture of a name, or none; never reads a file.
BuildingPicture* FindBuildingPicture(const char* name);

// Parses .bdg bytes into out (name untouched). Any fault leaves the picture
// empty with damaged set and returns false. Cels are looked up in the cel
// cache (loading their pages) unless loadCels is false.
bool ParseBuildingFile(const uint8_t* data, size_t size, BuildingPicture* out,
                       bool loadCels = true);

// The 8-character name of a path: after the last "\" or "/", cut at a ".".
std::string BuildingNameOf(const char* path);

// ---- placed buildings ---------------------------------------------------------

struct Building {
  int16_t mapX = 0;
  int16_t mapY = 0;
  BuildingPicture* picture = nullptr;
  Building* next = nullptr;
  uint32_t destroyActionSet = BUILDING_EXPLOSION_SET;
  uint32_t destroyAction = 0;
  uint32_t cellClass = 0;
  uint32_t destroyedClass = 0;
  uint32_t destroyable = 0;
  uint8_t flags = 0;
  uint8_t extra = 0;
  uint32_t savedDestroyable = 0;
  // The movement class before Destroy in this session, for Restore all.
  uint32_t savedCellClass = 0;
  bool hasSavedCellClass = false;
};

// The cell a footprint cell covers when the building stands at (mapX, mapY).
void FootprintCellAt(int mapX, int mapY, const FootprintCell& cell, int* x, int* y);

// Loads "bdg\<name>.bdg" (only the name part of fileName counts) and links a
// new building at the head of the list; record may be null (then it is
// allocated; either way the list owns it and it must come from new). Nothing
// is stamped. When the file cannot be loaded (missing, or damaged) no
// building is made: the message "Could not load %s." is shown and the
// result is none (record is then deleted).
Building* CreateBuilding(Building* record, const char* fileName, int mapX, int mapY);
void StampBuilding(Building* building, int sign);  // 1 stamps, -1 un-stamps
void ApplyBuildingClass(Building* building);
Building* FindBuildingAt(int x, int y);
Building* FindDestroyableBuildingAt(int x, int y);
void RemoveBuildingAt(int x, int y);  // cells keep their stamp
void RemoveAllBuildings();
void DeleteAllBuildings();  // un-stamps each first
Building* FirstBuilding();
const Building* FirstBuilding(const Map& map);
int BuildingCount();
// Unlinks and frees one building (cells untouched); false when not listed.
bool RemoveBuilding(Building* building);

// Swaps the destroyable building at (x, y) for its destroyed version with
// an explosion and redraws view (all views when none); without one, the map
// sprite there is triggered.
void DestroyBuildingAt(int x, int y, MapView* view);
void RestoreBuildings();
void TriggerSpritesOnBuilding(Building* building);

// ---- the map file's building block -------------------------------------------

// Count, then one 34-byte record per building in list order. Number of short
// writes.
int WriteBuildings(FILE* stream);
void WriteBuildingsTo(ByteWriter& out);
// Reads the block of a map of the given version and creates and stamps each
// building. Number of short reads. Buildings whose files cannot be loaded
// are left out and named together in one message.
int ReadBuildings(FILE* stream, int version);
int ReadBuildingsFrom(ByteReader& in, int version);

// ---- state -------------------------------------------------------------------

struct BuildingState {
  BuildingPicture* pictures = nullptr;  // the cache, never emptied while running
  // Texts to the user: gHooks.mapMessage (the toolkit's message box once
  // the map UI is up) unless set (tests, tools).
  void (*message)(const char* text) = nullptr;
  // The explosion's sound request: gHooks.playSound unless set.
  int (*playSound)(const char* name) = nullptr;
  // Whether the progress box is shown while a map's buildings load (tools
  // without a screen turn it off).
  bool progressBox = true;
};
extern BuildingState gBuildings;

// Frees the list and the picture cache and clears the hooks; for tests.
void ResetBuildingState();
