/*
 * Opens data files by name and reads them strictly forward: skip consumes leading bytes, then
 * ReadRest gathers what remains.
 */
#include "graphics/gfx_io.h"

#include <string>

#include "resfiles/resfiles.h"

bool GfxFile::skip(long n) {
  if (!f_ || n < 0) return false;
  // Read rather than seek: the file may be a member inside an archive stream.
  uint8_t buf[4096];
  while (n > 0) {
    size_t want = n < static_cast<long>(sizeof buf) ? static_cast<size_t>(n) : sizeof buf;
    size_t got = std::fread(buf, 1, want, f_);
    // A file that ends early fails here, with the position already moved.
    if (got != want) return false;
    n -= static_cast<long>(got);
  }
  return true;
}

GfxFile OpenGfxFile(const char* name) {
  if (!name) return GfxFile();
  return GfxFile(OpenDataFile(name, "rb"));
}

bool ReadRest(GfxFile& file, std::vector<uint8_t>* out) {
  out->clear();
  if (!file.ok()) return false;
  uint8_t buf[65536];
  for (;;) {
    size_t got = file.read(buf, sizeof buf);
    out->insert(out->end(), buf, buf + got);
    // A short read means end of file or an error; on error, out keeps the partial bytes.
    if (got < sizeof buf) return !std::ferror(file.get());
  }
}
