/*
 * Turns rows of pixels into PNG or TGA bytes and puts them on disk so that the target name changes
 * only once its new contents are complete. RowToRgb brings the source layouts to R, G, B bytes,
 * which go to libpng or are packed again for EncodeTga. WriteImageFile builds the file in memory
 * and hands it to ReplaceFileContents, while PngFileWriter streams bands through stdio; both begin
 * with CreateBeside and end with a rename. libpng errors come back by longjmp, so its calls sit in
 * small functions that return a bool. Streaming needs Open, then WriteRows until the height is
 * reached, then Finish.
 */
#include "platform/image_write.h"

#include <fcntl.h>
#include <png.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/backend.h"

namespace {

// 5- and 6-bit channels widened to 8 bits so that white stays 255.
inline uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
// The top bits are repeated in the freed low ones: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 =
// 130. The argument must already be masked to its channel.
inline uint8_t Widen6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Writes width * 3 bytes to out. Neither y nor the layout is checked here; callers go through
// ValidRows first.
void RowToRgb(const ImageRows& rows, int y, uint8_t* out) {
  const uint8_t* src =
      static_cast<const uint8_t*>(rows.pixels) + static_cast<size_t>(y) * rows.pitch;
  int w = rows.width;
  switch (rows.format) {
    case ImageRows::kRgb32: {
      const uint32_t* p = reinterpret_cast<const uint32_t*>(src);
      for (int x = 0; x < w; ++x, out += 3) {
        out[0] = static_cast<uint8_t>(p[x] >> 16);
        out[1] = static_cast<uint8_t>(p[x] >> 8);
        out[2] = static_cast<uint8_t>(p[x]);
      }
      break;
    }
    case ImageRows::kRgb565: {
      const uint16_t* p = reinterpret_cast<const uint16_t*>(src);
      for (int x = 0; x < w; ++x, out += 3) {
        uint32_t v = p[x];
        // No mask is needed at the top, since a 16-bit pixel leaves just five bits there: 0xF81F
        // gives 31, 0, 31 and so 255, 0, 255.
        out[0] = Widen5(v >> 11);
        out[1] = Widen6((v >> 5) & 63);
        out[2] = Widen5(v & 31);
      }
      break;
    }
    case ImageRows::kRgb555: {
      const uint16_t* p = reinterpret_cast<const uint16_t*>(src);
      for (int x = 0; x < w; ++x, out += 3) {
        uint32_t v = p[x];
        // The mask drops the flag bit: 0x8000 >> 10 is 32, and 32 & 31 is 0, so the pixel stays
        // black.
        out[0] = Widen5((v >> 10) & 31);
        out[1] = Widen5((v >> 5) & 31);
        out[2] = Widen5(v & 31);
      }
      break;
    }
  }
}

void PngToVector(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// An empty function rather than null, because for null libpng installs its own flush, which takes
// the io pointer for a FILE*.
void PngFlush(png_structp) {}
// libpng's default prints to standard error; the caller reports failure itself.
void PngQuiet(png_structp, png_const_charp) {}
// libpng requires that its error handler does not return. The jump lands in the setjmp last armed
// on this png, whose frame must still be running.
[[noreturn]] void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The width bound keeps width * 3 within an int. A pitch wider than the row is fine, a shorter one
// would make rows overlap: 100 pixels of 5:6:5 need at least 200 bytes.
bool ValidRows(const ImageRows& r) {
  size_t bpp = r.format == ImageRows::kRgb32 ? 4 : 2;
  return r.pixels && r.width > 0 && r.height > 0 && r.width <= 0x7FFFFFFF / 3 &&
         r.pitch >= bpp * static_cast<size_t>(r.width);
}

// Runs libpng; kept apart from EncodePng so that no object with a destructor
// lives in the frame that setjmp returns to.
bool EncodeWithLibpng(const ImageRows& rows, std::vector<uint8_t>* out, int level,
                      uint8_t* rowBuffer) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // A missing info and a later libpng error share this clean-up. png and info are not changed
  // after setjmp, so their values still hold when the jump comes back.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, PngToVector, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width),
               static_cast<png_uint_32>(rows.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Out-of-range levels are clamped, so -1 means 0 (stored, not compressed) here and not zlib's
  // default.
  png_set_compression_level(png, level < 0 ? 0 : level > 9 ? 9 : level);

  // The fast level takes no filter at all: on map pictures (repeating tiles)
  // zlib finds the repeats itself, and the file comes out smaller than with
  // a filter, in less time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE,
                 level <= kPngFastLevel ? PNG_FILTER_NONE : PNG_ALL_FILTERS);
  png_write_info(png, info);
  for (int y = 0; y < rows.height; ++y) {
    RowToRgb(rows, y, rowBuffer);
    png_write_row(png, rowBuffer);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool EncodePng(const ImageRows& rows, std::vector<uint8_t>* out, int level) {
  out->clear();
  if (!ValidRows(rows)) return false;
  // The row buffer lives in this frame, which a longjmp does not cross, so it is freed on failure
  // too.
  std::vector<uint8_t> row(static_cast<size_t>(rows.width) * 3);
  if (!EncodeWithLibpng(rows, out, level, row.data())) {
    // libpng may have appended part of a picture before it failed.
    out->clear();
    return false;
  }
  return true;
}

std::vector<uint8_t> EncodePng(const uint32_t* pixels, int width, int height) {
  ImageRows rows;
  rows.pixels = pixels;
  // A negative width would wrap to a huge size_t; it becomes pitch 0 here and ValidRows then
  // refuses the width. The caller sees failure as an empty vector.
  rows.pitch = static_cast<size_t>(width > 0 ? width : 0) * 4;
  rows.width = width;
  rows.height = height;
  std::vector<uint8_t> out;
  EncodePng(rows, &out);
  return out;
}

// An 18-byte header, then B, G, R for each pixel, top row first. Sizes are stored low byte first:
// 640 becomes 128, 2. The pixels must be packed without gaps between rows.
std::vector<uint8_t> EncodeTga(const uint32_t* pixels, int width, int height) {
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
  out[12] = static_cast<uint8_t>(width);
  out[13] = static_cast<uint8_t>(width >> 8);
  out[14] = static_cast<uint8_t>(height);
  out[15] = static_cast<uint8_t>(height >> 8);
  out[16] = 24;
  out[17] = 0x20;  // top-left origin
  out.reserve(18 + static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    out.push_back(static_cast<uint8_t>(pixels[i]));
    out.push_back(static_cast<uint8_t>(pixels[i] >> 8));
    out.push_back(static_cast<uint8_t>(pixels[i] >> 16));
  }
  return out;
}

namespace {

// A new file beside path for the new contents: -1 with the reason in why
// when path is anything but a regular file or a link, or nothing can be
// made there.
int CreateBeside(const std::string& path, std::string* temp, std::string* why) {
  if (path.empty()) {
    *why = "no file name";
    return -1;
  }
  struct stat st;
  // lstat looks at a link itself, not at its target. A failing lstat is no error here: the file
  // may simply be new, and a missing folder shows up in mkstemp.
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    *why = "not a regular file";
    return -1;
  }
  // mkstemp creates a new file (O_EXCL), so nothing planted under the
  // temporary name is ever opened.
  *temp = path + ".XXXXXX";
  // mkstemp fills in the X's in place, so temp then holds the real name for the later rename or
  // unlink. Being in path's own folder keeps that rename within one file system.
  int fd = ::mkstemp(temp->data());
  if (fd < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  // mkstemp makes the file 0600; give it what a new file normally gets.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  // The caller now owns the descriptor and the file: it must close the one and rename or unlink
  // the other.
  return fd;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const void* data, size_t size,
                         std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::string temp, why;
  int fd = CreateBeside(path, &temp, &why);
  if (fd < 0) return fail(why);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  int err = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped. Size 0 skips
  // it and yields an empty file.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Closed after a failed write as well, but the first error is the one kept. Some file systems
  // report a failed write only at close, so this comes before the rename.
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    return fail(std::strerror(err));
  }
  return true;
}

bool WriteImageFile(const std::string& path, const ImageRows& rows, std::string* error,
                    int pngLevel) {
  if (!ValidRows(rows)) {
    if (error) *error = "empty picture";
    return false;
  }
  // The length test keeps the pointer inside the string for names shorter than four characters.
  bool tga = path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".tga") == 0;
  std::vector<uint8_t> data;
  if (tga) {
    // EncodeTga takes packed 32-bit words, so RowToRgb first removes pitch and format, and the
    // bytes are joined again as 0x00RRGGBB.
    std::vector<uint32_t> rgb(static_cast<size_t>(rows.width) * rows.height);
    std::vector<uint8_t> line(static_cast<size_t>(rows.width) * 3);
    for (int y = 0; y < rows.height; ++y) {
      RowToRgb(rows, y, line.data());
      uint32_t* dst = rgb.data() + static_cast<size_t>(y) * rows.width;
      for (int x = 0; x < rows.width; ++x) {
        const uint8_t* c = line.data() + size_t{3} * x;
        dst[x] = (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
      }
    }
    data = EncodeTga(rgb.data(), rows.width, rows.height);
  } else if (!EncodePng(rows, &data, pngLevel)) {
    if (error) *error = "cannot encode the picture";
    return false;
  }
  return ReplaceFileContents(path, data.data(), data.size(), error);
}

bool WriteImageFile(const std::string& path, const uint32_t* pixels, int width, int height) {
  ImageRows rows;
  rows.pixels = pixels;
  rows.pitch = static_cast<size_t>(width > 0 ? width : 0) * 4;
  rows.width = width;
  rows.height = height;
  return WriteImageFile(path, rows);
}

void PlatScreenToRgb(const PlatScreen& screen, std::vector<uint32_t>* out) {
  // Sized and black even when the screen has no pixels, so the caller can index it either way.
  out->assign(static_cast<size_t>(screen.width) * screen.height, 0);
  if (!screen.pixels) return;
  // The green mask alone tells the layouts apart: six green bits mean 5:6:5, anything else is read
  // as 5:5:5.
  bool wide = screen.greenMask == 0x07E0;
  for (int y = 0; y < screen.height; ++y) {
    const uint16_t* row = reinterpret_cast<const uint16_t*>(
        reinterpret_cast<const uint8_t*>(screen.pixels) + static_cast<size_t>(y) * screen.pitch);
    uint32_t* dst = out->data() + static_cast<size_t>(y) * screen.width;
    for (int x = 0; x < screen.width; ++x) {
      uint32_t p = row[x];
      uint32_t r, g, b;
      if (wide) {
        r = Widen5((p >> 11) & 31);
        g = Widen6((p >> 5) & 63);
        b = Widen5(p & 31);
      } else {
        r = Widen5((p >> 10) & 31);
        g = Widen5((p >> 5) & 31);
        b = Widen5(p & 31);
      }
      dst[x] = (r << 16) | (g << 8) | b;
    }
  }
}

// ---- a PNG a band at a time --------------------------------------------------------

struct PngFileWriter::State {
  std::string path, temp;
  FILE* file = nullptr;
  int writeError = 0;  // errno of the first failed write
  png_structp png = nullptr;
  png_infop info = nullptr;
  // written counts the rows libpng has accepted, from 0 up to height.
  int width = 0, height = 0, written = 0;
  std::vector<uint8_t> row;

  // Undoes an unfinished picture. Finish sets file to null once it has closed it, which is what
  // keeps a completed file from being unlinked here.
  ~State() {
    if (png) png_destroy_write_struct(&png, &info);
    if (file) {
      std::fclose(file);
      ::unlink(temp.c_str());
    }
  }
};

namespace {

// The libpng calls, each with nothing that has a destructor in the frame
// that setjmp returns to; the settings are EncodeWithLibpng's.
bool PngStart(png_structp png, png_infop info, int width, int height, int level) {
  // Each of these functions arms setjmp anew, because the target set by an earlier one died when
  // that function returned.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, level < 0 ? 0 : level > 9 ? 9 : level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE,
                 level <= kPngFastLevel ? PNG_FILTER_NONE : PNG_ALL_FILTERS);
  png_write_info(png, info);
  return true;
}

bool PngWriteRows(png_structp png, const ImageRows& rows, uint8_t* rowBuffer) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int y = 0; y < rows.height; ++y) {
    RowToRgb(rows, y, rowBuffer);
    png_write_row(png, rowBuffer);
  }
  return true;
}

bool PngFinish(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, info);
  return true;
}

}  // namespace

PngFileWriter::PngFileWriter() = default;
// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares it.
PngFileWriter::~PngFileWriter() = default;

bool PngFileWriter::Open(const std::string& path, int width, int height, int level,
                         std::string* error) {
  // Replacing an earlier State runs its destructor, so a second Open drops an unfinished picture
  // and its temporary file.
  s_ = std::make_unique<State>();
  State& s = *s_;
  if (width <= 0 || height <= 0 || width > 0x7FFFFFFF / 3) {
    *error = "no picture to write";
    return false;
  }
  s.path = path;
  s.width = width;
  s.height = height;
  int fd = CreateBeside(path, &s.temp, error);
  if (fd < 0) return false;
  s.file = ::fdopen(fd, "wb");
  // With file still null the State destructor would clean up nothing, so the descriptor and the
  // name are released by hand. Later failures leave that to State.
  if (!s.file) {
    *error = std::strerror(errno);
    ::close(fd);
    ::unlink(s.temp.c_str());
    return false;
  }
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
  s.info = s.png ? png_create_info_struct(s.png) : nullptr;
  if (!s.info) {
    *error = "not enough memory to write the picture";
    return false;
  }
  s.row.resize(static_cast<size_t>(width) * 3);
  png_set_write_fn(
      s.png, &s,
      [](png_structp png, png_bytep data, png_size_t n) {
        auto* st = static_cast<State*>(png_get_io_ptr(png));
        // fwrite need not set errno on a short write. Clearing it first avoids reporting a stale
        // value, and EIO keeps writeError non-zero, which is how callers tell a disk error from
        // libpng's own.
        errno = 0;
        if (std::fwrite(data, 1, n, st->file) != n) {
          st->writeError = errno ? errno : EIO;
          png_error(png, "write");
        }
      },
      PngFlush);
  if (!PngStart(s.png, s.info, width, height, level)) {
    *error = s.writeError ? std::strerror(s.writeError) : "libpng failed";
    return false;
  }
  return true;
}

bool PngFileWriter::WriteRows(const ImageRows& rows, std::string* error) {
  if (!s_ || !s_->png) {
    *error = "the picture is not open";
    return false;
  }
  State& s = *s_;
  // Subtracting avoids an overflowing sum: with height 100 and 60 written, a band of 40 passes and
  // 41 is refused. A band of no rows is accepted even without pixels.
  if (rows.width != s.width || rows.height < 0 || rows.height > s.height - s.written ||
      (rows.height > 0 && !ValidRows(rows))) {
    *error = "rows that do not fit the picture";
    return false;
  }
  if (!PngWriteRows(s.png, rows, s.row.data())) {
    *error = s.writeError ? std::strerror(s.writeError) : "libpng failed";
    return false;
  }
  s.written += rows.height;
  return true;
}

bool PngFileWriter::Finish(std::string* error) {
  // png is null after an earlier Finish, so a second call is refused too.
  if (!s_ || !s_->png || s_->written != s_->height) {
    *error = "the picture is not complete";
    return false;
  }
  State& s = *s_;
  // Writing the end still flushes compressed data, so it can fail on a full disk. The file is then
  // left open for State to close and remove.
  bool ok = PngFinish(s.png, s.info);
  png_destroy_write_struct(&s.png, &s.info);
  s.png = nullptr;
  s.info = nullptr;
  if (!ok) {
    *error = s.writeError ? std::strerror(s.writeError) : "libpng failed";
    return false;
  }
  // fclose writes out what stdio still holds, so its result must be known before the rename.
  int err = std::fclose(s.file) != 0 ? errno : 0;
  // The stream is gone even if fclose failed. From here State no longer removes the temporary
  // file, so the error branch below does.
  s.file = nullptr;
  if (!err && ::rename(s.temp.c_str(), s.path.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(s.temp.c_str());
    *error = std::strerror(err);
    return false;
  }
  return true;
}
