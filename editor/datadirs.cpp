// Where the editor's data directories are, for a build tree and for an
// installed copy.
#include "editor/datadirs.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"
#include "resfiles/resfiles.h"

namespace {

// A data tree is recognised by the toolkit's resource file, which the
// editor cannot start without.
bool HoldsDataTree(const std::string& dir) {
  FILE* f = std::fopen((dir + "/win.res").c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Copies the files of from into the new folder to, leaving any that is
// there already; "x" makes a file that is not there, and never writes
// through a link.
void CopyFiles(const std::string& from, const std::string& to) {
  std::vector<PlatDirEntry> entries;
  if (!PlatListDirectory(from, &entries)) return;
  for (const PlatDirEntry& e : entries) {
    if (e.directory || e.hidden || e.system) continue;
    FILE* in = std::fopen((from + "/" + e.name).c_str(), "rb");
    if (!in) continue;
    FILE* out = std::fopen((to + "/" + e.name).c_str(), "wbx");
    bool ok = out != nullptr;
    char buf[65536];
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0)
      ok = std::fwrite(buf, 1, n, out) == n;
    ok = ok && !std::ferror(in);
    std::fclose(in);
    if (out && std::fclose(out) != 0) ok = false;
    if (out && !ok) std::remove((to + "/" + e.name).c_str());  // no half copies
  }
}

// The folder and, when missing, its sub-folder with copies of the
// installed ones to start from.
bool MakeSubFolder(const std::string& user, const std::string& installed, const char* name) {
  std::string dir = user + "/" + name;
  std::vector<PlatDirEntry> there;
  bool fresh = !PlatListDirectory(dir, &there);
  if (!PlatMakeUserDirectory(dir)) return false;
  if (fresh) CopyFiles(ResolveCasePath(installed + "/" + name), dir);
  return true;
}

std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  size_t a = s.find_first_not_of(" \t\r\n");
  size_t b = s.find_last_not_of(" \t\r\n");
  s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

}  // namespace

std::string InstalledDataTree(const std::string& programDir) {
  if (programDir.empty() || programDir[0] != '/' || HoldsDataTree(programDir)) return "";
  size_t cut = programDir.find_last_of('/');
  std::string prefix = cut == 0 ? std::string() : programDir.substr(0, cut);
  std::string tree = prefix + "/share/gridsmith";
  return HoldsDataTree(tree) ? tree : "";
}

std::string UserDataFolder() {
  // Relative values are to be ignored, as the desktop's own rules say.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/')
    return std::string(x) + "/gridsmith";
  if (const char* h = std::getenv("HOME"); h && h[0] == '/')
    return std::string(h) + "/.local/share/gridsmith";
  return "";
}

bool SetEditorDataDirectories(const char* commandLine) {
  std::string installed = InstalledDataTree(PlatExecutableDirectory());
  if (installed.empty()) {
    SetDataDirectories(commandLine);
    return true;
  }
  std::string primary = Trimmed(commandLine);
  if (!primary.empty()) {
    if (primary[0] != '/') primary = PlatGetCurrentDirectory() + "/" + primary;
  } else {
    primary = UserDataFolder();
    if (primary.empty()) {
      std::fprintf(stderr, "gridsmith: no folder for your maps: set HOME or XDG_DATA_HOME\n");
      return false;
    }
    if (!PlatMakeUserDirectory(primary) || !MakeSubFolder(primary, installed, "mpp") ||
        !MakeSubFolder(primary, installed, "bdg")) {
      std::fprintf(stderr,
                   "gridsmith: cannot make %s, the folder for your maps (or it is not yours)\n",
                   primary.c_str());
      return false;
    }
  }
  // The primary directory is taken as the folder of a program inside it.
  SetDataDirectoriesFor((primary + "/gridsmith").c_str(), installed.c_str());
  return true;
}
