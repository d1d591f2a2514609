// Dependencies point only down: every #include "..." of the sources is held
// to the layer order, and only the platform layer sees SDL.
//
//   platform <- base <- resfiles <- graphics <- system <- toolkit <- map34 <- editor
//   map34 and below <- tools/render, tools/build, tools/mapjson, tools/datagen
//   tools/mapjson <- tools/render, tools/build
//   base and resfiles' layout headers <- compilers, extractor, tools/mukpack,
//                                        tools/rescomp, tools/fntmake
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

// The layered folders, lowest first.
const char* const kOrder[] = {"platform", "base",    "resfiles", "graphics",
                              "system",   "toolkit", "map34",    "editor"};

int Rank(const std::string& folder) {
  for (int i = 0; i < static_cast<int>(std::size(kOrder)); ++i)
    if (folder == kOrder[i]) return i;
  return -1;
}

// "map34/map34.h" -> "map34"; "tools/render/x.h" -> "tools/render".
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

bool MaySeeSdl(const std::string& from) {
  return FolderOf(from) == "platform" || from == "tests/platform/desktop_test.cpp" ||
         from == "tests/platform/sdl_smoke_test.cpp";
}

// Why the include breaks the layering, or "" when it is fine.
std::string Breach(const Include& inc) {
  if (inc.what.rfind("SDL", 0) == 0 || inc.what.find("/SDL") != std::string::npos) {
    return MaySeeSdl(inc.from) ? "" : "only the platform layer includes SDL";
  }
  if (inc.system) return "";
  const std::string from = FolderOf(inc.from);
  const std::string to = FolderOf(inc.what);
  if (from == "tests" || from == "bench" || from == "fuzz") return "";
  if (from == to) return "";
  const int toRank = Rank(to);
  if (from == "tools/render" || from == "tools/datagen" || from == "tools/build" ||
      from == "tools/mapjson") {
    if (toRank >= 0 && toRank <= Rank("map34")) return "";
    // The map JSON is the one library the map tools share.
    if (to == "tools/mapjson" && from != "tools/datagen") return "";
    return "a map tool uses map34 and the layers below it only";
  }
  if (from == "compilers" || from == "extractor" || from == "tools/mukpack" ||
      from == "tools/rescomp" || from == "tools/fntmake") {
    if (to == "base" || IsLayoutHeader(inc.what)) return "";
    return "a console program uses base and the file layouts only";
  }
  const int fromRank = Rank(from);
  if (fromRank < 0) return "a folder outside the layer map: add it to the map";
  if (toRank < 0) return "includes " + to + ", which is no layer below";
  if (toRank > fromRank) return "includes " + to + ", a layer above " + from;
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
      {{"map34/map34.cpp", "editor/gridsmith.h", false}, true},
      {{"platform/platform.cpp", "base/fatal.h", false}, true},
      {{"system/display.cpp", "SDL2/SDL.h", true}, true},
      {{"toolkit/window.cpp", "SDL.h", true}, true},
      {{"tests/toolkit/edit_test.cpp", "SDL2/SDL.h", true}, true},
      {{"tools/mukpack/mukpack.cpp", "resfiles/resfiles.h", false}, true},
      {{"compilers/defs/defs.cpp", "graphics/gfx.h", false}, true},
      {{"extractor/spillpak.cpp", "tools/rescomp/rescomp.h", false}, true},
      {{"tools/render/render.cpp", "editor/gridsmith.h", false}, true},
      {{"newfolder/x.cpp", "base/fatal.h", false}, true},
      {{"graphics/cel.cpp", "resfiles/resfiles.h", false}, false},
      {{"editor/gridsmith.cpp", "platform/platform.h", false}, false},
      {{"map34/map34.cpp", "map34/map34til.h", false}, false},
      {{"system/display.cpp", "cstdint", true}, false},
      {{"platform/sdl/sdl_backend.cpp", "SDL2/SDL.h", true}, false},
      {{"tests/platform/sdl_smoke_test.cpp", "SDL2/SDL.h", true}, false},
      {{"tests/integration/dialog_test.cpp", "editor/gridsmith.h", false}, false},
      {{"fuzz/graphics/cel_page_reader.cpp", "tests/graphics/x.h", false}, false},
      {{"tools/rescomp/rescomp.h", "resfiles/resformat.h", false}, false},
      {{"extractor/spillpak.cpp", "resfiles/mukformat.h", false}, false},
      {{"compilers/troopgen/troopgen.cpp", "compilers/defs/defs.h", false}, false},
      {{"tools/render/render.cpp", "map34/mapview.h", false}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!Breach(c.inc).empty(), c.breach) << c.inc.from << " -> " << c.inc.what;
  }
}

}  // namespace
