// Dependencies point only down: every #include "..." of the sources is held
// to the layer order, and only the platform layer sees SDL or the operating
// system's own headers.
//
//   platform <- base <- resfiles <- graphics <- system <- toolkit <- mapui <- editor
//                                   graphics <- map <- mapui
//   map and below <- tools/render, tools/mapbuild, tools/mapjson, tools/datagen
//   tools/mapjson <- tools/tmx, tools/render, tools/mapbuild
//   tools/tmx <- tools/render, tools/mapbuild
//   base, platform/fs.h and resfiles' layout headers <- compilers, extractor,
//                                        tools/mukpack, tools/rescomp, tools/fntmake
//   tests, bench and fuzz may include anything (but SDL)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Include {
  std::string from;  // source file, relative to the tree
  std::string what;  // the name between the quotes or brackets
  bool system;       // <...>
};

// The layered folders, lowest first, each with the folders below it that
// it may include. The map model and the system layer both stand on graphics
// and know nothing of each other; the map UI stands on both.
struct Layer {
  const char* name;
  std::vector<std::string> below;
};
const Layer kLayers[] = {
    {"platform", {}},
    {"base", {"platform"}},
    {"resfiles", {"base", "platform"}},
    {"graphics", {"resfiles", "base", "platform"}},
    {"map", {"graphics", "resfiles", "base", "platform"}},
    {"system", {"graphics", "resfiles", "base", "platform"}},
    {"toolkit", {"system", "graphics", "resfiles", "base", "platform"}},
    {"mapui", {"map", "toolkit", "system", "graphics", "resfiles", "base", "platform"}},
    {"editor", {"mapui", "map", "toolkit", "system", "graphics", "resfiles", "base", "platform"}},
};

const Layer* LayerOf(const std::string& folder) {
  for (const Layer& l : kLayers)
    if (folder == l.name) return &l;
  return nullptr;
}

bool IsBelow(const std::string& to, const Layer& from) {
  for (const std::string& b : from.below)
    if (b == to) return true;
  return false;
}

// "map/map34.h" -> "map"; "tools/render/x.h" -> "tools/render".
std::string FolderOf(const std::string& path) {
  size_t a = path.find('/');
  if (a == std::string::npos) return "";
  std::string top = path.substr(0, a);
  if (top == "tools" || top == "compilers") {
    size_t b = path.find('/', a + 1);
    if (b == std::string::npos) return top;  // compilers/cardstru.h
    return top == "compilers" ? top : path.substr(0, b);
  }
  return top;
}

bool IsLayoutHeader(const std::string& what) {
  return what == "resfiles/mukformat.h" || what == "resfiles/resformat.h";
}

// <dirent.h>, <fcntl.h>, <unistd.h> and every <sys/...>: the calls behind
// them belong in platform/fs.cpp.
bool IsSystemHeader(const std::string& what) {
  return what == "dirent.h" || what == "fcntl.h" || what == "unistd.h" ||
         what.rfind("sys/", 0) == 0;
}

bool MaySeeSystem(const std::string& from) {
  const std::string folder = FolderOf(from);
  return folder == "platform" || folder == "tests" || folder == "bench" || folder == "fuzz";
}

bool MaySeeSdl(const std::string& from) {
  return FolderOf(from) == "platform" || from == "tests/platform/desktop_test.cpp" ||
         from == "tests/platform/sdl_smoke_test.cpp";
}

// Why the include breaks the layering, or "" when it is fine.
std::string Breach(const Include& inc) {
  if (inc.what.rfind("SDL", 0) == 0 || inc.what.find("/SDL") != std::string::npos) {
    return MaySeeSdl(inc.from) ? "" : "only the platform layer includes SDL";
  }
  if (inc.system && IsSystemHeader(inc.what))
    return MaySeeSystem(inc.from) ? "" : "only the platform layer includes the system's headers";
  if (inc.system) return "";
  const std::string from = FolderOf(inc.from);
  const std::string to = FolderOf(inc.what);
  if (from == "tests" || from == "bench" || from == "fuzz") return "";
  if (from == to) return "";
  if (from == "tools/render" || from == "tools/datagen" || from == "tools/mapbuild" ||
      from == "tools/mapjson" || from == "tools/tmx") {
    if (to == "map" || IsBelow(to, *LayerOf("map"))) return "";
    // The map JSON is the one library the map tools share; the TMX library
    // builds on it and serves render and build.
    if (to == "tools/mapjson" && from != "tools/datagen") return "";
    if (to == "tools/tmx" && (from == "tools/render" || from == "tools/mapbuild")) return "";
    return "a map tool uses map and the layers below it only";
  }
  if (from == "compilers" || from == "extractor" || from == "tools/mukpack" ||
      from == "tools/rescomp" || from == "tools/fntmake") {
    if (to == "base" || IsLayoutHeader(inc.what) || inc.what == "platform/fs.h") return "";
    return "a console program uses base, the file system and the file layouts only";
  }
  const Layer* fromLayer = LayerOf(from);
  if (!fromLayer) return "a folder outside the layer map: add it to the map";
  if (!LayerOf(to)) return "includes " + to + ", which is no layer below";
  if (!IsBelow(to, *fromLayer)) return "includes " + to + ", which is not below " + from;
  return "";
}

std::vector<Include> ReadIncludes(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory()) {
      // Build trees and the repository's own folders hold no sources of ours.
      if (name.rfind("build", 0) == 0 || name[0] == '.') it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (ext != ".h" && ext != ".cpp" && ext != ".c") continue;
    const std::string rel = fs::relative(it->path(), root).generic_string();
    std::ifstream in(it->path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, directive)) out.push_back({rel, m[2], m[1] == "<"});
  }
  return out;
}

TEST(Layers, EveryIncludePointsDown) {
  std::vector<Include> all = ReadIncludes(GS_SOURCE_DIR);
  ASSERT_GT(all.size(), 100u) << "the sources were not found under " << GS_SOURCE_DIR;
  for (const Include& inc : all) {
    std::string why = Breach(inc);
    EXPECT_EQ(why, "") << inc.from << " includes " << inc.what;
  }
}

// The rule itself, on includes made up for the purpose: each of these must
// be caught, and the neighbouring legal ones let through.
TEST(Layers, TheRuleCatchesWhatRunsUp) {
  struct Case {
    Include inc;
    bool breach;
  } cases[] = {
      {{"graphics/cel.cpp", "toolkit/msgbox.h", false}, true},
      {{"base/lists.cpp", "resfiles/resfiles.h", false}, true},
      {{"map/map34.cpp", "editor/gridsmith.h", false}, true},
      {{"platform/platform.cpp", "base/fatal.h", false}, true},
      {{"system/display.cpp", "SDL2/SDL.h", true}, true},
      {{"toolkit/window.cpp", "SDL.h", true}, true},
      {{"tests/toolkit/edit_test.cpp", "SDL2/SDL.h", true}, true},
      {{"tools/mukpack/mukpack.cpp", "resfiles/resfiles.h", false}, true},
      {{"compilers/defs/defs.cpp", "graphics/gfx.h", false}, true},
      {{"extractor/spillpak.cpp", "tools/rescomp/rescomp.h", false}, true},
      {{"tools/render/render.cpp", "editor/gridsmith.h", false}, true},
      {{"newfolder/x.cpp", "base/fatal.h", false}, true},
      {{"base/paths.cpp", "dirent.h", true}, true},
      {{"resfiles/resfiles.cpp", "fcntl.h", true}, true},
      {{"compilers/defs/defs.cpp", "unistd.h", true}, true},
      {{"map/mapfile.cpp", "sys/stat.h", true}, true},
      {{"extractor/spillpak.cpp", "sys/types.h", true}, true},
      {{"tools/mukpack/mukpack.cpp", "platform/platform.h", false}, true},
      {{"bench/resfiles/x.cpp", "SDL2/SDL.h", true}, true},
      {{"fuzz/map/x.cpp", "SDL.h", true}, true},
      {{"graphics/cel.cpp", "resfiles/resfiles.h", false}, false},
      {{"editor/gridsmith.cpp", "platform/platform.h", false}, false},
      {{"map/map34.cpp", "map/map34til.h", false}, false},
      {{"system/display.cpp", "cstdint", true}, false},
      {{"platform/sdl/sdl_backend.cpp", "SDL2/SDL.h", true}, false},
      {{"tests/platform/sdl_smoke_test.cpp", "SDL2/SDL.h", true}, false},
      {{"tests/integration/dialog_test.cpp", "editor/gridsmith.h", false}, false},
      {{"fuzz/graphics/cel_page_reader.cpp", "tests/graphics/x.h", false}, false},
      {{"tools/rescomp/rescomp.h", "resfiles/resformat.h", false}, false},
      {{"extractor/spillpak.cpp", "resfiles/mukformat.h", false}, false},
      {{"compilers/troopgen/troopgen.cpp", "compilers/defs/defs.h", false}, false},
      {{"tools/render/render.cpp", "mapui/mapview.h", false}, true},
      {{"tools/render/render.cpp", "unistd.h", true}, true},
      {{"tools/mapbuild/build.cpp", "sys/stat.h", true}, true},
      {{"tools/datagen/maps.cpp", "toolkit/msgbox.h", false}, true},
      {{"map/map34bdg.cpp", "toolkit/msgbox.h", false}, true},
      {{"map/map34bdg.cpp", "system/sound.h", false}, true},
      {{"system/sound.cpp", "map/map34.h", false}, true},
      {{"toolkit/window.cpp", "mapui/mapview.h", false}, true},
      {{"map/mapfile.cpp", "mapui/mapfileui.h", false}, true},
      {{"tools/render/render.cpp", "map/mapdraw.h", false}, false},
      {{"map/mapdraw.cpp", "graphics/scene.h", false}, false},
      {{"mapui/mapview.cpp", "map/mapdraw.h", false}, false},
      {{"mapui/mapview.cpp", "toolkit/window.h", false}, false},
      {{"editor/undo.cpp", "map/mapstate.h", false}, false},
      {{"platform/fs.cpp", "sys/file.h", true}, false},
      {{"platform/headless/headless.cpp", "unistd.h", true}, false},
      {{"tests/resfiles/files_test.cpp", "fcntl.h", true}, false},
      {{"bench/resfiles/x.cpp", "sys/stat.h", true}, false},
      {{"fuzz/map/x.cpp", "dirent.h", true}, false},
      {{"extractor/spillpak.cpp", "platform/fs.h", false}, false},
      {{"base/paths.cpp", "platform/fs.h", false}, false},
      {{"map/mapfile.cpp", "strings.h", true}, false},
      {{"map/mapfile.cpp", "cstdio", true}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!Breach(c.inc).empty(), c.breach) << c.inc.from << " -> " << c.inc.what;
  }
}

}  // namespace
