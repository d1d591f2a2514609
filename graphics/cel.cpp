// The cel cache and the page file reader.
#include "graphics/cel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "base/fatal.h"
#include "base/hooks.h"
#include "base/paths.h"
#include "graphics/gfx.h"
#include "graphics/sprite.h"
#include "resfiles/mukformat.h"
#include "resfiles/resfiles.h"

CelState gCel;

namespace {

void PageFileName(int page, char* out, size_t size) {
  std::snprintf(out, size, "CEL\\PAGE%.4d.CEL", page);
}

// The cel handed out for a load that failed. Building it ends the program
// (the assertion below), so it never needs reclaiming; one static record
// serves every failure.
Cel* FailureCel() {
  static Cel failure;
  failure = Cel{};
  GS_ASSERT_AT(0, "0", "cel", __LINE__);
  return &failure;
}

// Finds the first-level entry for page (or none) and, inside it, the cel.
Cel* FindCached(int page, int cel) {
  Cel* p = gCel.first;
  while (p && p->page < page) p = p->nextPage;
  if (!p || p->page != page) return nullptr;
  for (Cel* c = p; c; c = c->nextCel) {
    if (c->cel == cel) return c;
    if (c->cel > cel) break;
  }
  return nullptr;
}

// Two-level sorted insertion. A cel already cached under the same numbers
// (a page loaded whole after single cels of it) stays as it is, since sprites
// may be showing its runs; the new copy is dropped.
Cel* InsertCel(Cel* cel) {
  if (Cel* old = FindCached(cel->page, cel->cel)) {
    delete[] cel->runs;
    delete cel;
    return old;
  }
  Cel** first = &gCel.first;
  while (*first && (*first)->page < cel->page) first = &(*first)->nextPage;
  ++gCel.cachedCels;
  if (*first && (*first)->page == cel->page) {
    Cel* head = *first;
    if (cel->cel < head->cel) {
      // The new lowest cel takes over the first-level link.
      cel->nextCel = head;
      cel->nextPage = head->nextPage;
      head->nextPage = nullptr;
      *first = cel;
      return cel;
    }
    Cel** at = &head->nextCel;
    while (*at && (*at)->cel < cel->cel) at = &(*at)->nextCel;
    cel->nextCel = *at;
    cel->nextPage = nullptr;
    *at = cel;
    return cel;
  }
  cel->nextPage = *first;
  cel->nextCel = nullptr;
  *first = cel;
  return cel;
}

bool ReadPageFile(int page, std::vector<uint8_t>* bytes) {
  char name[32];
  PageFileName(page, name, sizeof name);
  // Page files are loose files only, never archive members.
  FILE* f = OpenDataFile(name, "rb");
  if (!f) return false;
  ++gCel.fileOpens;
  // A page cut short by a read error is parsed as far as it came.
  ReadWholeStream(f, bytes);
  std::fclose(f);
  return true;
}

}  // namespace

void CelMessage(const char* text) { gHooks.notice(text); }

bool CelSignatureMatches(const uint8_t* data, size_t size) {
  if (size < CEL_SIGNATURE_SIZE) return false;
  return MukCompareNames(reinterpret_cast<const char*>(data), CEL_SIGNATURE,
                         CEL_SIGNATURE_CHECKED) == 0;
}

bool ReadCelRecord(ByteReader& in, Cel* out) {
  uint32_t size = in.u32();
  out->originX = in.s16();
  out->originY = in.s16();
  out->baseRow = in.s16();
  out->width = in.s16();
  out->height = in.s16();
  out->runs = nullptr;
  out->runCount = 0;
  out->dataSize = 0;
  out->runBox = false;
  if (!in.ok() || size < CEL_RECORD_HEAD) return false;
  uint32_t left = size - CEL_RECORD_HEAD;
  // The run data can never be longer than what the buffer still holds; a
  // record claiming more is broken before anything is allocated for it.
  if (left > in.left() || (left & 1)) return false;
  uint16_t* runs = new uint16_t[left / 2 + 1];
  size_t word = 0;
  uint32_t count = 0;
  while (left > 0) {
    if (left < 6) break;
    int16_t x = in.s16();
    int16_t row = in.s16();
    uint16_t pixels = in.u16();
    uint32_t bytes = 6 + 2u * pixels;
    if (!in.ok() || pixels == 0 || bytes > left) break;
    runs[word] = static_cast<uint16_t>(x);
    runs[word + 1] = static_cast<uint16_t>(row);
    runs[word + 2] = pixels;
    if (count == 0) {
      out->runLeft = x;
      out->runRight = x + pixels;
      out->runTop = row;
      out->runBottom = row + 1;
    } else {
      out->runLeft = std::min<int32_t>(out->runLeft, x);
      out->runRight = std::max<int32_t>(out->runRight, x + pixels);
      out->runTop = std::min<int32_t>(out->runTop, row);
      out->runBottom = std::max<int32_t>(out->runBottom, row + 1);
    }
    if (!in.has(size_t{2} * pixels)) break;
    const uint8_t* src = in.here();
    for (size_t i = 0; i < pixels; ++i) runs[word + 3 + i] = GetU16(src + 2 * i);
    in.skip(size_t{2} * pixels);
    ToDisplayImage(runs + word + 3, pixels, 1);
    word += 3 + pixels;
    left -= bytes;
    ++count;
  }
  if (left != 0) {
    delete[] runs;
    return false;
  }
  out->runs = runs;
  out->runCount = count;
  out->dataSize = size - CEL_RECORD_HEAD;
  out->runBox = count > 0;
  return true;
}

int ParseCelPage(int page, const uint8_t* data, size_t size) {
  if (!CelSignatureMatches(data, size)) return -1;
  ByteReader in(data, size);
  in.skip(CEL_SIGNATURE_SIZE);
  in.u32();
  uint32_t count = in.u32();
  if (!in.ok()) return 0;
  // The offset table is skipped: records follow it back to back. A count the
  // file cannot hold stops at the end of the bytes.
  if (count > (in.left() / 4)) return 0;
  in.skip(4ull * count);
  int loaded = 0;
  for (uint32_t i = 0; i < count; ++i) {
    Cel* cel = new Cel;
    if (!ReadCelRecord(in, cel)) {
      delete cel;
      break;
    }
    cel->page = page;
    cel->cel = static_cast<int32_t>(i);
    InsertCel(cel);
    ++loaded;
  }
  return loaded;
}

bool LoadCelPage(int page) {
  std::vector<uint8_t> bytes;
  if (!ReadPageFile(page, &bytes)) return false;
  if (ParseCelPage(page, bytes.data(), bytes.size()) < 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Cel file is old version: PAGE %d.", page);
    CelMessage(text);
  }
  return true;
}

Cel* LoadCel(int page, int cel) {
  std::vector<uint8_t> bytes;
  if (!ReadPageFile(page, &bytes)) return FailureCel();
  if (!CelSignatureMatches(bytes.data(), bytes.size())) {
    char text[80];
    std::snprintf(text, sizeof text, "Cel file is old version: CEL %d, PAGE %d.", cel, page);
    CelMessage(text);
    return FailureCel();
  }
  ByteReader in(bytes);
  in.skip(CEL_SIGNATURE_SIZE);
  in.u32();
  uint32_t count = in.u32();
  if (!in.ok() || cel < 0 || static_cast<uint32_t>(cel) >= count) return FailureCel();
  if (!in.seek(CEL_HEADER_SIZE + 4ull * static_cast<uint32_t>(cel))) return FailureCel();
  uint32_t offset = in.u32();
  if (!in.ok() || !in.seek(offset)) return FailureCel();
  Cel* out = new Cel;
  if (!ReadCelRecord(in, out)) {
    delete out;
    return FailureCel();
  }
  out->page = page;
  out->cel = cel;
  return InsertCel(out);
}

Cel* GetCel(int page, int cel, int mode) {
  Cel* found = FindCached(page, cel);
  if (!found && mode == CEL_LOAD_PAGE) {
    LoadCelPage(page);
    mode = CEL_CACHE_ONLY;
    found = FindCached(page, cel);
  }
  if (!found && mode != CEL_CACHE_ONLY) found = LoadCel(page, cel);
  if (found && found->page == CEL_FAILED) return nullptr;
  return found;
}

void FreeCel(Cel* cel) {
  if (!cel) return;
  Cel** first = &gCel.first;
  while (*first && (*first)->page < cel->page) first = &(*first)->nextPage;
  if (*first && (*first)->page == cel->page) {
    Cel* head = *first;
    if (head == cel) {
      // The next cel of the page takes over the first-level link.
      if (cel->nextCel) {
        cel->nextCel->nextPage = cel->nextPage;
        *first = cel->nextCel;
      } else {
        *first = cel->nextPage;
      }
    } else {
      for (Cel** at = &head->nextCel; *at; at = &(*at)->nextCel) {
        if (*at == cel) {
          *at = cel->nextCel;
          break;
        }
      }
    }
  }
  delete[] cel->runs;
  delete cel;
  if (gCel.cachedCels) --gCel.cachedCels;
}

namespace {
void FreeCache() {
  Cel* p = gCel.first;
  while (p) {
    Cel* nextPage = p->nextPage;
    for (Cel* c = p; c;) {
      Cel* n = c->nextCel;
      delete[] c->runs;
      delete c;
      c = n;
    }
    p = nextPage;
  }
  gCel.first = nullptr;
  gCel.cachedCels = 0;
}
}  // namespace

void FreeAllCels() {
  GS_ASSERT_AT(!SPRITE::GetFirstSprite(), "!SPRITE::GetFirstSprite()", "cel", __LINE__);
  FreeCache();
}

void ResetCelState() {
  FreeCache();
  gCel = CelState{};
}
