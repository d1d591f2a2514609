// gridsmith-render: the command line, loading a map quietly with the
// editor's reader, and the loop over the maps.
#include "tools/render/render.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "base/hooks.h"
#include "base/shown.h"
#include "graphics/cel.h"
#include "graphics/gfx.h"
#include "map/map34.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "map/mapfile.h"
#include "platform/fs.h"
#include "resfiles/resfiles.h"
#include "tools/render/render_bands.h"
#include "tools/render/render_picture.h"
#include "tools/tmx/tmx.h"

namespace {

// A map file is read whole; the largest grid the reader takes, with full
// building and sprite blocks and its preview, is far below this.
constexpr uint64_t kMaxMapFileBytes = uint64_t{64} << 20;

const char kUsage[] =
    "usage: gridsmith-render [options] MAP.mpp...\n"
    "\n"
    "Loads each map with the editor's own readers and, by default, writes\n"
    "MAP.png: the whole map at full size as the editor's main view draws it.\n"
    "\n"
    "  --json           write each map as one line of JSON to standard output\n"
    "  --check          list the map's problems, one line each; exit status 1\n"
    "                   when there are any\n"
    "  --tmx            write MAP.tmx, a map for Tiled, with its tile pictures\n"
    "                   in MAP.tiles/ (see docs/tiled.md)\n"
    "  -d, --dir DIR    write the pictures into DIR, made when missing (default: the\n"
    "                   current one)\n"
    "  --zoom N         1 to 32, the view's zoom steps; 8 is full size. Any map\n"
    "                   at any zoom can be drawn: the largest, 255 x 255 cells at\n"
    "                   zoom 32, is 32512 x 32768 pixels. Pictures over 8 million\n"
    "                   pixels are drawn and written in bands of about that many,\n"
    "                   in some 30 MB of memory whatever their size\n"
    "  --overview       the overview picture (the map file's preview)\n"
    "  --grid           draw the grid edges of the tiles\n"
    "  --no-sprites     leave out the map sprites\n"
    "  --no-buildings   leave out the buildings\n"
    "  --data DIR       a data directory, as the editor's (at most two; the\n"
    "                   first is searched first); default: the data tree\n"
    "                   beside this program\n"
    "  -h, --help       this text\n"
    "\n"
    "Exit status (the highest any map gave; the other maps are still done):\n"
    "  0  all went well\n"
    "  1  a map has problems: --check found some, or a map ends early inside\n"
    "     its buildings or sprites (its picture or JSON is still written,\n"
    "     from what could be read)\n"
    "  2  a bad command line or data directory; a map that could not be read\n"
    "     (not a map file, or one the editor would refuse); without --check, a\n"
    "     map naming a missing tileset or building; a picture not written\n";

bool ParseInt(const char* s, int* out) {
  if (!s || !*s) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s, &end, 10);
  if (errno || *end || v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  return PlatGetCurrentDirectory() + "/" + path;
}

std::string BaseName(const std::string& path) {
  size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The picture's name: the map's file name with .png in place of its
// extension.
std::string PictureName(const std::string& map) {
  std::string name = BaseName(map);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name + ".png";
}

bool ReadMapBytes(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
  int fd = FsOpenRegular(path, FS_READ, 0, error);
  if (fd < 0) return false;
  const uint64_t size = FsStatOpen(fd).size;
  bool ok = false;
  if (size > kMaxMapFileBytes) {
    *error = "too large for a map file";
  } else {
    // No further than the size it had when opened.
    out->resize(static_cast<size_t>(size));
    size_t got = 0;
    while (got < out->size()) {
      long n = FsRead(fd, out->data() + got, out->size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    out->resize(got);
    ok = true;
  }
  FsClose(fd);
  return ok;
}

// What the lower layers would show in message boxes is kept as text.
void CollectNotice(const char* text);
// One line of a message. Names and notices come from the map file and the
// command line, so every control byte in them is shown escaped: a map must
// not be able to send escape sequences to the user's terminal.
void PutLine(FILE* f, const std::string& text) {
  std::string line = ShownText(text);
  line += '\n';
  std::fputs(line.c_str(), f);
}
void FatalToStderr(const char* text, const char* title) {
  PutLine(stderr, std::string("gridsmith-render: ") + (title ? title : "error") + ": " +
                      (text ? text : ""));
}

void SetUpQuietLayers() {
  BuildBrightnessTable();
  gHooks.notice = CollectNotice;
  gHooks.fatalBox = FatalToStderr;
  gBuildings.message = CollectNotice;
  gBuildings.progressBox = false;
}

// Checks the tilesets the header names, as LoadTileset would take them.
// Problems are texts without the file prefix.
void CheckSlots(const RawMap& raw, std::vector<std::string>* problems, bool missing[14]) {
  for (int i = 0; i < MAX_TILESETS; ++i) {
    missing[i] = false;
    const std::string& name = raw.slotNames[i];
    if (strcasecmp(name.c_str(), MAP34_EMPTY_SLOT_NAME) == 0) continue;
    std::string file = "til\\" + name + ".til";
    std::vector<uint8_t> bytes;
    int32_t count = 0, kind = 0;
    std::string where = "slot " + std::to_string(i) + ": tileset " + name;
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) {
      problems->push_back(where + ": the name cannot be a file name");
      missing[i] = true;
    } else if (!ReadDataFile(file.c_str(), &bytes)) {
      problems->push_back(where + " is missing");
      missing[i] = true;
    } else if (!ParseTilesetHeader(bytes.data(), bytes.size(), &count, &kind) || count < 0 ||
               bytes.size() <
                   TILESET_HEADER_SIZE + static_cast<uint64_t>(count) * TILE_FILE_BYTES) {
      problems->push_back(where + " is broken");
      missing[i] = true;
    } else if (kind < TILESET_BLEND || kind > TILESET_HEIGHT_BLEND) {
      problems->push_back(where + " is of unknown kind " + std::to_string(kind));
    } else if (kind == TILESET_HEIGHT && i != 0) {
      problems->push_back(where + " is a height tileset, which only slot 0 can hold");
    }
  }
}

// A quiet load of the map in bytes into map, the current one. false with the
// reason when the reader refused the file; *cut tells that it ended early.
bool LoadBytes(Map& map, std::vector<uint8_t>& bytes, std::string* error, bool* cut) {
  FILE* f = ::fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) {
    *error = std::strerror(errno);
    return false;
  }
  MapReadReport report;
  int failures = ReadMapFile(map, f, &report);
  std::fclose(f);
  if (report.refused || (failures && !HaveMapGrid())) {
    *error = report.text.empty() ? "the map cannot be loaded" : report.text;
    return false;
  }
  *cut = failures != 0;
  // The comment lives in the trailer, which the reader leaves alone (the
  // chooser takes it from there too).
  if (bytes.size() >= MAP_HEADER_SIZE + MAP_TRAILER_SIZE) {
    char comment[MAP34_COMMENT_SIZE] = {};
    std::memcpy(comment, bytes.data() + bytes.size() - MAP_COMMENT_BYTES, MAP_COMMENT_BYTES);
    SetMapComment(comment);
  }
  return true;
}

// The progress line: rewritten in place on a terminal, one line per map
// otherwise. Errors clear it first so that they stand on lines of their own.
struct Progress {
  FILE* err = nullptr;
  bool active = false;
  bool terminal = false;
  void Clear() {
    if (active && terminal) std::fputs("\r\x1b[K", err);
  }
};
// Writing a picture is mostly PNG compression, which takes longer than
// loading and drawing the map. With several maps, pictures are written on
// other threads (one per processor the program may use, less this one)
// while the next maps are loaded and drawn; the map core stays on this
// thread, and a writer touches nothing but its own picture and its file.
// Pictures waiting to be written are bounded in number and in pixels.
struct PendingWrite {
  std::thread thread;
  std::unique_ptr<MapPicture> picture;
  std::string name, path, error;
  bool ok = true;
};
struct PictureWriters {
  size_t most = 0;  // 0: write on this thread
  uint64_t mostPixels = RENDER_MAX_PIXELS;
  std::deque<std::unique_ptr<PendingWrite>> pending;
  FILE* err = nullptr;
};
// The program's process-wide state, in one record.
struct RenderState {
  std::vector<std::string> notices;  // what the lower layers would show in boxes
  Progress progress;
  PictureWriters writers;
};
RenderState gRender;

void CollectNotice(const char* text) { gRender.notices.emplace_back(text ? text : ""); }

size_t UsableProcessors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<size_t>(CPU_COUNT(&set));
  unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

int Report(const PendingWrite& w) {
  if (w.ok) return RENDER_OK;
  gRender.progress.Clear();
  PutLine(gRender.writers.err, w.name + ": cannot write " + w.path + ": " + w.error);
  return RENDER_FAILED;
}

// Waits for the oldest picture being written; its exit status.
int FinishOldestWrite() {
  if (gRender.writers.pending.empty()) return RENDER_OK;
  std::unique_ptr<PendingWrite> w = std::move(gRender.writers.pending.front());
  gRender.writers.pending.pop_front();
  w->thread.join();
  return Report(*w);
}

int FinishAllWrites() {
  int status = RENDER_OK;
  while (!gRender.writers.pending.empty()) status = std::max(status, FinishOldestWrite());
  return status;
}

int WritePicture(std::unique_ptr<MapPicture> picture, const std::string& name,
                 const std::string& path, FILE* err) {
  gRender.writers.err = err;
  auto w = std::make_unique<PendingWrite>();
  w->picture = std::move(picture);
  w->name = name;
  w->path = path;
  if (gRender.writers.most == 0) {
    w->ok = WriteMapPicture(*w->picture, w->path, &w->error);
    return Report(*w);
  }
  int status = RENDER_OK;
  auto pixels = [] {
    uint64_t n = 0;
    for (const auto& p : gRender.writers.pending) n += p->picture->pixels.size();
    return n;
  };
  while (!gRender.writers.pending.empty() &&
         (gRender.writers.pending.size() >= gRender.writers.most ||
          pixels() + w->picture->pixels.size() > gRender.writers.mostPixels))
    status = std::max(status, FinishOldestWrite());
  PendingWrite* job = w.get();
  job->thread =
      std::thread([job] { job->ok = WriteMapPicture(*job->picture, job->path, &job->error); });
  gRender.writers.pending.push_back(std::move(w));
  return status;
}

struct MapJob {
  const RenderOptions& options;
  FILE* out;
  FILE* err;
  std::string shownName;  // as given on the command line
  std::string path;       // absolute
};

int DoMapBytes(const RenderOptions& o, const std::string& name, std::vector<uint8_t>& bytes,
               const std::string& picturePath, FILE* out, FILE* err) {
  auto fail = [&](const std::string& why) {
    gRender.progress.Clear();
    PutLine(err, name + ": " + why);
    return RENDER_FAILED;
  };
  std::string error;
  RawMap raw;
  if (!ScanMapBytes(bytes, &raw, &error)) return fail("not a map the editor can load: " + error);

  std::vector<std::string> slotProblems;
  bool missing[MAX_TILESETS];
  CheckSlots(raw, &slotProblems, missing);
  if (o.mode == RENDER_CHECK) {
    // Load without the missing tilesets so that the rest is still checked.
    for (int i = 0; i < MAX_TILESETS; ++i)
      if (missing[i]) {
        uint8_t* field = bytes.data() + MAP_HDR_NAMES + size_t{MAP34_NAME_SIZE} * i;
        std::memset(field, 0, MAP34_NAME_SIZE);
        std::copy_n(MAP34_EMPTY_SLOT_NAME, std::strlen(MAP34_EMPTY_SLOT_NAME), field);
      }
  } else {
    for (int i = 0; i < MAX_TILESETS; ++i)
      if (missing[i]) return fail(slotProblems.front());
  }

  gRender.notices.clear();
  // Each map in a Map of its own, current while it is checked and drawn.
  // Afterwards the map that was current takes it over, so that the one drawn
  // last is found loaded, as after the editor's load.
  Map map;
  struct HandOver {
    Map& map;
    Map* before = &CurrentMap();
    ~HandOver() {
      SetCurrentMap(before);
      *before = std::move(map);
    }
  } handOver{map};
  SetCurrentMap(&map);
  bool cut = false;
  if (!LoadBytes(map, bytes, &error, &cut)) return fail(error);

  if (o.mode == RENDER_CHECK) {
    std::vector<std::string> problems;
    CheckLoadedMap(name, raw, slotProblems, &problems);
    for (const std::string& p : problems) PutLine(out, p);
    return problems.empty() ? RENDER_OK : RENDER_PROBLEMS;
  }

  int status = RENDER_OK;
  if (cut || !gRender.notices.empty()) gRender.progress.Clear();
  // A map cut short inside its buildings or sprites is loaded as far as it
  // goes and still drawn: a problem of the map, as --check reports it, not a
  // failure to do it.
  if (cut) {
    PutLine(err, name + ": the file ends early; the rest of the map is left out");
    status = RENDER_PROBLEMS;
  }
  for (const std::string& n : gRender.notices) {
    PutLine(err, name + ": " + n);
    status = RENDER_FAILED;
  }
  if (o.mode == RENDER_JSON) {
    std::string line = MapJson(name, raw.version);
    std::fprintf(out, "%s\n", line.c_str());
    return status;
  }
  if (o.mode == RENDER_TMX) {
    std::string tmx = picturePath.substr(0, picturePath.size() - 4) + ".tmx";
    if (!WriteMapTmx(tmx, name, raw.version, &error)) return fail(error);
    return status;
  }

  PictureOptions po;
  po.zoom = o.zoom;
  po.overview = o.overview;
  po.grid = o.grid;
  po.sprites = o.sprites;
  po.buildings = o.buildings;
  if (PictureNeedsBands(po)) {
    if (!WriteMapPictureInBands(po, picturePath, 0, &error)) return fail(error);
    return status;
  }
  auto picture = std::make_unique<MapPicture>();
  if (!RenderLoadedMap(po, picture.get(), &error)) return fail(error);
  return std::max(status, WritePicture(std::move(picture), name, picturePath, err));
}

// One map file; returns its exit status.
int DoMap(const MapJob& job) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadMapBytes(job.path, &bytes, &error)) {
    gRender.progress.Clear();
    PutLine(job.err, job.shownName + ": cannot read: " + error);
    return RENDER_FAILED;
  }
  std::string dir = job.options.outDir.empty() ? Absolute(".") : job.options.outDir;
  return DoMapBytes(job.options, job.shownName, bytes, dir + "/" + PictureName(job.path), job.out,
                    job.err);
}

}  // namespace

const char* RenderUsage() { return kUsage; }

void ResetRenderState() {
  FinishAllWrites();
  gRender.notices.clear();
  gRender.progress = Progress{};
  gRender.writers.most = 0;
  gRender.writers.err = nullptr;
}

bool ParseRenderArgs(int argc, const char* const* argv, RenderOptions* out, std::string* error) {
  RenderOptions o;
  bool modeSet = false, onlyMaps = false;
  auto value = [&](int& i, const char* opt) -> const char* {
    if (i + 1 >= argc) {
      *error = std::string(opt) + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (onlyMaps || a.empty() || a[0] != '-' || a == "-") {
      o.maps.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyMaps = true;
    } else if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--json" || a == "--check" || a == "--tmx") {
      RenderMode m = a == "--json" ? RENDER_JSON : a == "--check" ? RENDER_CHECK : RENDER_TMX;
      if (modeSet && o.mode != m) {
        *error = "--json, --check and --tmx cannot be combined";
        return false;
      }
      o.mode = m;
      modeSet = true;
    } else if (a == "--overview") {
      o.overview = true;
    } else if (a == "--grid") {
      o.grid = true;
    } else if (a == "--no-sprites") {
      o.sprites = false;
    } else if (a == "--no-buildings") {
      o.buildings = false;
    } else if (a == "--zoom") {
      const char* v = value(i, "--zoom");
      if (!v) return false;
      if (!ParseInt(v, &o.zoom) || o.zoom < 1 || o.zoom > 32) {
        *error = std::string("--zoom takes 1 to 32, not ") + v;
        return false;
      }
    } else if (a == "-d" || a == "--dir") {
      const char* v = value(i, a.c_str());
      if (!v) return false;
      o.outDir = v;
    } else if (a == "--data") {
      const char* v = value(i, "--data");
      if (!v) return false;
      if (o.dataDirs.size() == 2) {
        *error = "at most two --data directories (the editor searches two)";
        return false;
      }
      o.dataDirs.push_back(v);
    } else {
      *error = "unknown option " + a;
      return false;
    }
  }
  if (!o.help && o.maps.empty()) {
    *error = "no map given";
    return false;
  }
  *out = o;
  return true;
}

bool SetUpRender(const RenderOptions& options, const char* programPath, FILE* err) {
  RenderOptions o = options;
  const std::string cwd = PlatGetCurrentDirectory();
  if (o.dataDirs.empty()) {
    std::string prog = programPath ? programPath : "";
    if (prog.find('/') == std::string::npos)
      SetDataDirectories("");
    else
      SetDataDirectoriesFor(Absolute(prog).c_str(), "");
  } else {
    for (std::string& d : o.dataDirs) {
      d = Absolute(d);
      if (FsStat(d).type != FsType::Directory) {
        PutLine(err, "gridsmith-render: data directory " + d + " is not a directory");
        return false;
      }
    }
    if (o.dataDirs.size() == 2 && o.dataDirs[1].size() >= 260) {
      PutLine(err, "gridsmith-render: data directory " + o.dataDirs[1] + ": the name is too long");
      return false;
    }
    SetDataDirectoriesFor((o.dataDirs[0] + "/gridsmith-render").c_str(),
                          o.dataDirs.size() > 1 ? o.dataDirs[1].c_str() : "");
  }
  // Nothing depends on it: every name is absolute by now.
  PlatSetCurrentDirectory(cwd);
  SetUpQuietLayers();
  return true;
}

int RenderMapBytes(const RenderOptions& options, const std::string& name,
                   std::vector<uint8_t>& bytes, const std::string& picturePath, FILE* out,
                   FILE* err) {
  return DoMapBytes(options, name, bytes, picturePath, out, err);
}

int RunRender(const RenderOptions& options, const char* programPath, FILE* out, FILE* err) {
  RenderOptions o = options;
  // Loading may change the current directory (the building code makes the
  // data directory current), so every name of the user's is made absolute
  // first.
  std::vector<MapJob> jobs;
  if (!o.outDir.empty()) {
    o.outDir = Absolute(o.outDir);
    // A folder that is not there yet is made, with the ones above it.
    std::error_code ec;
    std::filesystem::create_directories(o.outDir, ec);
    if (FsStat(o.outDir).type != FsType::Directory) {
      PutLine(err, "gridsmith-render: " + options.outDir + " is not a directory");
      return RENDER_FAILED;
    }
  }
  for (const std::string& m : o.maps) jobs.push_back(MapJob{o, out, err, m, Absolute(m)});
  // Two maps of the same name in different folders would write one picture;
  // the later one is refused rather than silently replacing the first.
  std::map<std::string, std::string> pictures;
  std::vector<bool> clash(jobs.size(), false);
  if (o.mode == RENDER_PICTURE || o.mode == RENDER_TMX)
    for (size_t i = 0; i < jobs.size(); ++i) {
      auto [at, fresh] = pictures.emplace(PictureName(jobs[i].path), jobs[i].shownName);
      if (!fresh && Absolute(jobs[i].shownName) != Absolute(at->second)) clash[i] = true;
    }

  if (!SetUpRender(o, programPath, err)) return RENDER_FAILED;

  int status = RENDER_OK;
  size_t n = jobs.size();
  gRender.progress = Progress{err, n > 1, FsIsTerminal(::fileno(err))};
  size_t processors = UsableProcessors();
  gRender.writers.most = n > 1 ? std::max<size_t>(processors, 2) - 1 : 0;
  for (size_t i = 0; i < n; ++i) {
    if (gRender.progress.active) {
      if (gRender.progress.terminal)
        std::fprintf(err, "\r[%zu/%zu] %s\x1b[K", i + 1, n, ShownText(jobs[i].shownName).c_str());
      else
        std::fprintf(err, "[%zu/%zu] %s\n", i + 1, n, ShownText(jobs[i].shownName).c_str());
      std::fflush(err);
    }
    int s = RENDER_FAILED;
    if (clash[i]) {
      gRender.progress.Clear();
      PutLine(err, jobs[i].shownName + ": its picture " + PictureName(jobs[i].path) +
                       " would replace the one of " + pictures[PictureName(jobs[i].path)] +
                       "; left out");
    } else {
      s = DoMap(jobs[i]);
    }
    if (s > status) status = s;
    std::fflush(out);
  }
  status = std::max(status, FinishAllWrites());
  gRender.writers.most = 0;
  if (gRender.progress.active && gRender.progress.terminal)
    std::fprintf(err, "\r[%zu/%zu] done\x1b[K\n", n, n);
  gRender.progress = Progress{};
  return status;
}
