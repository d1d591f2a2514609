// TGA pictures: 16-bit true colour, uncompressed (type 2) or run-length
// encoded (type 10), drawn straight from the file into the drawing target row
// by row, optionally tiled and transparent; and run-length encoded
// screenshots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Draws the file into the rectangle (x, y, width, height) of the target, the
// image shifted left and up by the offsets; tiled repeats it over the whole
// rectangle. 0 on success, 1 when the file is missing, not 16-bit, or memory
// is short.
int DrawTga(const char* name, int x, int y, int width, int height, int offsetX, int offsetY,
            bool tile, bool transparent);
// The same from a file image in memory.
int DrawTgaMemory(const uint8_t* data, size_t size, int x, int y, int width, int height,
                  int offsetX, int offsetY, bool tile, bool transparent);
// DrawTga as large as the target allows, no offsets, no tiling, opaque.
int DrawTgaAt(const char* name, int x, int y);

// Writes a run-length encoded TGA of width x height stored-layout pixels whose
// rows are width + extra pixels apart (top row first in memory). The name is
// a plain path. true on success.
bool SaveTga(const char* name, const uint16_t* pixels, int width, int height, int extra);
// The same into a byte buffer (for tests and tools).
std::vector<uint8_t> EncodeTga(const uint16_t* pixels, int width, int height, int extra);
// Copies the 640 x 480 target, converts it to the stored layout and saves it.
bool SaveScreenTga(const char* name);
