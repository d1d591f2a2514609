// The map file: header, cells, building and sprite blocks, preview, trailer;
// saving (to a stream, or safely to a named file) and loading.
//
// Loading reads the file into memory first and checks everything that could
// make it unusable (signature, grid size, the bytes the cells need, the named
// tilesets) before the first piece of the current map is replaced, so that a
// bad file never costs the user the map being edited.
#include "map/mapfile.h"

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "base/hooks.h"
#include "graphics/gfx.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "map/mapdraw.h"
#include "platform/fs.h"
#include "resfiles/resfiles.h"

MapFileState gMapFile;

void ResetMapFileState() { gMapFile = MapFileState{}; }

// ---- header ------------------------------------------------------------------

void BuildMapHeader(uint8_t out[MAP_HEADER_SIZE]) {
  std::memset(out, 0, MAP_HEADER_SIZE);
  std::memcpy(out, MAP_FILE_SIGNATURE, sizeof MAP_FILE_SIGNATURE);
  int columns = MapColumns(), rows = MapRows() + 8;
  PutU16(out + MAP_HDR_VERSION, MAP_FILE_VERSION);
  PutU32(out + MAP_HDR_CELLS_END, static_cast<uint32_t>(size_t(columns) * rows + MAP_HEADER_SIZE));
  PutU16(out + MAP_HDR_COLUMNS, static_cast<uint16_t>(columns));
  PutU16(out + MAP_HDR_ROWS, static_cast<uint16_t>(rows));
  for (int i = 0; i < MAX_TILESETS; ++i) {
    const char* name = GetSlotName(i);
    std::memcpy(out + MAP_HDR_NAMES + size_t(i) * MAP34_NAME_SIZE, name,
                strnlen(name, MAP34_NAME_SIZE - 1));
  }
}

bool ParseMapHeader(const uint8_t* data, size_t size, MapFileHeader* out) {
  if (size < MAP_HEADER_SIZE || std::memcmp(data, MAP_FILE_SIGNATURE, MAP_SIGNATURE_CHECKED) != 0)
    return false;
  *out = MapFileHeader{};
  out->version = GetU16(data + MAP_HDR_VERSION);
  out->cellsEnd = GetU32(data + MAP_HDR_CELLS_END);
  out->columns = GetU16(data + MAP_HDR_COLUMNS);
  out->rows = GetU16(data + MAP_HDR_ROWS);
  for (int i = 0; i < MAX_TILESETS; ++i)
    std::memcpy(out->names[i], data + MAP_HDR_NAMES + size_t(i) * MAP34_NAME_SIZE,
                MAP34_NAME_SIZE - 1);
  return true;
}

size_t MapCellBytes(uint16_t version) { return version < MAP_V_ONE_WORD_CELLS ? 4 : 2; }

namespace {

// The grid a header asks for, as CreateMapGrid will make it.
int HeaderWidth(const MapFileHeader& h) { return h.columns | 1; }
int HeaderHeight(const MapFileHeader& h) { return static_cast<int>(h.rows) - 8; }

uint64_t CellBlockBytes(const MapFileHeader& h) {
  return static_cast<uint64_t>(HeaderWidth(h)) * static_cast<uint64_t>(h.rows) *
         MapCellBytes(h.version);
}

}  // namespace

std::string CheckMapGrid(const MapFileHeader& h, uint64_t fileBytes) {
  char text[200];
  int width = HeaderWidth(h), height = HeaderHeight(h);
  if (h.columns < 3 || height < 1) {
    std::snprintf(text, sizeof text, "The map file is damaged: its grid of %d x %d cells is empty.",
                  static_cast<int>(h.columns), height);
    return text;
  }
  if (width > MAP_MAX_COLUMNS || height > MAP_MAX_ROWS) {
    std::snprintf(text, sizeof text,
                  "The map is too large for the editor: %d x %d cells (at most %d x %d).", width,
                  height, MAP_MAX_COLUMNS, MAP_MAX_ROWS);
    return text;
  }
  if (CellBlockBytes(h) > fileBytes) {
    std::snprintf(text, sizeof text,
                  "The map file is damaged: it is too short to hold its %d x %d cells.", width,
                  height);
    return text;
  }
  return {};
}

// ---- writing -----------------------------------------------------------------

// The preview: the whole map as the overview draws it, 2 pixels a column,
// into an off-screen buffer, in the stored layout. false when the buffer
// cannot be had.
bool RenderMapPreview(int32_t width, int32_t height, std::vector<uint16_t>* out) {
  if (width <= 0 || height <= 0) return false;
  try {
    out->assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  RedirectRecord saved;
  RedirectTarget(&saved, out->data(), height, width);
  MapViewGeometry g;
  g.x = 0;
  g.y = 0;
  g.width = width;
  g.height = height;
  g.cellPitch = 2;
  g.style = MV_OVERVIEW;
  g.scrollX = 0;
  g.scrollY = 0;
  g.selLeft = g.selTop = g.selRight = g.selBottom = 0;
  WindowRect all{0, 0, width, height};
  ClipRecord clip;
  PushClipRect(&clip, all);
  DrawOverviewCells(g, all);
  PopClipTo(&clip);
  RestoreTarget(&saved);
  ToStoredPixels(out->data(), width, height);
  return true;
}

namespace {

const char* ProgressText() {
  const char* text = gHooks.messageText(MAP_PROGRESS_MESSAGE);
  if (!text || !*text || std::strcmp(text, "(null)") == 0) text = "Working on the map...";
  return text;
}

void ShowProgress(const MapFileOptions& ui, uint32_t total) {
  if (ui.progress) gHooks.progressOpen(ProgressText(), total);
}
void UpdateProgress(const MapFileOptions& ui, uint32_t done) {
  if (ui.progress) gHooks.progressStep(done);
}
void CloseProgress(const MapFileOptions& ui) {
  if (ui.progress) gHooks.progressClose();
}

void WriteSpriteBlock(ByteWriter& out, bool* tooMany) {
  size_t count = 0;
  for (MapSprite* s = FirstMapSprite(); s; s = s->next) ++count;
  // The count is 16 bits; a map can never hold that many, but a file that
  // claimed fewer records than it carries would be unreadable.
  *tooMany = count > 0xFFFF;
  if (*tooMany) count = 0xFFFF;
  out.u16(static_cast<uint16_t>(count));
  size_t written = 0;
  for (MapSprite* s = FirstMapSprite(); s && written < count; s = s->next, ++written) {
    out.u8(s->_mapX);
    out.u8(s->_mapY);
    out.u8(s->_offX);
    out.u8(s->_offY);
    out.u32(s->actionSet);
    out.s32(s->startAction);
    out.s32(s->playAction);
    out.s32(s->thenAction);
    out.s32(s->cellClass);
    out.s32(s->gameValue1);
    out.s32(s->gameValue2);
    out.u8(s->gameByte1);
    out.u8(s->gameByte2);
    out.u8(s->gameByte3);
  }
}

// Everything but the comment, as SaveMapFile writes it.
bool BuildMapBody(const MapFileOptions& ui, ByteWriter& out) {
  int columns = MapColumns(), height = MapRows();
  ShowProgress(ui, static_cast<uint32_t>(columns + 15));
  uint8_t header[MAP_HEADER_SIZE];
  BuildMapHeader(header);
  out.bytes(header, sizeof header);

  UpdateProgress(ui, 5);
  for (int x = 0; x < columns; ++x) {
    for (int y = -4; y < height + 4; ++y) out.u16(static_cast<uint16_t>(GetCell(x, y)));
    UpdateProgress(ui, static_cast<uint32_t>(x + 5));
  }
  WriteBuildingsTo(out);
  bool tooMany = false;
  WriteSpriteBlock(out, &tooMany);

  UpdateProgress(ui, static_cast<uint32_t>(columns + 10));
  int32_t pw = 2 * columns - 2, ph = 2 * height;
  std::vector<uint16_t> preview;
  bool previewOk = RenderMapPreview(pw, ph, &preview);
  if (previewOk) {
    for (uint16_t p : preview) out.u16(p);
    out.s32(pw / 2);
    out.s32(ph / 2);
  }
  UpdateProgress(ui, static_cast<uint32_t>(columns + 15));
  CloseProgress(ui);
  return previewOk && !tooMany;
}

void AppendComment(ByteWriter& out, const char* comment) {
  char field[MAP_COMMENT_BYTES] = {};
  if (comment) std::memcpy(field, comment, strnlen(comment, MAP_COMMENT_BYTES));
  out.bytes(field, sizeof field);
}

}  // namespace

int WriteMapStream(FILE* stream, const MapFileOptions& ui, const char* comment) {
  if (!stream || !HaveMapGrid()) return 0;
  ByteWriter out;
  bool ok = BuildMapBody(ui, out);
  char text[MAP34_COMMENT_SIZE] = {};
  const char* source = comment ? comment : GetMapComment();
  std::memcpy(text, source, strnlen(source, MAP_COMMENT_BYTES));
  if (ui.askComment) ui.askComment(text);
  AppendComment(out, text);
  const std::vector<uint8_t>& bytes = out.buffer();
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) ok = false;
  if (std::fflush(stream) != 0) ok = false;
  return ok ? 1 : 0;
}

namespace {

const MapFileOptions kQuiet{};

// Where a named map goes: a data name under the primary directory, or an
// absolute path as it stands.
std::string TargetPath(const char* name) {
  if (IsAbsoluteDataName(name)) {
    std::string p(name);
    for (char& c : p)
      if (c == '\\') c = '/';
    return ResolveCasePath(p);
  }
  return DataFullPath(name);
}

}  // namespace

namespace {

// The name a save writes before renaming: the map's own name, ".new", the
// saving process's id, "-" and an attempt number. Only names of exactly that
// form are ever taken for one of ours.
std::string SaveTemporaryName(const std::string& target, unsigned pid, int attempt) {
  return target + ".new" + std::to_string(pid) + "-" + std::to_string(attempt);
}

// Digits only, at most ten of them.
bool ParseDecimal(const std::string& s, size_t from, size_t to, uint64_t* out) {
  if (to <= from || to - from > 10) return false;
  uint64_t v = 0;
  for (size_t i = from; i < to; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + static_cast<uint64_t>(s[i] - '0');
  }
  *out = v;
  return true;
}

}  // namespace

bool ParseSaveTemporaryName(const std::string& file, const std::string& mapFile, unsigned* pid) {
  const std::string stem = mapFile + ".new";
  if (mapFile.empty() || file.size() <= stem.size() || file.compare(0, stem.size(), stem) != 0)
    return false;
  size_t dash = file.find('-', stem.size());
  uint64_t id = 0, attempt = 0;
  if (dash == std::string::npos || !ParseDecimal(file, stem.size(), dash, &id) ||
      !ParseDecimal(file, dash + 1, file.size(), &attempt) || id == 0 || id > 0xFFFFFFFFu)
    return false;
  if (pid) *pid = static_cast<unsigned>(id);
  return true;
}

namespace {

std::string FolderPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}
std::string FilePart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the temporaries in folder that a save of a map named by accept
// left behind: regular files of exactly the saving name, whose process is
// no longer running (a live one may be saving right now).
template <typename Accept>
int RemoveStaleIn(const std::string& folder, Accept accept) {
  std::vector<std::string> names;
  if (!FsListNames(folder, &names)) return 0;
  int removed = 0;
  for (const std::string& n : names) {
    unsigned pid = 0;
    if (!accept(n, &pid) || FsProcessRunning(pid)) continue;
    std::string path = folder + "/" + n;
    if (FsStatNoFollow(path).type != FsType::Regular) continue;
    if (FsRemove(path)) ++removed;
  }
  return removed;
}

bool EndsWithMapExtension(const std::string& name) {
  return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".mpp") == 0;
}

}  // namespace

int RemoveStaleSaveTemporaries(const std::string& target) {
  const std::string file = FilePart(target);
  return RemoveStaleIn(FolderPart(target), [&](const std::string& n, unsigned* pid) {
    return ParseSaveTemporaryName(n, file, pid);
  });
}

int RemoveStaleSaveTemporariesIn(const std::string& folder) {
  return RemoveStaleIn(folder, [](const std::string& n, unsigned* pid) {
    size_t at = n.rfind(".new");
    if (at == std::string::npos) return false;
    std::string map = n.substr(0, at);
    return EndsWithMapExtension(map) && ParseSaveTemporaryName(n, map, pid);
  });
}

int SaveMapFileNamedWith(const char* name, const MapFileOptions& ui, const char* comment,
                         std::string* error) {
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    return 0;
  };
  if (!name || !*name) return fail("No file name was given.");
  if (!HaveMapGrid()) return fail("There is no map to save.");
  std::string target = TargetPath(name);
  FsStatus st = FsStatNoFollow(target);
  bool replacing = st.exists();
  if (replacing && st.type != FsType::Regular)
    return fail(target + " is not an ordinary file; the map was not saved there.");
  // Only what is true goes into a failure: a new name had no file to keep.
  auto notWritten = [&](int why) {
    std::string text = "Could not write " + target + ": " + FsErrorText(why);
    text += replacing ? "; the file there was left as it was." : ".";
    return fail(text);
  };

  // The comment is asked for before anything is made on the disk, so that a
  // save ended at the question (or the editor killed there) leaves nothing.
  char text[MAP34_COMMENT_SIZE] = {};
  const char* source = comment ? comment : GetMapComment();
  std::memcpy(text, source, strnlen(source, MAP_COMMENT_BYTES));
  if (ui.askComment) ui.askComment(text);
  ByteWriter out;
  bool built = BuildMapBody(ui, out);
  AppendComment(out, text);
  if (!built) return notWritten(ENOMEM);

  // What an earlier save of this map killed halfway left beside it.
  RemoveStaleSaveTemporaries(target);
  // The new file beside the target, made afresh (never an existing file or
  // a link planted under that name), renamed over the target at the end.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = SaveTemporaryName(target, FsProcessId(), attempt);
    fd = FsOpen(temp, FS_WRITE | FS_CREATE | FS_EXCLUSIVE | FS_NO_FOLLOW, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0)
    return fail("Could not create a file beside " + target + ": " + FsErrorText(errno) + ".");
  // The new file keeps the permissions of the one it replaces.
  if (replacing) (void)FsSetPermissions(fd, st.permissions);
  const std::vector<uint8_t>& bytes = out.buffer();
  int why = 0;
  if (!FsWriteAll(fd, bytes.data(), bytes.size()) || !FsSyncFile(fd)) why = errno ? errno : EIO;
  if (!FsClose(fd) && !why) why = errno ? errno : EIO;
  if (why) {
    FsRemove(temp);
    return notWritten(why);
  }
  if (!FsRename(temp, target)) {
    int e = errno;
    FsRemove(temp);
    return fail("Could not replace " + target + ": " + FsErrorText(e) + ".");
  }
  // The new name must survive a power cut as well as the new bytes.
  (void)FsSyncFolderOf(target);
  if (error) error->clear();
  return 1;
}

int WriteMapFile(FILE* stream, const char* comment) {
  return WriteMapStream(stream, kQuiet, comment);
}

int WriteMapFile(const Map& map, FILE* stream, const char* comment) {
  // Nothing is changed while writing, so the map may be a const one.
  CurrentMapScope current(const_cast<Map&>(map));
  return WriteMapStream(stream, kQuiet, comment);
}

int WriteMapFileNamed(const char* name, const char* comment, std::string* error) {
  return SaveMapFileNamedWith(name, kQuiet, comment, error);
}

// ---- reading -----------------------------------------------------------------

namespace {

constexpr size_t kMaxBuildingBlock = 2 + 0xFFFF * 34;
constexpr size_t kMaxSpriteBlock = 2 + 0xFFFF * MAP_SPRITE_RECORD;

// Reads up to limit bytes from the stream's position.
std::vector<uint8_t> ReadUpTo(FILE* stream, size_t limit) {
  std::vector<uint8_t> bytes;
  size_t chunk = 1 << 16;
  while (bytes.size() < limit) {
    size_t want = std::min(chunk, limit - bytes.size());
    size_t at = bytes.size();
    bytes.resize(at + want);
    size_t got = std::fread(bytes.data() + at, 1, want, stream);
    bytes.resize(at + got);
    if (got < want) break;
  }
  return bytes;
}

bool IsEmptySlotName(const char* name) { return strcasecmp(name, MAP34_EMPTY_SLOT_NAME) == 0; }

// Whether the tileset a slot names can be loaded: a plain name (no folder),
// and a file of the right signature and size. "" when it can.
std::string CheckTilesetName(const char* name) {
  std::string file = std::string(name) + ".til";
  std::string quoted = std::string("\"") + name + "\"";
  if (!*name || std::strpbrk(name, "/\\"))
    return "The map file names a tileset " + quoted + " that cannot be a file name.";
  std::vector<uint8_t> bytes;
  if (!ReadDataFile((std::string("til\\") + file).c_str(), &bytes))
    return "The map needs the tileset " + file + ", which cannot be found.";
  TilesetData data;
  if (ParseTileset(bytes.data(), bytes.size(), &data) != TILESET_OK)
    return "The map needs the tileset " + file + ", which is damaged.";
  return {};
}

void ReadSprites(ByteReader& in, uint16_t version, int* failures) {
  uint16_t count = in.u16();
  if (!in.ok()) {
    ++*failures;
    return;
  }
  const bool full = version >= MAP_V_LONG_SPRITES;
  const size_t size = full ? MAP_SPRITE_RECORD : MAP_OLD_SPRITE_RECORD;
  for (uint32_t i = 0; i < count; ++i) {
    if (!in.has(size)) {
      ++*failures;
      return;
    }
    size_t start = in.pos();
    int mapX = in.u8(), mapY = in.u8(), offX = in.u8(), offY = in.u8();
    uint32_t actionSet = in.u32();
    int32_t startAction = in.s32(), playAction = in.s32(), thenAction = in.s32();
    int32_t cellClass = in.s32();
    int32_t gameValue1 = full ? in.s32() : -1;
    int32_t gameValue2 = in.s32();
    uint8_t byte1 = in.u8(), byte2 = in.u8();
    uint8_t byte3 = full ? in.u8() : 0;
    // Older records are 33 bytes apart although their fields take 30: the
    // three bytes after the fields carry nothing.
    in.seek(start + size);
    // The editor never places a sprite on column or row 255 or with an
    // offset of 127 or more; such a record is left out.
    if (mapX >= 255 || mapY >= 255 || offX >= 127 || offY >= 127) continue;
    CreateMapSprite(nullptr, actionSet, startAction, playAction, thenAction, mapX, mapY, offX, offY,
                    cellClass, gameValue1, gameValue2, byte1, byte2, byte3);
  }
}

// Collects the building module's messages during a quiet load.
void CollectMessage(const char* text) {
  std::string* out = gMapFile.quietText;
  if (!out || !text) return;
  if (!out->empty()) *out += "\n";
  *out += text;
}

}  // namespace

int ReadMapStream(FILE* stream, int redraw, const MapFileOptions& ui, MapReadReport* report) {
  PathCacheScope folders;  // a map names many files; each folder is read once
  MapReadReport local;
  MapReadReport& r = report ? *report : local;
  r = MapReadReport{};
  auto refuse = [&](const std::string& text) {
    r.refused = true;
    r.failures = 1;
    r.text = text;
    return 1;
  };
  if (!stream) return refuse("The map file could not be opened.");

  uint8_t head[MAP_HEADER_SIZE];
  MapFileHeader h;
  if (std::fread(head, 1, sizeof head, stream) != sizeof head ||
      !ParseMapHeader(head, sizeof head, &h))
    return refuse("This is not a map file.");

  // The body as far as the end of the sprite block can reach, bounded by
  // the largest grid the editor takes.
  const uint64_t cellLimit = static_cast<uint64_t>(MAP_MAX_COLUMNS | 1) * (MAP_MAX_ROWS + 8) * 4;
  std::vector<uint8_t> body =
      ReadUpTo(stream, static_cast<size_t>(cellLimit) + kMaxBuildingBlock + kMaxSpriteBlock);
  std::string why = CheckMapGrid(h, body.size());
  if (!why.empty()) return refuse(why);
  for (int i = 0; i < MAX_TILESETS; ++i) {
    if (IsEmptySlotName(h.names[i])) continue;
    why = CheckTilesetName(h.names[i]);
    if (!why.empty()) return refuse(why);
  }

  // From here on the map is replaced.
  const int width = HeaderWidth(h), height = HeaderHeight(h);
  ShowProgress(ui, static_cast<uint32_t>(h.columns) + 10);
  if (CreateMapGrid(width, height) == 0) {
    CloseProgress(ui);
    r.failures = 1;
    r.text = "There is not enough memory for the map.";
    return 1;
  }
  ClearMapSprites();
  for (int i = 0; i < MAX_TILESETS; ++i) {
    SetSlotName(i, h.names[i]);
    if (IsEmptySlotName(h.names[i])) {
      EmptyTileset(GetTilesetSlot(i));
    } else {
      LoadTileset(GetTilesetSlot(i), (std::string(h.names[i]) + ".til").c_str(), i);
    }
  }

  ByteReader in(body);
  const bool twoWords = h.version < MAP_V_ONE_WORD_CELLS;
  UpdateProgress(ui, 5);
  for (int x = 0; x < width; ++x) {
    for (int y = -4; y < height + 4; ++y) {
      uint32_t terrain = in.u16();
      if (twoWords) in.u16();
      StoreCellTerrain(x, y, terrain);
      StoreCellAttrib(x, y, CellTileAttribute(terrain));
    }
    UpdateProgress(ui, static_cast<uint32_t>(x + 5));
  }
  int failures = in.ok() ? 0 : 1;  // checked above; kept for safety

  UpdateProgress(ui, static_cast<uint32_t>(h.columns) + 10);
  RemoveAllBuildings();
  {
    bool progressBox = gBuildings.progressBox;
    void (*message)(const char*) = gBuildings.message;
    if (!ui.progress) gBuildings.progressBox = false;
    if (!ui.messages && !message) {
      gMapFile.quietText = &r.text;
      gBuildings.message = CollectMessage;
    }
    failures += ReadBuildingsFrom(in, h.version);
    gBuildings.progressBox = progressBox;
    gBuildings.message = message;
    gMapFile.quietText = nullptr;
  }
  if (h.version >= MAP_V_SPRITES) ReadSprites(in, h.version, &failures);

  CloseProgress(ui);
  MarkOffMapCells();
  if (redraw) DrawAllMapViews(1);
  r.failures = failures;
  if (failures) {
    if (!r.text.empty()) r.text += "\n";
    r.text += "The map file is cut short or damaged; what could be read was loaded.";
  }
  // Cells the views cannot draw are shown as background; the user is told
  // how many and why rather than left to wonder at the holes.
  std::string undrawable = UndrawableCellsSummary(FindUndrawableCells());
  if (!undrawable.empty()) {
    if (!r.text.empty()) r.text += "\n";
    r.text += undrawable;
  }
  return failures;
}

int ReadMapFile(FILE* stream, int redraw, MapReadReport* report) {
  return ReadMapStream(stream, redraw, kQuiet, report);
}

int ReadMapFile(Map& map, FILE* stream, MapReadReport* report) {
  // The views show the current map, so nothing is drawn.
  CurrentMapScope current(map);
  return ReadMapStream(stream, 0, kQuiet, report);
}
