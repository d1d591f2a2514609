// Small picture writers for screenshots: PNG with stored (uncompressed)
// deflate blocks, so no compression library is needed, and 24-bit TGA.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// pixels are 0x00RRGGBB, width x height, rows packed.
std::vector<uint8_t> EncodePng(const uint32_t* pixels, int width, int height);
std::vector<uint8_t> EncodeTga(const uint32_t* pixels, int width, int height);
// PNG, or TGA when the name ends in ".tga" (any case).
bool WriteImageFile(const std::string& path, const uint32_t* pixels, int width, int height);
