// gridsmith-build: the command line, reading the inputs line by line, and
// writing each map with the editor's map file writer.
#include "tools/mapbuild/build.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/hooks.h"
#include "graphics/gfx.h"
#include "map/map34.h"
#include "map/map34bdg.h"
#include "map/mapfile.h"
#include "resfiles/resfiles.h"
#include "tools/mapjson/mapjson.h"
#include "tools/tmx/tmx.h"

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "usage: gridsmith-build [options] (-o MAP.mpp | -d DIR) [JSON...]\n"
    "\n"
    "Reads maps as JSON, one object a line, or as a TMX (a name ending in\n"
    "\".tmx\" or a text starting with \"<\"), from the files given (\"-\" or\n"
    "none: standard input), and writes each as a map file of the current\n"
    "version with its preview picture, as the editor saves it. The JSON is\n"
    "what gridsmith-render --json writes, so that\n"
    "  gridsmith-render --json MAP.mpp | gridsmith-build -o OUT.mpp\n"
    "gives back MAP.mpp byte for byte (a map of an older version comes back\n"
    "in the current one). Less may be written by hand:\n"
    "  - \"attributes\" may be left out: they are worked out from the tiles;\n"
    "  - \"slots\" (columns lists of rows slot numbers, rows 0 to rows - 1) may\n"
    "    stand in place of \"terrain\", and \"heights\" (the same grid of levels\n"
    "    0 to 7) beside either; the tiles and slopes are then chosen by the\n"
    "    editor's adjacency rules, as painting those slots and heights would,\n"
    "    and the four rows above and below hold what a new map holds there;\n"
    "  - buildings need only name, mapX and mapY, sprites mapX, mapY and\n"
    "    actionSet.\n"
    "Lists stand newest first, as the editor holds them after loading: the\n"
    "reverse of the file's order. See docs/map-json.md.\n"
    "\n"
    "  -o, --output FILE  write the one map of the input to FILE\n"
    "  -d, --dir DIR      write each map into DIR (made when missing), named\n"
    "                     after its \"file\"\n"
    "  --painted          of a TMX (gridsmith-render --tmx, see docs/tiled.md)\n"
    "                     read the slots and heights layers and let the rules\n"
    "                     choose the tiles, listing the cells that changed\n"
    "  --data DIR         a data directory, as the editor's (at most two; the\n"
    "                     first is searched first); default: the data tree\n"
    "                     beside this program\n"
    "  -h, --help         this text\n"
    "\n"
    "A map that cannot be built is named with the line and column or field\n"
    "of its fault, and nothing is written for it; the others are still\n"
    "built. Exit status: 0 when every map was built, 2 otherwise.\n";

// What the lower layers would show in message boxes goes to standard error.
FILE* gErr = stderr;
// Hooks take no stream argument, so the text goes to gErr, which SetUpData points at the caller's
// stream. It serves both gHooks.notice and gBuildings.message; a null text prints as an empty one.
void NoticeToStderr(const char* text) {
  std::fprintf(gErr, "gridsmith-build: %s\n", text ? text : "");
}
void FatalToStderr(const char* text, const char* title) {
  std::fprintf(gErr, "gridsmith-build: %s: %s\n", title ? title : "error", text ? text : "");
}

// Works on the name alone, so the path need not exist yet, as with an output file. When the
// current directory cannot be had, the path comes back as given.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return ec ? path : p.string();
}

// Returns false only for a bad --data directory, and does so before the hooks and gErr are
// changed.
bool SetUpData(const BuildOptions& o, const char* programPath, FILE* err) {
  std::error_code ec;
  // Remembered so that it can be put back once the data directories are set. If the call fails,
  // cwd stays empty and the restoring step is skipped.
  fs::path cwd = fs::current_path(ec);
  if (o.dataDirs.empty()) {
    std::string prog = programPath ? programPath : "";
    // A name without a slash was found through the search path, so making it absolute would
    // wrongly place the program in the current directory. With one, "bin/gridsmith-build" run from
    // /work becomes /work/bin/gridsmith-build.
    if (prog.find('/') == std::string::npos)
      SetDataDirectories("");
    else
      SetDataDirectoriesFor(Absolute(prog).c_str(), "");
  } else {
    std::vector<std::string> dirs;
    for (const std::string& d : o.dataDirs) {
      dirs.push_back(Absolute(d));
      if (!fs::is_directory(dirs.back(), ec)) {
        std::fprintf(err, "gridsmith-build: data directory %s is not a directory\n", d.c_str());
        return false;
      }
    }
    // Measured after the name is made absolute, so a short relative argument can fail when run
    // from a deep directory; 259 bytes still pass.
    if (dirs.size() == 2 && dirs[1].size() >= 260) {
      std::fprintf(err, "gridsmith-build: data directory %s: the name is too long\n",
                   dirs[1].c_str());
      return false;
    }
    // The call takes a program's path, as in the branch above, so a file name is added to make
    // dirs[0] stand as the program's directory: /data becomes /data/gridsmith-build.
    SetDataDirectoriesFor((dirs[0] + "/gridsmith-build").c_str(),
                          dirs.size() > 1 ? dirs[1].c_str() : "");
  }
  if (!cwd.empty()) fs::current_path(cwd, ec);
  gErr = err;
  BuildBrightnessTable();
  gHooks.notice = NoticeToStderr;
  gHooks.fatalBox = FatalToStderr;
  gBuildings.message = NoticeToStderr;
  gBuildings.progressBox = false;
  return true;
}

// One input, read line by line with a bound on the line.
struct LineReader {
  // Borrowed: the reader does not close it, and RunBuild asks it for read errors after the last
  // line.
  FILE* f;
  std::string buffer;
  // First byte of buffer not yet handed out; equal to buffer.size() when a refill is due. It
  // carries over between calls, since one block may hold many lines.
  size_t at = 0;
  bool eof = false;

  // false at the end; *tooLong when the line was cut (the rest is skipped).
  bool Next(std::string* line, bool* tooLong) {
    line->clear();
    *tooLong = false;
    for (;;) {
      if (at == buffer.size()) {
        // A last line without a newline still counts as a line, and so does a cut one. After a
        // final newline the line is empty here, so "a\n" gives one line, not two.
        if (eof) return !line->empty() || *tooLong;
        buffer.resize(1 << 16);
        size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        // Shrunk to what was read, so that buffer.size() is the end of valid bytes for the search
        // below.
        buffer.resize(n);
        at = 0;
        // A read error also ends up here and looks like the end of the input; RunBuild tells the
        // two apart with ferror.
        if (n == 0) {
          eof = true;
          continue;
        }
      }
      const char* start = buffer.data() + at;
      // A search of raw bytes for the line's end; nothing here is a C string.
      // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
      const void* nl = std::memchr(start, '\n', buffer.size() - at);
      size_t take =
          nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) : buffer.size() - at;
      // Exactly BUILD_MAX_LINE bytes are allowed. Once a piece does not fit, nothing more is
      // appended, so memory stays bounded, while the position keeps moving and the next call
      // starts on the following line.
      if (!*tooLong && line->size() + take <= BUILD_MAX_LINE)
        line->append(start, take);
      else
        *tooLong = true;
      at += take;
      if (nl) {
        ++at;
        return true;
      }
    }
  }
};

struct Run {
  const BuildOptions& o;
  FILE* err;
  std::set<std::string> written;  // output paths of this run
  int built = 0, failed = 0;
};

// The output of a map named file in the directory: its last name.
bool OutputName(const std::string& file, std::string* name) {
  // Both separators count, whatever the platform: "maps\a.mpp" and "maps/a.mpp" both give "a.mpp".
  // A name ending in a separator gives an empty one, refused below. This keeps the output directly
  // inside the -d directory.
  size_t cut = file.find_last_of("/\\");
  *name = cut == std::string::npos ? file : file.substr(cut + 1);
  if (name->empty() || *name == "." || *name == "..") return false;
  // The cast matters where char is signed: bytes of 128 and up, as in UTF-8 names, would be
  // negative and be refused as control characters.
  for (char c : *name)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  return true;
}

// Adds one to either built or failed on every way out, which RunBuild's exit status relies on. The
// writer is given only the path and the comment, so the map's contents reach it through shared
// program state: each map must be written before the next line is parsed.
void BuildLine(Run& run, const std::string& where, const std::string& line, int lineNumber) {
  auto fail = [&](const std::string& text) {
    std::fprintf(run.err, "%s:%d: %s\n", where.c_str(), lineNumber, text.c_str());
    ++run.failed;
  };
  MapFromJson map;
  MapJsonError error;
  if (!MapJsonToMap(line, &map, &error)) {
    if (error.column)
      std::fprintf(run.err, "%s:%d:%zu: %s\n", where.c_str(), lineNumber, error.column,
                   error.text.c_str());
    else
      fail(error.text);
    // fail() has already counted the error without a column, so only the other branch is counted
    // here.
    if (error.column) ++run.failed;
    return;
  }
  std::string path;
  if (!run.o.outFile.empty()) {
    path = run.o.outFile;
    // Failed maps count as well: after a faulty first line, a good second line is refused too.
    if (run.built + run.failed > 0)
      return fail("-o writes one map, and this is another; use -d DIR for several");
  } else {
    std::string name;
    if (!map.hasFile) return fail("file: missing; -d names each map after its \"file\"");
    if (!OutputName(map.file, &name))
      return fail("file: " + ShowInputText(map.file) + " does not end in a file name");
    path = run.o.outDir + "/" + name;
    // Directories are dropped from the names, so "a/x.mpp" and "b/x.mpp" meet at the same path.
    // The first one stays and the later one is refused instead of overwriting it.
    if (run.written.count(path))
      return fail("file: " + ShowInputText(name) + " was already built in this run; left out");
  }
  std::string why;
  if (!WriteMapFileNamed(path.c_str(), map.comment.c_str(), &why))
    return fail("cannot write " + path + ": " + why);
  // Recorded only after a successful write, so a map that failed does not block a later one of the
  // same name.
  run.written.insert(path);
  ++run.built;
}

}  // namespace

const char* BuildUsage() { return kUsage; }

// Options gather in a local copy, so *out is left untouched when this returns false; *error is set
// in those cases.
bool ParseBuildArgs(int argc, const char* const* argv, BuildOptions* out, std::string* error) {
  BuildOptions o;
  bool onlyInputs = false;
  // Moves the caller's index past the value. The value is taken as it stands, even with a leading
  // dash: "-o -d" names an output file "-d".
  auto value = [&](int& i, const char* opt) -> const char* {
    if (i + 1 >= argc) {
      *error = std::string(opt) + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A lone "-" is an input, meaning standard input. After "--" everything is an input, so "--
    // -x.json" reads a file whose name starts with a dash.
    if (onlyInputs || a.empty() || a[0] != '-' || a == "-") {
      o.inputs.push_back(a);
    } else if (a == "--") {
      onlyInputs = true;
    } else if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--painted") {
      o.painted = true;
    } else if (a == "-o" || a == "--output") {
      const char* v = value(i, a.c_str());
      if (!v) return false;
      o.outFile = v;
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
  if (!o.help) {
    // Equal means both empty or both given, and each is an error. An empty value, as in -o "",
    // counts as not given.
    if (o.outFile.empty() == o.outDir.empty()) {
      *error = o.outFile.empty() ? "give -o FILE or -d DIR" : "-o and -d cannot be combined";
      return false;
    }
  }
  *out = o;
  return true;
}

int RunBuild(const BuildOptions& options, const char* programPath, FILE* in, FILE* err) {
  BuildOptions o = options;
  // Loading buildings makes the data directory current, so every name of
  // the user's is made absolute first.
  std::error_code ec;
  if (!o.outFile.empty()) o.outFile = Absolute(o.outFile);
  if (!o.outDir.empty()) {
    o.outDir = Absolute(o.outDir);
    fs::create_directories(o.outDir, ec);
    // The result of making the directory is not looked at; what counts is whether a directory
    // stands there now, which also covers one that existed before.
    if (!fs::is_directory(o.outDir, ec)) {
      std::fprintf(err, "gridsmith-build: %s is not a directory and cannot be made one\n",
                   options.outDir.c_str());
      return BUILD_FAILED;
    }
  }
  // Added to o.inputs itself, so that paths and o.inputs keep the same indices; messages show the
  // name as typed from o.inputs.
  if (o.inputs.empty()) o.inputs.push_back("-");
  std::vector<std::string> paths;
  // "-" stays as it is to be recognised below. A file of that name can be given as "./-", which
  // becomes an absolute path.
  for (const std::string& i : o.inputs) paths.push_back(i == "-" ? i : Absolute(i));
  if (!SetUpData(o, programPath, err)) return BUILD_FAILED;

  Run run{o, err, {}, 0, 0};
  bool inputFailed = false;
  for (size_t k = 0; k < paths.size(); ++k) {
    const bool standard = paths[k] == "-";
    const std::string shown = standard ? "standard input" : o.inputs[k];
    FILE* f = standard ? in : std::fopen(paths[k].c_str(), "rb");
    // Opening a directory for reading can succeed and fail only at the first read, hence the
    // separate test. It runs only when fopen succeeded, so errno still belongs to fopen in the
    // other case.
    if (!f || (!standard && fs::is_directory(paths[k], ec))) {
      std::fprintf(err, "%s: cannot read: %s\n", shown.c_str(),
                   f ? "a directory" : std::strerror(errno));
      if (f) std::fclose(f);
      inputFailed = true;
      continue;
    }
    if (LooksLikeTmxInput(shown, f)) {
      TmxMap tmx;
      std::string why;
      // BuildLine returns nothing, so a rise in the count is how its success is seen; the changed
      // cells are listed only for a map that was written.
      const int before = run.built;
      if (!ReadTmxFile(f, o.painted, &tmx, &why)) {
        std::fprintf(err, "%s: %s\n", shown.c_str(), why.c_str());
        ++run.failed;
      } else {
        BuildLine(run, shown, tmx.json, 1);
        if (o.painted && run.built > before)
          for (const std::string& change : PaintedChanges(tmx))
            std::fprintf(err, "%s: %s\n", shown.c_str(), change.c_str());
      }
      if (!standard) std::fclose(f);
      continue;
    }
    LineReader reader{f, {}, 0, false};
    std::string line;
    bool tooLong = false;
    // Blank and overlong lines advance n too, so the numbers in messages match the lines of the
    // input.
    for (int n = 1; reader.Next(&line, &tooLong); ++n) {
      if (tooLong) {
        std::fprintf(err, "%s:%d: the line is longer than any map's JSON; left out\n",
                     shown.c_str(), n);
        ++run.failed;
        continue;
      }
      // The "\r" makes an empty line of a file with CRLF line ends count as blank; blank lines are
      // neither built nor failed.
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      BuildLine(run, shown, line, n);
    }
    if (std::ferror(f)) {
      std::fprintf(err, "%s: cannot read: %s\n", shown.c_str(), std::strerror(errno));
      inputFailed = true;
    }
    if (!standard) std::fclose(f);
  }
  // An input without maps is a failure, but this message is left out when an unreadable input has
  // already been reported.
  if (run.built + run.failed == 0 && !inputFailed) {
    std::fprintf(err, "gridsmith-build: the input holds no map\n");
    return BUILD_FAILED;
  }
  return run.failed || inputFailed ? BUILD_FAILED : BUILD_OK;
}
