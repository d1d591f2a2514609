// Makes .bdg building files from descriptions held in memory: the demo data
// and the tests build their buildings through this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map/map34bdg.h"

struct BuildingFileImage {
  int version = 3;  // 3, or 2 (footprint cells without part codes)
  int16_t width = 0, height = 0;
  int16_t hotX = 0, hotY = 0;
  std::vector<BuildingPart> parts;       // the cel pointers are not written
  std::vector<FootprintCell> footprint;  // partCode is left out in version 2
};

std::vector<uint8_t> BuildBuildingFile(const BuildingFileImage& image);
// Writes path (an ordinary path) beside itself first and renames it into
// place, so a failed write never leaves half a building behind.
bool WriteBuildingFile(const std::string& path, const BuildingFileImage& image);
