// Cels: sparse pictures stored as horizontal runs of 16-bit pixels around a
// reference point, grouped in numbered page files "CEL\PAGEnnnn.CEL", and the
// process-wide cache through which everything gets a cel by (page, cel).
//
// Page file (little-endian): a 30-byte signature (the first 26 compared
// without regard to case), a word nobody reads, the cel count n, n record
// offsets, then the records back to back. A record: its size (including the
// 14-byte head), origin x, origin y, base row, width, height (16-bit signed),
// then runs: x, row (16-bit signed, relative to the reference point), pixel
// count p >= 1, p stored-layout pixels.
//
// Cels are never evicted; FreeAllCels at shutdown frees them all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

constexpr char CEL_SIGNATURE[] = "(C) 1996 Quarne Version 3.00 \x1A";  // 30 bytes
constexpr size_t CEL_SIGNATURE_SIZE = 30;
constexpr size_t CEL_SIGNATURE_CHECKED = 26;
constexpr size_t CEL_HEADER_SIZE = 38;  // signature, unused word, count
constexpr size_t CEL_RECORD_HEAD = 14;
constexpr int32_t CEL_FAILED = 0x7FFFFFFF;  // page and cel of a cel that failed to load

// Load modes of GetCel.
enum : int {
  CEL_LOAD_CEL = 0,    // on a miss, read that one cel from its page
  CEL_LOAD_PAGE = 1,   // on a miss, read the whole page and look again (never a single cel)
  CEL_CACHE_ONLY = 2,  // never touch the disk
};

// One run as the compositors walk them.
struct CelRun {
  int16_t x;
  int16_t row;
  uint16_t count;
  const uint16_t* pixels;  // count pixels, display layout
};

struct Cel {
  uint32_t dataSize = 0;  // bytes of run data (record size - 14)
  int16_t originX = 0, originY = 0, baseRow = 0, width = 0, height = 0;
  uint32_t runCount = 0;
  // The box the runs cover (x runLeft .. runRight - 1, rows runTop ..
  // runBottom - 1), which a broken page need not keep to the cel's size;
  // runBox false when it is not known.
  bool runBox = false;
  int32_t runLeft = 0, runRight = 0, runTop = 0, runBottom = 0;
  int32_t page = CEL_FAILED;
  int32_t cel = CEL_FAILED;
  Cel* nextPage = nullptr;  // first level: the lowest cel of the next page
  Cel* nextCel = nullptr;   // second level: the next cel of this page
  // Run data as 16-bit words: x, row, count, then count pixels (converted to
  // the display layout at load). Owned; dataSize / 2 words.
  uint16_t* runs = nullptr;

  int OriginX() const { return originX; }
  int OriginY() const { return originY; }
  int BaseRow() const { return baseRow; }
  int Width() const { return width; }
  int Height() const { return height; }
  uint32_t RunCount() const { return runCount; }
  const uint16_t* Runs() const { return runs; }
  int Page() const { return page; }
  int Number() const { return cel; }
  bool Failed() const { return page == CEL_FAILED; }

  // Walks the runs in file order: for (CelRun r; c->NextRun(&at, &r);) ...
  // at starts at 0. Run data was validated at load, so this never reads past it.
  bool NextRun(size_t* at, CelRun* out) const {
    size_t words = dataSize / 2;
    if (!runs || *at + 3 > words) return false;
    out->x = static_cast<int16_t>(runs[*at]);
    out->row = static_cast<int16_t>(runs[*at + 1]);
    out->count = runs[*at + 2];
    out->pixels = runs + *at + 3;
    *at += 3 + out->count;
    return true;
  }
};

// The cached cel, or none. See the load modes above; a failed load is none.
Cel* GetCel(int page, int cel, int mode);
// True when the page file could be opened: every cel of it goes into the cache
// (loading stops at the first broken record). A wrong signature shows
// "Cel file is old version: PAGE %d." and loads nothing.
bool LoadCelPage(int page);
// A new cel read from its page and inserted in the cache. When it cannot be
// read this builds the failure cel, which ends the program through the
// assertion "0" in cel.
Cel* LoadCel(int page, int cel);
// Reads one record (head and runs) from in into out. False, with no runs kept,
// when the record is short or its runs do not end exactly at its size.
bool ReadCelRecord(ByteReader& in, Cel* out);
// Frees its runs, unlinks it from the cache and deletes it.
void FreeCel(Cel* cel);
// Frees every cached cel. No animated sprite may exist: asserts
// "!SPRITE::GetFirstSprite()".
void FreeAllCels();

// ---- page parsing on bytes (the loaders and the fuzz target use these) ----

// True when the first 26 bytes match the signature, letter case ignored.
bool CelSignatureMatches(const uint8_t* data, size_t size);
// Parses a whole page from bytes into the cache, as LoadCelPage does after
// opening the file. Returns the number of cels inserted, or -1 for a wrong
// signature (no message is shown here).
int ParseCelPage(int page, const uint8_t* data, size_t size);

// ---- state ---------------------------------------------------------------

struct CelState {
  Cel* first = nullptr;    // the cache: first level, ascending pages
  uint32_t fileOpens = 0;  // page files opened (tests watch the disk through this)
  uint32_t cachedCels = 0;
};
extern CelState gCel;

// Shows a message through gHooks.notice: the toolkit's message box once the
// editor is up, the platform's box before.
void CelMessage(const char* text);
// Frees the cache without the sprite check and clears the counters; for
// tests.
void ResetCelState();
