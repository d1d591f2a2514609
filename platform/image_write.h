// The one picture writer of the tool set: PNG through libpng, and 24-bit TGA.
// Screenshots, the headless backend's screen dumps and gridsmith-render's map
// pictures all come through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Rows of pixels in one of the layouts the programs hold: 0x00RRGGBB words,
// or 16-bit screen pixels in 5:6:5 or 5:5:5 (flag bit ignored). pitch is in
// bytes, so a sub-rectangle of a larger buffer can be written as it is.
struct ImageRows {
  enum Format { kRgb32, kRgb565, kRgb555 };
  const void* pixels = nullptr;
  size_t pitch = 0;
  int width = 0;
  int height = 0;
  Format format = kRgb32;
};

// zlib levels: 1 is several times faster than the default and still small on
// map pictures, which are large areas of few colours.
constexpr int kPngFastLevel = 1;
constexpr int kPngDefaultLevel = 6;

// 8-bit RGB PNG. False (and out empty) for an empty picture or when libpng
// fails.
bool EncodePng(const ImageRows& rows, std::vector<uint8_t>* out, int level = kPngDefaultLevel);
std::vector<uint8_t> EncodePng(const uint32_t* pixels, int width, int height);
std::vector<uint8_t> EncodeTga(const uint32_t* pixels, int width, int height);

// Replaces path with data: written to a new file beside it, then renamed over
// it, so a failed write leaves the old file and a link planted at path is
// replaced rather than followed. A path that exists as anything but a regular
// file or a link is refused. On failure error (when given) holds the reason.
bool ReplaceFileContents(const std::string& path, const void* data, size_t size,
                         std::string* error = nullptr);

// PNG, or TGA when the name ends in ".tga" (any case), written as above.
bool WriteImageFile(const std::string& path, const ImageRows& rows, std::string* error = nullptr,
                    int pngLevel = kPngDefaultLevel);
bool WriteImageFile(const std::string& path, const uint32_t* pixels, int width, int height);

// A PNG written a band of rows at a time into a new file beside path, and
// renamed over it by Finish: a picture larger than memory is never held
// whole. The bytes are those EncodePng gives for the same rows and level. A
// writer dropped before Finish removes its new file and leaves path as it was.
class PngFileWriter {
 public:
  PngFileWriter();
  ~PngFileWriter();
  PngFileWriter(const PngFileWriter&) = delete;
  PngFileWriter& operator=(const PngFileWriter&) = delete;

  bool Open(const std::string& path, int width, int height, int level, std::string* error);
  // rows.width must be the picture's; the rows follow the ones written before.
  bool WriteRows(const ImageRows& rows, std::string* error);
  // After every row was written: the file is complete and takes path's place.
  bool Finish(std::string* error);

 private:
  struct State;
  std::unique_ptr<State> s_;
};
