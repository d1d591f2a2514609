// Buildings: the picture cache, the placed buildings and their stamps on the
// cells, destruction with its explosion, restoration and the map file's
// building block.
#include "map/map34bdg.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/cel.h"
#include "graphics/sprite.h"
#include "map/map34adj.h"
#include "map/map34til.h"
#include "resfiles/resfiles.h"

BuildingState gBuildings;

namespace {

// ---- texts -------------------------------------------------------------------

// The first "%s" of a format from a string table takes the argument; "%%" is
// a percent sign and every other conversion is shown as it stands, so a
// changed resource can never read an argument that is not there.
std::string FormatName(const char* format, const std::string& arg) {
  std::string out;
  bool used = false;
  for (const char* p = format ? format : "%s"; *p; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else if (!used && p[0] == '%' && p[1] == 's') {
      out += arg;
      used = true;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

void Tell(const std::string& text) {
  if (gBuildings.message)
    gBuildings.message(text.c_str());
  else
    gHooks.mapMessage(text.c_str());
}

void TellNotLoaded(const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::string list;
  for (const std::string& n : names) {
    if (!list.empty()) list += ", ";
    list += n;
  }
  const char* format = gHooks.toolkitText(BUILDING_LOAD_FAILED_MESSAGE);
  if (!format || !std::strcmp(format, "(null)")) format = "Could not load %s.";
  Tell(FormatName(format, list));
}

const char* ProgressText() {
  const char* t = gHooks.messageText(BUILDING_PROGRESS_MESSAGE);
  return t ? t : "Loading buildings...";
}

bool FileExists(const char* path) {
  FILE* f = OpenArchivedFile(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// "bdg\<first seven characters of name><last>.bdg"
std::string VersionPath(const char* name, char last) {
  char path[32];
  std::snprintf(path, sizeof path, "bdg\\%.7s%c.bdg", name, last);
  return path;
}

void EmptyPicture(BuildingPicture* p) {
  p->parts.clear();
  p->footprint.clear();
  p->damaged = true;
}

}  // namespace

// ---- pictures ----------------------------------------------------------------

std::string BuildingNameOf(const char* path) {
  if (!path) return {};
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') base = p + 1;
  std::string name;
  for (const char* p = base; *p && *p != '.' && name.size() < 8; ++p) name += *p;
  return name;
}

bool ParseBuildingFile(const uint8_t* data, size_t size, BuildingPicture* out, bool loadCels) {
  out->parts.clear();
  out->footprint.clear();
  out->damaged = false;
  ByteReader in(data, size);
  int version = 0;
  if (in.has(BDG_SIGNATURE_SIZE)) {
    if (!std::memcmp(in.here(), BDG_SIGNATURE, BDG_SIGNATURE_SIZE)) version = 3;
    if (!std::memcmp(in.here(), BDG_SIGNATURE_V2, BDG_SIGNATURE_SIZE)) version = 2;
  }
  if (!version) {
    EmptyPicture(out);
    return false;
  }
  in.skip(BDG_SIGNATURE_SIZE);
  out->width = in.s16();
  out->height = in.s16();
  int numParts = in.s16();
  // A count the file cannot hold is a short read: nothing is allocated for it.
  if (!in.ok() || numParts < 0 || !in.has(BDG_PART_SIZE * static_cast<size_t>(numParts))) {
    EmptyPicture(out);
    return false;
  }
  out->parts.resize(static_cast<size_t>(numParts));
  for (BuildingPart& p : out->parts) {
    p.page = in.s16();
    p.picture = in.s16();
    p.mode = static_cast<int8_t>(in.u8());
    p.mirror = static_cast<int8_t>(in.u8());
    p.depth = in.s16();
    p.x = in.s16();
    p.y = in.s16();
    // Whole pages go into the cache: a cel the page lacks is simply none
    // (asking for the single cel would treat its absence as fatal).
    p.cel = loadCels ? GetCel(p.page, p.picture, CEL_LOAD_PAGE) : nullptr;
  }
  int count = in.s16();
  out->hotX = in.s16();
  out->hotY = in.s16();
  const size_t cellSize = version == 3 ? 8 : 6;
  if (!in.ok() || count < 0 || !in.has(cellSize * static_cast<size_t>(count))) {
    EmptyPicture(out);
    return false;
  }
  out->footprint.resize(static_cast<size_t>(count));
  for (FootprintCell& c : out->footprint) {
    c.dx = in.s16();
    c.dy = in.s16();
    c.height = in.s16();
    c.partCode = version == 3 ? in.s16() : 255;
  }
  return true;
}

BuildingPicture* FindBuildingPicture(const char* name) {
  for (BuildingPicture* p = gBuildings.pictures; p; p = p->next)
    if (!strncasecmp(p->name, name, 8)) return p;
  return nullptr;
}

BuildingPicture* GetBuildingPicture(const char* path) {
  if (!path) return nullptr;
  std::string name = BuildingNameOf(path);
  if (BuildingPicture* p = FindBuildingPicture(name.c_str())) return p;
  std::string file = path;
  if (file.size() < 10 && file.find('.') == std::string::npos) file += ".BDG";
  std::vector<uint8_t> bytes;
  if (!ReadArchivedFile(file.c_str(), &bytes)) return nullptr;
  BuildingPicture* p = new BuildingPicture;
  std::snprintf(p->name, sizeof p->name, "%s", name.c_str());
  ParseBuildingFile(bytes.data(), bytes.size(), p);
  p->next = gBuildings.pictures;
  gBuildings.pictures = p;
  return p;
}

// ---- placed buildings ---------------------------------------------------------

void FootprintCellAt(int mapX, int mapY, const FootprintCell& cell, int* x, int* y) {
  *x = mapX + cell.dx;
  *y = mapY + cell.dy + (((mapX & 1) == 0 && (cell.dx & 1)) ? 1 : 0);
}

namespace {

bool Covers(const Building* b, int x, int y) {
  if (!b->picture) return false;
  for (const FootprintCell& c : b->picture->footprint) {
    int cx, cy;
    FootprintCellAt(b->mapX, b->mapY, c, &cx, &cy);
    if (cx == x && cy == y) return true;
  }
  return false;
}

// Loads the picture of a file name; none (the path named in *failed) when
// the file is missing or damaged.
BuildingPicture* PictureFor(const char* fileName, std::string* failed) {
  std::string name = BuildingNameOf(fileName);
  MakeDataDirectoryCurrent();
  std::string path = "bdg\\" + name + ".bdg";
  BuildingPicture* p = GetBuildingPicture(path.c_str());
  if (!p || p->damaged) {
    *failed = path;
    return nullptr;
  }
  return p;
}

// Every new building goes to the head of the list, those of a map file's
// block too: the block is written newest first, so a load gives the list
// back in reverse, as the map sprites are.
Building* LinkNew(Building* record, BuildingPicture* picture, int mapX, int mapY) {
  if (!record) record = new Building;
  *record = Building{};
  record->mapX = static_cast<int16_t>(mapX);
  record->mapY = static_cast<int16_t>(mapY);
  record->picture = picture;
  record->next = CurrentMap().buildings;
  CurrentMap().buildings = record;
  return record;
}

}  // namespace

Building* CreateBuilding(Building* record, const char* fileName, int mapX, int mapY) {
  std::string failed;
  BuildingPicture* p = PictureFor(fileName, &failed);
  if (!p) {
    delete record;
    TellNotLoaded({failed});
    return nullptr;
  }
  return LinkNew(record, p, mapX, mapY);
}

void StampBuilding(Building* b, int sign) {
  if (!b || !b->picture) return;
  for (const FootprintCell& c : b->picture->footprint) {
    int x, y;
    FootprintCellAt(b->mapX, b->mapY, c, &x, &y);
    if (!IsMapCell(x, y)) continue;
    uint32_t t = GetCell(x, y) & ~MAP34_BUILDING_HEIGHT_MASK;
    if (sign > 0) t |= (static_cast<uint32_t>(c.height) & 15) << MAP34_BUILDING_HEIGHT_SHIFT;
    if (sign > 0 && (b->flags & BUILDING_RAISED))
      t |= MAP34_RAISED;
    else
      t &= ~MAP34_RAISED;
    SetCell(x, y, t, 0, 0);
    if (sign > 0) {
      SetCellPart(x, y, static_cast<uint16_t>(c.partCode));
      SetCellClass(x, y, (c.partCode & 0xFFF) == 0 ? MAP34_CLASS_BLOCKED : b->cellClass & 7);
    } else if (MapCell* cell = MapCellAt(x, y)) {
      // Taking a building away frees its cells: no part, no class, only what
      // the tile itself brings.
      cell->attrib &= ~(MAP34_PART_MASK | MAP34_HAS_PART | MAP34_CLASS_MASK);
      cell->attrib |= CellTileAttribute(cell->terrain);
    }
  }
}

void ApplyBuildingClass(Building* b) {
  if (!b || !b->picture) return;
  for (const FootprintCell& c : b->picture->footprint) {
    int x, y;
    FootprintCellAt(b->mapX, b->mapY, c, &x, &y);
    SetCellClass(x, y, b->cellClass & 7);
  }
}

Building* FirstBuilding() { return CurrentMap().buildings; }
const Building* FirstBuilding(const Map& map) { return map.buildings; }

int BuildingCount() {
  int n = 0;
  for (Building* b = CurrentMap().buildings; b; b = b->next) ++n;
  return n;
}

Building* FindBuildingAt(int x, int y) {
  for (Building* b = CurrentMap().buildings; b; b = b->next)
    if (Covers(b, x, y)) return b;
  return nullptr;
}

Building* FindDestroyableBuildingAt(int x, int y) {
  for (Building* b = CurrentMap().buildings; b; b = b->next)
    if (b->destroyable && Covers(b, x, y)) return b;
  return nullptr;
}

bool RemoveBuilding(Building* building) {
  for (Building** p = &CurrentMap().buildings; *p; p = &(*p)->next) {
    if (*p == building) {
      *p = building->next;
      delete building;
      return true;
    }
  }
  return false;
}

void RemoveBuildingAt(int x, int y) {
  if (Building* b = FindBuildingAt(x, y)) RemoveBuilding(b);
}

void RemoveAllBuildings() {
  while (Building* b = CurrentMap().buildings) {
    CurrentMap().buildings = b->next;
    delete b;
  }
}

void DeleteAllBuildings() {
  while (Building* b = CurrentMap().buildings) {
    StampBuilding(b, -1);
    CurrentMap().buildings = b->next;
    delete b;
  }
}

void TriggerSpritesOnBuilding(Building* b) {
  if (!b || !b->picture) return;
  for (const FootprintCell& c : b->picture->footprint) {
    int x, y;
    FootprintCellAt(b->mapX, b->mapY, c, &x, &y);
    if (MapSprite* s = FindMapSprite(x, y)) TriggerMapSprite(s);
  }
}

// ---- destruction ---------------------------------------------------------------

namespace {

int ExplosionEnd(SPRITE*, int code, int) { return code == SPR_CB_FINISHED ? SPR_DESTROY : 0; }

void Explode(const Building* b, int x, int y, int lift) {
  // Actions are 16-bit; a map file can hold any value here.
  if (b->destroyAction > 0x7FFF) return;
  int px = 0, py = 0;
  CellToMapPixel(x, y, &px, &py);
  SPRITE* s = new SPRITE(static_cast<int>(b->destroyActionSet));
  SetAction(s, static_cast<int>(b->destroyAction), 1, px, py - 32 * lift, 32 * lift, 0,
            ExplosionEnd);
}

void ExplosionSprites(const Building* b) {
  const std::vector<FootprintCell>& fp = b->picture->footprint;
  if (fp.empty()) return;
  int minX = 0, maxX = 0;
  bool first = true;
  for (const FootprintCell& c : fp) {
    int x, y;
    FootprintCellAt(b->mapX, b->mapY, c, &x, &y);
    minX = first ? x : std::min(minX, x);
    maxX = first ? x : std::max(maxX, x);
    first = false;
  }
  for (int column = minX; column <= maxX; ++column) {
    int top = 0, bottom = 0, n = 1;
    bool any = false;
    for (const FootprintCell& c : fp) {
      int x, y;
      FootprintCellAt(b->mapX, b->mapY, c, &x, &y);
      if (x != column) continue;
      top = any ? std::min(top, y) : y;
      bottom = any ? std::max(bottom, y) : y;
      n = std::max(n, c.height / 2);
      any = true;
    }
    if (!any) continue;
    for (int y = bottom; y >= top; --y) Explode(b, column, y, n);
    for (int k = n - 1; k >= 0; --k) Explode(b, column, bottom, k);
  }
}

void RedrawAfterChange(MapView* view) {
  if (view)
    DrawOneMapView(view, 0);
  else
    DrawAllMapViews(0);
}

}  // namespace

void DestroyBuildingAt(int x, int y, MapView* view) {
  Building* b = FindDestroyableBuildingAt(x, y);
  if (!b) {
    if (MapSprite* s = FindMapSprite(x, y)) TriggerMapSprite(s);
    return;
  }
  std::string path = VersionPath(b->picture->name, '1');
  if (!FileExists(path.c_str())) {
    Tell(FormatName(BUILDING_NO_DESTROYED_TEXT, path));
    return;
  }
  if (b->cellClass == 5 || b->cellClass == 6)
    (gBuildings.playSound ? gBuildings.playSound : gHooks.playSound)(BUILDING_EXPLOSION_SOUND);
  ExplosionSprites(b);
  StampBuilding(b, -1);
  b->savedCellClass = b->cellClass;
  b->hasSavedCellClass = true;
  b->cellClass = b->destroyedClass;
  ApplyBuildingClass(b);
  BuildingPicture* destroyed = GetBuildingPicture(path.c_str());
  b->savedDestroyable = b->destroyable;
  b->destroyable = 0;
  if (destroyed && !destroyed->damaged) b->picture = destroyed;
  StampBuilding(b, 1);
  if (destroyed && !destroyed->damaged) {
    TriggerSpritesOnBuilding(b);
    RedrawAfterChange(view);
  }
}

void RestoreBuildings() {
  for (Building* b = CurrentMap().buildings; b; b = b->next) {
    if (!b->picture || b->picture->name[7] != '1') continue;
    std::string path = VersionPath(b->picture->name, '0');
    BuildingPicture* intact = GetBuildingPicture(path.c_str());
    if (!intact || intact->damaged) continue;
    // The destroyed footprint may cover cells the intact one does not.
    StampBuilding(b, -1);
    b->picture = intact;
    // A building destroyed before the map was saved has no saved state; its
    // destroyed version exists, so it can be destroyed again.
    b->destroyable = b->savedDestroyable ? b->savedDestroyable : BUILDING_DESTROYABLE;
    b->savedDestroyable = 0;
    // The class it had before it was destroyed in this session; one that
    // came destroyed from the file keeps the file's class (the file has no
    // place for the other).
    if (b->hasSavedCellClass) b->cellClass = b->savedCellClass;
    b->hasSavedCellClass = false;
    StampBuilding(b, 1);
    ApplyBuildingClass(b);
  }
}

// ---- the map file's building block -------------------------------------------

namespace {

void WriteRecord(ByteWriter& w, const Building* b) {
  char name[8] = {};
  if (b->picture) std::memcpy(name, b->picture->name, strnlen(b->picture->name, 8));
  w.bytes(name, 8);
  w.s16(b->mapX);
  w.s16(b->mapY);
  w.u32(b->cellClass);
  w.u32(b->destroyedClass);
  w.u32(b->destroyable);
  w.u8(b->flags);
  w.u32(b->destroyActionSet);
  w.u32(b->destroyAction);
  w.u8(b->extra);
}

struct Reading {
  int version;
  std::vector<std::string> missing;
};

// One record of the block; the building is created and stamped unless it
// cannot be (its name is then noted).
void ReadRecord(ByteReader& in, Reading& r) {
  char raw[9] = {};
  in.bytes(raw, 8);
  Building v;
  v.mapX = in.s16();
  v.mapY = in.s16();
  if (r.version <= 20) {
    in.s16();
    in.s16();
    if (v.mapX <= 30) return;
    v.mapX = static_cast<int16_t>(v.mapX - 30);
  } else {
    v.cellClass = in.u32();
    v.destroyedClass = r.version >= 42 ? in.u32() : v.cellClass;
    v.destroyable = in.u32();
    v.flags = in.u8();
    if (r.version >= 40) {
      v.destroyActionSet = in.u32();
      v.destroyAction = in.u32();
      v.extra = in.u8();
    }
  }
  if (!in.ok()) return;
  std::string failed;
  BuildingPicture* p = PictureFor(raw, &failed);
  if (!p) {
    if (std::find(r.missing.begin(), r.missing.end(), failed) == r.missing.end())
      r.missing.push_back(failed);
    return;
  }
  Building* b = LinkNew(nullptr, p, v.mapX, v.mapY);
  if (v.destroyable) v.destroyable = FileExists(VersionPath(p->name, '1').c_str()) ? 3 : 0;
  b->destroyActionSet = v.destroyActionSet;
  b->destroyAction = v.destroyAction;
  b->cellClass = v.cellClass;
  b->destroyedClass = v.destroyedClass;
  b->destroyable = v.destroyable;
  b->flags = v.flags;
  b->extra = v.extra;
  StampBuilding(b, 1);
}

// The block: count, then records read by next(bytes of one record) until
// one comes short. Returns the short reads.
template <typename Next>
int ReadBlock(int version, uint32_t count, Next&& next) {
  Reading r{version, {}};
  const size_t size = BuildingRecordSize(version);
  if (gBuildings.progressBox) gHooks.progressOpen(ProgressText(), count);
  int shortReads = 0;
  std::vector<uint8_t> record(size);
  for (uint32_t i = 0; i < count; ++i) {
    if (!next(record.data(), size)) {
      ++shortReads;
      break;
    }
    ByteReader in(record.data(), size);
    ReadRecord(in, r);
    if (gBuildings.progressBox) gHooks.progressStep(i);
  }
  if (gBuildings.progressBox) gHooks.progressClose();
  TellNotLoaded(r.missing);
  return shortReads;
}

}  // namespace

void WriteBuildingsTo(ByteWriter& out) {
  int n = std::min(BuildingCount(), 0xFFFF);
  out.u16(static_cast<uint16_t>(n));
  Building* b = CurrentMap().buildings;
  for (int i = 0; i < n; ++i, b = b->next) WriteRecord(out, b);
}

int WriteBuildings(FILE* stream) {
  if (!stream) return 1;
  ByteWriter w;
  WriteBuildingsTo(w);
  int shortWrites = 0;
  // One count for the count and one per record, as the reader counts them.
  size_t at = 0;
  auto put = [&](size_t n) {
    if (std::fwrite(w.buffer().data() + at, 1, n, stream) != n) ++shortWrites;
    at += n;
  };
  put(2);
  while (at < w.size()) put(BuildingRecordSize(42));
  return shortWrites;
}

int ReadBuildingsFrom(ByteReader& in, int version) {
  uint16_t count = in.u16();
  if (!in.ok()) return 1;
  return ReadBlock(version, count, [&](uint8_t* out, size_t n) { return in.bytes(out, n); });
}

int ReadBuildings(FILE* stream, int version) {
  if (!stream) return 1;
  uint8_t head[2];
  if (std::fread(head, 1, 2, stream) != 2) return 1;
  return ReadBlock(version, GetU16(head),
                   [&](uint8_t* out, size_t n) { return std::fread(out, 1, n, stream) == n; });
}

// ---- state -------------------------------------------------------------------

void ResetBuildingState() {
  RemoveAllBuildings();
  while (BuildingPicture* p = gBuildings.pictures) {
    gBuildings.pictures = p->next;
    delete p;
  }
  gBuildings = BuildingState{};
}
