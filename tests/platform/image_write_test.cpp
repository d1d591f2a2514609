// The picture writer: PNGs that a PNG reader gives back pixel for pixel from
// every source layout, and files replaced without following planted links.
#include "platform/image_write.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Decodes with libpng's reading side into 0x00RRGGBB.
std::vector<uint32_t> DecodePng(const std::vector<uint8_t>& file, int* w, int* h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  *w = static_cast<int>(image.width);
  *h = static_cast<int>(image.height);
  std::vector<uint32_t> out(rgb.size() / 3);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ImageWriteTest, PngKeepsEveryPixelOfEachSourceLayout) {
  // A sub-rectangle of a wider buffer (pitch larger than the row) checks that
  // rows are taken at the pitch, and full-scale channels check the widening.
  const int w = 37, h = 29, stride = 45;
  std::vector<uint16_t> p565(stride * h), p555(stride * h);
  std::vector<uint32_t> p32(stride * h), want(w * h), want565(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t r = (x * 7 + y) & 31, g = (x + y * 5) & 31, b = (x * y) & 31;
      if (x == 0 && y == 0) r = g = b = 31;  // white stays 0xFFFFFF
      p565[y * stride + x] = static_cast<uint16_t>((r << 11) | (g << 6) | b);
      p555[y * stride + x] = static_cast<uint16_t>(0x8000 | (r << 10) | (g << 5) | b);
      uint32_t r8 = (r << 3) | (r >> 2), g8 = (g << 3) | (g >> 2), b8 = (b << 3) | (b >> 2);
      p32[y * stride + x] = want[y * w + x] = (r8 << 16) | (g8 << 8) | b8;
      uint32_t g6 = g << 1;  // a six-bit green widens on its own
      want565[y * w + x] = (r8 << 16) | (((g6 << 2) | (g6 >> 4)) << 8) | b8;
    }
  struct Case {
    const void* pixels;
    size_t pitch;
    ImageRows::Format format;
    int level;
    const std::vector<uint32_t>* want;
  } cases[] = {{p565.data(), stride * 2, ImageRows::kRgb565, kPngFastLevel, &want565},
               {p555.data(), stride * 2, ImageRows::kRgb555, kPngDefaultLevel, &want},
               {p32.data(), stride * 4, ImageRows::kRgb32, 0, &want}};
  for (const Case& c : cases) {
    ImageRows rows{c.pixels, c.pitch, w, h, c.format};
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(rows, &png, c.level));
    int dw = 0, dh = 0;
    std::vector<uint32_t> got = DecodePng(png, &dw, &dh);
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    EXPECT_EQ(got, *c.want) << "format " << c.format;
  }
  std::vector<uint8_t> png;
  EXPECT_FALSE(EncodePng(ImageRows{p32.data(), 4, 0, 3, ImageRows::kRgb32}, &png));
  EXPECT_FALSE(EncodePng(ImageRows{p32.data(), 4, 2, 3, ImageRows::kRgb32}, &png));  // pitch short
  EXPECT_TRUE(png.empty());
}

TEST(ImageWriteTest, ReplacingNeverFollowsALinkAndKeepsTheOldFileOnFailure) {
  std::string dir = ::testing::TempDir() + "image_write_replace";
  std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string victim = dir + "/victim.txt", out = dir + "/map.png";
  { std::ofstream(victim) << "keep me"; }
  ASSERT_EQ(::symlink(victim.c_str(), out.c_str()), 0);
  uint32_t px[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  ASSERT_TRUE(WriteImageFile(out, px, 2, 2));
  EXPECT_EQ(ReadAll(victim), "keep me");
  struct stat st;
  ASSERT_EQ(::lstat(out.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadAll(out).substr(1, 3), "PNG");

  // A directory in the way is refused with a reason, and nothing is left
  // beside it.
  std::string sub = dir + "/sub.png";
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  std::string error;
  EXPECT_FALSE(ReplaceFileContents(sub, "x", 1, &error));
  EXPECT_FALSE(error.empty());
  // An unwritable directory: the old file stays.
  std::string ro = dir + "/ro";
  ASSERT_EQ(::mkdir(ro.c_str(), 0755), 0);
  std::string kept = ro + "/kept.png";
  { std::ofstream(kept) << "old"; }
  ::chmod(ro.c_str(), 0555);
  if (::access(ro.c_str(), W_OK) != 0) {  // root writes anyway
    EXPECT_FALSE(ReplaceFileContents(kept, "new", 3, &error));
    EXPECT_EQ(ReadAll(kept), "old");
  }
  ::chmod(ro.c_str(), 0755);
  // No temporary file is left behind by any of it.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".png."), std::string::npos) << e.path();
  std::filesystem::remove_all(dir);
}

}  // namespace
